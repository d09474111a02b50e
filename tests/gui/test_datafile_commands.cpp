// The save and open commands on the offscreen main window with a scripted user: the file
// dialogs they show, the messages, the unsaved marks, and what a failure leaves behind.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TestEnv.h"

#include "core/Startup.h"
#include "core/Vrx.h"
#include "devices/meter.h"
#include "files/DataFile.h"
#include "locale/Local.h"
#include "measure/RecordStore.h"
#include "platform/Ui.h"
#include "ui/Charts.h"
#include "ui/FileCommands.h"
#include "ui/panels/Panels.h"

namespace {

namespace fs = std::filesystem;

// Drives the save and open commands by calling their callbacks and comparing the window before and
// after. A test fills the window's record set, queues the scripted user's answers, runs the
// command, then checks the pop-ups, the message line, the link flags and the records. The window's
// records, its link, AppState and GeneralSettings are shared global state, so a test sets what it
// depends on. Answers have to be queued before the command, since the dialog is shown and answered
// inside the call. Time codes count seconds from 2010-01-01 00:00:00: 5179 days and 10 hours give
// this value.
constexpr uint32_t kStart = 447501600u;  // 2024-03-07 10:00:00

// Fixture that opens the main window alone and starts each test with an empty record set.
class DataFileCommands : public vrxtest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(openMainWindow(MainWindowAlone));
        // Many checks compare a pop-up or the message line with Txt(). With the language texts not
        // loaded, both sides could be empty and such a check would prove nothing.
        ASSERT_STRNE(Txt("WARN6"), "");
        windowRecords().clear();
    }

    static std::string text(int control) {
        std::string v;
        GetCtrlVal(AppState.MainWindow, control, v);
        return v;
    }
    // A downloaded record set of KT102 records, not saved yet.
    void downloaded(int records) {
        LoggerInfo &logger = windowRecords().logger;
        // The type is set before getDeviceAttributes, which is given no other hint of the model.
        logger.DeviceType = 2;
        getDeviceAttributes(logger, false);
        RecordStoreT &rs = windowRecords().RecordStore;
        // Record r is r minutes after kStart and holds 20 + r and 50 + r, so a value tells which
        // record it came from: Series1[2] is 22.0.
        for (int r = 0; r < records; ++r) {
            rs.TimeCodes[r] = kStart + 60u * static_cast<uint32_t>(r);
            rs.Series1[r] = 20.0 + r;
            rs.Series2[r] = 50.0 + r;
        }
        rs.RecordCount = records;
        // Values are counted over both series, two for each record.
        rs.ValueCount = 2 * records;
        windowRecords().RangeEnd = records;
        logger.SampleInterval = 60;
        // Both unsaved marks are set along with Identified. A successful save or open must leave
        // Identified alone; a failed or cancelled one must leave the three as they are.
        windowLink().LinkFlags = DownloadUnsaved | RealTimeUnsaved | Identified;
    }
    static void save() { cSaveFileCallBack(AppState.MainWindow, 0, EVENT_COMMIT, nullptr, 0, 0); }
    static void open() { cOpenFileCallBack(AppState.MainWindow, 0, EVENT_COMMIT, nullptr, 0, 0); }
};

TEST_F(DataFileCommands, SaveAsksInTheSaveFolderWritesAndMarksTheSetSaved) {
    downloaded(600);
    // No answer is queued for this call, as an event other than a commit must return before the
    // file dialog.
    cSaveFileCallBack(AppState.MainWindow, 0, EVENT_VAL_CHANGED, nullptr, 0, 0);  // not a commit
    EXPECT_EQ(user().count("file"), 0u);

    // The writer takes its date order from this setting; the row looked for below has the year
    // first.
    GeneralSettings.DateOrder = DateOrderYearFirst;
    const std::string path = home().file("SaveFile/campaign.csv");
    user().file(path);
    save();
    const vrxtest::Popup *dialog = user().last("file");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title, Txt("Menu12"));
    EXPECT_EQ(dialog->text, home().file("SaveFile"));
    EXPECT_EQ(dialog->extra, "*.csv|ASCII files(*.csv)|save");
    EXPECT_EQ(user().count("message"), 0u);

    const std::string bytes = home().read("SaveFile/campaign.csv");
    // rfind from position 0 is a "starts with" test. The 2 after the # is the DeviceType set in
    // downloaded().
    EXPECT_EQ(bytes.rfind("#2 3,", 0), 0u) << bytes.substr(0, 80);
    // The last row is r = 599: 599 minutes after 10:00 is 19:59, and the values are 20 + 599 and
    // 50 + 599. Rows are numbered from 1.
    EXPECT_NE(bytes.find("\r\n600,2024-03-07,19:59:00,619.0,649.0,\r\n"), std::string::npos);
    EXPECT_EQ(windowLink().LinkFlags, Identified);
    EXPECT_EQ(text(MAINWINDOW_MESSAGELINE), Txt("MSG5"));
    EXPECT_EQ(windowRecords().RecordStore.RecordCount, 600);  // the record set stays
}

TEST_F(DataFileCommands, ProgressNamesTheLastRow) {
    downloaded(600);
    std::FILE *f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    // The stream writer is called directly because the save command ends by putting MSG5 on the
    // message line, which would hide the last progress text.
    ASSERT_EQ(temp_SaveFile(windowRecords(), f), DataFileOk);
    std::fclose(f);
    EXPECT_EQ(text(MAINWINDOW_MESSAGELINE),
              std::string(Txt("Menu12")) + ":  600 " + Txt("Records") + ".");
    ASSERT_EQ(saveDataFile(windowRecords(), home().file("p.csv").c_str()), DataFileOk);
    // Emptied so that the 600 records counted below can only come from the file.
    windowRecords().clear();
    std::FILE *in = std::fopen(home().file("p.csv").c_str(), "rb");
    ASSERT_EQ(readDataFileStream(windowRecords(), in, "p.csv"), DataFileOk);
    std::fclose(in);
    EXPECT_EQ(windowRecords().RecordStore.RecordCount, 600);
    EXPECT_EQ(text(MAINWINDOW_MESSAGELINE), Txt("MSG4"));
}

TEST_F(DataFileCommands, CancelledDialogsDoNothing) {
    downloaded(3);
    // One cancel for each of the two commands.
    user().cancelFile().cancelFile();
    save();
    open();
    EXPECT_EQ(user().count("file"), 2u);
    EXPECT_EQ(user().count("message"), 0u);
    EXPECT_EQ(windowLink().LinkFlags, DownloadUnsaved | RealTimeUnsaved | Identified);
    EXPECT_EQ(windowRecords().RecordStore.RecordCount, 3);
}

TEST_F(DataFileCommands, FileThatCannotBeCreatedIsReportedAndTheSetStaysUnsaved) {
    downloaded(3);
    // The missing folder makes creating the file fail. The pop-up then holds the path alone,
    // without the system's error text that a failed write adds.
    const std::string path = home().file("no-such-folder/x.csv");
    user().file(path);
    save();
    const vrxtest::Popup *popup = user().last("message");
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->title, Txt("WARN6"));
    EXPECT_EQ(popup->text, path);
    EXPECT_EQ(windowLink().LinkFlags, DownloadUnsaved | RealTimeUnsaved | Identified);
    EXPECT_NE(text(MAINWINDOW_MESSAGELINE), Txt("MSG5"));
}

// A file size limit stands in for the full disk: 16000 rows of more than 30 bytes run far past
// 8192 bytes, so a write fails with EFBIG partway through.
TEST_F(DataFileCommands, FullDiskKeepsTheOldFileAndTheUnsavedMarks) {
    home().write("old.csv", "the previous campaign\r\n");
    downloaded(16000);
    user().file(home().file("old.csv"));

    struct sigaction ignore {
    }, old{};
    // Going past the limit raises SIGXFSZ, whose default action ends the process. Ignored, the
    // write returns an error the program can report.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &old);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // Only the soft limit is lowered; the hard limit stays, so the process may raise it again
    // afterwards.
    small.rlim_cur = 8192;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    save();
    // The limit is lifted before the signal's old action returns, so no write can meet the limit
    // with the default action in force.
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &old, nullptr);

    const vrxtest::Popup *popup = user().last("message");
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->title, Txt("WARN6"));
    EXPECT_EQ(popup->text, home().file("old.csv") + "\n" + std::strerror(EFBIG));
    EXPECT_EQ(home().read("old.csv"), "the previous campaign\r\n");
    EXPECT_EQ(windowLink().LinkFlags, DownloadUnsaved | RealTimeUnsaved | Identified);
    // A leftover would have ".old.csv" within its name. The target itself is not matched, as its
    // file name has no dot in front of "old".
    for (const auto &e : fs::directory_iterator(home().path()))
        EXPECT_EQ(e.path().filename().string().find(".old.csv"), std::string::npos)
            << "temporary file left: " << e.path();
}

TEST_F(DataFileCommands, SaveClosesTheTimeRangeDialog) {
    downloaded(20);
    AppState.CutWindow = LoadPanel(0, VRX_UIR, CUTWINDOW);
    ASSERT_GT(AppState.CutWindow, 0);
    DisplayPanel(AppState.CutWindow);
    windowRecords().RangeFirst = 10;
    windowRecords().RangeEnd = 20;
    // The file dialog is cancelled, so the time range dialog must close whether or not anything is
    // saved.
    user().cancelFile();
    save();
    EXPECT_FALSE(PanelExists(AppState.CutWindow));
}

TEST_F(DataFileCommands, OpenReadsTheFileAndNamesIt) {
    downloaded(3);
    home().write("in.csv",
                 "#2 3,Date,Time,T,H\r\n1,03-07-2024,10:00:00, 21.5, 40.0,,,Date: x\r\n"
                 "2,03-07-2024,10:00:30, 22.5, 41.0,,,ID1= y\r\n");
    // The open dialog must start in this folder, while the save dialog starts in SaveFile.
    std::snprintf(GeneralSettings.OpenDirectory, sizeof GeneralSettings.OpenDirectory, "%s",
                  home().path().c_str());
    // Matches the file's dates, so 03-07-2024 is read as 7 March without asking the user for the
    // order.
    GeneralSettings.DateOrder = DateOrderMonthFirst;
    user().file(home().file("in.csv"));
    open();
    const vrxtest::Popup *dialog = user().last("file");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title, Txt("Menu11"));
    EXPECT_EQ(dialog->text, home().path().string());
    EXPECT_EQ(dialog->extra, "*.csv|*.csv;*.txt|load");
    EXPECT_EQ(user().count("message"), 0u);

    EXPECT_EQ(windowRecords().RecordStore.RecordCount, 2);
    EXPECT_EQ(windowRecords().RecordStore.Series1[1], 22.5);
    // The two rows are 30 seconds apart; downloaded() had left 60 here.
    EXPECT_EQ(windowRecords().logger.SampleInterval, 30);
    EXPECT_EQ(text(MAINWINDOW_MESSAGELINE), Txt("MSG4"));
    EXPECT_EQ(text(MAINWINDOW_SCHEDULETEXT), "File name: " + home().file("in.csv"));
}

TEST_F(DataFileCommands, AFileOnTheCommandLineOpensAsTheOpenCommandOpensIt) {
    struct Case {
        std::vector<const char *> args;
        std::string file;
    };
    // The program name and arguments starting with "--" are passed over and the first one left is
    // taken, so June.csv loses to /data/May.csv. With none left the result is empty.
    const Case cases[] = {
        {{"vrx"}, ""},
        {{"vrx", "May.csv"}, "May.csv"},
        {{"vrx", "--unknown", "/data/May.csv", "June.csv"}, "/data/May.csv"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(windowFileArgument(static_cast<int>(c.args.size()), c.args.data()), c.file);

    home().write("in.csv", "#2 3,Date,Time,T,H\r\n1,2024-03-07,10:00:00, 21.5, 40.0,,,Date: x\r\n");
    EXPECT_EQ(openDataFile(home().file("in.csv").c_str()), DataFileOk);
    EXPECT_EQ(windowRecords().RecordStore.RecordCount, 1);
    // A failed open returns its code, tells the user and keeps the one record read before.
    EXPECT_EQ(openDataFile(home().file("missing.csv").c_str()), DataFileCannotOpen);
    ASSERT_NE(user().last("message"), nullptr);
    EXPECT_EQ(user().last("message")->title, Txt("WARN6"));
    EXPECT_EQ(windowRecords().RecordStore.RecordCount, 1);
}

TEST_F(DataFileCommands, OpenRefusesWhatIsNoDataFileAndKeepsTheRecordSet) {
    downloaded(3);
    home().write("index.csv", "Index,Date,Time\r\n1,03-07-2024,10:00:00,1,2\r\n");
    // The first file can be read but lacks the leading # line; the second does not exist. Both
    // must end in the same pop-up and leave the downloaded records in place.
    for (const std::string &path : {home().file("index.csv"), home().file("missing.csv")}) {
        SCOPED_TRACE(path);
        user().clear();
        user().file(path);
        open();
        const vrxtest::Popup *popup = user().last("message");
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->title, Txt("WARN6"));
        EXPECT_EQ(popup->text, path);
        EXPECT_EQ(windowRecords().RecordStore.RecordCount, 3);
        EXPECT_EQ(windowRecords().RecordStore.Series1[2], 22.0);
        EXPECT_EQ(windowLink().LinkFlags, DownloadUnsaved | RealTimeUnsaved | Identified);
    }
}

}  // namespace

namespace {

// A file naming a model the program does not know is read with the temperature/humidity
// storage and laid out, charted and saved again without harm.
TEST_F(DataFileCommands, FilesOfUnknownModelsOpenAsTemperatureHumidity) {
    // The model is written in hexadecimal: 27 is 39 and ff is 255.
    for (const char *model : {"0", "27", "ff"}) {
        SCOPED_TRACE(model);
        home().write("odd.csv", std::string("#") + model +
                                    " 3,Date,Time,T,H\r\n1,2024-03-07,10:00:00, 21.5, 40.0\r\n"
                                    "2,2024-03-07,10:01:00, 22.5, 41.0\r\n");
        user().file(home().file("odd.csv"));
        open();
        EXPECT_EQ(user().count("message"), 0u);
        // The cast compares the low byte, so ff counts as 255 even if the field holds it as -1.
        EXPECT_EQ(static_cast<uint8_t>(windowRecords().logger.DeviceType),
                  std::stoul(model, nullptr, 16));
        EXPECT_EQ(windowRecords().RecordStore.RecordCount, 2);
        EXPECT_EQ(windowRecords().RecordStore.Series1[1], 22.5);
        EXPECT_EQ(windowRecords().RecordStore.Series2[1], 41.0);
        updateMonitorCharts();
        int plots = 0;
        GetNumGraphPlots(AppState.MainWindow, MAINWINDOW_MAINGRAPH, plots);
        EXPECT_GT(plots, 0);
        ASSERT_EQ(saveDataFile(windowRecords(), home().file("again.csv").c_str()), 0);
        // The unknown model must be written back as it was read, not replaced by the one whose
        // storage it borrows.
        EXPECT_EQ(home().read("again.csv").substr(0, 1 + std::strlen(model)),
                  std::string("#") + model);
    }
}

// A file whose dates fit two orders, neither the Date Format: the window asks which (only those
// two, in the language file's words) and reads the file in it; cancelled, nothing is opened.
TEST_F(DataFileCommands, DatesOfMoreThanOneOrderAreReadInTheOrderTheUserChooses) {
    const std::string path = home().file("dmy.csv");
    home().write("dmy.csv",
                 "#2 3,Date,Time,T,H\r\n1,03-07-2024,10:00:00, 21.5, 40.0\r\n"
                 "2,03-07-2024,10:01:00, 22.5, 41.0\r\n");
    // Year first cannot fit 03-07-2024, which leaves month first and day first to choose from.
    GeneralSettings.DateOrder = DateOrderYearFirst;
    struct Case {
        const char *answer;  // nullptr: cancelled
        uint32_t first;      // the first record's time code
    };
    // From 7 March to 3 July is 24 + 30 + 31 + 30 + 3 = 118 days. The cancelled case expects
    // kStart because the downloaded records stay.
    const Case cases[] = {
        {nullptr, kStart},
        {"D-M-Y", kStart + 118u * 86400u},  // 3 July
        {"M-D-Y", kStart},                  // 7 March
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer ? c.answer : "cancelled");
        windowRecords().clear();
        downloaded(3);
        // A marker text: it must survive a cancelled choice and give way to the file name
        // otherwise.
        SetCtrlVal(AppState.MainWindow, MAINWINDOW_SCHEDULETEXT, "before");
        user().clear();
        user().file(path);
        if (c.answer)
            user().choose(c.answer);
        else
            user().cancelChoice();
        open();
        const vrxtest::Popup *asked = user().last("choice");
        ASSERT_NE(asked, nullptr);
        EXPECT_EQ(asked->text, fillIn(Txt("WARN17"), {path}));
        EXPECT_EQ(asked->extra, std::string("M-D-Y|D-M-Y|") + Txt("CMDCancel") + "|");
        EXPECT_EQ(user().count("message"), 0u);
        const RecordStoreT &rs = windowRecords().RecordStore;
        if (!c.answer) {
            EXPECT_EQ(rs.RecordCount, 3);
            EXPECT_EQ(rs.Series1[2], 22.0);
            EXPECT_EQ(rs.TimeCodes[0], c.first);
            EXPECT_EQ(windowRecords().logger.SampleInterval, 60);
            EXPECT_EQ(windowLink().LinkFlags, DownloadUnsaved | RealTimeUnsaved | Identified);
            EXPECT_EQ(text(MAINWINDOW_SCHEDULETEXT), "before");
            continue;
        }
        EXPECT_EQ(rs.RecordCount, 2);
        EXPECT_EQ(rs.TimeCodes[0], c.first);
        EXPECT_EQ(rs.TimeCodes[1], c.first + 60u);
        EXPECT_EQ(rs.Series1[1], 22.5);
        EXPECT_EQ(windowLink().LinkFlags, Identified);
        // The message names the order chosen first, then the Date Format that did not fit.
        EXPECT_EQ(text(MAINWINDOW_MESSAGELINE), fillIn(Txt("MSG22"), {c.answer, "Y-M-D"}));
        EXPECT_EQ(text(MAINWINDOW_SCHEDULETEXT), "File name: " + path);
    }
}

}  // namespace
