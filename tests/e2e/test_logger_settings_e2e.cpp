// The logger settings dialog against the simulator: for a few models, the entries of the three
// pages leave as exactly the expected identifier, clock, setup and alarm commands, one per tick
// in the sequencer's order; start mode 2 starts monitoring and the readings arrive.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "SimClient.h"
#include "TestEnv.h"
#include "core/Commands.h"
#include "core/Vrx.h"
#include "link/LoggerLink.h"
#include "locale/Catalogue.h"
#include "platform/Rs232.h"
#include "platform/Ui.h"
#include "time/Clock.h"
#include "ui/LoggerSettings.h"
#include "ui/WindowArchive.h"
#include "ui/WindowLink.h"
#include "ui/panels/Panels.h"

namespace {

using loggersim::client::SimProcess;
using Strings = std::vector<std::string>;

class LoggerSettingsEndToEnd : public vrxtest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(openMainWindow(WithMenuBar | TimerOff));
        linkInit();
        GeneralSettings.DateOrder = DateOrderYearFirst;
    }
    void TearDown() override {
        if (AppState.LoggerSetWindow > 0)
            cCancelLogCallBack(AppState.TabPage3, 0, EVENT_COMMIT, nullptr, 0, 0);
        windowLink().LinkFlags &= static_cast<uint8_t>(~RealTimeActive);
        UiTest::TearDown();
        sim_.stop();
    }
    // The simulator as `model`, identified and its status known.
    void connect(const char *model) {
        logFile_ = home().file("sim.log");
        ASSERT_TRUE(sim_.start({"--model", model, "--link", home().file("logger"), "--interval",
                                "1", "--log", logFile_}));
        SetComPortMapping(1, sim_.linkPath());
        windowLink().port.PortNumber = 1;
        ASSERT_TRUE(windowLink().openComPort());
        tick();
        ASSERT_TRUE(waitFor([] { return (windowLink().LinkFlags & Identified) != 0; }, 5000));
        tick();
        ASSERT_TRUE(waitFor([] { return (windowLink().LinkFlags & StatusKnown) != 0; }, 5000));
    }
    Strings logged() const {
        std::ifstream in(logFile_);
        Strings lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line.substr(line.find('\t') + 1));
        return lines;
    }
    static void tick() {
        timeTickCallBack(AppState.MainWindow, MAINWINDOW_TICKTIMER, EVENT_TIMER_TICK, nullptr, 0,
                         0);
    }
    // Ticks until the simulator has logged `count` commands.
    void ticksUntil(std::size_t count) {
        for (int i = 0; i < 20 && logged().size() < count; ++i) {
            tick();
            waitFor([&] { return logged().size() >= count; }, 200);
        }
    }

    SimProcess sim_;
    std::string logFile_;
};

TEST_F(LoggerSettingsEndToEnd, TheDialogsEntriesLeaveAsTheExpectedCommands) {
    struct Case {
        const char *model;
        int ticks;  // selection boxes ticked (fixed ones tick themselves)
        int unitChoice;
        std::vector<std::pair<int, double>> limits;  // limit field n, value
        Strings commands;                            // after I and M
    };
    const Case cases[] = {
        {"KT102",
         0x07,
         0,
         {{1, 50.5}, {2, 15.5}},
         {"S 90 M 3 2 19", "A 1 500 155 750 150", "A 1 500 155 750 150"}},
        {"KT121", 0x07, 0x1000, {}, {"S 90 M 3 2 4103"}},
        // Limit 4 keeps the 15 the first case left in the dialog's saved state.
        {"KT132", 0, 0, {{1, 1200}}, {"S 90 M 3 2 31", "A 1 1200 8 35 150"}},
        // Boxes 1 to 5 fixed, no alarms ("vrx setup" sends the same).
        {"KT107", 0, 0, {}, {"S 90 M 3 2 31"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.model);
        ASSERT_NO_FATAL_FAILURE(connect(c.model));
        ASSERT_EQ(cSetLoggerCallBack(0, 0, EVENT_COMMIT, nullptr, 0, 0), 0);
        const int p1 = AppState.TabPage1, p2 = AppState.TabPage2, p3 = AppState.TabPage3;

        // The identifier and the clock, each with its own OK.
        SetCtrlVal(p1, TABPAGE1_IDENTIFIERFIELD, "ROOM-7");
        cOkIdCallBack(p1, TABPAGE1_IDENTIFIEROKBUTTON, EVENT_COMMIT, nullptr, 0, 0);
        sRealDateCallBack(p1, TABPAGE1_CLOCKDATEFIELD, EVENT_LEFT_CLICK, nullptr, 0, 0);
        SetCtrlVal(p1, TABPAGE1_CLOCKDATEFIELD, "2026-01-02");
        SetCtrlVal(p1, TABPAGE1_CLOCKTIMEFIELD, "03:04:05");
        cOkClockCallBack(p1, TABPAGE1_CLOCKOKBUTTON, EVENT_COMMIT, nullptr, 0, 0);

        // The schedule: 2000 points, 1 min 30 s, start mode 3, metric.
        SetCtrlVal(p3, TABPAGE3_SAMPLEPOINTSFIELD, 2000);
        SetCtrlVal(p3, TABPAGE3_INTERVALHOURS, 0);
        SetCtrlVal(p3, TABPAGE3_INTERVALMINUTES, 1);
        SetCtrlVal(p3, TABPAGE3_INTERVALSECONDS, 30);
        SetCtrlVal(p3, TABPAGE3_STARTMODERING, 3);
        SetCtrlVal(p3, TABPAGE3_UNITRING, 'M');
        const int boxes[] = {TABPAGE2_SELECTCHECK1, TABPAGE2_SELECTCHECK2, TABPAGE2_SELECTCHECK3};
        for (int n = 0; n < 3; ++n) SetCtrlVal(p2, boxes[n], (c.ticks >> n) & 1);
        if (c.unitChoice) SetCtrlVal(p2, TABPAGE2_UNITCHOICERING, c.unitChoice);
        const int fields[] = {TABPAGE2_ALARMLIMITFIELD1, TABPAGE2_ALARMLIMITFIELD2,
                              TABPAGE2_ALARMLIMITFIELD3, TABPAGE2_ALARMLIMITFIELD4};
        for (const auto &[n, value] : c.limits) SetCtrlVal(p2, fields[n - 1], value);
        cOkLogCallBack(p3, TABPAGE3_SCHEDULEOKBUTTON, EVENT_COMMIT, nullptr, 0, 0);
        EXPECT_EQ(AppState.LoggerSetWindow, 0);

        uint32_t clock = 0;
        ASSERT_EQ(rtc2CRtcWCheck("2026-01-02", "03:04:05", clock), ClockOk);
        Strings expected = {"I", "M", "J ROOM-7 0", "C " + std::to_string(clock)};
        expected.insert(expected.end(), c.commands.begin(), c.commands.end());
        ticksUntil(expected.size());
        tick();  // nothing more is pending
        pump(200);
        EXPECT_EQ(logged(), expected);
        EXPECT_TRUE(user().popups.empty());

        sim_.stop();
        CloseCom(1);
        windowLink().LinkFlags = 0;
        std::remove(logFile_.c_str());
    }
}

TEST_F(LoggerSettingsEndToEnd, StartModeTwoStartsMonitoringAndTheReadingsArrive) {
    ASSERT_NO_FATAL_FAILURE(connect("KT102"));
    ASSERT_EQ(cSetLoggerCallBack(0, 0, EVENT_COMMIT, nullptr, 0, 0), 0);
    const int p3 = AppState.TabPage3;
    SetCtrlVal(p3, TABPAGE3_INTERVALHOURS, 0);
    SetCtrlVal(p3, TABPAGE3_INTERVALMINUTES, 0);
    SetCtrlVal(p3, TABPAGE3_INTERVALSECONDS, 1);
    SetCtrlVal(p3, TABPAGE3_STARTMODERING, 2);
    cOkLogCallBack(p3, TABPAGE3_SCHEDULEOKBUTTON, EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_TRUE(windowLink().LinkFlags & RealTimeActive);
    tick();
    ASSERT_TRUE(waitFor([] { return windowRecords().RecordStore.RecordCount >= 3; }, 10000));
    const Strings log = logged();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[2], "S 1 M 2 33 3");  // every channel, 32000 points and the live page
}

// A new identifier sent from the dialog is a rename in the archive once the logger names itself
// so (Get ID): the keeper records it off the window's thread; the sqlite3 client reads it.
TEST_F(LoggerSettingsEndToEnd, ANewIdentifierIsARenameInTheArchiveOnceTheLoggerTakesIt) {
    ASSERT_NO_FATAL_FAILURE(connect("KT102"));
    const std::string before = windowLink().info().LoggerIdentifier;
    ASSERT_EQ(cSetLoggerCallBack(0, 0, EVENT_COMMIT, nullptr, 0, 0), 0);
    SetCtrlVal(AppState.TabPage1, TABPAGE1_IDENTIFIERFIELD, "ROOM-7");
    cOkIdCallBack(AppState.TabPage1, TABPAGE1_IDENTIFIEROKBUTTON, EVENT_COMMIT, nullptr, 0, 0);
    ticksUntil(3);
    ASSERT_EQ(logged().back(), "J ROOM-7 0");
    tTitle1CallBack(AppState.MainWindow, MAINWINDOW_GETIDBUTTON, EVENT_COMMIT, nullptr, 0, 0);
    tick();
    ASSERT_TRUE(waitFor([] { return (windowLink().LinkFlags & Identified) != 0; }, 5000));
    EXPECT_STREQ(windowLink().info().LoggerIdentifier, "ROOM-7");
    ASSERT_TRUE(settleWindowArchiving(5000));
    std::string renames;
    const std::string query = "sqlite3 '" + home().file("archive.db") +
                              "' 'SELECT old_identifier, new_identifier FROM renames'";
    if (std::FILE *p = popen(query.c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, p)) renames += line;
        pclose(p);
    }
    EXPECT_EQ(renames, before + "|ROOM-7\n");
}

}  // namespace
