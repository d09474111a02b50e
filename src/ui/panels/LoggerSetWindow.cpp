// LoggerSetWindow: three tab pages (clock, sleep and identifier; alarms and data selection;
// sampling, start and stop).
#include "platform/UiBuild.h"
#include "ui/LoggerSettings.h"
#include "ui/panels/PanelBuilders.h"
#include "ui/panels/Panels.h"

#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// Creates the group's heading under its id and makes it bold; the caller still has to place it in
// a layout.
QWidget *title(PanelBuilder &b, int id, const char *text) {
    QWidget *w = b.textMessage(id, text);
    QFont f = w->font();
    f.setBold(true);
    w->setFont(f);
    return w;
}

// A braced list is evaluated from left to right, unlike function arguments, so the buttons are
// created in the order they are shown. Tab, which by default follows the order of creation, then
// needs no correction here.
QHBoxLayout *buttons(std::initializer_list<QWidget *> ws) {
    auto *row = new QHBoxLayout();
    row->addStretch(1);
    for (QWidget *w : ws) {
        w->setMinimumWidth(80);
        row->addWidget(w);
    }
    return row;
}

// Three independent groups, each with its own OK: setting the clock, switching sleep mode and
// renaming the logger are separate actions, and none of them waits for another.
void buildClockPage(PanelBuilder &b) {
    auto *lay = new QVBoxLayout(b.content());
    lay->setSpacing(6);

    lay->addWidget(title(b, TABPAGE1_CLOCKGROUPTITLE, "Logger Clock"));
    auto *clock = new QHBoxLayout();
    clock->addWidget(b.textBox(TABPAGE1_CLOCKDATEFIELD, "Date", 11, false, sRealDateCallBack));
    clock->addWidget(b.textBox(TABPAGE1_CLOCKTIMEFIELD, "Time", 11, false, sRealTimeCallBack));
    lay->addLayout(clock);
    lay->addLayout(buttons({b.button(TABPAGE1_CLOCKOKBUTTON, "OK", cOkClockCallBack),
                            b.button(TABPAGE1_CLOCKCANCELBUTTON, "Cancel", cCancelClockCallBack)}));
    // The list limits the binding to the clock's two fields. With three OK buttons on the page,
    // Enter has to press the one that belongs to the field being edited.
    b.enterPresses(TABPAGE1_CLOCKOKBUTTON, {TABPAGE1_CLOCKDATEFIELD, TABPAGE1_CLOCKTIMEFIELD});
    lay->addSpacing(8);

    lay->addWidget(title(b, TABPAGE1_SLEEPGROUPTITLE, "Sleep Mode"));
    auto *sleep = new QHBoxLayout();
    // The switch has no label of its own, only its two positions, so it is given an accessible
    // name next.
    sleep->addWidget(b.binarySwitch(TABPAGE1_SLEEPSWITCH, {}, "Off", "On", false));
    accessibleName(b, TABPAGE1_SLEEPSWITCH, "Sleep mode");
    // The binding goes by id; the OK button itself is made a few lines further down.
    b.enterPresses(TABPAGE1_SLEEPOKBUTTON, {TABPAGE1_SLEEPSWITCH});
    sleep->addStretch(1);
    QWidget *sleepOk = b.button(TABPAGE1_SLEEPOKBUTTON, "OK", cSleepModeCallBack);
    sleepOk->setMinimumWidth(80);
    sleep->addWidget(sleepOk);
    lay->addLayout(sleep);
    lay->addSpacing(8);

    lay->addWidget(title(b, TABPAGE1_IDENTIFIERGROUPTITLE, "Identifier"));
    // The 20 is the same limit that the hint below states, so the two change together.
    lay->addWidget(b.textBox(TABPAGE1_IDENTIFIERFIELD, "Identifier", 20, false, sIdCallBack));
    lay->addWidget(b.textMessage(TABPAGE1_IDENTIFIERHINT, "Up to 20 characters."));
    lay->addLayout(
        buttons({b.button(TABPAGE1_IDENTIFIEROKBUTTON, "OK", cOkIdCallBack),
                 b.button(TABPAGE1_IDENTIFIERCANCELBUTTON, "Cancel", cCancelIdCallBack)}));
    b.enterPresses(TABPAGE1_IDENTIFIEROKBUTTON, {TABPAGE1_IDENTIFIERFIELD});
    lay->addStretch(1);
}

// This page has no OK or Cancel: what is changed here reaches the program through the callbacks of
// its controls.
void buildAlarmPage(PanelBuilder &b) {
    auto *lay = new QVBoxLayout(b.content());
    lay->setSpacing(6);
    lay->addWidget(title(b, TABPAGE2_ALARMGROUPTITLE, "Alarms"));
    // Shared by the four limit fields; the step of 0.1 matches the one decimal shown.
    NumericOptions limit;
    limit.integer = false;
    limit.min = -9999;
    limit.max = 99999;
    limit.precision = 1;
    limit.increment = 0.1;
    auto *grid = new QGridLayout();
    // One grid row per channel: high alarm switch and limit in columns 0 and 1, low alarm switch
    // and limit in columns 2 and 3. The ids count along the rows, so 1 and 2 are channel 1 high
    // and low, 3 and 4 are channel 2 high and low.
    grid->addWidget(b.checkBox(TABPAGE2_ALARMCHECK1, "Channel 1", false, alarmFlagCallBack), 0, 0);
    grid->addWidget(b.numeric(TABPAGE2_ALARMLIMITFIELD1, "High alarm", limit, sAlarmLimitCallBack),
                    0, 1);
    grid->addWidget(b.checkBox(TABPAGE2_ALARMCHECK2, {}, false, alarmFlagCallBack), 0, 2);
    grid->addWidget(b.numeric(TABPAGE2_ALARMLIMITFIELD2, "Low alarm", limit, sAlarmLimitCallBack),
                    0, 3);
    grid->addWidget(b.checkBox(TABPAGE2_ALARMCHECK3, "Channel 2", false, alarmFlagCallBack), 1, 0);
    // The second row leaves out the captions, as the first row's stand above it in the same
    // columns.
    grid->addWidget(b.numeric(TABPAGE2_ALARMLIMITFIELD3, {}, limit, sAlarmLimitCallBack), 1, 1);
    grid->addWidget(b.checkBox(TABPAGE2_ALARMCHECK4, {}, false, alarmFlagCallBack), 1, 2);
    grid->addWidget(b.numeric(TABPAGE2_ALARMLIMITFIELD4, {}, limit, sAlarmLimitCallBack), 1, 3);
    // Only the limit fields share the spare width; the check box columns stay narrow.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    // Several of these controls have no caption, and the others do not name both channel and
    // limit, so each gets a full name for assistive tools.
    accessibleName(b, TABPAGE2_ALARMCHECK1, "Channel 1, high alarm on");
    accessibleName(b, TABPAGE2_ALARMLIMITFIELD1, "Channel 1, high limit");
    accessibleName(b, TABPAGE2_ALARMCHECK2, "Channel 1, low alarm on");
    accessibleName(b, TABPAGE2_ALARMLIMITFIELD2, "Channel 1, low limit");
    accessibleName(b, TABPAGE2_ALARMCHECK3, "Channel 2, high alarm on");
    accessibleName(b, TABPAGE2_ALARMLIMITFIELD3, "Channel 2, high limit");
    accessibleName(b, TABPAGE2_ALARMCHECK4, "Channel 2, low alarm on");
    accessibleName(b, TABPAGE2_ALARMLIMITFIELD4, "Channel 2, low limit");
    lay->addLayout(grid);
    lay->addSpacing(10);

    lay->addWidget(title(b, TABPAGE2_SELECTGROUPTITLE, "Data to Log"));
    auto *sel = new QGridLayout();
    // Lists the ids explicitly, so the loop does not depend on their being consecutive numbers.
    const int checks[] = {TABPAGE2_SELECTCHECK1, TABPAGE2_SELECTCHECK2, TABPAGE2_SELECTCHECK3,
                          TABPAGE2_SELECTCHECK4, TABPAGE2_SELECTCHECK5, TABPAGE2_SELECTCHECK6};
    for (int i = 0; i < 6; ++i) {
        const std::string label = "Channel " + std::to_string(i + 1);
        // Two per row: i = 3, channel 4, goes to row 1, column 1. The first two start checked,
        // which agrees with the selection of 3 that linkInit sets.
        sel->addWidget(b.checkBox(checks[i], label, i < 2, logSetSensorCallBack), i / 2, i % 2);
    }
    lay->addLayout(sel);
    std::vector<RingItem> units;
    units.reserve(6);
    // One bit per unit, from 0x100 for "Unit 1" to 0x2000 for "Unit 6". That keeps them clear of
    // bits 0 to 5, which six channels take up.
    for (int i = 0; i < 6; ++i) units.push_back({"Unit " + std::to_string(i + 1), 0x100 << i});
    // Uses the check boxes' callback, so a change of unit is handled together with the choice of
    // channels.
    lay->addWidget(b.ring(TABPAGE2_UNITCHOICERING, "Unit of channel 3", units, 0,
                          logSetSensorCallBack, LabelSide::Left));
    lay->addStretch(1);
}

void buildSchedulePage(PanelBuilder &b) {
    auto *lay = new QVBoxLayout(b.content());
    lay->setSpacing(6);
    lay->addWidget(title(b, TABPAGE3_SCHEDULEGROUPTITLE, "Logging Schedule"));
    // The field starts at its upper bound, 32000 points.
    NumericOptions points;
    points.min = 1;
    points.max = 32000;
    points.value = 32000;
    lay->addWidget(b.numeric(TABPAGE3_SAMPLEPOINTSFIELD, "Points", points, sSamplePointsCallBack,
                             LabelSide::Left));
    auto *rate = new QHBoxLayout();
    // The three fields limit their own part only: together they accept up to 24 h 59 min 59 s,
    // which is 89999 s, and also zero in all three.
    NumericOptions hours;
    hours.min = 0;
    hours.max = 24;
    NumericOptions minsec;
    minsec.min = 0;
    minsec.max = 59;
    // A copy, so that the starting value of 2 goes to the seconds and not to the minutes.
    NumericOptions secs = minsec;
    secs.value = 2;
    rate->addWidget(b.numeric(TABPAGE3_INTERVALHOURS, "Interval (h)", hours, sSampleRateCallBack));
    rate->addWidget(b.numeric(TABPAGE3_INTERVALMINUTES, "min", minsec, sSampleRateCallBack));
    rate->addWidget(b.numeric(TABPAGE3_INTERVALSECONDS, "s", secs, sSampleRateCallBack));
    accessibleName(b, TABPAGE3_INTERVALHOURS, "Interval, hours");
    accessibleName(b, TABPAGE3_INTERVALMINUTES, "Interval, minutes");
    accessibleName(b, TABPAGE3_INTERVALSECONDS, "Interval, seconds");
    lay->addLayout(rate);
    // The values are not the numbers in the labels: "Mode 4" carries 5 and "Mode 5" carries 21.
    // Code that handles the ring must compare values, and index 0 makes "Mode 1" the default.
    lay->addWidget(
        b.ring(TABPAGE3_STARTMODERING, "Start mode",
               {{"Mode 1", 1}, {"Mode 2", 2}, {"Mode 3", 3}, {"Mode 4", 5}, {"Mode 5", 21}}, 0,
               sStartModeCallBack, LabelSide::Left));
    auto *start = new QHBoxLayout();
    // Date and time are two text fields with one callback, so an edit of either is handled in the
    // same place. The stop fields below have a callback of their own.
    start->addWidget(
        b.textBox(TABPAGE3_STARTDATEFIELD, "Start date", 11, false, sStartDateTimeCallBack));
    start->addWidget(
        b.textBox(TABPAGE3_STARTTIMEFIELD, "Start time", 11, false, sStartDateTimeCallBack));
    lay->addLayout(start);
    auto *stop = new QHBoxLayout();
    stop->addWidget(
        b.textBox(TABPAGE3_STOPDATEFIELD, "Stop date", 11, false, sStopDateTimeCallBack));
    stop->addWidget(
        b.textBox(TABPAGE3_STOPTIMEFIELD, "Stop time", 11, false, sStopDateTimeCallBack));
    lay->addLayout(stop);
    // The item values are the characters 'M' and 'I'; linkInit puts the same 'M' into LoggerUnit.
    lay->addWidget(b.ring(TABPAGE3_UNITRING, "Unit", {{"Metric", 'M'}, {"Imperial", 'I'}}, 0,
                          sUnitCallBack, LabelSide::Left));
    lay->addStretch(1);
    lay->addLayout(
        buttons({b.button(TABPAGE3_SCHEDULEOKBUTTON, "OK", cOkLogCallBack),
                 b.button(TABPAGE3_SCHEDULECANCELBUTTON, "Cancel", cCancelLogCallBack)}));
    // No field list is needed: with a single OK on the page, Enter means that button.
    b.enterPresses(TABPAGE3_SCHEDULEOKBUTTON);
    b.escapePresses(TABPAGE3_SCHEDULECANCELBUTTON);
}

}  // namespace

// Sets up the frame and leaves the content to one function per page. Each of them lays out
// b.content(), which stands for its own page while it runs.
void BuildLoggerSetWindow(PanelBuilder &b) {
    b.title("Logger Settings");
    b.size(520, 470);
    b.panelCallback(pSetLoggerCallBack);
    auto *lay = new QVBoxLayout(b.content());
    lay->setContentsMargins(8, 8, 8, 8);
    // The tab control has to exist before tabPage can add pages under its id.
    lay->addWidget(b.tabControl(LOGGERSETWINDOW_TAB));
    // Escape closes the dialog from any page (a page with a Cancel button presses that).
    b.escapePresses(0);
    // The order of these calls is the order of the tabs.
    b.tabPage(LOGGERSETWINDOW_TAB, "Clock and Identifier", buildClockPage);
    b.tabPage(LOGGERSETWINDOW_TAB, "Alarms", buildAlarmPage);
    b.tabPage(LOGGERSETWINDOW_TAB, "Schedule", buildSchedulePage);
}
