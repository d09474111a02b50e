// The time-range cut: the lists hold every record's time, a choice of first and last record
// becomes the range the save writes (for the models whose files carry a range), and a choice
// that is no range keeps the whole record set and the save button dimmed.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "TestEnv.h"
#include "core/Vrx.h"
#include "devices/meter.h"
#include "files/DataFile.h"
#include "locale/Catalogue.h"
#include "platform/Ui.h"
#include "ui/FileCommands.h"
#include "ui/RangeCut.h"
#include "ui/panels/Panels.h"

namespace {

class RangeCut : public vrxtest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(openMainWindow(WithMenuBar | WithTableWindow | TimerOff));
        GeneralSettings.DateOrder = DateOrderYearFirst;
    }
    // n records of a model, a minute apart from 2010-01-01 00:00:00.
    static void records(int type, int n) {
        LoggerInfo &logger = windowRecords().logger;
        logger.DeviceType = static_cast<int8_t>(type);
        getDeviceAttributes(logger, false);
        logger.DataSelection = logger.ChannelMask;
        RecordStoreT &rs = windowRecords().RecordStore;
        for (int i = 0; i < n; ++i) {
            rs.TimeCodes[i] = 60u * static_cast<uint32_t>(i);
            for (int k = 1; k <= 6; ++k)
                if (i < RecordStoreT::capacity(k)) rs.series(k)[i] = k + 0.5 * i;
        }
        rs.RecordCount = n;
        windowRecords().RangeFirst = 0;
        windowRecords().RangeEnd = n;
    }
    static int open() {
        cSaveFileCutCallBack(AppState.MainWindow, MAINWINDOW_CUTBUTTON, EVENT_COMMIT, nullptr, 0,
                             0);
        return AppState.CutWindow;
    }
    static void choose(int panel, int first, int last) {
        SetCtrlIndex(panel, CUTWINDOW_CUTSTARTLIST, first);
        SaveCutTimeCallBack(panel, CUTWINDOW_CUTSTARTLIST, EVENT_COMMIT, nullptr, 0, 0);
        if (last >= 0) SetCtrlIndex(panel, CUTWINDOW_CUTENDLIST, last);
        SaveCutTimeCallBack(panel, CUTWINDOW_CUTENDLIST, EVENT_COMMIT, nullptr, 0, 0);
    }
    static bool saveDimmed(int panel) {
        int dimmed = 0;
        GetCtrlAttribute(panel, CUTWINDOW_CUTSAVEBUTTON, ATTR_DIMMED, dimmed);
        return dimmed != 0;
    }
    static int items(int panel) {
        int n = -1;
        GetNumListItems(panel, CUTWINDOW_CUTSTARTLIST, n);
        return n;
    }
    // Data rows of a saved file (lines that are no header).
    static int rows(const std::string &file) {
        std::ifstream in(file);
        int n = 0;
        std::string line;
        std::getline(in, line);  // the titles
        while (std::getline(in, line)) n += !line.empty();
        return n;
    }
};

TEST_F(RangeCut, TheListsHoldEveryRecordsTime) {
    records(2, 40);
    const int panel = open();
    ASSERT_GT(panel, 0);
    EXPECT_EQ(items(panel), 40);
    int ends = 0;
    GetNumListItems(panel, CUTWINDOW_CUTENDLIST, ends);
    EXPECT_EQ(ends, 40);
    std::string first, last;
    GetListItemLabel(panel, CUTWINDOW_CUTSTARTLIST, 0, first);
    GetListItemLabel(panel, CUTWINDOW_CUTENDLIST, 39, last);
    EXPECT_EQ(first, "2010-01-01 00:00:00");
    EXPECT_EQ(last, "2010-01-01 00:39:00");
    EXPECT_TRUE(saveDimmed(panel));
}

TEST_F(RangeCut, AChosenRangeIsWhatTheSaveWrites) {
    struct Case {
        int type;
        int rows;  // of a save after choosing records 10 .. 19 of 40
    };
    for (const Case c : {Case{2, 10}, Case{5, 40}}) {  // a range model, an every-record model
        SCOPED_TRACE("DeviceType " + std::to_string(c.type));
        records(c.type, 40);
        const int panel = open();
        choose(panel, 10, 19);
        EXPECT_EQ(windowRecords().RangeFirst, 10);
        EXPECT_EQ(windowRecords().RangeEnd, 20);
        EXPECT_FALSE(saveDimmed(panel));
        const std::string file = home().file("range" + std::to_string(c.type) + ".csv");
        user().file(file);
        cSaveFileCallBack(panel, CUTWINDOW_CUTSAVEBUTTON, EVENT_COMMIT, nullptr, 0, 0);
        EXPECT_FALSE(PanelExists(panel));
        EXPECT_EQ(rows(file), c.rows);
    }
}

TEST_F(RangeCut, AChoiceThatIsNoRangeKeepsTheWholeRecordSet) {
    records(2, 40);
    const int panel = open();
    struct Case {
        int first, last;
    };
    for (const Case c : {Case{12, 12}, Case{19, 10}}) {
        SCOPED_TRACE(std::to_string(c.first) + " .. " + std::to_string(c.last));
        choose(panel, 5, 8);  // a range first
        choose(panel, c.first, c.last);
        EXPECT_TRUE(saveDimmed(panel));
        EXPECT_EQ(windowRecords().RangeFirst, 0);
        EXPECT_EQ(windowRecords().RangeEnd, 40);
    }
    // A save from the menu meanwhile writes every record, not an empty file.
    const std::string file = home().file("all.csv");
    user().file(file);
    cSaveFileCallBack(AppState.MainWindow, 0, EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_EQ(rows(file), 40);
}

TEST_F(RangeCut, NothingChosenInTheSecondListIsIgnored) {
    records(2, 40);
    const int panel = open();
    choose(panel, 3, -1);
    EXPECT_TRUE(saveDimmed(panel));
    EXPECT_EQ(windowRecords().RangeEnd, 40);
}

TEST_F(RangeCut, OneRecordOrNoneGivesNoRange) {
    for (int n : {1, 0}) {
        SCOPED_TRACE(n);
        records(2, n);
        const int panel = open();
        EXPECT_EQ(items(panel), n);
        if (n == 1) choose(panel, 0, 0);
        EXPECT_TRUE(saveDimmed(panel));
        EXPECT_EQ(windowRecords().RangeEnd, n);
        pSaveCutCallBack(panel, EVENT_CLOSE, nullptr, 0, 0);
        EXPECT_FALSE(PanelExists(panel));
    }
}

}  // namespace
