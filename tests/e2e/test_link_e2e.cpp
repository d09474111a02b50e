// The link sequencer and the reply parser against the logger simulator over a pseudo-terminal:
// what the timer ticks send, as the simulator logs it.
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
#include "devices/meter.h"
#include "link/Link.h"
#include "link/Serial.h"
#include "locale/Local.h"
#include "measure/RecordStore.h"
#include "platform/Rs232.h"
#include "platform/Ui.h"
#include "time/Clock.h"
#include "ui/panels/Panels.h"

namespace {

using loggersim::client::SimProcess;
using Strings = std::vector<std::string>;

class LinkEndToEnd : public vrxtest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(openMainWindow(WithMenuBar | TimerOff));
        useSampleBuffer();
        getDeviceAttributes();
        linkInit();
    }
    void TearDown() override {
        UiTest::TearDown();  // closes COM1 first
        sim_.stop();
    }

    // Starts the simulator with the given extra options and opens its link as COM1.
    void connect(const Strings &extra) {
        logFile_ = home().file("sim.log");
        Strings args = {"--model",    "KT102", "--link",    home().file("logger"),
                        "--id",       "LAB-7", "--records", "5",
                        "--interval", "1",     "--log",     logFile_};
        args.insert(args.end(), extra.begin(), extra.end());
        ASSERT_TRUE(sim_.start(args));
        SetComPortMapping(1, sim_.linkPath());
        AppState.PortNumber = 1;
        ASSERT_TRUE(openComPort());
    }

    // The command lines the simulator received, in order.
    Strings logged() const {
        std::ifstream in(logFile_);
        Strings lines;
        for (std::string line; std::getline(in, line);) {
            const auto tab = line.find('\t');
            lines.push_back(tab == std::string::npos ? line : line.substr(tab + 1));
        }
        return lines;
    }
    bool waitFor(const std::function<bool()> &done, int ms = 5000) {
        for (int waited = 0; waited < ms; waited += 10) {
            if (done()) return true;
            pump(10);
        }
        return done();
    }
    bool waitForLogged(std::size_t count, int ms = 5000) {
        return waitFor([&] { return logged().size() >= count; }, ms);
    }
    void tick() {
        timeTickCallBack(AppState.MainWindow, MAINWINDOW_TICKTIMER, EVENT_TIMER_TICK, nullptr, 0,
                         0);
    }
    std::string message() const {
        std::string text;
        GetCtrlVal(AppState.MainWindow, MAINWINDOW_MESSAGELINE, text);
        return text;
    }

    SimProcess sim_;
    std::string logFile_;
};

TEST_F(LinkEndToEnd, IdentifyThenStatusThenOnlyQueuedCommands) {
    connect({});
    tick();
    ASSERT_TRUE(waitFor([] { return (AppState.LinkFlags & Identified) != 0; }));
    EXPECT_EQ(logged(), Strings{"I"});
    EXPECT_STREQ(AppState.LoggerIdentifier, "LAB-7");
    EXPECT_STREQ(AppState.ModelCode, "KT102");

    tick();
    ASSERT_TRUE(waitFor([] { return (AppState.LinkFlags & StatusKnown) != 0; }));
    EXPECT_EQ(logged(), (Strings{"I", "M"}));
    EXPECT_EQ(AppState.LoggedPoints, 10);  // 5 records of 2 values
    EXPECT_EQ(AppState.SampleInterval, 1);

    for (int i = 0; i < 5; ++i) {
        tick();
        pump(20);
    }
    pump(200);
    EXPECT_EQ(logged(), (Strings{"I", "M"}));

    // A queued download goes out on the next tick, and the records arrive.
    AppState.PendingCommands.PendingDownload = true;
    tick();
    ASSERT_TRUE(waitFor([] { return (AppState.LinkFlags & DownloadUnsaved) != 0; }));
    EXPECT_EQ(logged(), (Strings{"I", "M", "D"}));
    EXPECT_EQ(AppState.RecordStore.RecordCount, 5);
    EXPECT_EQ(message(), Txt("MSG3"));
}

TEST_F(LinkEndToEnd, RefusedClockDateIsNeitherSentNorRetried) {
    connect({});
    AppState.LinkFlags |= Identified | StatusKnown;
    GeneralSettings.DateOrder = DateOrderMonthFirst;
    std::snprintf(AppState.ClockDateText, sizeof AppState.ClockDateText, "02-30-2020");
    std::snprintf(AppState.ClockTimeText, sizeof AppState.ClockTimeText, "10:00:00");
    AppState.PendingCommands.PendingClock = true;
    tick();
    EXPECT_TRUE(user().saw(Txt("WARN9")));
    EXPECT_FALSE(AppState.PendingCommands.PendingClock);

    // A later, valid command is the first line the logger sees.
    for (int i = 0; i < 3; ++i) tick();
    AppState.PendingCommands.PendingStop = true;
    tick();
    ASSERT_TRUE(waitForLogged(1));
    pump(200);
    EXPECT_EQ(logged(), Strings{"Q"});
    EXPECT_EQ(user().count("message"), 1u);

    // A valid date goes out as its time code.
    std::snprintf(AppState.ClockDateText, sizeof AppState.ClockDateText, "02-29-2020");
    uint32_t code = 0;
    ASSERT_EQ(rtc2CRtcWCheck("02-29-2020", "10:00:00", code), ClockOk);
    AppState.PendingCommands.PendingClock = true;
    tick();
    ASSERT_TRUE(waitForLogged(2));
    EXPECT_EQ(logged(), (Strings{"Q", "C " + std::to_string(code)}));
}

TEST_F(LinkEndToEnd, UnexpectedReadingIsAnsweredWithStopAtOnce) {
    connect({});
    // A setup with start mode 2 while the program is not monitoring: the logger starts
    // streaming readings nobody asked for.
    AppState.LinkFlags |= Identified | StatusKnown;
    AppState.SetupInterval = 1;
    AppState.RequestedUnit = 'M';
    AppState.SetupStart = 2;
    AppState.SetupPoints = 10;
    AppState.SetupSelection = 3;
    AppState.PendingCommands.PendingSetup = true;
    tick();
    // No more ticks: only the parser can answer.
    ASSERT_TRUE(waitForLogged(2, 10000));
    pump(300);
    const Strings lines = logged();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "S 1 M 2 2 3");
    EXPECT_EQ(lines[1], "Q");
    // Once stopped, the logger sends no further readings, so no further stops.
    pump(1500);
    EXPECT_EQ(logged().size(), 2u);
    EXPECT_EQ(AppState.LinkFlags & RealTimeActive, 0);
}

}  // namespace
