// File > History on the offscreen window: the downloads of an archive made through the archive
// itself, listed and filtered by logger, one opened by double click or Open into the window as
// an opened file (the records as they were archived, their identity kept when a logger
// answers), and an archive that is missing, cannot be read or cannot be reached told in a
// pop-up.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "TestEnv.h"

#include "archive/Archive.h"
#include "core/Vrx.h"
#include "devices/meter.h"
#include "locale/Catalogue.h"
#include "platform/Ui.h"
#include "platform/UiInput.h"
#include "time/Clock.h"
#include "ui/HistoryDialog.h"
#include "ui/WindowLink.h"
#include "ui/panels/Panels.h"

namespace {

constexpr uint32_t kStart = 447501600u;  // 2024-03-07 10:00:00 of the logger's clock
constexpr int T = HISTWINDOW_DOWNLOADS;

class HistoryDialog : public vrxtest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(openMainWindow(WithMenuBar | WithTableWindow | TimerOff));
        ASSERT_STRNE(Txt("HIST1"), "");
    }
    void TearDown() override {
        if (historyWindow() > 0) UserClosePanel(historyWindow());
        UiTest::TearDown();
    }

    // `count` records of a temperature and humidity logger, `interval` seconds apart; record r
    // holds 20 + r / 10 and 50 + r / 10 plus `offset`: values as the data file shows them (one
    // decimal), as the archive keeps them.
    static void fill(RecordSet &set, const char *identifier, int count, uint32_t start,
                     int interval = 60, double offset = 0.0) {
        set.clear();
        set.logger.DeviceType = 2;
        getDeviceAttributes(set.logger, false);
        std::snprintf(set.logger.LoggerIdentifier, sizeof set.logger.LoggerIdentifier, "%s",
                      identifier);
        set.logger.SampleInterval = interval;
        set.logger.LoggerUnit = 'M';
        set.source = RecordSource::Download;
        RecordStoreT &rs = set.RecordStore;
        for (int i = 0; i < count; ++i) {
            rs.TimeCodes[i] = start + static_cast<uint32_t>(interval * i);
            rs.Series1[i] = 20.0 + i / 10.0 + offset;
            rs.Series2[i] = 50.0 + i / 10.0 + offset;
        }
        rs.RecordCount = count;
        rs.ValueCount = 2 * count;
        set.resetRange();
    }
    // Adds a set to the program directory's archive (made when missing); its download number.
    int64_t archived(const RecordSet &set, bool complete = true) {
        archive::Archive db;
        EXPECT_TRUE(db.open(home().file("archive.db"))) << db.error();
        archive::Provenance p;
        p.programVersion = "test";
        p.complete = complete;
        archive::AddResult result;
        EXPECT_TRUE(db.add(set, p, result)) << db.error();
        EXPECT_TRUE(result.added);
        return result.download;
    }

    static int rows() {
        int n = -1;
        GetNumTableRows(historyWindow(), T, n);
        return n;
    }
    static std::string cell(int row, int column) {
        std::string t;
        GetTableCellVal(historyWindow(), T, row, column, t);
        return t;
    }
    static std::vector<std::string> ringItems() {
        std::vector<std::string> out;
        int n = 0;
        GetNumListItems(historyWindow(), HISTWINDOW_LOGGER, n);
        for (int i = 0; i < n; ++i) {
            std::string label;
            GetListItemLabel(historyWindow(), HISTWINDOW_LOGGER, i, label);
            out.push_back(label);
        }
        return out;
    }
    static std::string windowText(int control) {
        std::string t;
        GetCtrlVal(AppState.MainWindow, control, t);
        return t;
    }
    static std::string timeText(uint32_t code) {
        char date[kDateTextCap];
        char time[kTimeTextCap];
        cRtc2Rtc(code, date, time);
        return std::string(date) + " " + time;
    }
    static void chooseHistory() {
        ASSERT_EQ(UserChooseMenuItem(AppState.MainMenuBar, MAINMENUBAR_FILE_HISTORY), 0);
    }
    // The window's records hold exactly `set`'s, with its identity.
    static void expectShown(const RecordSet &set) {
        const RecordSet &w = windowRecords();
        EXPECT_STREQ(w.logger.LoggerIdentifier, set.logger.LoggerIdentifier);
        EXPECT_EQ(w.logger.DeviceType, set.logger.DeviceType);
        EXPECT_EQ(w.logger.SampleInterval, set.logger.SampleInterval);
        EXPECT_EQ(w.logger.LoggerUnit, set.logger.LoggerUnit);
        const RecordStoreT &a = w.RecordStore, &b = set.RecordStore;
        ASSERT_EQ(a.RecordCount, b.RecordCount);
        EXPECT_EQ(a.ValueCount, b.ValueCount);
        for (int i = 0; i < b.RecordCount; ++i) {
            SCOPED_TRACE(i);
            ASSERT_EQ(a.TimeCodes[i], b.TimeCodes[i]);
            ASSERT_DOUBLE_EQ(a.Series1[i], b.Series1[i]);
            ASSERT_DOUBLE_EQ(a.Series2[i], b.Series2[i]);
        }
        EXPECT_EQ(w.RangeEnd, b.RecordCount);
    }
};

TEST_F(HistoryDialog, ListsFiltersByLoggerAndOpensADownloadAsAFile) {
    RecordSet fridge3, fridge4, later;
    fill(fridge3, "FRIDGE-3", 120, kStart);
    fill(fridge4, "FRIDGE-4", 30, kStart + 3600, 300, 5.0);
    fill(later, "FRIDGE-3", 40, kStart + 86400, 60, -3.0);
    later.source = RecordSource::RealTime;
    const int64_t first = archived(fridge3);
    const int64_t second = archived(fridge4, false);
    const int64_t third = archived(later);

    // Some other records on screen, unsaved.
    fill(windowRecords(), "OTHER", 5, kStart);
    windowLink().LinkFlags = Identified | DownloadUnsaved;

    ASSERT_NO_FATAL_FAILURE(chooseHistory());
    ASSERT_GT(historyWindow(), 0);
    EXPECT_EQ(ringItems(), (std::vector<std::string>{Txt("HIST4"), "FRIDGE-3", "FRIDGE-4"}));
    ASSERT_EQ(rows(), 3);
    EXPECT_EQ(cell(1, HISTWINDOW_COLUMN_NUMBER), std::to_string(first));
    EXPECT_EQ(cell(1, HISTWINDOW_COLUMN_LOGGER), "FRIDGE-3");
    // The records' own wall clock, in the window's date format, both ends.
    EXPECT_EQ(cell(1, HISTWINDOW_COLUMN_FIRST), timeText(kStart));
    EXPECT_EQ(cell(1, HISTWINDOW_COLUMN_LAST), timeText(kStart + 119 * 60));
    EXPECT_EQ(cell(1, HISTWINDOW_COLUMN_RECORDS), "120");
    EXPECT_EQ(cell(1, HISTWINDOW_COLUMN_SOURCE), Txt("HIST13"));
    EXPECT_EQ(cell(1, HISTWINDOW_COLUMN_STATE), Txt("HIST16"));
    EXPECT_EQ(cell(2, HISTWINDOW_COLUMN_STATE), Txt("HIST17"));
    EXPECT_EQ(cell(3, HISTWINDOW_COLUMN_NUMBER), std::to_string(third));
    EXPECT_EQ(cell(3, HISTWINDOW_COLUMN_SOURCE), Txt("HIST14"));
    std::string status;
    GetCtrlVal(historyWindow(), HISTWINDOW_STATUS, status);
    EXPECT_EQ(status, fillIn(Txt("HIST20"), {"3"}));

    // One logger: only its downloads.
    ASSERT_EQ(UserSelectIndex(historyWindow(), HISTWINDOW_LOGGER, 2), 0);
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(cell(1, HISTWINDOW_COLUMN_NUMBER), std::to_string(second));
    EXPECT_EQ(cell(1, HISTWINDOW_COLUMN_RECORDS), "30");

    // A double click opens it as a file is opened, and the dialog closes.
    ASSERT_EQ(UserActivateTableRow(historyWindow(), T, 1), 0);
    EXPECT_EQ(historyWindow(), 0);
    expectShown(fridge4);
    EXPECT_EQ(windowText(MAINWINDOW_MESSAGELINE), fillIn(Txt("HIST24"), {std::to_string(second)}));
    EXPECT_EQ(windowText(MAINWINDOW_SCHEDULETEXT), fillIn(Txt("HIST25"), {std::to_string(second)}));
    EXPECT_EQ(windowLink().LinkFlags, Identified);  // nothing of it is unsaved
    int plots = 0;
    GetNumGraphPlots(AppState.MainWindow, MAINWINDOW_MAINGRAPH, plots);
    EXPECT_GT(plots, 0);
    EXPECT_TRUE(user().popups.empty());

    // The logger on the port answering does not take the records over.
    std::snprintf(windowLink().info().LoggerIdentifier, sizeof windowLink().info().LoggerIdentifier,
                  "%s", "ON-THE-PORT");
    followLogger(windowLink());
    EXPECT_STREQ(windowRecords().logger.LoggerIdentifier, "FRIDGE-4");

    // Again with the filter on every logger: Open takes the row chosen.
    ASSERT_NO_FATAL_FAILURE(chooseHistory());
    ASSERT_EQ(rows(), 3);
    int chosen = 0;
    GetActiveTableRow(historyWindow(), T, chosen);
    EXPECT_EQ(chosen, 3);  // the newest is chosen at first
    ASSERT_EQ(SetActiveTableRow(historyWindow(), T, 1), 0);
    ASSERT_EQ(UserClick(historyWindow(), HISTWINDOW_OPENBUTTON), 0);
    EXPECT_EQ(historyWindow(), 0);
    expectShown(fridge3);
}

TEST_F(HistoryDialog, AMissingOrUnreadableArchiveOrDownloadIsToldAndChangesNothing) {
    fill(windowRecords(), "SHOWN", 7, kStart);

    // No archive yet: none is made by looking.
    ASSERT_NO_FATAL_FAILURE(chooseHistory());
    EXPECT_EQ(historyWindow(), 0);
    ASSERT_EQ(user().count("message"), 1u);
    EXPECT_EQ(user().last("message")->text, fillIn(Txt("HIST22"), {home().file("archive.db")}));
    EXPECT_TRUE(home().read("archive.db").empty());

    // A file that is no database.
    home().write("archive.db", std::string(4096, 'x'));
    user().clear();
    ASSERT_NO_FATAL_FAILURE(chooseHistory());
    EXPECT_EQ(historyWindow(), 0);
    ASSERT_EQ(user().count("message"), 1u);
    EXPECT_EQ(user().last("message")->title, Txt("HIST1"));
    EXPECT_EQ(user().last("message")->text.rfind(fillIn(Txt("HIST21"), {""}), 0), 0u)
        << user().last("message")->text;

    // A download the archive does not hold.
    std::remove(home().file("archive.db").c_str());
    RecordSet one;
    fill(one, "FRIDGE-3", 10, kStart);
    archived(one);
    user().clear();
    EXPECT_FALSE(openArchivedDownload(99));
    ASSERT_EQ(user().count("message"), 1u);
    EXPECT_EQ(user().last("message")->text.rfind(fillIn(Txt("HIST23"), {"99", ""}), 0), 0u)
        << user().last("message")->text;
    EXPECT_STREQ(windowRecords().logger.LoggerIdentifier, "SHOWN");
    EXPECT_EQ(windowRecords().RecordStore.RecordCount, 7);

    // Open without a row chosen says so and keeps the dialog.
    user().clear();
    ASSERT_NO_FATAL_FAILURE(chooseHistory());
    ASSERT_GT(historyWindow(), 0);
    ASSERT_EQ(SetActiveTableRow(historyWindow(), T, 0), 0);
    ASSERT_EQ(UserClick(historyWindow(), HISTWINDOW_OPENBUTTON), 0);
    EXPECT_GT(historyWindow(), 0);
    std::string status;
    GetCtrlVal(historyWindow(), HISTWINDOW_STATUS, status);
    EXPECT_EQ(status, Txt("HIST26"));
    EXPECT_EQ(windowRecords().RecordStore.RecordCount, 7);
    EXPECT_TRUE(user().popups.empty());
    UserClosePanel(historyWindow());
    EXPECT_EQ(historyWindow(), 0);

    // A central server that cannot be reached.
    ASSERT_TRUE(setSettingsText(home().file("local.ini"), "Archive", "Database",
                                "postgresql://vrx@127.0.0.1:1/varnex"));
    ASSERT_NO_FATAL_FAILURE(chooseHistory());
    EXPECT_EQ(historyWindow(), 0);
    ASSERT_EQ(user().count("message"), 1u);
    EXPECT_NE(user().last("message")->text.find("127.0.0.1"), std::string::npos)
        << user().last("message")->text;
}

}  // namespace
