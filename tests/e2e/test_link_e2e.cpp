// The link sequencer and the reply parser against the logger simulator over a pseudo-terminal:
// what the timer ticks send, as the simulator logs it.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "SimClient.h"
#include "TestEnv.h"
#include "core/Commands.h"
#include "core/Vrx.h"
#include "devices/LoggerCommand.h"
#include "devices/LoggerProgram.h"
#include "link/LoggerLink.h"
#include "locale/Local.h"
#include "platform/Rs232.h"
#include "platform/Ui.h"
#include "time/Clock.h"
#include "ui/WindowLink.h"
#include "ui/panels/Panels.h"

namespace {

using loggersim::client::SimProcess;
using Strings = std::vector<std::string>;

class LinkEndToEnd : public vrxtest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(openMainWindow(WithMenuBar | TimerOff));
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
        windowLink().port.PortNumber = 1;
        ASSERT_TRUE(windowLink().openComPort());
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
    ASSERT_TRUE(waitFor([] { return (windowLink().LinkFlags & Identified) != 0; }));
    EXPECT_EQ(logged(), Strings{"I"});
    EXPECT_STREQ(windowLink().info().LoggerIdentifier, "LAB-7");
    EXPECT_STREQ(windowLink().info().ModelCode, "KT102");

    tick();
    ASSERT_TRUE(waitFor([] { return (windowLink().LinkFlags & StatusKnown) != 0; }));
    EXPECT_EQ(logged(), (Strings{"I", "M"}));
    EXPECT_EQ(windowLink().info().LoggedPoints, 10);  // 5 records of 2 values
    EXPECT_EQ(windowLink().info().SampleInterval, 1);

    for (int i = 0; i < 5; ++i) {
        tick();
        pump(20);
    }
    pump(200);
    EXPECT_EQ(logged(), (Strings{"I", "M"}));

    // A queued download goes out on the next tick, and the records arrive.
    windowLink().queue(DownloadCommand{});
    tick();
    ASSERT_TRUE(waitFor([] { return (windowLink().LinkFlags & DownloadUnsaved) != 0; }));
    EXPECT_EQ(logged(), (Strings{"I", "M", "D"}));
    EXPECT_EQ(windowRecords().RecordStore.RecordCount, 5);
    EXPECT_EQ(message(), Txt("MSG3"));
}

TEST_F(LinkEndToEnd, RefusedClockDateIsNeitherSentNorRetried) {
    connect({});
    windowLink().LinkFlags |= Identified | StatusKnown;
    GeneralSettings.DateOrder = DateOrderMonthFirst;
    windowLink().queue(acceptClock("02-30-2020", "10:00:00"));
    tick();
    EXPECT_TRUE(user().saw(Txt("WARN9")));
    EXPECT_FALSE(windowLink().queued<ClockCommand>());

    // A later, valid command is the first line the logger sees.
    for (int i = 0; i < 3; ++i) tick();
    windowLink().queue(StopCommand{});
    tick();
    ASSERT_TRUE(waitForLogged(1));
    pump(200);
    EXPECT_EQ(logged(), Strings{"Q"});
    EXPECT_EQ(user().count("message"), 1u);

    // A valid date goes out as its time code.
    uint32_t code = 0;
    ASSERT_EQ(rtc2CRtcWCheck("02-29-2020", "10:00:00", code), ClockOk);
    windowLink().queue(acceptClock("02-29-2020", "10:00:00"));
    tick();
    ASSERT_TRUE(waitForLogged(2));
    EXPECT_EQ(logged(), (Strings{"Q", "C " + std::to_string(code)}));
}

TEST_F(LinkEndToEnd, UnexpectedReadingIsAnsweredWithStopAtOnce) {
    connect({});
    // A setup with start mode 2 while the program is not monitoring: the logger starts
    // streaming readings nobody asked for.
    windowLink().LinkFlags |= Identified | StatusKnown;
    SetupCommand setup;
    setup.interval = 1;
    setup.unit = 'M';
    setup.start = 2;
    setup.points = 10;
    setup.selection = 3;
    windowLink().queue(setup);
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
    EXPECT_EQ(windowLink().LinkFlags & RealTimeActive, 0);
}

}  // namespace
