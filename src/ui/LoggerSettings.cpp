/*
 * Runs the logger settings dialog, from loading its three pages to the commands queued on the
 * window's link. Opening recalls the saved entries, then lays the device type's limits, labels and
 * boxes over them and fills in the present time. The page handles, the channel count and the last
 * points and interval are kept in AppState and the start mode in the link, so the page functions
 * need an open dialog. OK on the schedule turns the entries into setup and alarm commands and ends
 * the dialog, while the clock and identifier buttons queue their own commands and leave it open.
 */
#include "ui/LoggerSettings.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/Vrx.h"
#include "devices/LoggerProgram.h"
#include "devices/LoggerSetup.h"
#include "devices/LoggerSetupView.h"
#include "devices/ModelTable.h"
#include "locale/Local.h"
#include "platform/Ui.h"
#include "time/Clock.h"
#include "ui/RealTime.h"
#include "ui/WindowArchive.h"
#include "ui/WindowLink.h"
#include "ui/panels/Panels.h"

namespace {

// In these tables entry n - 1 is the control of box or field n, and the same n is bit(n) in the
// masks of the device tables. Reordering them would pair controls with the wrong bits.
constexpr int kAlarmChecks[4] = {TABPAGE2_ALARMCHECK1, TABPAGE2_ALARMCHECK2, TABPAGE2_ALARMCHECK3,
                                 TABPAGE2_ALARMCHECK4};
constexpr int kLimitFields[4] = {TABPAGE2_ALARMLIMITFIELD1, TABPAGE2_ALARMLIMITFIELD2,
                                 TABPAGE2_ALARMLIMITFIELD3, TABPAGE2_ALARMLIMITFIELD4};
constexpr int kSelectChecks[6] = {TABPAGE2_SELECTCHECK1, TABPAGE2_SELECTCHECK2,
                                  TABPAGE2_SELECTCHECK3, TABPAGE2_SELECTCHECK4,
                                  TABPAGE2_SELECTCHECK5, TABPAGE2_SELECTCHECK6};
constexpr int kScheduleTimes[4] = {TABPAGE3_STARTDATEFIELD, TABPAGE3_STARTTIMEFIELD,
                                   TABPAGE3_STOPDATEFIELD, TABPAGE3_STOPTIMEFIELD};

// Boxes count from 1: bit(1) is 0x01 and bit(3) is 0x04.
constexpr int bit(int n) { return 1 << (n - 1); }

int intVal(int panel, int control) {
    int v = 0;
    GetCtrlVal(panel, control, v);
    return v;
}

double doubleVal(int panel, int control) {
    double v = 0;
    GetCtrlVal(panel, control, v);
    return v;
}

std::string textVal(int panel, int control) {
    std::string t;
    GetCtrlVal(panel, control, t);
    return t;
}

void dim(int panel, int control, bool dimmed) {
    SetCtrlAttribute(panel, control, ATTR_DIMMED, dimmed ? 1 : 0);
}

void background(int panel, int control, int colour) {
    SetCtrlAttribute(panel, control, ATTR_TEXT_BGCOLOR, colour);
}

void label(int panel, int control, const SetupText &text) {
    // Keep leaves the label the control already has.
    if (text.source == SetupText::Keep) return;
    SetCtrlAttribute(panel, control, ATTR_LABEL_TEXT,
                     setupLabelText(windowLink().info(), text, ""));
}

// Boxes ticked on a page, bit 0x01 << (n - 1) for box n.
template <std::size_t N>
int tickedOf(int panel, const int (&controls)[N]) {
    // Boxes 1 and 3 ticked give 0x05. Dimmed and hidden boxes are read as well, so their ticks
    // count.
    int ticked = 0;
    for (std::size_t i = 0; i < N; ++i)
        if (intVal(panel, controls[i]) != 0) ticked |= 1 << i;
    return ticked;
}

int32_t intervalEntered() {
    const int p = AppState.TabPage3;
    // In seconds: 1 hour, 2 minutes and 3 seconds give (60 + 2) * 60 + 3 = 3723.
    return (intVal(p, TABPAGE3_INTERVALHOURS) * 60 + intVal(p, TABPAGE3_INTERVALMINUTES)) * 60 +
           intVal(p, TABPAGE3_INTERVALSECONDS);
}

// Goes by the choice stored in the link, not by the ring, so sStartModeAction must have stored it
// first.
bool scheduledStart() { return windowLink().StartModeChoice > 20; }

// ClockLive goes off before the panel does, so the clock tick has no reason to write to a page
// that is gone. The handles are zeroed so that the next opening loads a new panel, and a second
// call does nothing more.
void discardDialog() {
    AppState.ClockLive = false;
    if (AppState.LoggerSetWindow > 0) DiscardPanel(AppState.LoggerSetWindow);
    AppState.LoggerSetWindow = 0;
    AppState.TabPage1 = AppState.TabPage2 = AppState.TabPage3 = 0;
}

// Needs the page handles, so it must run before discardDialog. Only the schedule's OK calls it;
// closing or cancelling keeps the states saved earlier.
void saveDialogStates() {
    SavePanelState(AppState.TabPage1, "Vrx.ini", kClockPageState);
    SavePanelState(AppState.TabPage2, "Vrx.ini", kAlarmPageState);
    SavePanelState(AppState.TabPage3, "Vrx.ini", kSchedulePageState);
    SavePanelState(AppState.LoggerSetWindow, "Vrx.ini", kLoggerSetState);
}

void applyLimitField(int panel, int control, const LimitFieldSetting &f) {
    // NaN, or a negative number of decimals, means that the attribute stays as it is. The range is
    // set before the value, so that the value is entered against the new limits. The enable flag
    // can only undim the field; false does not dim it.
    if (!std::isnan(f.max)) SetCtrlAttribute(panel, control, ATTR_MAX_VALUE, f.max);
    if (!std::isnan(f.min)) SetCtrlAttribute(panel, control, ATTR_MIN_VALUE, f.min);
    if (f.decimals >= 0) SetCtrlAttribute(panel, control, ATTR_PRECISION, f.decimals);
    if (!std::isnan(f.increment)) SetCtrlAttribute(panel, control, ATTR_INCREMENT, f.increment);
    if (!std::isnan(f.value)) SetCtrlVal(panel, control, f.value);
    if (f.enable) dim(panel, control, false);
}

// A box that follows another: ticked and enabled with it, unticked and dimmed without it.
void follow(int panel, int control, bool leader) {
    SetCtrlVal(panel, control, leader ? 1 : 0);
    dim(panel, control, !leader);
}

}  // namespace

// Fits the pages to the device type, on top of the recalled state. The alarm boxes and the number
// of points are set anew at each opening, whereas the ticks of selection boxes that are not fixed
// stay as recalled.
void updatePanelLogSetting() {
    const int t = windowLink().info().DeviceType;
    const int p1 = AppState.TabPage1, p2 = AppState.TabPage2, p3 = AppState.TabPage3;
    const LoggerSetup &setup = loggerSetup(t);
    const SetupLabels labels = setupLabels(t);

    const bool imperial =
        windowLink().info().LoggerUnit == 'I' || windowLink().info().LoggerUnit == 'F';
    SetCtrlIndex(p3, TABPAGE3_UNITRING, imperial ? 1 : 0);

    const bool sleep = sleepModeShown(t);
    for (int control : {TABPAGE1_SLEEPSWITCH, TABPAGE1_SLEEPOKBUTTON, TABPAGE1_SLEEPGROUPTITLE})
        SetCtrlAttribute(p1, control, ATTR_VISIBLE, sleep ? 1 : 0);

    for (int n = 1; n <= 4; ++n) {
        // An alarm the model offers starts ticked and enabled with its limit field; the others are
        // unticked and dimmed.
        const bool offered = (setup.alarms & bit(n)) != 0;
        SetCtrlVal(p2, kAlarmChecks[n - 1], offered ? 1 : 0);
        dim(p2, kAlarmChecks[n - 1], !offered);
        dim(p2, kLimitFields[n - 1], !offered);
    }
    // After the loop above, because a setting may enable a field that the loop has just dimmed.
    const auto limits = limitFieldSettings(t);
    for (int n = 0; n < 4; ++n) applyLimitField(p2, kLimitFields[n], limits[n]);

    // A box is shown if the model has it and its labels do not hide it: 0x3F with 0x30 hidden
    // leaves 0x0F, boxes 1 to 4.
    const int shown = setup.boxesShown & ~labels.selectHidden;
    for (int n = 1; n <= 6; ++n) {
        const int control = kSelectChecks[n - 1];
        SetCtrlAttribute(p2, control, ATTR_VISIBLE, (shown & bit(n)) ? 1 : 0);
        const bool fixed = (setup.boxesFixed & bit(n)) != 0;
        if (fixed) SetCtrlVal(p2, control, 1);  // always logged
        // This also enables each box that is not fixed, so the box rule further down must come
        // later or its dimming would be lost.
        dim(p2, control, fixed);
        label(p2, control, labels.select[n - 1]);
    }
    const bool unitChoice = boxRule(t) == BoxRule::UnitChoice;
    SetCtrlAttribute(p2, TABPAGE2_UNITCHOICERING, ATTR_VISIBLE, unitChoice ? 1 : 0);

    label(p2, TABPAGE2_ALARMCHECK1, labels.alarm1);
    label(p2, TABPAGE2_ALARMCHECK3, labels.alarm3);
    for (int n = 0; n < 3; ++n) label(p2, kLimitFields[n], labels.limit[n]);
    // These two run only for models whose rules apply at opening; for the others they wait until a
    // box is clicked.
    if (boxRuleAtOpening(t)) updateLogSetSensorShow();
    if (alarmRuleAtOpening(t)) updateAlarmCheckShow();
    // Counted at every opening: the points and the stop time are converted with it.
    AppState.LoggedChannels =
        loggedChannels(t, windowLink().info().ChannelCount, tickedOf(p2, kSelectChecks));

    // The field starts at the model's maximum, and the stop time is then worked out from that.
    const int maximum = modelProfile(t).pointsMaximum;
    SetCtrlAttribute(p3, TABPAGE3_SAMPLEPOINTSFIELD, ATTR_MAX_VALUE, maximum);
    SetCtrlVal(p3, TABPAGE3_SAMPLEPOINTSFIELD, maximum);
}

// Applies the model's box rule after a click and recounts the logged channels. The rules only dim
// or enable controls; they do not change a tick.
void updateLogSetSensorShow() {
    const int t = windowLink().info().DeviceType;
    const int p2 = AppState.TabPage2;
    // Fixed boxes are added to the mask, so they count as logged whatever their controls say.
    const int ticked = tickedOf(p2, kSelectChecks) | loggerSetup(t).boxesFixed;
    const int fixed = loggerSetup(t).boxesFixed;
    switch (boxRule(t)) {
        case BoxRule::UnitChoice:
            // The unit ring has a use only while box 3 is ticked.
            dim(p2, TABPAGE2_UNITCHOICERING, !(ticked & bit(3)));
            break;
        case BoxRule::Free:
            break;
        case BoxRule::Box4FollowsBox3:
            dim(p2, TABPAGE2_SELECTCHECK4, !(ticked & bit(3)));
            break;
        case BoxRule::BothChannels: {
            // Boxes 3 to 6 open only when boxes 1 and 2 are both ticked: mask 0x03 or 0x07 will
            // do, 0x05 will not. A fixed box stays dimmed in any case, and some models also need
            // firmware 2.0 or later.
            const bool both = (ticked & 0x03) == 0x03;
            const bool firmware =
                !derivedBoxesNeedFirmware2(t) || windowLink().info().FirmwareVersion >= 2.0f;
            for (int n = 3; n <= 6; ++n)
                dim(p2, kSelectChecks[n - 1], (fixed & bit(n)) || !both || !firmware);
            break;
        }
    }
    AppState.LoggedChannels = loggedChannels(t, windowLink().info().ChannelCount, ticked);
}

// Applies the model's alarm rule first to the boxes, then to the limit fields that depend on them.
void updateAlarmCheckShow() {
    const int t = windowLink().info().DeviceType;
    const int p2 = AppState.TabPage2;
    // Reads the control at each call, so the loop at the end sees the ticks that the rule has just
    // changed.
    auto ticked = [p2](int n) { return intVal(p2, kAlarmChecks[n - 1]) != 0; };
    const AlarmRule rule = alarmRule(t);
    switch (rule) {
        case AlarmRule::FirstAlwaysOn:
            // Ticked again after each click, so the user cannot turn this alarm off.
            SetCtrlVal(p2, TABPAGE2_ALARMCHECK1, 1);
            break;
        case AlarmRule::FirstEnablesLimits:
            for (int n = 1; n <= 3; ++n) dim(p2, kLimitFields[n - 1], !ticked(1));
            break;
        case AlarmRule::FirstSwitchesAll:
            for (int n = 2; n <= 4; ++n) follow(p2, kAlarmChecks[n - 1], ticked(1));
            break;
        case AlarmRule::FirstSwitchesSecond:
            follow(p2, TABPAGE2_ALARMCHECK2, ticked(1));
            break;
        case AlarmRule::Separate:
            break;
    }
    // This rule has already set fields 1 to 3 from box 1; the loop below would set them again,
    // each from its own box.
    if (rule == AlarmRule::FirstEnablesLimits) return;
    // A field in this mask stays dimmed even when its box is ticked.
    const int alwaysDimmed = limitsAlwaysDimmed(t);
    for (int n = 1; n <= 4; ++n)
        dim(p2, kLimitFields[n - 1], !ticked(n) || (alwaysDimmed & bit(n)));
}

void sStartModeAction() {
    const int p3 = AppState.TabPage3;
    // Stored in the link at once, before OK, because scheduledStart reads it there. Choices above
    // 20 enable the four start and stop fields; the others dim them.
    windowLink().StartModeChoice = static_cast<uint8_t>(intVal(p3, TABPAGE3_STARTMODERING));
    for (int control : kScheduleTimes) dim(p3, control, !scheduledStart());
}

// Keeps points and stop time in step through the start, the interval and the channel count. Mode 1
// works out the points from the stop fields; any other mode works out the stop fields from the
// points.
void getStopDateTime(int mode) {
    const int p3 = AppState.TabPage3;
    uint32_t start = 0;
    // A start date or time that cannot be read ends the calculation with nothing changed.
    if (!scheduleStartCode(textVal(p3, TABPAGE3_STARTDATEFIELD),
                           textVal(p3, TABPAGE3_STARTTIMEFIELD), start))
        return;
    // Interval and LoggedChannels must be current here, since both conversions use them.
    AppState.SetupPoints = intVal(p3, TABPAGE3_SAMPLEPOINTSFIELD);
    AppState.SetupInterval = intervalEntered();
    if (mode == 1) {
        uint32_t stop = 0;
        if (!scheduleStartCode(textVal(p3, TABPAGE3_STOPDATEFIELD),
                               textVal(p3, TABPAGE3_STOPTIMEFIELD), stop))
            return;
        const PointsForStop r =
            pointsForStop(start, stop, AppState.SetupInterval, AppState.LoggedChannels,
                          modelProfile(windowLink().info().DeviceType).pointsMaximum);
        if (r.result == PointsForStop::NoChange) return;
        // The points field keeps its former number and the pop-up tells how many points the stop
        // time would need.
        if (r.result == PointsForStop::TooMany) {
            char text[160];
            std::snprintf(text, sizeof text, "%s: %lld", Txt("WARN8"),
                          static_cast<long long>(r.points));
            MessagePopup(Txt("ERROR2"), text);
            return;
        }
        SetCtrlVal(p3, TABPAGE3_SAMPLEPOINTSFIELD, static_cast<int>(r.points));
        // Yellow marks a number the user did not type; OK turns it white again.
        background(p3, TABPAGE3_SAMPLEPOINTSFIELD, VAL_YELLOW);
        return;
    }
    // Both stop fields are overwritten, whatever was in them.
    const uint32_t stop =
        stopForPoints(start, AppState.SetupPoints, AppState.SetupInterval, AppState.LoggedChannels);
    char date[kDateTextCap];
    char time[kTimeTextCap];
    cRtc2Rtc(stop, date, time);
    SetCtrlVal(p3, TABPAGE3_STOPDATEFIELD, date);
    SetCtrlVal(p3, TABPAGE3_STOPTIMEFIELD, time);
}

// Opens the dialog. The order matters: recalled state first, then texts and model settings over
// it, then the start time, from which the stop time follows.
int cSetLoggerCallBack(int, int, int event, void *, int, int) {
    if (event != EVENT_COMMIT) return 0;
    // One dialog at a time: a second opening shows the one that is there.
    if (AppState.LoggerSetWindow > 0 && PanelExists(AppState.LoggerSetWindow)) {
        DisplayPanel(AppState.LoggerSetWindow);
        return 0;
    }
    const int panel = LoadPanel(0, VRX_UIR, LOGGERSETWINDOW);
    // Nothing has been stored yet, so a failed load leaves the state as without a dialog.
    if (panel < 0) return -1;
    AppState.LoggerSetWindow = panel;
    GetPanelHandleFromTabPage(panel, LOGGERSETWINDOW_TAB, LOGGERSETWINDOW_PAGE_CLOCK,
                              &AppState.TabPage1);
    GetPanelHandleFromTabPage(panel, LOGGERSETWINDOW_TAB, LOGGERSETWINDOW_PAGE_ALARM,
                              &AppState.TabPage2);
    GetPanelHandleFromTabPage(panel, LOGGERSETWINDOW_TAB, LOGGERSETWINDOW_PAGE_SCHEDULE,
                              &AppState.TabPage3);
    // Recalled before anything else is written, so that the language, the model and the present
    // time win over saved entries.
    RecallPanelState(AppState.TabPage1, "Vrx.ini", kClockPageState);
    RecallPanelState(AppState.TabPage2, "Vrx.ini", kAlarmPageState);
    RecallPanelState(AppState.TabPage3, "Vrx.ini", kSchedulePageState);
    RecallPanelState(panel, "Vrx.ini", kLoggerSetState);
    // The recalled tick of box 3 decides about the ring here, since updatePanelLogSetting applies
    // the box rule only for some models.
    if (boxRule(windowLink().info().DeviceType) == BoxRule::UnitChoice)
        dim(AppState.TabPage2, TABPAGE2_UNITCHOICERING,
            intVal(AppState.TabPage2, TABPAGE2_SELECTCHECK3) == 0);
    localLoggerSetWindow();
    updatePanelLogSetting();
    DisplayPanel(panel);

    const int p3 = AppState.TabPage3;
    // Taken once, so that the schedule's start and the clock page show the same second.
    const std::string now = TimeStr();
    SetCtrlVal(p3, TABPAGE3_STARTDATEFIELD, dateStr());
    SetCtrlVal(p3, TABPAGE3_STARTTIMEFIELD, now);
    // Mode 0, as the points have just been set to the maximum. It needs the start fields above and
    // the channel count from updatePanelLogSetting.
    getStopDateTime(0);

    const int p1 = AppState.TabPage1;
    SetCtrlVal(p1, TABPAGE1_CLOCKDATEFIELD, dateStr());
    SetCtrlVal(p1, TABPAGE1_CLOCKTIMEFIELD, now);
    SetCtrlVal(p1, TABPAGE1_IDENTIFIERFIELD, windowLink().info().LoggerIdentifier);
    // Stores the recalled start mode in the link and dims the schedule fields to match.
    sStartModeAction();
    // The tick may write to the clock fields from here on, now that the page exists and is filled.
    AppState.ClockLive = true;
    return 0;
}

int pSetLoggerCallBack(int, int event, void *, int, int) {
    // Closing and Cancel drop the entries without saving the page states.
    if (event == EVENT_CLOSE) discardDialog();
    return 0;
}

int cCancelLogCallBack(int, int, int event, void *, int, int) {
    if (event == EVENT_COMMIT) discardDialog();
    return 0;
}

// Reads both pages, queues what the checks accept and ends the dialog. The controls have to be
// read before discardDialog clears the handles.
int cOkLogCallBack(int, int, int event, void *, int, int) {
    if (event != EVENT_COMMIT) return 0;
    const int p2 = AppState.TabPage2, p3 = AppState.TabPage3;
    background(p3, TABPAGE3_SAMPLEPOINTSFIELD, VAL_WHITE);

    ScheduleEntries schedule;
    schedule.points = intVal(p3, TABPAGE3_SAMPLEPOINTSFIELD);
    schedule.interval = intervalEntered();
    schedule.startMode = intVal(p3, TABPAGE3_STARTMODERING);
    schedule.startDate = textVal(p3, TABPAGE3_STARTDATEFIELD);
    schedule.startTime = textVal(p3, TABPAGE3_STARTTIMEFIELD);
    // The ring's value, not its position, is taken as the unit character.
    schedule.unit = static_cast<char>(intVal(p3, TABPAGE3_UNITRING));
    schedule.ticked = tickedOf(p2, kSelectChecks);
    schedule.unitChoice = intVal(p2, TABPAGE2_UNITCHOICERING);
    LoggerLink &link = windowLink();
    SetupCommand setup;
    // A refused schedule ends here, before the alarms are looked at, so nothing has been queued.
    if (!acceptSchedule(link.info(), schedule, setup)) return 0;  // the dialog stays open
    link.StartModeChoice = setup.startMode;
    // Mode 2 hands the setup to the real-time monitoring instead of queueing it here.
    if (schedule.startMode == 2)
        startRealTimeMonitoring(setup);
    else
        link.queue(setup);

    AlarmEntries alarms;
    alarms.ticked = tickedOf(p2, kAlarmChecks);
    for (int n = 0; n < 4; ++n) alarms.limits[n] = doubleVal(p2, kLimitFields[n]);
    AlarmCommand alarm;
    // The alarms follow the setup, and only when acceptAlarms returns a positive result.
    if (acceptAlarms(link.info(), alarms, alarm) > 0) link.queue(alarm);

    saveDialogStates();
    discardDialog();
    sendUserMessage(Txt("MSG9"));
    return 0;
}

// A new interval keeps the stop time and changes the points. The start and stop fields do the
// same, and without a scheduled start none of the three recalculates.
int sSampleRateCallBack(int, int, int event, void *, int, int) {
    if (event == EVENT_COMMIT && scheduledStart()) getStopDateTime(1);
    return 0;
}

int sStartDateTimeCallBack(int, int, int event, void *, int, int) {
    if (event == EVENT_COMMIT && scheduledStart()) getStopDateTime(1);
    return 0;
}

int sStopDateTimeCallBack(int, int, int event, void *, int, int) {
    if (event == EVENT_COMMIT && scheduledStart()) getStopDateTime(1);
    return 0;
}

int sStartModeCallBack(int, int, int event, void *, int, int) {
    if (event == EVENT_COMMIT) sStartModeAction();
    return 0;
}

// Yellow marks a limit whose value has been changed.
int sAlarmLimitCallBack(int panel, int control, int event, void *, int, int) {
    if (event == EVENT_VAL_CHANGED) background(panel, control, VAL_YELLOW);
    return 0;
}

int alarmFlagCallBack(int, int, int event, void *, int, int) {
    if (event == EVENT_COMMIT) updateAlarmCheckShow();
    return 0;
}

int logSetSensorCallBack(int, int, int event, void *, int, int) {
    if (event == EVENT_COMMIT) updateLogSetSensorShow();
    return 0;
}

// The points and the unit need no action of their own: OK reads both from their controls.
int sSamplePointsCallBack(int, int, int, void *, int, int) { return 0; }
int sUnitCallBack(int, int, int, void *, int, int) { return 0; }

// ---- TabPage1 ---------------------------------------------------------------------------------

namespace {

// Shared by the date and the time field. Both turn yellow on a change in either, because they are
// sent together as one clock setting.
int clockCallBack(int panel, int event) {
    if (event == EVENT_VAL_CHANGED) {
        background(panel, TABPAGE1_CLOCKDATEFIELD, VAL_YELLOW);
        background(panel, TABPAGE1_CLOCKTIMEFIELD, VAL_YELLOW);
    } else if (event == EVENT_LEFT_CLICK || event == EVENT_GOT_FOCUS) {
        // Whoever goes into a clock field, by mouse or by Tab, types there: the tick must no
        // longer overwrite it.
        AppState.ClockLive = false;
    }
    return 0;
}

void clockFieldsWhite(int panel) {
    background(panel, TABPAGE1_CLOCKDATEFIELD, VAL_WHITE);
    background(panel, TABPAGE1_CLOCKTIMEFIELD, VAL_WHITE);
}

// One command carries both the identifier and the sleep switch, so the identifier's OK also sends
// the switch and the sleep button also sends the identifier. When the entry is refused, nothing is
// queued and the field keeps its colour.
bool sendIdentifier(int panel) {
    const std::string identifier = textVal(panel, TABPAGE1_IDENTIFIERFIELD);
    IdentifierCommand command;
    if (!acceptIdentifier(identifier, intVal(panel, TABPAGE1_SLEEPSWITCH), command)) return false;
    // The name is taken from the command, as it will be sent, not from the field. strnlen stops at
    // the end of the array, so a name that fills it without a closing zero is read correctly.
    noteWindowRename(
        windowLink().info(),
        std::string(command.identifier, strnlen(command.identifier, sizeof command.identifier)));
    windowLink().queue(command);
    background(panel, TABPAGE1_IDENTIFIERFIELD, VAL_WHITE);
    return true;
}

}  // namespace

int sRealDateCallBack(int panel, int, int event, void *, int, int) {
    return clockCallBack(panel, event);
}

int sRealTimeCallBack(int panel, int, int event, void *, int, int) {
    return clockCallBack(panel, event);
}

int cOkClockCallBack(int panel, int, int event, void *, int, int) {
    if (event != EVENT_COMMIT) return 0;
    // The clock has no refusal here: whatever acceptClock makes of the two texts is queued.
    windowLink().queue(acceptClock(textVal(panel, TABPAGE1_CLOCKDATEFIELD),
                                   textVal(panel, TABPAGE1_CLOCKTIMEFIELD)));
    clockFieldsWhite(panel);
    sendUserMessage(Txt("MSG10"));
    return 0;
}

int cCancelClockCallBack(int panel, int, int event, void *, int, int) {
    if (event != EVENT_COMMIT) return 0;
    // The tick takes over again and replaces what was typed.
    AppState.ClockLive = true;
    clockFieldsWhite(panel);
    return 0;
}

int sIdCallBack(int panel, int control, int event, void *, int, int) {
    if (event == EVENT_VAL_CHANGED) background(panel, control, VAL_YELLOW);
    return 0;
}

int cOkIdCallBack(int panel, int, int event, void *, int, int) {
    // The message appears only when the identifier was accepted and queued.
    if (event == EVENT_COMMIT && sendIdentifier(panel)) sendUserMessage(Txt("MSG11"));
    return 0;
}

int cSleepModeCallBack(int panel, int, int event, void *, int, int) {
    // Sends without a message; the result is not looked at.
    if (event == EVENT_COMMIT) sendIdentifier(panel);
    return 0;
}

int cCancelIdCallBack(int panel, int, int event, void *, int, int) {
    if (event != EVENT_COMMIT) return 0;
    background(panel, TABPAGE1_IDENTIFIERFIELD, VAL_WHITE);
    // Puts back the identifier the link holds for the logger.
    SetCtrlVal(panel, TABPAGE1_IDENTIFIERFIELD, windowLink().info().LoggerIdentifier);
    return 0;
}
