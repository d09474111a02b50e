// The link sequencer on the real main window (offscreen): identify and status polling, one
// queued command per tick in priority order, the periodic warnings, the displays it refreshes.
#include <gtest/gtest.h>

#include "FakeLine.h"
#include "TestEnv.h"

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include "core/Commands.h"
#include "core/Vrx.h"
#include "devices/LoggerProgram.h"
#include "locale/Local.h"
#include "platform/Ui.h"
#include "time/Clock.h"
#include "ui/WindowLink.h"
#include "ui/panels/Panels.h"

namespace {

using Strings = std::vector<std::string>;
using Commands = std::vector<PendingCommand>;

// Tells whether a list of commands has one of the given type, whatever its fields; an empty list
// gives false.
template <class Command>
bool holds(const Commands &commands) {
    return std::any_of(commands.begin(), commands.end(),
                       [](const PendingCommand &c) { return std::holds_alternative<Command>(c); });
}

// Drives the sequencer by hand: tick() plays the timer, receive() plays the logger's answers, and
// line_ records what goes out. No real port or timer takes part, so the tests can state exactly
// what each call sends.
class SequencerTest : public vrxtest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // The window's own timer stays off; a tick of its own would send commands and advance the
        // counter between the calls of a test.
        ASSERT_NO_FATAL_FAILURE(openMainWindow(WithMenuBar | TimerOff));
        mainWindow_ = AppState.MainWindow;
        // The tests read an empty message line as "no warning", which works only if the warning
        // has a text.
        ASSERT_STRNE(Txt("WARN2"), "");
        windowLink().setTransport(&line_);
        // The window's displays stay out of it: the link's own state change (identified, status
        // known) is all the sequencer goes by. Messages still reach the message line.
        windowLink().setListener(&replies_);
        setMessage("");
    }

    // Each pop-up becomes "title|text", so that a whole list can be compared in one expectation.
    Strings popups() {
        Strings out;
        for (const auto &p : user().popups) out.push_back(p.title + "|" + p.text);
        return out;
    }

    // One call of the timer callback; returns what it sent.
    Strings tick(int event = EVENT_TIMER_TICK) {
        // Cleared first, so that the result holds what this one call sent and nothing from earlier
        // ticks or replies.
        line_.sent.clear();
        EXPECT_EQ(timeTickCallBack(mainWindow_, 0, event, nullptr, 0, 0), 0);
        return line_.sent;
    }
    static void receive(const char *line) { windowLink().analysisComPortData(line); }
    // Nothing queued any more.
    static void clearQueue() {
        // Goes through the command types one by one. A new type needs its own line here, or its
        // commands would stay queued from one case to the next.
        LoggerLink &link = windowLink();
        link.cancel<DownloadCommand>();
        link.cancel<StopCommand>();
        link.cancel<IdentifierCommand>();
        link.cancel<ClockCommand>();
        link.cancel<SetupCommand>();
        link.cancel<AlarmCommand>();
    }
    static std::string message() {
        std::string text;
        GetCtrlVal(mainWindow_, MAINWINDOW_MESSAGELINE, text);
        return text;
    }
    static void setMessage(const char *text) {
        SetCtrlVal(mainWindow_, MAINWINDOW_MESSAGELINE, text);
    }
    // With both flags set the sequencer has nothing to poll, so whatever a tick sends comes from
    // the queue.
    static void setReady() { windowLink().LinkFlags |= Identified | StatusKnown; }

    // Static because the static helpers use it; SetUp gives it the window of the current test.
    static inline int mainWindow_ = 0;
    vrxtest::FakeLine line_;
    vrxtest::RecordingListener replies_;
};

// Walks through the handshake: "I" until the identify reply sets its flag, "M" until the status
// reply sets the other, then silence unless a command is queued.
TEST_F(SequencerTest, PollsIdentifyThenStatusThenWaitsForQueuedCommands) {
    EXPECT_EQ(tick(), Strings{"I\r"});
    EXPECT_EQ(tick(), Strings{"I\r"});  // until the logger answers
    line_.sent.clear();
    receive("i LAB-7 KT101 V2.10");
    EXPECT_TRUE(line_.sent.empty());  // a reply never sends through the sequencer
    // The reply alone changed the link's state; the next tick acts on it.
    EXPECT_EQ(tick(), Strings{"M\r"});
    receive("m 1200 60 C 00E1 2A3F 0");
    EXPECT_EQ(tick(), Strings{});
    EXPECT_EQ(tick(), Strings{});
    windowLink().queue(DownloadCommand{});
    EXPECT_EQ(tick(), Strings{"D\r"});
    // Sending took the download out of the queue, so it goes out once.
    EXPECT_EQ(tick(), Strings{});

    // A re-identify (flags cleared) starts the polling again.
    windowLink().LinkFlags &= static_cast<uint8_t>(~(Identified | StatusKnown));
    // With both flags cleared the polling starts over at identify, not at status.
    EXPECT_EQ(tick(), Strings{"I\r"});
}

TEST_F(SequencerTest, OneQueuedCommandPerTickInPriorityOrder) {
    setReady();
    LoggerLink &link = windowLink();
    // Queued in reverse: the order of sending does not depend on the order of queueing.
    link.queue(AlarmCommand{.repeats = 2});
    link.queue(SetupCommand{});
    // Today's date with a fixed time is a valid entry in whatever date order is set.
    link.queue(acceptClock(dateStr(), "12:00:00"));
    link.queue(IdentifierCommand{});
    link.queue(StopCommand{});
    link.queue(DownloadCommand{});
    Strings order;
    // Five single commands and one alarm command sent twice make seven sends; the two extra ticks
    // show that the queue is then empty.
    for (int i = 0; i < 9; ++i) {
        const Strings s = tick();
        ASSERT_LE(s.size(), 1u);
        // Only the first letter is compared, since the clock command's number changes with the
        // date.
        order.push_back(s.empty() ? "-" : s[0].substr(0, 1));
        if (!s.empty()) link.eiPaser(">");  // the logger's answer
    }
    EXPECT_EQ(order, (Strings{"D", "Q", "J", "C", "S", "A", "A", "-", "-"}));
    EXPECT_TRUE(popups().empty());
}

// Pins down which commands wait for the handshake. A stop goes out on the same tick as the poll,
// even before the logger is identified, while a download is held back until the status is known.
// In the setup line, 3 points go out as 1 in the fourth field.
TEST_F(SequencerTest, PendingCasesSendTheirCommandsOnConsecutiveTicks) {
    const struct {
        const char *name;
        uint8_t flags;
        Commands pending;
        // One list per tick, in order; an empty list means that the tick must send nothing.
        std::vector<Strings> ticks;
    } cases[] = {
        {"setup with two alarms (DeviceType 2)",
         Identified | StatusKnown,
         {SetupCommand{.points = 3, .interval = 2, .unit = 'M', .start = 0},
          AlarmCommand{.repeats = 2}},
         {{"S 2 M 0 1 0\r"}, {"A 0 0 0 0 0\r"}, {"A 0 0 0 0 0\r"}, {}}},
        {"download before stop",
         Identified | StatusKnown,
         {DownloadCommand{}, StopCommand{}},
         {{"D\r"}, {"Q\r"}, {}}},
        {"polling and a queued command on one tick", 0, {StopCommand{}}, {{"I\r", "Q\r"}, {"I\r"}}},
        {"a download waits for the status", Identified, {DownloadCommand{}}, {{"M\r"}, {"M\r"}}},
        {"status poll and a stop", Identified, {StopCommand{}}, {{"M\r", "Q\r"}, {"M\r"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        windowLink().LinkFlags = c.flags;
        // The case with the waiting download ends with that command still queued, so each case
        // starts by emptying the queue.
        clearQueue();
        for (const PendingCommand &command : c.pending) windowLink().queue(command);
        for (std::size_t i = 0; i < c.ticks.size(); ++i) {
            EXPECT_EQ(tick(), c.ticks[i]) << "tick " << i + 1;
            // When both were queued, the first tick must have taken the download and left the stop
            // for the second.
            if (i == 0 && holds<DownloadCommand>(c.pending) && holds<StopCommand>(c.pending)) {
                EXPECT_FALSE(windowLink().queued<DownloadCommand>());
                EXPECT_TRUE(windowLink().queued<StopCommand>());
            }
        }
    }
}

TEST_F(SequencerTest, RefusedClockIsNeitherSentNorRetried) {
    setReady();
    // The date order makes "02-30-2020" read as 30 February: well formed, but no such day.
    GeneralSettings.DateOrder = DateOrderMonthFirst;
    windowLink().queue(acceptClock("02-30-2020", "10:00:00"));
    EXPECT_EQ(tick(), Strings{});
    EXPECT_FALSE(windowLink().queued<ClockCommand>());
    EXPECT_EQ(popups(), Strings{std::string(Txt("MSG16")) + "|" + Txt("WARN9")});
    EXPECT_EQ(tick(), Strings{});
    // Still the one pop-up after a second tick: the refused command was dropped and not tried
    // again.
    EXPECT_EQ(popups().size(), 1u);
}

TEST_F(SequencerTest, WarningsOnEvery16thCallAcrossTheCounterWrap) {
    // Unidentified: "I\r" every tick and WARN2 on calls 3, 19, 35, ...
    ASSERT_STRNE(Txt("WARN2"), "");
    std::vector<int> warnedCalls;
    // 600 calls run past two wraps of the counter, at 256 and 512. As 256 is a multiple of 16, the
    // warnings keep their distance across a wrap.
    for (int call = 1; call <= 600; ++call) {
        // Emptied before each call, so any text found afterwards was written by that call.
        setMessage("");
        tick();
        if (!message().empty()) {
            EXPECT_EQ(message(), Txt("WARN2")) << call;
            warnedCalls.push_back(call);
        }
    }
    std::vector<int> expected;
    for (int call = 3; call <= 600; call += 16) expected.push_back(call);
    EXPECT_EQ(warnedCalls, expected);  // 3 ... 243, then 259 = 256 + 3 after the wrap, ...

    // Calls that are not timer ticks count too, but send nothing.
    windowLink().TickCounter = 0;
    EXPECT_EQ(tick(EVENT_COMMIT), Strings{});
    EXPECT_EQ(tick(EVENT_COMMIT), Strings{});
    setMessage("");
    EXPECT_EQ(tick(EVENT_COMMIT), Strings{});
    EXPECT_EQ(message(), Txt("WARN2"));
    // Three calls from 0 give 3, the count at which the warning appeared above.
    EXPECT_EQ(windowLink().TickCounter, 3);
}

TEST_F(SequencerTest, WhichWarningIsLeftOnTheLine) {
    // If both texts were equal, the case where both warnings apply could not tell which one is
    // left.
    ASSERT_STRNE(Txt("WARN3"), Txt("WARN2"));
    const struct {
        uint8_t flags;
        std::string shown;  // "" : the line is left alone
    } cases[] = {
        {0, Txt("WARN2")},
        {DownloadUnsaved, Txt("WARN3")},  // both apply: WARN3 is the one left
        {Identified | StatusKnown | DownloadUnsaved, Txt("WARN3")},
        {Identified | DownloadUnsaved | RealTimeActive, ""},
        {Identified | StatusKnown, ""},
        {Identified | RealTimeUnsaved, ""},
    };
    for (const auto &c : cases) {
        // The cast prints the flags as a number; a uint8_t would be streamed as a character.
        SCOPED_TRACE(static_cast<int>(c.flags));
        windowLink().LinkFlags = c.flags;
        // Counting from 2 makes the next call the third one, on which the warning is due; the call
        // after it must then be silent.
        windowLink().TickCounter = 2;
        setMessage("");
        tick();
        EXPECT_EQ(message(), c.shown);
        // Other calls leave the line alone.
        setMessage("");
        tick();
        EXPECT_EQ(message(), "");
    }
}

TEST_F(SequencerTest, TickRefreshesClockDisplaysAndPutsOutTheLiveIndicator) {
    setReady();
    for (int order : {DateOrderYearFirst, DateOrderDayFirst}) {
        GeneralSettings.DateOrder = order;
        // Blanked first, so that the text read back can only come from this tick.
        SetCtrlVal(mainWindow_, MAINWINDOW_DATEDISPLAY, "");
        SetCtrlVal(mainWindow_, MAINWINDOW_TIMEDISPLAY, "");
        tick();
        std::string date, time;
        GetCtrlVal(mainWindow_, MAINWINDOW_DATEDISPLAY, date);
        GetCtrlVal(mainWindow_, MAINWINDOW_TIMEDISPLAY, time);
        EXPECT_EQ(date, dateStr());
        // Only the form of the time is checked, as the seconds may move on; the size must hold
        // before time[2] is read.
        ASSERT_EQ(time.size(), 8u);
        EXPECT_EQ(time[2], ':');
    }

    int lit = 0;
    SetCtrlVal(mainWindow_, MAINWINDOW_LIVEINDICATOR, 1);
    tick();
    GetCtrlVal(mainWindow_, MAINWINDOW_LIVEINDICATOR, lit);
    EXPECT_EQ(lit, 1);  // not monitoring: left alone
    // The same tick as before, now with monitoring on, so the flag alone makes the difference.
    windowLink().LinkFlags |= RealTimeActive;
    tick();
    GetCtrlVal(mainWindow_, MAINWINDOW_LIVEINDICATOR, lit);
    EXPECT_EQ(lit, 0);
}

TEST_F(SequencerTest, SettingsDialogClockFollowsThePcClockOnlyWhileLive) {
    setReady();
    const int dialog = LoadPanel(0, VRX_UIR, LOGGERSETWINDOW);
    ASSERT_GT(dialog, 0);
    int page = 0;
    ASSERT_EQ(
        GetPanelHandleFromTabPage(dialog, LOGGERSETWINDOW_TAB, LOGGERSETWINDOW_PAGE_CLOCK, &page),
        0);
    // The tick finds the clock page through this handle. The dialog is loaded directly here, so
    // the test has to store it itself.
    AppState.TabPage1 = page;
    GeneralSettings.DateOrder = DateOrderYearFirst;
    auto field = [&](int control) {
        std::string v;
        GetCtrlVal(page, control, v);
        return v;
    };

    AppState.ClockLive = true;
    SetCtrlVal(page, TABPAGE1_CLOCKDATEFIELD, "");
    SetCtrlVal(page, TABPAGE1_CLOCKTIMEFIELD, "");
    tick();
    EXPECT_EQ(field(TABPAGE1_CLOCKDATEFIELD), dateStr());
    // Eight characters, as in 01:02:03; the exact time could change between the tick and the
    // check.
    EXPECT_EQ(field(TABPAGE1_CLOCKTIMEFIELD).size(), 8u);

    // After a click into the field (ClockLive cleared) the user's text stays.
    AppState.ClockLive = false;
    SetCtrlVal(page, TABPAGE1_CLOCKDATEFIELD, "2030-01-02");
    SetCtrlVal(page, TABPAGE1_CLOCKTIMEFIELD, "01:02:03");
    tick();
    EXPECT_EQ(field(TABPAGE1_CLOCKDATEFIELD), "2030-01-02");
    EXPECT_EQ(field(TABPAGE1_CLOCKTIMEFIELD), "01:02:03");

    // A discarded dialog keeps its old handle: ticks go on harmlessly.
    DiscardPanel(dialog);
    AppState.ClockLive = true;
    // TabPage1 still names the discarded page, and ClockLive makes the tick write to it; tick()
    // also checks that the callback returns 0.
    EXPECT_EQ(tick(), Strings{});
}

TEST_F(SequencerTest, RepliesNeverSendThroughTheSequencer) {
    setReady();
    // Monitoring is on, so that the replies are also handled in the state where live data is
    // expected.
    windowLink().LinkFlags |= RealTimeActive;
    for (const char *line :
         {"i a b c", "m 1 1 M 0 0 3", "d 1 2", "' 1 2", "v 1 2", ">", "n", "s", "k", "x y z"}) {
        line_.sent.clear();
        receive(line);
        EXPECT_EQ(line_.sent, Strings{}) << line;
    }
    // Sequencer events other than n, s and k do nothing.
    const int events[] = {0, 'i', 'm', 'd', 'v', '>', 'N', 'K'};
    for (int event : events) {
        // A download is queued each time, so an event that wrongly triggered sending would have
        // something to send. The capital N and K show that the case of the letter matters.
        windowLink().queue(DownloadCommand{});
        line_.sent.clear();
        windowLink().linkEventHandler(event);
        EXPECT_EQ(line_.sent, Strings{}) << event;
    }
}

TEST_F(SequencerTest, LinkStartsMetricWithTwoChannels) {
    windowLink().info().LoggerUnit = 'I';
    windowLink().info().DataSelection = 0xF3;
    linkInit();
    EXPECT_EQ(windowLink().info().LoggerUnit, 'M');
    // 0xF3 is chosen because it has bits beyond the two channels set; 3 means that just channels 1
    // and 2 remain.
    EXPECT_EQ(windowLink().info().DataSelection, 3);
}

TEST_F(SequencerTest, MessagesReplaceTheMessageLine) {
    sendUserMessage(">>> 2/1");
    EXPECT_EQ(message(), ">>> 2/1");
    sendWarnMessage("careful");
    EXPECT_EQ(message(), "careful");
    // A null text empties the line; the text of the message before must not stay.
    sendUserMessage(nullptr);
    EXPECT_EQ(message(), "");
}

}  // namespace
