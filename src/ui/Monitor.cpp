// Monitor panel layout: the six channel groups beside the main graph and the graph's Y axes,
// laid out for the connected model and the quantities in the record set.
#include "ui/Monitor.h"

#include <cstdint>
#include <cstdio>

#include "core/Vrx.h"
#include "devices/meter.h"
#include "locale/Access.h"
#include "locale/Local.h"
#include "platform/Ui.h"
#include "ui/panels/Panels.h"

namespace {

// The three control IDs of one channel group. A member that is 0 stands for no control, so code
// that walks over all three has to skip zeros before setting an attribute.
struct GroupControls {
    int value;   // value display
    int colour;  // colour selector of the series
    int frame;   // passive control shown, hidden and dimmed with the group (0: none)
};
// Indexed by group number minus 1, in the same order as the groups of a model's MonitorLayout, so
// rows must not be reordered alone. The first group has no frame.
constexpr GroupControls kGroupControls[6] = {
    {MAINWINDOW_CHANNELVALUE1, MAINWINDOW_SERIESCOLOUR1, 0},
    {MAINWINDOW_CHANNELVALUE2, MAINWINDOW_SERIESCOLOUR2, MAINWINDOW_CHANNELFRAME2},
    {MAINWINDOW_CHANNELVALUE3, MAINWINDOW_SERIESCOLOUR3, MAINWINDOW_CHANNELFRAME3},
    {MAINWINDOW_CHANNELVALUE4, MAINWINDOW_SERIESCOLOUR4, MAINWINDOW_CHANNELFRAME4},
    {MAINWINDOW_CHANNELVALUE5, MAINWINDOW_SERIESCOLOUR5, MAINWINDOW_CHANNELFRAME5},
    {MAINWINDOW_CHANNELVALUE6, MAINWINDOW_SERIESCOLOUR6, MAINWINDOW_CHANNELFRAME6},
};
constexpr int kGraph = MAINWINDOW_MAINGRAPH;

using Axes = MonitorAxes;
using Labels = MonitorLabels;

const MonitorLayout &monitorRow(int deviceType) { return modelProfile(deviceType).monitor; }

constexpr const char *kSeparator = "  |  ";

// Replaces only a null pointer with dashes; an empty string passes through and is shown as empty.
const char *text(const char *p) { return p ? p : "---"; }

// 'I' and 'F' both select the imperial texts; any other unit value falls back to metric.
bool imperial() {
    return windowRecords().logger.LoggerUnit == 'I' || windowRecords().logger.LoggerUnit == 'F';
}

// The unit text of a sensor key ("Sensor-1" gives the Sensor-1-I or Sensor-1-M text).
const char *unitKey(const char *key) {
    // Room for a key of up to 29 characters plus the two-character suffix and the terminator; a
    // longer key would be cut and looked up under the wrong name.
    char full[32];
    std::snprintf(full, sizeof full, "%s%s", key, imperial() ? "-I" : "-M");
    return Txt(full);
}
// The unit text of channel n (1 .. 6) of the model.
const char *unitChannel(int n) {
    // Channel numbers count from 1 while the arrays count from 0, so n must be at least 1.
    return text(imperial() ? windowRecords().logger.ChannelNameImperial[n - 1]
                           : windowRecords().logger.ChannelNameMetric[n - 1]);
}
const char *name(int n) { return text(windowRecords().logger.ChannelName[n - 1]); }
const char *metric(int n) { return text(windowRecords().logger.ChannelNameMetric[n - 1]); }

// Left axis name made of the parts the selection holds: first | second.
void splitName(char *buf, int cap, const char *first, const char *second) {
    // Bit 0x01 stands for the first part and 0x02 for the second. With a selection of 3 the result
    // is "first  |  second", with 2 only "second", and with 4 an empty name; the separator appears
    // only between two parts.
    const int sel = windowRecords().logger.DataSelection;
    std::snprintf(buf, cap, "%s%s%s", sel & 0x01 ? first : "",
                  (sel & 0x01) && (sel & 0x02) ? kSeparator : "", sel & 0x02 ? second : "");
}

// Axis attributes such as the name, label visibility and precision act on the graph's active axis,
// so this has to run before they are set.
void setActive(int xAxis, int yAxis) {
    SetCtrlAttribute(AppState.MainWindow, kGraph, ATTR_ACTIVE_XAXIS, xAxis);
    SetCtrlAttribute(AppState.MainWindow, kGraph, ATTR_ACTIVE_YAXIS, yAxis);
}

// Builds both axis names first, by the model's axis scheme and the selected channels, and only
// then writes them to the graph. The buffers limit each name to 255 characters.
void nameAxes() {
    const ModelProfile &profile = modelProfile(windowRecords().logger.DeviceType);
    const int sel = windowRecords().logger.DataSelection;
    const MonitorLayout &row = profile.monitor;
    // Both names start empty, so a scheme that leaves one unset clears the name that an earlier
    // layout put on that axis.
    char left[256] = "";
    char right[256] = "";
    bool rightLabels = true;
    switch (row.axes) {
        case Axes::Single:
            std::snprintf(left, sizeof left, "%s", unitKey("Sensor-1"));
            rightLabels = false;
            break;
        case Axes::TempHum:
            std::snprintf(left, sizeof left, "%s", unitKey("Sensor-1"));
            std::snprintf(right, sizeof right, "%s", Txt("Sensor-2-M"));
            break;
        case Axes::SplitCh3:
            splitName(left, sizeof left, unitKey("Sensor-1"), unitKey("Sensor-2"));
            std::snprintf(right, sizeof right, "%s", sel & 0x04 ? Txt("Sensor-3") : "");
            break;
        // The left name uses the metric text whatever unit is set; only the right pair follows the
        // logger's unit.
        case Axes::Counter:
            std::snprintf(left, sizeof left, "%s",
                          sensorText(profile.sensor[0], UnitVariant::Metric));
            std::snprintf(right, sizeof right, "%s/%s", unitKey("Sensor-1"), unitKey("Sensor-2"));
            break;
        case Axes::CounterOnly:
            std::snprintf(left, sizeof left, "%s",
                          sensorText(profile.sensor[0], UnitVariant::Metric));
            rightLabels = false;
            break;
        case Axes::Climate7:
        case Axes::Climate10:
            if (row.axes == Axes::Climate7)
                std::snprintf(left, sizeof left, "%s/%sKhPa", Txt("Sensor-3-M"), Txt("Sensor-7"));
            else
                std::snprintf(left, sizeof left, "%s/%s", Txt("Sensor-3-M"), Txt("Sensor-7-M"));
            std::snprintf(right, sizeof right, "%s/%s/%s", unitKey("Sensor-5"), unitKey("Sensor-1"),
                          unitKey("Sensor-2"));
            break;
        case Axes::TwoChannels:
            std::snprintf(left, sizeof left, "%s", unitChannel(1));
            std::snprintf(right, sizeof right, "%s", unitChannel(2));
            break;
        case Axes::OneAndPair:
            std::snprintf(left, sizeof left, "%s", unitChannel(1));
            std::snprintf(right, sizeof right, "%s/%s", unitChannel(2), unitChannel(3));
            break;
        // Channel 4 has the right axis to itself, which is why the left list goes from 3 to 5.
        case Axes::FourOnLeft:
            std::snprintf(left, sizeof left, "%s/%s/%s/%s", name(1), name(2), name(3), name(5));
            std::snprintf(right, sizeof right, "%s", metric(4));
            break;
        case Axes::Gas20:
            std::snprintf(left, sizeof left, "%s/%s", unitChannel(1), unitChannel(3));
            std::snprintf(right, sizeof right, "%s", metric(2));
            break;
        case Axes::TwoAndTwo:
            std::snprintf(left, sizeof left, "%s / %s", unitKey("Sensor-1"), unitKey("Sensor-2"));
            std::snprintf(right, sizeof right, "%s / %s", unitChannel(3), unitChannel(4));
            break;
        case Axes::TwoAndThree:
            std::snprintf(left, sizeof left, "%s / %s", unitKey("Sensor-1"), unitKey("Sensor-2"));
            std::snprintf(right, sizeof right, "%s / %s , %s", unitChannel(3), name(4),
                          unitChannel(5));
            break;
        case Axes::SplitQualified:
            splitName(left, sizeof left, unitChannel(1), unitChannel(2));
            // Without the third channel in the selection the right name stays empty, and writing
            // it below erases the old one.
            if (sel & 0x04) {
                if (const char *q = airVelocityQualifier(sel))
                    std::snprintf(right, sizeof right, "%s(%s)", name(3), q);
                else
                    std::snprintf(right, sizeof right, "%s",
                                  text(windowRecords().logger.ChannelNameImperial[2]));
            }
            break;
    }

    const int panel = AppState.MainWindow;
    if (row.axes == Axes::SplitCh3) {
        // Here the X labels of whichever X axis is active are shown, the left axis is named
        // first and the right and top axes stay active.
        SetCtrlAttribute(panel, kGraph, ATTR_XLABEL_VISIBLE, 1);
        // Only the Y axis is switched here; the X axis stays as it was until setActive selects the
        // top one.
        SetCtrlAttribute(panel, kGraph, ATTR_ACTIVE_YAXIS, VAL_LEFT_YAXIS);
        SetCtrlAttribute(panel, kGraph, ATTR_YNAME, left);
        setActive(VAL_TOP_XAXIS, VAL_RIGHT_YAXIS);
        SetCtrlAttribute(panel, kGraph, ATTR_YNAME, right);
        SetCtrlAttribute(panel, kGraph, ATTR_YLABEL_VISIBLE, 1);
        return;
    }
    // The right and top axes are handled first so that the function ends with the bottom and left
    // axes active. The X label setting below is made while the top X axis is still active, so it
    // applies to that axis.
    setActive(VAL_TOP_XAXIS, VAL_RIGHT_YAXIS);
    SetCtrlAttribute(panel, kGraph, ATTR_YNAME, right);
    // Written in both cases, so the labels come back when a model with a right axis follows one
    // without.
    SetCtrlAttribute(panel, kGraph, ATTR_YLABEL_VISIBLE, rightLabels ? 1 : 0);
    SetCtrlAttribute(panel, kGraph, ATTR_XLABEL_VISIBLE, 1);
    setActive(VAL_BOTTOM_XAXIS, VAL_LEFT_YAXIS);
    SetCtrlAttribute(panel, kGraph, ATTR_YNAME, left);
}

// Applies the layout's letter for each group: 'H' hides it, 'D' shows it dimmed, and any other
// letter shows it enabled. Both attributes are written every time, so nothing remains from the
// previous model; labelGroups then refines this base state.
void setGroupStates() {
    const MonitorLayout &row = monitorRow(windowRecords().logger.DeviceType);
    const int panel = AppState.MainWindow;
    for (int g = 0; g < 6; ++g) {
        const GroupControls &c = kGroupControls[g];
        const int visible = row.groups[g] != 'H';
        const int dimmed = row.groups[g] == 'D';
        for (int control : {c.value, c.colour, c.frame}) {
            if (!control) continue;
            SetCtrlAttribute(panel, control, ATTR_VISIBLE, visible);
            SetCtrlAttribute(panel, control, ATTR_DIMMED, dimmed);
        }
    }
}

// Group n (1 .. 6): enabling and dimming touch the value display and the colour selector.
void dimGroup(int n, bool dimmed) {
    // The frame is left alone here, so it keeps the dimming that setGroupStates gave it.
    const GroupControls &c = kGroupControls[n - 1];
    SetCtrlAttribute(AppState.MainWindow, c.value, ATTR_DIMMED, dimmed ? 1 : 0);
    SetCtrlAttribute(AppState.MainWindow, c.colour, ATTR_DIMMED, dimmed ? 1 : 0);
}
// Works in one direction only: a false condition does not dim the group but leaves it as
// setGroupStates set it.
void enableGroupIf(int n, bool condition) {
    if (condition) dimGroup(n, false);
}
// Unlike dimGroup this includes the frame, since a visible frame would otherwise remain around
// nothing.
void hideGroup(int n) {
    const GroupControls &c = kGroupControls[n - 1];
    for (int control : {c.value, c.colour, c.frame})
        if (control) SetCtrlAttribute(AppState.MainWindow, control, ATTR_VISIBLE, 0);
}
// The parameter hides the helper function text(), so the null check is spelled out. The same text
// goes to the value display and to nameSeriesColour, which keeps the two in step.
void label(int n, const char *text) {
    SetCtrlAttribute(AppState.MainWindow, kGroupControls[n - 1].value, ATTR_LABEL_TEXT,
                     text ? text : "---");
    nameSeriesColour(n, text ? text : "---");
}

// Names the groups by the model's label scheme and adjusts their dimming to the selection bits. It
// relies on setGroupStates having run, because several schemes only enable or hide on top of that
// state.
void labelGroups() {
    const int sel = windowRecords().logger.DataSelection;
    switch (monitorRow(windowRecords().logger.DeviceType).labels) {
        case Labels::One:
            label(1, Txt("Sensor-1"));
            break;
        case Labels::TempHum: {
            const char *keys[6] = {"Sensor-1",  "Sensor-2",  "Feature-1",
                                   "Feature-2", "Feature-3", "Feature-4"};
            for (int n = 1; n <= 6; ++n) label(n, Txt(keys[n - 1]));
            // From firmware 2.0 on, bits 0x10 to 0x80 enable groups 3 to 6 in turn; with 0x30,
            // groups 3 and 4 are enabled. Older firmware keeps the layout's own dimming.
            if (windowRecords().logger.FirmwareVersion >= 2.0f) {
                enableGroupIf(3, sel & 0x10);
                enableGroupIf(4, sel & 0x20);
                enableGroupIf(5, sel & 0x40);
                enableGroupIf(6, sel & 0x80);
            }
            // These two end up hidden in this scheme whatever the layout letters or the selection
            // say.
            hideGroup(5);
            hideGroup(6);
            break;
        }
        case Labels::External8: {
            const char *keys[6] = {"Sensor-1",  "Sensor-2",  "Sensor-1",
                                   "Feature-1", "Feature-2", "Feature-3"};
            for (int n = 1; n <= 6; ++n) label(n, Txt(keys[n - 1]));
            // The feature bits start one group later than in the TempHum scheme, because group 3
            // shows a sensor here.
            enableGroupIf(4, sel & 0x10);
            enableGroupIf(5, sel & 0x20);
            enableGroupIf(6, sel & 0x40);
            hideGroup(6);
            break;
        }
        case Labels::Twin9: {
            char buf[64];
            // The number is appended to the same sensor text to tell the two channels apart.
            std::snprintf(buf, sizeof buf, "%s1", Txt("Sensor-1"));
            label(1, buf);
            std::snprintf(buf, sizeof buf, "%s2", Txt("Sensor-1"));
            label(2, buf);
            break;
        }
        case Labels::Dust:
            // Everything is dimmed first, then the selected groups are enabled. A selection of
            // 0x13 enables groups 1, 2 and 4 and leaves 3 dimmed. Unselected groups keep their
            // former label.
            disalbe_all_sCH1_sCH6();
            if (sel & 0x01) dimGroup(1, false), label(1, name(1));
            if (sel & 0x02) dimGroup(2, false), label(2, name(2));
            if (sel & 0x04) dimGroup(3, false), label(3, metric(3));
            if (sel & 0x10) dimGroup(4, false), label(4, Txt("Feature-12"));
            break;
        case Labels::Air21:
            label(1, name(1));
            // Dimming is set both ways here, so for these three groups the selection overrides the
            // layout's letter. Groups 2 and 3 get a new label only when selected.
            dimGroup(1, !(sel & 0x01));
            dimGroup(2, !(sel & 0x02));
            if (sel & 0x02) label(2, name(2));
            dimGroup(3, !(sel & 0x04));
            if (sel & 0x04) {
                char buf[128];
                // A null qualifier means the plain channel name is shown without parentheses.
                if (const char *q = airVelocityQualifier(sel))
                    std::snprintf(buf, sizeof buf, "%s(%s)", name(3), q);
                else
                    std::snprintf(buf, sizeof buf, "%s", name(3));
                label(3, buf);
            }
            break;
        case Labels::Heat23: {
            const char *keys[5] = {"Sensor-1", "Sensor-2", "Feature-1", "Feature-2", "Feature-4"};
            for (int n = 1; n <= 5; ++n) label(n, Txt(keys[n - 1]));
            enableGroupIf(3, sel & 0x10);
            enableGroupIf(4, sel & 0x20);
            // Group 5 carries Feature-4, whose bit is 0x80 as in the TempHum scheme; bit 0x40 has
            // no group here.
            enableGroupIf(5, sel & 0x80);
            break;
        }
        case Labels::Probe28:
            label(1, Txt("Sensor-13"));
            label(2, Txt("Sensor-1"));
            break;
        case Labels::Channels:
            // Group 6 is not labelled by this scheme.
            for (int n = 1; n <= 5; ++n) label(n, name(n));
            break;
    }
}

// A negative decimals value means the axis keeps its present precision. Each axis is made active
// before its precision is set, so the result does not depend on which axis nameAxes left active.
void setDecimals() {
    const MonitorLayout &row = monitorRow(windowRecords().logger.DeviceType);
    const int panel = AppState.MainWindow;
    if (row.rightDecimals >= 0) {
        SetCtrlAttribute(panel, kGraph, ATTR_ACTIVE_YAXIS, VAL_RIGHT_YAXIS);
        SetCtrlAttribute(panel, kGraph, ATTR_YPRECISION, int{row.rightDecimals});
    }
    if (row.leftDecimals >= 0) {
        SetCtrlAttribute(panel, kGraph, ATTR_ACTIVE_YAXIS, VAL_LEFT_YAXIS);
        SetCtrlAttribute(panel, kGraph, ATTR_YPRECISION, int{row.leftDecimals});
    }
}

}  // namespace

// Changes dimming only; visibility, labels and frames stay as they are.
void disalbe_all_sCH1_sCH6() {
    for (int n = 1; n <= 6; ++n) dimGroup(n, true);
}

// Order matters: setGroupStates must come before labelGroups, or the layout's letters would
// overwrite the enabling and hiding done by selection. Everything is read from the current window
// records, so these must describe the connected model before the call.
void updatePanelMonitor() {
    nameAxes();
    setGroupStates();
    // Empties the displays so that readings of the previous model do not stand under the new
    // labels.
    for (const auto &c : kGroupControls) SetCtrlVal(AppState.MainWindow, c.value, "");
    labelGroups();
    setDecimals();
    // Only dims the menu entry; for other models its state is left untouched here.
    if (modelProfile(windowRecords().logger.DeviceType).setupMenuDimmed)
        SetMenuBarAttribute(AppState.MainMenuBar, MAINMENUBAR_SETUP_LOGGER, ATTR_MENU_DIMMED, 1);
}
