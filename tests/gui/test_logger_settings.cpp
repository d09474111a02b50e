// The logger settings dialog: how it opens for each model family (points, alarms, selection
// boxes, labels, limit fields, start modes), the points and the stop time kept consistent, the
// box and alarm rules, OK turning the entries into the setup and alarm fields with their pending
// commands (start mode 2 starting monitoring), Cancel and the close box, and every handler of
// the clock, sleep and identifier page.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FakeLine.h"
#include "TestEnv.h"
#include "core/Commands.h"
#include "core/Vrx.h"
#include "devices/meter.h"
#include "locale/Catalogue.h"
#include "measure/RecordStore.h"
#include "platform/Ui.h"
#include "time/Clock.h"
#include "ui/LoggerSettings.h"
#include "ui/WindowLink.h"
#include "ui/panels/Panels.h"

namespace {

using Strings = std::vector<std::string>;

// In these three arrays entry i belongs to number i + 1, and boxes() turns entry i into bit i.
// Their order therefore decides which bits the expectations mean.
constexpr int kAlarmChecks[4] = {TABPAGE2_ALARMCHECK1, TABPAGE2_ALARMCHECK2, TABPAGE2_ALARMCHECK3,
                                 TABPAGE2_ALARMCHECK4};
constexpr int kLimitFields[4] = {TABPAGE2_ALARMLIMITFIELD1, TABPAGE2_ALARMLIMITFIELD2,
                                 TABPAGE2_ALARMLIMITFIELD3, TABPAGE2_ALARMLIMITFIELD4};
constexpr int kSelectChecks[6] = {TABPAGE2_SELECTCHECK1, TABPAGE2_SELECTCHECK2,
                                  TABPAGE2_SELECTCHECK3, TABPAGE2_SELECTCHECK4,
                                  TABPAGE2_SELECTCHECK5, TABPAGE2_SELECTCHECK6};

// Opens the real dialog on a fake line. A test sets the model first, since the dialog builds
// itself from the logger's data, then opens it, edits controls and ends with ok() or cancel().
// What OK queued is read back through sendQueued().
class LoggerSettings : public vrxtest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(openMainWindow(WithMenuBar | TimerOff));
        // The dates in the tests are written year first, so they are read correctly only with this
        // setting.
        GeneralSettings.DateOrder = DateOrderYearFirst;
        windowLink().setTransport(&line_);
    }
    void TearDown() override {
        // Several tests end with the dialog open; it is closed before the base class takes the
        // windows down.
        if (AppState.LoggerSetWindow > 0) cancel();
        UiTest::TearDown();
    }

    // The connected model as identification leaves it.
    static void model(int type, float firmware = 2.1f) {
        LoggerInfo &logger = windowLink().info();
        // The type goes in first, because the attributes are looked up from it. The channel mask
        // found there then becomes the selection, so each model starts with its own channels
        // chosen.
        logger.DeviceType = static_cast<int8_t>(type);
        getDeviceAttributes(logger, false);
        logger.FirmwareVersion = firmware;
        logger.DataSelection = logger.ChannelMask;
        followLogger(windowLink());
    }
    // The commands queued, as the sequencer sends them (one per event, in its order).
    Strings sendQueued() {
        line_.sent.clear();
        // commandPending() ends the loop as soon as the queue is empty; the limit of 16 keeps a
        // queue that never empties from hanging the test.
        for (int i = 0; i < 16 && windowLink().commandPending(); ++i)
            windowLink().linkEventHandler(LinkEventPending);
        return line_.sent;
    }
    // The fields of the setup command among the commands sent ("S interval unit start
    // kilo-points selection"); -1 and 0 when none was sent.
    struct SentSetup {
        int interval = -1;
        char unit = 0;
        int start = -1;
        int kiloPoints = -1;
        int selection = -1;
    };
    // Takes the first line from which all five values can be read. Other commands fail at the
    // leading "S" and leave the defaults alone, so a selection of -1 means that no setup was sent.
    static SentSetup setupOf(const Strings &sent) {
        SentSetup s;
        for (const std::string &line : sent)
            if (std::sscanf(line.c_str(), "S %d %c %d %d %d", &s.interval, &s.unit, &s.start,
                            &s.kiloPoints, &s.selection) == 5)
                break;
        return s;
    }
    // The clock command the logger gets for a date and a time of the settings' date order.
    static std::string clockCommand(const std::string &date, const std::string &time) {
        // Uses the program's own conversion, so this helper checks the form of the command and not
        // the calendar arithmetic. The number goes out as a signed 32-bit value, so a code above
        // 2147483647 would appear negative.
        uint32_t code = 0;
        EXPECT_EQ(rtc2CRtcWCheck(date.c_str(), time.c_str(), code), ClockOk) << date << ' ' << time;
        return "C " + std::to_string(static_cast<int32_t>(code)) + "\r";
    }
    // Returns void because the ASSERT macros need it. A failure in here ends only this helper, not
    // the test that called it.
    static void open() {
        ASSERT_EQ(cSetLoggerCallBack(0, 0, EVENT_COMMIT, nullptr, 0, 0), 0);
        ASSERT_GT(AppState.LoggerSetWindow, 0);
    }
    // Calls the handler the way a click on the page's Cancel button would.
    static void cancel() {
        cCancelLogCallBack(AppState.TabPage3, TABPAGE3_SCHEDULECANCELBUTTON, EVENT_COMMIT, nullptr,
                           0, 0);
    }
    static void ok() {
        cOkLogCallBack(AppState.TabPage3, TABPAGE3_SCHEDULEOKBUTTON, EVENT_COMMIT, nullptr, 0, 0);
    }
    // value(), number() and text() differ in the type of the variable they read into, which
    // selects the GetCtrlVal overload.
    static int value(int panel, int control) {
        int v = 0;
        GetCtrlVal(panel, control, v);
        return v;
    }
    static double number(int panel, int control) {
        double v = 0;
        GetCtrlVal(panel, control, v);
        return v;
    }
    static std::string text(int panel, int control) {
        std::string t;
        GetCtrlVal(panel, control, t);
        return t;
    }
    static int attribute(int panel, int control, CtrlAttr attr) {
        int v = 0;
        GetCtrlAttribute(panel, control, attr, v);
        return v;
    }
    static std::string label(int panel, int control) {
        std::string t;
        GetCtrlAttribute(panel, control, ATTR_LABEL_TEXT, t);
        return t;
    }
    // Bits of the boxes (n: bit 0x01 << (n - 1)) for which `is` holds.
    template <std::size_t N, class F>
    static int boxes(const int (&controls)[N], F is) {
        // Boxes 1 and 3, for example, give 1 << 0 | 1 << 2 = 0x05.
        int bits = 0;
        for (std::size_t i = 0; i < N; ++i)
            if (is(controls[i])) bits |= 1 << i;
        return bits;
    }
    static int shownBoxes() {
        return boxes(kSelectChecks,
                     [](int c) { return attribute(AppState.TabPage2, c, ATTR_VISIBLE) != 0; });
    }
    // Takes either the alarm boxes or the limit fields, as both arrays have four entries.
    static int dimmed(const int (&controls)[4]) {
        return boxes(controls, [](int c) { return attribute(AppState.TabPage2, c, ATTR_DIMMED); });
    }
    static int dimmedBoxes() {
        return boxes(kSelectChecks,
                     [](int c) { return attribute(AppState.TabPage2, c, ATTR_DIMMED) != 0; });
    }
    static int tickedAlarms() {
        return boxes(kAlarmChecks, [](int c) { return value(AppState.TabPage2, c) != 0; });
    }
    // Setting a value from code is not a click, so the handler is called afterwards as it would be
    // for the user. Alarm boxes and selection boxes have different handlers, which the control
    // decides.
    static void tick(int control, int on) {
        SetCtrlVal(AppState.TabPage2, control, on);
        const bool alarm = control == TABPAGE2_ALARMCHECK1 || control == TABPAGE2_ALARMCHECK2 ||
                           control == TABPAGE2_ALARMCHECK3 || control == TABPAGE2_ALARMCHECK4;
        if (alarm)
            alarmFlagCallBack(AppState.TabPage2, control, EVENT_COMMIT, nullptr, 0, 0);
        else
            logSetSensorCallBack(AppState.TabPage2, control, EVENT_COMMIT, nullptr, 0, 0);
    }
    static void schedule(const char *startDate, const char *startTime, const char *stopDate,
                         const char *stopTime, int seconds) {
        const int p3 = AppState.TabPage3;
        // 21 is the value of the scheduled start, not its position in the list. Its handler runs
        // before the date fields are filled in.
        SetCtrlVal(p3, TABPAGE3_STARTMODERING, 21);
        sStartModeCallBack(p3, TABPAGE3_STARTMODERING, EVENT_COMMIT, nullptr, 0, 0);
        // Splits the interval over the three fields: 90 seconds give 0 hours, 1 minute and 30
        // seconds.
        SetCtrlVal(p3, TABPAGE3_INTERVALHOURS, seconds / 3600);
        SetCtrlVal(p3, TABPAGE3_INTERVALMINUTES, seconds / 60 % 60);
        SetCtrlVal(p3, TABPAGE3_INTERVALSECONDS, seconds % 60);
        SetCtrlVal(p3, TABPAGE3_STARTDATEFIELD, startDate);
        SetCtrlVal(p3, TABPAGE3_STARTTIMEFIELD, startTime);
        SetCtrlVal(p3, TABPAGE3_STOPDATEFIELD, stopDate);
        SetCtrlVal(p3, TABPAGE3_STOPTIMEFIELD, stopTime);
        // Only the stop field's handler is called, after the other fields are set: it works out
        // the points from start, stop and interval together.
        sStopDateTimeCallBack(p3, TABPAGE3_STOPTIMEFIELD, EVENT_COMMIT, nullptr, 0, 0);
    }

    vrxtest::FakeLine line_;
};

TEST_F(LoggerSettings, OpensForEachModelFamily) {
    struct Case {
        int type;
        int points;
        // Bit masks as boxes() builds them. For type 8, 0x05 means alarms 1 and 3; of the
        // selection boxes 0x1F shows the first five, and 0x07 fixes the first three as ticked and
        // dimmed.
        int alarmsTicked;  // the offered ones, ticked and enabled
        int shown, fixed;  // selection boxes
        // Null where the label is not compared.
        const char *alarm1Label;
    };
    const Case cases[] = {
        {1, 32000, 0x03, 0x03, 0x03, "Temperature"},  {2, 32000, 0x0F, 0x0F, 0x00, "Temperature"},
        {3, 16000, 0x0F, 0x0F, 0x00, "Temperature"},  {6, 16000, 0x00, 0x01, 0x01, nullptr},
        {8, 32000, 0x05, 0x1F, 0x07, "Temperature"},  {21, 32000, 0x00, 0x07, 0x00, nullptr},
        {23, 32000, 0x03, 0x1F, 0x03, "Temperature"}, {32, 32000, 0x01, 0x1F, 0x1F, "Hi. Alarm"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("DeviceType " + std::to_string(c.type));
        model(c.type);
        open();
        const int p2 = AppState.TabPage2;
        EXPECT_EQ(value(AppState.TabPage3, TABPAGE3_SAMPLEPOINTSFIELD), c.points);
        // The proposed number of points is also the most the field accepts.
        EXPECT_EQ(attribute(AppState.TabPage3, TABPAGE3_SAMPLEPOINTSFIELD, ATTR_MAX_VALUE),
                  c.points);
        EXPECT_EQ(tickedAlarms(), c.alarmsTicked);
        // The alarms that are not offered must be dimmed: for 0x05 that leaves 0x0A, alarms 2 and
        // 4.
        EXPECT_EQ(dimmed(kAlarmChecks), 0x0F & ~c.alarmsTicked);
        EXPECT_EQ(shownBoxes(), c.shown);
        for (int n = 1; n <= 6; ++n)
            if (c.fixed & (1 << (n - 1))) {
                EXPECT_TRUE(attribute(p2, kSelectChecks[n - 1], ATTR_DIMMED)) << "box " << n;
                EXPECT_EQ(value(p2, kSelectChecks[n - 1]), 1) << "box " << n;
            }
        if (c.alarm1Label) {
            EXPECT_EQ(label(p2, TABPAGE2_ALARMCHECK1), c.alarm1Label);
        }
        cancel();
    }
}

TEST_F(LoggerSettings, LabelsLimitFieldsAndStartModesFollowTheModel) {
    model(2);
    open();
    const int p2 = AppState.TabPage2;
    EXPECT_EQ(label(p2, TABPAGE2_SELECTCHECK3), Txt("Feature-1"));
    EXPECT_EQ(label(p2, TABPAGE2_SELECTCHECK4), Txt("Feature-2"));
    EXPECT_EQ(number(p2, TABPAGE2_ALARMLIMITFIELD3), 75.0);
    EXPECT_EQ(attribute(p2, TABPAGE2_ALARMLIMITFIELD1, ATTR_PRECISION), 1);
    EXPECT_FALSE(attribute(p2, TABPAGE2_UNITCHOICERING, ATTR_VISIBLE));
    EXPECT_TRUE(attribute(AppState.TabPage1, TABPAGE1_SLEEPSWITCH, ATTR_VISIBLE));
    int modes = 0;
    GetNumListItems(AppState.TabPage3, TABPAGE3_STARTMODERING, modes);
    EXPECT_EQ(modes, 5);
    cancel();

    // Labels from the channel names; limit fields with their own ranges; no sleep group.
    model(35);
    open();
    // A channel without a name has a null pointer here and must show as an empty label.
    EXPECT_EQ(label(AppState.TabPage2, TABPAGE2_ALARMLIMITFIELD1),
              windowLink().info().ChannelName[2] ? windowLink().info().ChannelName[2] : "");
    EXPECT_EQ(number(AppState.TabPage2, TABPAGE2_ALARMLIMITFIELD2), 35.0);
    EXPECT_FALSE(attribute(AppState.TabPage1, TABPAGE1_SLEEPSWITCH, ATTR_VISIBLE));
    cancel();

    // The air velocity logger shows its unit choice, enabled with channel 3.
    model(21);
    open();
    EXPECT_TRUE(attribute(AppState.TabPage2, TABPAGE2_UNITCHOICERING, ATTR_VISIBLE));
    // The tick on box 3 has to go through its handler, since that is what enables the unit choice.
    tick(TABPAGE2_SELECTCHECK3, 1);
    EXPECT_FALSE(attribute(AppState.TabPage2, TABPAGE2_UNITCHOICERING, ATTR_DIMMED));
    tick(TABPAGE2_SELECTCHECK3, 0);
    EXPECT_TRUE(attribute(AppState.TabPage2, TABPAGE2_UNITCHOICERING, ATTR_DIMMED));
    cancel();

    // Before firmware 2.0 this model has no start mode 5: the scheduled start is item 3.
    model(4, 1.0f);
    open();
    GetNumListItems(AppState.TabPage3, TABPAGE3_STARTMODERING, modes);
    EXPECT_EQ(modes, 4);
    int item3 = 0;
    // Item positions count from 0, so 3 is the last of the four items.
    GetListItemValue(AppState.TabPage3, TABPAGE3_STARTMODERING, 3, item3);
    EXPECT_EQ(item3, 21);
}

TEST_F(LoggerSettings, PointsAndStopTimeFollowEachOther) {
    model(2);
    open();
    const int p3 = AppState.TabPage3;
    EXPECT_EQ(AppState.LoggedChannels, 2);
    // An hour at one minute, two channels: 61 samples each.
    schedule("2020-01-01", "00:00:00", "2020-01-01", "01:00:00", 60);
    // Both ends count: 3600 / 60 + 1 = 61 samples, times two channels = 122 points.
    EXPECT_EQ(value(p3, TABPAGE3_SAMPLEPOINTSFIELD), 122);
    // Yellow marks a field whose value was changed.
    EXPECT_EQ(attribute(p3, TABPAGE3_SAMPLEPOINTSFIELD, ATTR_TEXT_BGCOLOR), VAL_YELLOW);
    EXPECT_TRUE(user().popups.empty());

    // More than the model holds: the pop-up, and the points stay.
    schedule("2020-01-01", "00:00:00", "2020-01-02", "00:00:00", 1);
    ASSERT_EQ(user().popups.size(), 1u);
    EXPECT_EQ(user().popups[0].title, Txt("ERROR2"));
    // One day at one second is 86401 samples, or 172802 points for two channels, far above the
    // 32000 this model holds.
    EXPECT_EQ(user().popups[0].text, std::string(Txt("WARN8")) + ": 172802");
    EXPECT_EQ(value(p3, TABPAGE3_SAMPLEPOINTSFIELD), 122);

    // An invalid stop date: the date pop-up, nothing changes.
    schedule("2020-01-01", "00:00:00", "2020-13-01", "00:00:00", 60);
    // The pop-up before was not cleared, so the newest one is looked at.
    EXPECT_EQ(user().popups.back().text, Txt("WARN9"));
    EXPECT_EQ(value(p3, TABPAGE3_SAMPLEPOINTSFIELD), 122);

    // The stop time from the points: 32000 points of two channels a day apart.
    SetCtrlVal(p3, TABPAGE3_SAMPLEPOINTSFIELD, 32000);
    // The seconds are already 0 from the last schedule, so this makes the interval exactly 24
    // hours.
    SetCtrlVal(p3, TABPAGE3_INTERVALHOURS, 24);
    SetCtrlVal(p3, TABPAGE3_INTERVALMINUTES, 0);
    // The way back, from points to stop time: 32000 points over two channels are 16000 samples,
    // and between them lie 15999 intervals.
    getStopDateTime(0);
    uint32_t start = 0, stop = 0;
    rtc2CRtcWCheck("2020-01-01", "00:00:00", start);
    rtc2CRtc(text(p3, TABPAGE3_STOPDATEFIELD).c_str(), text(p3, TABPAGE3_STOPTIMEFIELD).c_str(),
             stop);
    // 1382313600 seconds; the unsigned factors keep the arithmetic in the type of the two codes.
    EXPECT_EQ(stop - start, 86400u * 15999u);  // forty-odd years, no overflow
}

// 21602 points would fit a model of 32000, so this fails if the limit is a fixed number instead of
// the connected model's own.
TEST_F(LoggerSettings, AModelOfSixteenThousandPointsRefusesAStopBeyondThem) {
    model(3);
    open();
    schedule("2020-01-01", "00:00:00", "2020-01-01", "03:00:00", 1);  // 2 × 10801 points
    ASSERT_EQ(user().popups.size(), 1u);
    EXPECT_EQ(user().popups[0].text, std::string(Txt("WARN8")) + ": 21602");
    EXPECT_EQ(value(AppState.TabPage3, TABPAGE3_SAMPLEPOINTSFIELD), 16000);
}

TEST_F(LoggerSettings, SelectionBoxesFollowTheChannelsAndTheFirmware) {
    model(2);
    open();
    tick(TABPAGE2_SELECTCHECK2, 0);
    EXPECT_EQ(AppState.LoggedChannels, 1);
    // 0x3C covers boxes 3 to 6, which depend on both channels being selected.
    EXPECT_EQ(dimmedBoxes() & 0x3C, 0x3C);
    tick(TABPAGE2_SELECTCHECK2, 1);
    EXPECT_EQ(AppState.LoggedChannels, 2);
    EXPECT_EQ(dimmedBoxes() & 0x3C, 0);
    cancel();

    model(2, 1.0f);
    open();
    // Both channels are selected here, so it is the old firmware that dims the boxes.
    EXPECT_EQ(dimmedBoxes() & 0x3C, 0x3C);
    tick(TABPAGE2_SELECTCHECK3, 1);  // ticked anyway: the logger cannot compute it
    ok();
    const SentSetup setup = setupOf(sendQueued());
    // Checked first, because the -1 of a missing setup also has high bits set and would make the
    // next line fail for the wrong reason.
    ASSERT_NE(setup.selection, -1);
    // Box 3 would add 0x10 to the selection; with this firmware it must not reach the logger even
    // when ticked.
    EXPECT_EQ(setup.selection & ~0x0F, 0);
}

TEST_F(LoggerSettings, AlarmBoxesFollowTheModelsRule) {
    model(2);
    open();
    tick(TABPAGE2_ALARMCHECK1, 0);  // one switch for all four alarms
    EXPECT_EQ(tickedAlarms(), 0);
    EXPECT_EQ(dimmed(kLimitFields), 0x0F);
    tick(TABPAGE2_ALARMCHECK1, 1);
    EXPECT_EQ(tickedAlarms(), 0x0F);
    EXPECT_EQ(dimmed(kLimitFields), 0);
    cancel();

    model(14);
    open();
    tick(TABPAGE2_ALARMCHECK1, 1);
    // 0x0C is limits 3 and 4: they stay dimmed although the alarm is switched on.
    EXPECT_EQ(dimmed(kLimitFields), 0x0C);  // its limits 3 and 4 are never used
}

TEST_F(LoggerSettings, OkQueuesTheScheduleAndTheAlarms) {
    model(2);
    open();
    const int p2 = AppState.TabPage2, p3 = AppState.TabPage3;
    // These values are set without calling their handlers, so OK has to read the controls itself.
    SetCtrlVal(p3, TABPAGE3_SAMPLEPOINTSFIELD, 2000);
    SetCtrlVal(p3, TABPAGE3_INTERVALHOURS, 0);
    SetCtrlVal(p3, TABPAGE3_INTERVALMINUTES, 1);
    SetCtrlVal(p3, TABPAGE3_INTERVALSECONDS, 30);
    SetCtrlVal(p3, TABPAGE3_STARTMODERING, 3);
    SetCtrlVal(p3, TABPAGE3_UNITRING, 'I');
    tick(TABPAGE2_SELECTCHECK3, 1);
    SetCtrlVal(p2, TABPAGE2_ALARMLIMITFIELD1, 50.5);
    SetCtrlVal(p2, TABPAGE2_ALARMLIMITFIELD2, 15.5);
    // Kept because OK sets LoggerSetWindow to 0, and the test still has to ask whether the panel
    // is gone.
    const int panel = AppState.LoggerSetWindow;
    ok();
    EXPECT_FALSE(PanelExists(panel));
    EXPECT_EQ(AppState.LoggerSetWindow, 0);
    EXPECT_FALSE(AppState.ClockLive);
    // The schedule (90 s, imperial, start mode 3, 2000 points, selection 0x13), then the alarm
    // command twice (enabled, limits 50.5 and 15.5 in tenths).
    const Strings sent = sendQueued();
    ASSERT_EQ(sent.size(), 3u);
    // 60 + 30 = 90 seconds, 2000 points as 2 thousands, and channels 0x03 plus 0x10 for box 3 =
    // 0x13 = 19.
    EXPECT_EQ(sent[0], "S 90 I 3 2 19\r");
    EXPECT_EQ(sent[1].rfind("A 1 500 155 ", 0), 0u) << sent[1];
    // The alarm command goes out twice with the same content.
    EXPECT_EQ(sent[2], sent[1]);
    std::string message;
    GetCtrlVal(AppState.MainWindow, MAINWINDOW_MESSAGELINE, message);
    EXPECT_EQ(message, Txt("MSG9"));

    // The entries come back at the next opening, except what the opening sets.
    open();
    EXPECT_EQ(value(AppState.TabPage3, TABPAGE3_STARTMODERING), 3);
    EXPECT_EQ(value(AppState.TabPage2, TABPAGE2_SELECTCHECK3), 1);
    EXPECT_EQ(value(AppState.TabPage3, TABPAGE3_SAMPLEPOINTSFIELD), 32000);
}

TEST_F(LoggerSettings, AnInvalidScheduledStartKeepsTheDialogAndQueuesNothing) {
    model(2);
    open();
    // Starts from a schedule that is valid as a whole, so that the start date changed next is the
    // only thing wrong.
    schedule("2020-01-01", "00:00:00", "2020-01-01", "01:00:00", 60);
    // No handler runs for this entry, so the refusal has to come from OK.
    SetCtrlVal(AppState.TabPage3, TABPAGE3_STARTDATEFIELD, "2070-01-01");
    user().clear();
    ok();
    ASSERT_EQ(user().popups.size(), 1u);
    EXPECT_EQ(user().popups[0].title, Txt("MSG16"));
    EXPECT_GT(AppState.LoggerSetWindow, 0);
    EXPECT_FALSE(windowLink().queued<SetupCommand>());
    // OK refuses as a whole: the alarms are not queued either, although their entries are valid.
    EXPECT_EQ(windowLink().pendingAlarms(), 0);
}

TEST_F(LoggerSettings, StartModeTwoStartsMonitoring) {
    model(2);
    // Pretends that earlier records exist; starting to monitor must empty the store.
    windowRecords().RecordStore.RecordCount = 5;
    open();
    SetCtrlVal(AppState.TabPage3, TABPAGE3_STARTMODERING, 2);
    ok();
    EXPECT_TRUE(windowLink().LinkFlags & RealTimeActive);
    EXPECT_EQ(windowRecords().RecordStore.RecordCount, 0);
    // Monitoring does not replace the setup command: the logger still gets it, with start mode 2.
    EXPECT_EQ(setupOf(sendQueued()).start, 2);
    std::string start;
    GetCtrlAttribute(AppState.MainWindow, MAINWINDOW_STARTBUTTON, ATTR_LABEL_TEXT, start);
    // The main window's button now offers to stop.
    EXPECT_EQ(start, Txt("cmdStop"));
    // The flag lives in the shared link and not in the fixture, so it is taken back here.
    windowLink().LinkFlags &= static_cast<uint8_t>(~RealTimeActive);
}

TEST_F(LoggerSettings, CancelAndTheCloseBoxQueueNothing) {
    model(2);
    open();
    cancel();
    EXPECT_EQ(AppState.LoggerSetWindow, 0);
    EXPECT_FALSE(AppState.ClockLive);
    // Opened a second time, because the close box reaches the program through the panel's callback
    // and not through the button's.
    open();
    const int panel = AppState.LoggerSetWindow;
    pSetLoggerCallBack(panel, EVENT_CLOSE, nullptr, 0, 0);
    EXPECT_FALSE(PanelExists(panel));
    EXPECT_FALSE(windowLink().queued<SetupCommand>());
    EXPECT_EQ(windowLink().pendingAlarms(), 0);
}

TEST_F(LoggerSettings, TheClockFollowsThePcUntilTheUserTypes) {
    model(2);
    open();
    const int p1 = AppState.TabPage1;
    EXPECT_TRUE(AppState.ClockLive);
    // Calls the timer's handler directly, since the real timer is off in this fixture.
    auto tickTimer = [] {
        timeTickCallBack(AppState.MainWindow, MAINWINDOW_TICKTIMER, EVENT_TIMER_TICK, nullptr, 0,
                         0);
    };
    // OK at once sends the PC's date and time of the last tick.
    SetCtrlVal(p1, TABPAGE1_CLOCKDATEFIELD, "");
    tickTimer();
    EXPECT_EQ(text(p1, TABPAGE1_CLOCKDATEFIELD), dateStr());
    // Read from the field and not from the clock, which may have moved on by the time OK sends it.
    const std::string tickTime = text(p1, TABPAGE1_CLOCKTIMEFIELD);
    cOkClockCallBack(p1, TABPAGE1_CLOCKOKBUTTON, EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_TRUE(windowLink().queued<ClockCommand>());
    EXPECT_EQ(sendQueued(), Strings{clockCommand(dateStr(), tickTime)});

    // Tabbing into a field stops the tick from overwriting what is typed.
    sRealTimeCallBack(p1, TABPAGE1_CLOCKTIMEFIELD, EVENT_GOT_FOCUS, nullptr, 0, 0);
    SetCtrlVal(p1, TABPAGE1_CLOCKTIMEFIELD, "12:34:56");
    sRealTimeCallBack(p1, TABPAGE1_CLOCKTIMEFIELD, EVENT_VAL_CHANGED, nullptr, 0, 0);
    // Typing in the time field marks the date field as well, as the two are sent as one entry.
    EXPECT_EQ(attribute(p1, TABPAGE1_CLOCKDATEFIELD, ATTR_TEXT_BGCOLOR), VAL_YELLOW);
    tickTimer();
    EXPECT_EQ(text(p1, TABPAGE1_CLOCKTIMEFIELD), "12:34:56");
    cOkClockCallBack(p1, TABPAGE1_CLOCKOKBUTTON, EVENT_COMMIT, nullptr, 0, 0);
    // The date is still the one the last live tick wrote; only the time was typed.
    EXPECT_EQ(sendQueued(), Strings{clockCommand(text(p1, TABPAGE1_CLOCKDATEFIELD), "12:34:56")});
    EXPECT_EQ(attribute(p1, TABPAGE1_CLOCKTIMEFIELD, ATTR_TEXT_BGCOLOR), VAL_WHITE);

    // Cancel: the fields follow the PC again.
    cCancelClockCallBack(p1, TABPAGE1_CLOCKCANCELBUTTON, EVENT_COMMIT, nullptr, 0, 0);
    // If Cancel did not make the clock live again, this tick would leave the typed time standing.
    tickTimer();
    EXPECT_NE(text(p1, TABPAGE1_CLOCKTIMEFIELD), "12:34:56");
}

TEST_F(LoggerSettings, IdentifierAndSleepMode) {
    model(2);
    LoggerInfo &logger = windowLink().info();
    std::snprintf(logger.LoggerIdentifier, sizeof logger.LoggerIdentifier, "%s", "OLD-1");
    open();
    const int p1 = AppState.TabPage1;
    EXPECT_EQ(text(p1, TABPAGE1_IDENTIFIERFIELD), "OLD-1");

    // The sleep group's OK sends the edited identifier too.
    SetCtrlVal(p1, TABPAGE1_IDENTIFIERFIELD, "FRIDGE-7");
    // SetCtrlVal alone does not report an edit; this handler marks the field as changed.
    sIdCallBack(p1, TABPAGE1_IDENTIFIERFIELD, EVENT_VAL_CHANGED, nullptr, 0, 0);
    EXPECT_EQ(attribute(p1, TABPAGE1_IDENTIFIERFIELD, ATTR_TEXT_BGCOLOR), VAL_YELLOW);
    SetCtrlVal(p1, TABPAGE1_SLEEPSWITCH, 1);
    cSleepModeCallBack(p1, TABPAGE1_SLEEPOKBUTTON, EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_TRUE(windowLink().queued<IdentifierCommand>());
    // One command carries both values, the identifier and then the sleep switch as 1.
    EXPECT_EQ(sendQueued(), Strings{"J FRIDGE-7 1\r"});
    EXPECT_EQ(attribute(p1, TABPAGE1_IDENTIFIERFIELD, ATTR_TEXT_BGCOLOR), VAL_WHITE);

    // An identifier the logger would split or cut: the pop-up, nothing queued.
    for (const char *bad : {"", "TWO WORDS", "Kühlraum"}) {
        SCOPED_TRACE(bad);
        // Leaves exactly one pop-up to expect for each refused identifier.
        user().clear();
        SetCtrlVal(p1, TABPAGE1_IDENTIFIERFIELD, bad);
        cOkIdCallBack(p1, TABPAGE1_IDENTIFIEROKBUTTON, EVENT_COMMIT, nullptr, 0, 0);
        ASSERT_EQ(user().popups.size(), 1u);
        EXPECT_EQ(user().popups[0].text, Txt("WARN11"));
        EXPECT_FALSE(windowLink().queued<IdentifierCommand>());
    }

    // Identifier OK announces itself; Cancel brings back what the logger reported.
    SetCtrlVal(p1, TABPAGE1_IDENTIFIERFIELD, "ROOM-2");
    cOkIdCallBack(p1, TABPAGE1_IDENTIFIEROKBUTTON, EVENT_COMMIT, nullptr, 0, 0);
    std::string message;
    GetCtrlVal(AppState.MainWindow, MAINWINDOW_MESSAGELINE, message);
    EXPECT_EQ(message, Txt("MSG11"));
    cCancelIdCallBack(p1, TABPAGE1_IDENTIFIERCANCELBUTTON, EVENT_COMMIT, nullptr, 0, 0);
    // No reply has come in, so the link still holds "OLD-1", whatever was sent in the meantime.
    EXPECT_EQ(text(p1, TABPAGE1_IDENTIFIERFIELD), "OLD-1");
}

// Pictures of the three pages for a person to look at: VRX_SHOT_DIR=/some/dir.
TEST_F(LoggerSettings, PagesAsPictures) {
    const char *dir = std::getenv("VRX_SHOT_DIR");
    if (!dir) GTEST_SKIP() << "VRX_SHOT_DIR not set";
    // Three model families whose pages differ in boxes, labels and alarms.
    for (int type : {2, 21, 32}) {
        model(type);
        open();
        for (int page = 0; page < 3; ++page) {
            SetActiveTabPage(AppState.LoggerSetWindow, LOGGERSETWINDOW_TAB, page);
            // Gives the page just selected time to be laid out and painted before it is copied.
            pump(50);
            PanelBitmap bitmap;
            ASSERT_EQ(GetPanelDisplayBitmap(AppState.LoggerSetWindow, 0, bitmap), 0);
            // The row length is passed because the rows are packed at 3 bytes a pixel, while
            // QImage would otherwise expect each row to start on a 4-byte boundary. QImage does
            // not copy the bytes, so bitmap has to live until the image is saved.
            QImage image(bitmap.rgb.data(), bitmap.width, bitmap.height, bitmap.width * 3,
                         QImage::Format_RGB888);
            image.save(QString::fromStdString(std::string(dir) + "/logger-settings-" +
                                              std::to_string(type) + "-page" +
                                              std::to_string(page + 1) + ".png"));
        }
        // Closed before the next model is set, as the dialog is built for one model when it opens.
        cancel();
    }
}

}  // namespace
