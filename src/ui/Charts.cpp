/*
 * Redraws the main window's graph from the loaded records and runs the dialog that sets its Y
 * axes. A full redraw clears the old plots, sets up the axes, reads the limits and then draws the
 * series that the model's chart row and the logger's data selection both name. Plots land on
 * whichever axis pair is active, so switching and restoring that pair is part of the drawing
 * order. Limits live in one static map, refilled at each redraw before the first series. The
 * dialog works on its own controls, and its ranges reach the graph only through OK.
 */
#include "ui/Charts.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/Startup.h"
#include "core/Vrx.h"
#include "devices/ModelTable.h"
#include "locale/Access.h"
#include "locale/Local.h"
#include "measure/Limits.h"
#include "measure/Statistics.h"
#include "platform/Ui.h"
#include "ui/CursorReadout.h"
#include "ui/DataTable.h"
#include "ui/GraphAccess.h"
#include "ui/PrintCommands.h"
#include "ui/WindowLink.h"
#include "ui/panels/Panels.h"

// Outlives the dialog: each opening fills the controls from here, and OK stores accepted ranges
// here.
YAxisSettings YAxisSetting;

namespace {

constexpr int kGraph = MAINWINDOW_MAINGRAPH;

const ChartComposition &rowOf(int deviceType) { return modelProfile(deviceType).chart; }

int panel() { return AppState.MainWindow; }

// Series count from 1 and the colour array from 0. A number outside 1..6 gives black instead of
// reading beyond the array.
int colourOf(int k) { return (k >= 1 && k <= 6) ? AppState.SeriesColour[k - 1] : VAL_BLACK; }

// Call it before plotting on another pair; the choice stays in force until the next switch.
void activate(int xAxis, int yAxis) {
    SetCtrlAttribute(panel(), kGraph, ATTR_ACTIVE_XAXIS, xAxis);
    SetCtrlAttribute(panel(), kGraph, ATTR_ACTIVE_YAXIS, yAxis);
}

// The limits of the series on the graph for this drawing, by series: [Limits] of the settings
// by the series' column titles, with the excursions beyond them; empty while View > Limits is
// unchecked.
std::map<int, StatisticsColumn> &limitColumns() {
    static std::map<int, StatisticsColumn> columns;
    return columns;
}

void readLimits() {
    std::map<int, StatisticsColumn> &out = limitColumns();
    // Cleared before the early returns, so unchecking the menu item or having no limits leaves an
    // empty map and not the previous drawing's limits.
    out.clear();
    if (!graphLimitsShown()) return;
    const LoggerInfo &logger = windowRecords().logger;
    // strnlen bounds the identifier by its array, so one that fills the array without a
    // terminating NUL is still read correctly.
    const LoggerLimitSettings settings = readLoggerLimitSettings(
        GeneralSettings.SettingsPath,
        std::string_view(logger.LoggerIdentifier,
                         strnlen(logger.LoggerIdentifier, sizeof logger.LoggerIdentifier)));
    // With no limits configured, the pass over all records below is skipped.
    if (settings.own.empty() && settings.defaults.empty()) return;
    std::vector<StatisticsColumn> columns = statisticsColumns(windowRecords());
    // Limits go into the columns before computeStatistics gets them, because the excursions drawn
    // later are measured against these limits.
    for (StatisticsColumn &c : columns) c.limits = limitsOf(settings, c);
    computeStatistics(windowRecords(), columns, 0, windowRecords().RecordStore.RecordCount,
                      GeneralSettings.ActivationEnergy);
    // Keeps only columns with at least one limit, keyed by series number, which is how drawLimits
    // looks them up.
    for (StatisticsColumn &c : columns)
        if (c.limits.low || c.limits.high) out[c.series] = std::move(c);
}

// Series k's limits on the active axis pair: a dashed line per limit across its records and the
// time beyond them shaded.
void drawLimits(int k, int n) {
    // A series without an entry in the map has no limits to draw, and without records there is no
    // width to draw them over.
    const auto it = limitColumns().find(k);
    if (it == limitColumns().end() || n <= 0) return;
    const StatisticsColumn &c = it->second;
    // The graph shows the stored values; the limits are in the values as shown.
    const double scale =
        modelProfile(windowRecords().logger.DeviceType).series5Thousandths && k == 5 ? 1000.0 : 1.0;
    // Either limit may be absent and is then skipped. For series 5 of a model that keeps it in
    // thousandths, a limit of 2.5 is drawn at 0.0025. The line runs over record positions 0 to n -
    // 1.
    for (const std::optional<double> &limit : {c.limits.low, c.limits.high})
        if (limit)
            PlotLine(panel(), kGraph, 0, *limit / scale, n - 1, *limit / scale, VAL_DASH,
                     colourOf(k));
    // An excursion that is still open is shaded to one position past its last record, a closed one
    // up to its back. Bands above the high limit are reddish, those below the low limit bluish.
    for (const Excursion &e : c.excursions)
        PlotBand(panel(), kGraph, e.first, e.open() ? e.last + 1 : e.back,
                 e.high ? 0xE03030 : 0x3060E0);
}

// One array plot of series k on the active axis pair, labelled at its first or last point.
void drawSeries(int k, PlotLineStyle line, bool labelAtEnd, const std::string &label) {
    const RecordStoreT &rs = windowRecords().RecordStore;
    const double *y = rs.series(k);
    const int n = rs.recordsIn(k);
    // A series with no stored values or no records draws nothing, neither label nor limits.
    if (!y || n <= 0) return;
    PlotY(panel(), kGraph, y, n, VAL_CONNECTED_POINTS, line, colourOf(k));
    // A copy of a series drawn once more (no label) gets no second set of limits.
    if (!label.empty()) drawLimits(k, n);
    if (label.empty()) return;
    // X positions are record indices, so the last point is n - 1; the axis gain and offset turn
    // them into times.
    const int at = labelAtEnd ? n - 1 : 0;
    PlotText(panel(), kGraph, at, static_cast<float>(y[at]), label, colourOf(k));
}

std::string channelName(int k) {
    // A number outside 1..6 gives an empty name.
    const char *name = (k >= 1 && k <= 6) ? windowRecords().logger.ChannelName[k - 1] : nullptr;
    return name ? name : "";
}

// Series k has bit k - 1: series 1 is 0x01, series 5 is 0x10. k must be at least 1, since a shift
// by a negative count is undefined; callers stop at the 0 entry first.
bool selected(int k) { return (windowRecords().logger.DataSelection & (1 << (k - 1))) != 0; }

}  // namespace

// Sets the colours of the Y axes and turns the record positions along the bottom axis into times.
void xLabelString() {
    const ChartComposition &row = rowOf(windowRecords().logger.DeviceType);
    int rightColour = row.rightColour;
    // The chart row may hold a special value in place of a series number. Both are resolved to a
    // series here, and 0 means that the right axis keeps its colour.
    if (rightColour == kRightColourIfCh3Selected) rightColour = selected(3) ? 3 : 0;
    // Bit 0x04 is tested first, so a mask with both 0x04 and 0x02 gives series 3.
    if (rightColour == kRightColourByChannelMask)
        rightColour = (windowRecords().logger.ChannelMask & 0x04)   ? 3
                      : (windowRecords().logger.ChannelMask & 0x02) ? 2
                                                                    : 0;
    // Axis attributes apply to the active axis, so each axis is selected before its attributes are
    // set. The function ends with left and bottom active, the pair the main drawing starts on.
    SetCtrlAttribute(panel(), kGraph, ATTR_ACTIVE_YAXIS, VAL_RIGHT_YAXIS);
    if (rightColour > 0) SetCtrlAttribute(panel(), kGraph, ATTR_YAXIS_COLOR, colourOf(rightColour));
    SetCtrlAttribute(panel(), kGraph, ATTR_ACTIVE_YAXIS, VAL_LEFT_YAXIS);
    SetCtrlAttribute(panel(), kGraph, ATTR_YAXIS_COLOR, colourOf(1));
    SetCtrlAttribute(panel(), kGraph, ATTR_ACTIVE_XAXIS, VAL_BOTTOM_XAXIS);
    SetCtrlAttribute(panel(), kGraph, ATTR_XLABEL_VISIBLE, 1);
    // Without time codes the axis starts at the 2010 epoch instead of reading through a null
    // pointer.
    const double first = windowRecords().RecordStore.TimeCodes
                             ? static_cast<double>(windowRecords().RecordStore.TimeCodes[0])
                             : 0.0;
    // Record i is shown at offset + i * gain. The constant moves the start from the clock's 2010
    // epoch to one in 1900; with an interval of 60, record 10 stands 600 seconds after the first.
    SetCtrlAttribute(panel(), kGraph, ATTR_XAXIS_OFFSET, first + kSeconds1900To2010);
    SetCtrlAttribute(panel(), kGraph, ATTR_XAXIS_GAIN,
                     static_cast<double>(windowRecords().logger.SampleInterval));
}

bool graphLimitsShown() {
    int checked = 1;
    // Without the menu bar (a window built without it) the limits are shown.
    if (AppState.MainMenuBar > 0 &&
        GetMenuBarAttribute(AppState.MainMenuBar, MAINMENUBAR_VIEW_LIMITS, ATTR_MENU_CHECKED,
                            checked) != 0)
        checked = 1;
    return checked != 0;
}

// Does not touch the check mark itself: the redraw asks graphLimitsShown again and draws with or
// without limits.
void MMenuLimitsCallBack(int, int, void *, int) { updateMonitorCharts(); }

// Draws the right-hand series dashed and labelled at their last point, which tells them from the
// solid left-hand ones labelled at the first.
void update2ndChart() {
    const ChartComposition &row = rowOf(windowRecords().logger.DeviceType);
    getDisplayControlSetting();
    activate(VAL_TOP_XAXIS, VAL_RIGHT_YAXIS);
    SetCtrlAttribute(panel(), kGraph, ATTR_XLABEL_VISIBLE, 1);
    for (uint8_t k : row.right) {
        // A 0 ends the list; the entries after it are not looked at.
        if (k == 0) break;
        if (selected(k)) drawSeries(k, VAL_DASH, true, channelName(k));
    }
    // Puts the default pair back, because updateFeaturesChart may run next and draws its left-hand
    // series on whatever pair is active.
    activate(VAL_BOTTOM_XAXIS, VAL_LEFT_YAXIS);
}

void updateFeaturesChart() {
    const ChartComposition &row = rowOf(windowRecords().logger.DeviceType);
    const int sel = windowRecords().logger.DataSelection;
    // These models have a single derived curve, series 4 under bit 0x10, drawn against the right
    // axis; the key table below is not used for them.
    if (row.featureRight) {
        if (sel & 0x10) {
            activate(VAL_TOP_XAXIS, VAL_RIGHT_YAXIS);
            drawSeries(4, VAL_DASH, true, Txt("Feature-12"));
        }
        return;
    }
    static const char *const kFeatureKeys[4] = {"Feature-1", "Feature-2", "Feature-3", "Feature-4"};
    // Bit 0x10 << q selects derived curve q, so q = 2 tests 0x40. A 0 in row.derived means the
    // model has no such curve.
    for (int q = 0; q < 4; ++q)
        if (row.derived[q] && (sel & (0x10 << q)))
            drawSeries(row.derived[q], VAL_DASH, false, Txt(kFeatureKeys[q]));
}

// The full redraw, called whenever something that affects the picture changes. The order matters:
// axes first, then old plots and cursors cleared, limits read, and series drawn last.
void updateMonitorCharts() {
    // Without a main window there is nothing to draw on.
    if (panel() <= 0) return;
    const ChartComposition &row = rowOf(windowRecords().logger.DeviceType);
    const int sel = windowRecords().logger.DataSelection;
    const int n = windowRecords().RecordStore.RecordCount;

    getDisplayControlSetting();
    xLabelString();
    updateUnit(windowRecords().logger.LoggerUnit);
    SetCtrlAttribute(panel(), kGraph, ATTR_MENU_RESET_VIEW_TEXT, Txt("STAT2"));
    SetCtrlAttribute(panel(), kGraph, ATTR_MENU_PLACE_CURSOR2_TEXT, Txt("STAT3"));
    SetCtrlAttribute(panel(), kGraph, ATTR_MENU_REMOVE_CURSOR2_TEXT, Txt("STAT4"));
    // -1 deletes all plots, so that a redraw does not pile up on the previous one.
    DeleteGraphPlot(panel(), kGraph, -1);
    clrCursorLocation();
    // Has to come before the first drawSeries, which takes the limits from the map filled here.
    readLimits();

    // When series 1 is not selected, two invisible points at the first and last record still give
    // the axes a range over the whole recording. With no records both fall on 0.
    if (!(sel & 0x01)) {
        PlotPoint(panel(), kGraph, 0.0, 2.5, VAL_TRANSPARENT);
        PlotPoint(panel(), kGraph, n > 0 ? n - 1 : 0, 2.5, VAL_TRANSPARENT);
    }
    for (uint8_t k : row.left) {
        if (k == 0) break;
        // An unselected series is skipped, while the 0 above ends the list.
        if (!selected(k) || n <= 0) continue;
        std::string label = channelName(k);
        if (k == 1) label += row.series1Suffix;
        if (k == 3) label = row.series3Prefix + label;
        drawSeries(k, VAL_SOLID, false, label);
    }
    // Draws series 1 again against the top axis. The empty label keeps drawSeries from adding a
    // second label and a second set of limits. Models with this copy do not take the
    // update2ndChart branch.
    if (row.secondCopy) {
        SetCtrlAttribute(panel(), kGraph, ATTR_ACTIVE_XAXIS, VAL_TOP_XAXIS);
        SetCtrlAttribute(panel(), kGraph, ATTR_XLABEL_VISIBLE, 1);
        if (n > 0) drawSeries(1, VAL_SOLID, false, "");
        // Back to the bottom axis, so that derived curves drawn next do not land on the top one.
        SetCtrlAttribute(panel(), kGraph, ATTR_ACTIVE_XAXIS, VAL_BOTTOM_XAXIS);
    } else if (sel & row.gate) {
        update2ndChart();
    }
    // 0xF0 covers the four selection bits of the derived curves; with none of them set the call is
    // skipped.
    if (row.drawsDerived() && (sel & 0xF0)) updateFeaturesChart();
    // This and the cursor update come last, when the graph holds its final plots.
    describeMainGraph();
    updateCursorLocation();
}

int mDataChartCallBack(int panelHandle, int, int event, void *, int eventData1, int) {
    switch (event) {
        case EVENT_COMMIT:
            updateCursorLocation();
            break;
        case EVENT_KEYPRESS:
            // Other keys are ignored here.
            if (eventData1 == VAL_SAVE_IMAGE_KEY) pngSaveFile(panelHandle);
            break;
        case EVENT_GOT_FOCUS:
            sendUserMessage(Txt("MSG6"));
            break;
        case EVENT_LOST_FOCUS:
            sendUserMessage("");
            break;
        default:
            break;
    }
    return 0;
}

namespace {
// Shared by the offset and gain controls, which differ only in the key of the hint shown on focus.
int chartControlEvent(int event, const char *focusMessage) {
    switch (event) {
        case EVENT_VAL_CHANGED:
            // Reacts to each change of the value and does not wait for a commit, so the chart
            // follows while the user is adjusting.
            updateMonitorCharts();
            break;
        case EVENT_GOT_FOCUS:
            sendUserMessage(Txt(focusMessage));
            SetCtrlAttribute(panel(), MAINWINDOW_CHARTOFFSET, ATTR_FRAME_COLOR, VAL_YELLOW);
            break;
        case EVENT_LOST_FOCUS:
            sendUserMessage("");
            SetCtrlAttribute(panel(), MAINWINDOW_CHARTOFFSET, ATTR_FRAME_COLOR, VAL_BLACK);
            break;
        default:
            break;
    }
    return 0;
}
}  // namespace

int sChartOffsetCallBack(int, int, int event, void *, int, int) {
    return chartControlEvent(event, "MSG7");
}

int sChartGainCallBack(int, int, int event, void *, int, int) {
    return chartControlEvent(event, "MSG8");
}

// ---- Y-axis dialog ------------------------------------------------------------------------

namespace {

// A range can be edited only while its axis is not automatic. The flags come from YAxisSetting and
// not from the switches, so update them there first.
void dimPairs(int dialog) {
    SetCtrlAttribute(dialog, YAXISWINDOW_LEFTYMIN, ATTR_DIMMED, YAxisSetting.LeftAuto ? 1 : 0);
    SetCtrlAttribute(dialog, YAXISWINDOW_LEFTYMAX, ATTR_DIMMED, YAxisSetting.LeftAuto ? 1 : 0);
    SetCtrlAttribute(dialog, YAXISWINDOW_RIGHTYMIN, ATTR_DIMMED, YAxisSetting.RightAuto ? 1 : 0);
    SetCtrlAttribute(dialog, YAXISWINDOW_RIGHTYMAX, ATTR_DIMMED, YAxisSetting.RightAuto ? 1 : 0);
}

float readFloat(int dialog, int control) {
    // Stays 0 if the control cannot be read, as the return code is not looked at.
    double v = 0.0;
    GetCtrlVal(dialog, control, v);
    return static_cast<float>(v);
}

}  // namespace

int cSetYaxisCallBack(int, int, int event, void *, int, int) {
    if (event != EVENT_COMMIT) return 0;
    const int dialog = LoadPanel(0, VRX_UIR, YAXISWINDOW);
    // If the panel does not load, the stored dialog handle keeps its old value.
    if (dialog < 0) return 0;
    AppState.YAxisWindow = dialog;
    accessYAxisWindow(dialog);
    // Fine enough for every series of the model: values kept in thousandths need five decimals.
    const int decimals = modelProfile(windowRecords().logger.DeviceType).series5Thousandths ? 5 : 2;
    for (int control : {YAXISWINDOW_LEFTYMAX, YAXISWINDOW_LEFTYMIN, YAXISWINDOW_RIGHTYMAX,
                        YAXISWINDOW_RIGHTYMIN}) {
        // Precision has to be set before the values further down: with two decimals, a stored
        // 0.00125 would be rounded away as it is entered.
        SetCtrlAttribute(dialog, control, ATTR_PRECISION, decimals);
        SetCtrlAttribute(dialog, control, ATTR_INCREMENT, decimals > 2 ? 0.00001 : 0.01);
    }
    SetCtrlVal(dialog, YAXISWINDOW_LEFTYAUTO, YAxisSetting.LeftAuto);
    SetCtrlVal(dialog, YAXISWINDOW_RIGHTYAUTO, YAxisSetting.RightAuto);
    dimPairs(dialog);
    SetCtrlVal(dialog, YAXISWINDOW_LEFTYMAX, static_cast<double>(YAxisSetting.LeftMax));
    SetCtrlVal(dialog, YAXISWINDOW_LEFTYMIN, static_cast<double>(YAxisSetting.LeftMin));
    SetCtrlVal(dialog, YAXISWINDOW_RIGHTYMAX, static_cast<double>(YAxisSetting.RightMax));
    SetCtrlVal(dialog, YAXISWINDOW_RIGHTYMIN, static_cast<double>(YAxisSetting.RightMin));
    // Shown only now, so the dialog appears with its values and dimming already in place.
    DisplayPanel(dialog);
    return 0;
}

// Serves both switches, so it reads both flags whichever was clicked, then dims the ranges to
// match.
int SetTopLeftYaxisAutoCallBack(int dialog, int, int event, void *, int, int) {
    if (event != EVENT_COMMIT) return 0;
    GetCtrlVal(dialog, YAXISWINDOW_LEFTYAUTO, YAxisSetting.LeftAuto);
    GetCtrlVal(dialog, YAXISWINDOW_RIGHTYAUTO, YAxisSetting.RightAuto);
    dimPairs(dialog);
    return 0;
}

int SetYaxisOKCallBack(int dialog, int, int event, void *, int, int) {
    if (event != EVENT_COMMIT) return 0;
    // Starting at 1 makes a switch that cannot be read count as automatic, which needs no valid
    // range.
    int leftAuto = 1, rightAuto = 1;
    GetCtrlVal(dialog, YAXISWINDOW_LEFTYAUTO, leftAuto);
    GetCtrlVal(dialog, YAXISWINDOW_RIGHTYAUTO, rightAuto);
    const float leftMin = readFloat(dialog, YAXISWINDOW_LEFTYMIN);
    const float leftMax = readFloat(dialog, YAXISWINDOW_LEFTYMAX);
    const float rightMin = readFloat(dialog, YAXISWINDOW_RIGHTYMIN);
    const float rightMax = readFloat(dialog, YAXISWINDOW_RIGHTYMAX);
    // The graph cannot draw an empty or inverted range: refuse it and keep the dialog open.
    const bool leftBad = !leftAuto && !(leftMin < leftMax);
    // The negated comparison also refuses equal bounds, such as 5 and 5, and NaN. On an automatic
    // axis the range is not tested at all.
    const bool rightBad = !rightAuto && !(rightMin < rightMax);
    if (leftBad || rightBad) {
        // Only one message is shown, the left axis first if both are wrong. Nothing has been
        // stored yet, so the graph and the saved ranges stay as they were.
        MessagePopup(Txt("WARN12"), Txt(leftBad ? "WARN13" : "WARN14"));
        return 0;
    }
    SetCtrlAttribute(panel(), kGraph, ATTR_ACTIVE_YAXIS, VAL_LEFT_YAXIS);
    YAxisSetting.LeftAuto = leftAuto;
    if (leftAuto) {
        // The saved range is kept while the axis is automatic, so the old numbers are back in the
        // dialog when the user returns to manual scaling.
        SetAxisScalingMode(panel(), kGraph, VAL_LEFT_YAXIS, true, VAL_AUTOSCALE, 0.0, 0.0);
    } else {
        YAxisSetting.LeftMax = leftMax;
        YAxisSetting.LeftMin = leftMin;
        SetAxisScalingMode(panel(), kGraph, VAL_LEFT_YAXIS, true, VAL_MANUAL, leftMin, leftMax);
    }
    SetCtrlAttribute(panel(), kGraph, ATTR_ACTIVE_YAXIS, VAL_RIGHT_YAXIS);
    YAxisSetting.RightAuto = rightAuto;
    if (rightAuto) {
        SetAxisScalingMode(panel(), kGraph, VAL_RIGHT_YAXIS, true, VAL_AUTOSCALE, 0.0, 0.0);
    } else {
        YAxisSetting.RightMax = rightMax;
        YAxisSetting.RightMin = rightMin;
        SetAxisScalingMode(panel(), kGraph, VAL_RIGHT_YAXIS, true, VAL_MANUAL, rightMin, rightMax);
    }
    // Reached only after both axes have been applied.
    DiscardPanel(dialog);
    return 0;
}

int SetYaxisCancelCallBack(int dialog, int, int event, void *, int, int) {
    // Only OK changes the graph's scaling, so closing the panel is all that is needed here.
    if (event == EVENT_COMMIT) DiscardPanel(dialog);
    return 0;
}

int pYaxisCallBack(int dialog, int event, void *, int, int) {
    // The close box cancels: the panel goes, so openings do not pile up hidden dialogs.
    if (event == EVENT_CLOSE) DiscardPanel(dialog);
    return 0;
}
