#include "ui/Charts.h"

#include <cstdio>
#include <string>

#include "core/Notifications.h"
#include "core/Startup.h"
#include "core/Vrx.h"
#include "link/Link.h"
#include "locale/Local.h"
#include "platform/Ui.h"
#include "ui/DataTable.h"
#include "ui/panels/Panels.h"

YAxisSettings YAxisSetting;

namespace {

constexpr int kGraph = MAINWINDOW_MAINGRAPH;

// How the graph of one model is composed.
struct ChartRow {
    uint8_t left[4];     // left-axis series in drawing order, 0 ends
    uint8_t right[4];    // right-axis series, 0 ends
    int gate;            // selection bits that call for the right axis
    int8_t rightColour;  // series whose colour the right axis takes; 0 unchanged; -1 series 3
                         // only when channel 3 is selected
    uint8_t derived[4];  // series of derived quantity 1..4 (left axis), 0 none
    bool featureRight;   // the one derived quantity (series 4) goes on the right axis
    bool secondCopy;     // series 1 drawn again against the top axis (no right-axis data)
};

// Index = DeviceType; row 0 also serves values outside 1 .. 38 (see rowOf).
constexpr ChartRow kCharts[39] = {
    /* 0 */ {{1}, {}, 0, 0, {}, false, true},
    /* 1 */ {{1}, {}, 0, 0, {}, false, true},
    /* 2 */ {{1}, {2}, 0x0E, 2, {3, 4, 5, 6}, false, false},
    /* 3 */ {{1}, {2}, 0x0E, 2, {3, 4, 5, 6}, false, false},
    /* 4 */ {{1, 2}, {3}, 0x0E, 3, {}, false, false},
    /* 5 */ {{1}, {2, 3}, 0x0E, 3, {}, false, false},
    /* 6 */ {{1}, {}, 0, 0, {}, false, true},
    /* 7 */ {{1, 5}, {2, 3, 4}, 0x0E, 2, {}, false, false},
    /* 8 */ {{1, 3}, {2}, 0x0E, 2, {4, 5, 6}, false, false},
    /* 9 */ {{1}, {2}, 0x0E, 2, {}, false, false},
    /* 10 */ {{1, 5}, {2, 3, 4}, 0x0E, 2, {}, false, false},
    /* 11 */ {{1}, {2}, 0x0E, 2, {}, false, false},
    /* 12 */ {{1, 2}, {3}, 0x0E, 3, {}, false, false},
    /* 13 */ {{1}, {2, 3}, 0x0E, 3, {}, false, false},
    /* 14 */ {{1}, {2}, 0x0E, 2, {}, false, false},
    /* 15 */ {{1}, {2, 3}, 0x0E, 3, {}, false, false},
    /* 16 */ {{1}, {2}, 0x0E, 0, {}, false, false},
    /* 17 */ {{1, 2}, {3, 4}, 0x0C, -1, {4}, true, false},
    /* 18 */ {{1, 2}, {3, 4}, 0x0C, 3, {}, false, false},
    /* 19 */ {{1, 2, 3, 5}, {4}, 0x08, 4, {}, false, false},
    /* 20 */ {{1, 3}, {2}, 0x02, 2, {}, false, false},
    /* 21 */ {{1, 2}, {3}, 0x04, 3, {}, false, false},
    /* 22 */ {{1, 2}, {3}, 0x0E, 3, {}, false, false},
    /* 23 */ {{1}, {2}, 0x0E, 2, {3, 4, 0, 5}, false, false},
    /* 24 */ {{1, 2}, {3}, 0x0E, 3, {}, false, false},
    /* 25 */ {{1, 2}, {3}, 0x0E, 3, {}, false, false},
    /* 26 */ {{1, 2}, {3, 4}, 0x0C, -1, {4}, true, false},
    /* 27 */ {{1, 2}, {3}, 0x0E, 3, {}, false, false},
    /* 28 */ {{1}, {2}, 0x0E, 2, {}, false, false},
    /* 29 */ {{1}, {2, 3}, 0x0E, 3, {}, false, false},
    /* 30 */ {{1, 2}, {3, 4}, 0x0C, 3, {}, false, false},
    /* 31 */ {{1}, {2}, 0x0E, 2, {}, false, false},
    /* 32 */ {{1, 2, 3, 5}, {4}, 0x08, 4, {}, false, false},
    /* 33 */ {{1, 2}, {3}, 0x0E, 3, {}, false, false},
    /* 34 */ {{1, 2}, {3, 4}, 0x0C, 3, {}, false, false},
    /* 35 */ {{1, 2}, {3, 4, 5}, 0x1C, 3, {}, false, false},
    /* 36 */ {{1, 2}, {3}, 0x0E, 3, {}, false, false},
    /* 37 */ {{1, 2}, {3}, 0x0E, 3, {}, false, false},
    /* 38 */ {{1, 2}, {3, 4}, 0x0C, 3, {}, false, false},
};

// Values above 38: series 1 left, series 2 right under gate 0x0E.
constexpr ChartRow kBeyond = {{1}, {2}, 0x0E, 0, {}, false, false};

const ChartRow &rowOf(int deviceType) {
    if (deviceType >= 0 && deviceType <= 38) return kCharts[deviceType];
    return deviceType > 38 ? kBeyond : kCharts[0];
}

bool unknownModel(int deviceType) { return deviceType <= 0 || deviceType > 38; }

int panel() { return AppState.MainWindow; }

const double *seriesData(int k) {
    const RecordStoreT &rs = AppState.RecordStore;
    const double *s[6] = {rs.Series1, rs.Series2, rs.Series3, rs.Series4, rs.Series5, rs.Series6};
    return (k >= 1 && k <= 6) ? s[k - 1] : nullptr;
}

// Records that series k holds: the record count, within the series' capacity.
int recordCount(int k) {
    int n = AppState.RecordStore.RecordCount;
    const int cap = k <= 2 ? kMaxRecords : kMaxRecordsHalf;
    return n < 0 ? 0 : (n > cap ? cap : n);
}

int colourOf(int k) { return (k >= 1 && k <= 6) ? AppState.SeriesColour[k - 1] : VAL_BLACK; }

void activate(int xAxis, int yAxis) {
    SetCtrlAttribute(panel(), kGraph, ATTR_ACTIVE_XAXIS, xAxis);
    SetCtrlAttribute(panel(), kGraph, ATTR_ACTIVE_YAXIS, yAxis);
}

// One array plot of series k on the active axis pair, labelled at its first or last point.
void drawSeries(int k, PlotLineStyle line, bool labelAtEnd, const std::string &label) {
    const double *y = seriesData(k);
    const int n = recordCount(k);
    if (!y || n <= 0) return;
    PlotY(panel(), kGraph, y, n, VAL_CONNECTED_POINTS, line, colourOf(k));
    if (label.empty()) return;
    const int at = labelAtEnd ? n - 1 : 0;
    PlotText(panel(), kGraph, at, static_cast<float>(y[at]), label, colourOf(k));
}

std::string channelName(int k) {
    const char *name = (k >= 1 && k <= 6) ? AppState.ChannelName[k - 1] : nullptr;
    return name ? name : "";
}

bool selected(int k) { return (AppState.DataSelection & (1 << (k - 1))) != 0; }

}  // namespace

void xLabelString() {
    const ChartRow &row = rowOf(AppState.DeviceType);
    int rightColour = row.rightColour;
    if (rightColour == -1) rightColour = selected(3) ? 3 : 0;
    if (unknownModel(AppState.DeviceType))
        rightColour = (AppState.ChannelMask & 0x04) ? 3 : (AppState.ChannelMask & 0x02) ? 2 : 0;
    SetCtrlAttribute(panel(), kGraph, ATTR_ACTIVE_YAXIS, VAL_RIGHT_YAXIS);
    if (rightColour > 0) SetCtrlAttribute(panel(), kGraph, ATTR_YAXIS_COLOR, colourOf(rightColour));
    SetCtrlAttribute(panel(), kGraph, ATTR_ACTIVE_YAXIS, VAL_LEFT_YAXIS);
    SetCtrlAttribute(panel(), kGraph, ATTR_YAXIS_COLOR, colourOf(1));
    SetCtrlAttribute(panel(), kGraph, ATTR_ACTIVE_XAXIS, VAL_BOTTOM_XAXIS);
    SetCtrlAttribute(panel(), kGraph, ATTR_XLABEL_VISIBLE, 1);
    const double first = AppState.RecordStore.TimeCodes
                             ? static_cast<double>(AppState.RecordStore.TimeCodes[0])
                             : 0.0;
    SetCtrlAttribute(panel(), kGraph, ATTR_XAXIS_OFFSET, first + kSeconds1900To2010);
    SetCtrlAttribute(panel(), kGraph, ATTR_XAXIS_GAIN,
                     static_cast<double>(AppState.SampleInterval));
}

void update2ndChart() {
    const ChartRow &row = rowOf(AppState.DeviceType);
    getDisplayControlSetting();
    activate(VAL_TOP_XAXIS, VAL_RIGHT_YAXIS);
    SetCtrlAttribute(panel(), kGraph, ATTR_XLABEL_VISIBLE, 1);
    for (uint8_t k : row.right) {
        if (k == 0) break;
        if (selected(k)) drawSeries(k, VAL_DASH, true, channelName(k));
    }
    activate(VAL_BOTTOM_XAXIS, VAL_LEFT_YAXIS);
}

void updateFeaturesChart() {
    const ChartRow &row = rowOf(AppState.DeviceType);
    const int sel = AppState.DataSelection;
    if (row.featureRight) {
        if (sel & 0x10) {
            activate(VAL_TOP_XAXIS, VAL_RIGHT_YAXIS);
            drawSeries(4, VAL_DASH, true, Txt("Feature-12"));
        }
        return;
    }
    static const char *const kFeatureKeys[4] = {"Feature-1", "Feature-2", "Feature-3", "Feature-4"};
    for (int q = 0; q < 4; ++q)
        if (row.derived[q] && (sel & (0x10 << q)))
            drawSeries(row.derived[q], VAL_DASH, false, Txt(kFeatureKeys[q]));
}

void updateMonitorCharts() {
    if (panel() <= 0) return;
    const int type = AppState.DeviceType;
    const ChartRow &row = rowOf(type);
    const int sel = AppState.DataSelection;
    const int n = AppState.RecordStore.RecordCount;

    getDisplayControlSetting();
    xLabelString();
    updateUnit(AppState.LoggerUnit);
    DeleteGraphPlot(panel(), kGraph, -1);
    clrCursorLocation();

    if (!(sel & 0x01)) {
        PlotPoint(panel(), kGraph, 0.0, 2.5, VAL_TRANSPARENT);
        PlotPoint(panel(), kGraph, n > 0 ? n - 1 : 0, 2.5, VAL_TRANSPARENT);
    }
    for (uint8_t k : row.left) {
        if (k == 0) break;
        if (!selected(k) || n <= 0) continue;
        std::string label = channelName(k);
        if (type == 8 && k == 3) label = "Ext." + channelName(3);
        if ((type == 9 || type == 28) && k == 1) label = channelName(1) + "1";
        drawSeries(k, VAL_SOLID, false, label);
    }
    if (row.secondCopy) {
        SetCtrlAttribute(panel(), kGraph, ATTR_ACTIVE_XAXIS, VAL_TOP_XAXIS);
        SetCtrlAttribute(panel(), kGraph, ATTR_XLABEL_VISIBLE, 1);
        if (n > 0) drawSeries(1, VAL_SOLID, false, "");
        SetCtrlAttribute(panel(), kGraph, ATTR_ACTIVE_XAXIS, VAL_BOTTOM_XAXIS);
    } else if (sel & row.gate) {
        update2ndChart();
    }
    if ((type == 2 || type == 3 || type == 8 || type == 17 || type == 23 || type == 26) &&
        (sel & 0xF0))
        updateFeaturesChart();
    updateCursorLocation();
}

int mDataChartCallBack(int panelHandle, int, int event, void *, int eventData1, int) {
    switch (event) {
        case EVENT_COMMIT:
            updateCursorLocation();
            break;
        case EVENT_KEYPRESS:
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
int chartControlEvent(int event, const char *focusMessage) {
    switch (event) {
        case EVENT_VAL_CHANGED:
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

void dimPairs(int dialog) {
    SetCtrlAttribute(dialog, YAXISWINDOW_LEFTYMIN, ATTR_DIMMED, YAxisSetting.LeftAuto ? 1 : 0);
    SetCtrlAttribute(dialog, YAXISWINDOW_LEFTYMAX, ATTR_DIMMED, YAxisSetting.LeftAuto ? 1 : 0);
    SetCtrlAttribute(dialog, YAXISWINDOW_RIGHTYMIN, ATTR_DIMMED, YAxisSetting.RightAuto ? 1 : 0);
    SetCtrlAttribute(dialog, YAXISWINDOW_RIGHTYMAX, ATTR_DIMMED, YAxisSetting.RightAuto ? 1 : 0);
}

float readFloat(int dialog, int control) {
    double v = 0.0;
    GetCtrlVal(dialog, control, v);
    return static_cast<float>(v);
}

}  // namespace

int cSetYaxisCallBack(int, int, int event, void *, int, int) {
    if (event != EVENT_COMMIT) return 0;
    const int dialog = LoadPanel(0, VRX_UIR, YAXISWINDOW);
    if (dialog < 0) return 0;
    AppState.YAxisWindow = dialog;
    SetCtrlVal(dialog, YAXISWINDOW_LEFTYAUTO, YAxisSetting.LeftAuto);
    SetCtrlVal(dialog, YAXISWINDOW_RIGHTYAUTO, YAxisSetting.RightAuto);
    dimPairs(dialog);
    SetCtrlVal(dialog, YAXISWINDOW_LEFTYMAX, static_cast<double>(YAxisSetting.LeftMax));
    SetCtrlVal(dialog, YAXISWINDOW_LEFTYMIN, static_cast<double>(YAxisSetting.LeftMin));
    SetCtrlVal(dialog, YAXISWINDOW_RIGHTYMAX, static_cast<double>(YAxisSetting.RightMax));
    SetCtrlVal(dialog, YAXISWINDOW_RIGHTYMIN, static_cast<double>(YAxisSetting.RightMin));
    DisplayPanel(dialog);
    return 0;
}

int SetTopLeftYaxisAutoCallBack(int dialog, int, int event, void *, int, int) {
    if (event != EVENT_COMMIT) return 0;
    GetCtrlVal(dialog, YAXISWINDOW_LEFTYAUTO, YAxisSetting.LeftAuto);
    GetCtrlVal(dialog, YAXISWINDOW_RIGHTYAUTO, YAxisSetting.RightAuto);
    dimPairs(dialog);
    return 0;
}

int SetYaxisOKCallBack(int dialog, int, int event, void *, int, int) {
    if (event != EVENT_COMMIT) return 0;
    int leftAuto = 1, rightAuto = 1;
    GetCtrlVal(dialog, YAXISWINDOW_LEFTYAUTO, leftAuto);
    GetCtrlVal(dialog, YAXISWINDOW_RIGHTYAUTO, rightAuto);
    const float leftMin = readFloat(dialog, YAXISWINDOW_LEFTYMIN);
    const float leftMax = readFloat(dialog, YAXISWINDOW_LEFTYMAX);
    const float rightMin = readFloat(dialog, YAXISWINDOW_RIGHTYMIN);
    const float rightMax = readFloat(dialog, YAXISWINDOW_RIGHTYMAX);
    // The graph cannot draw an empty or inverted range: refuse it and keep the dialog open.
    const bool leftBad = !leftAuto && !(leftMin < leftMax);
    const bool rightBad = !rightAuto && !(rightMin < rightMax);
    if (leftBad || rightBad) {
        MessagePopup("Y axis", leftBad ? "The left axis minimum must be below its maximum."
                                       : "The right axis minimum must be below its maximum.");
        return 0;
    }
    SetCtrlAttribute(panel(), kGraph, ATTR_ACTIVE_YAXIS, VAL_LEFT_YAXIS);
    YAxisSetting.LeftAuto = leftAuto;
    if (leftAuto) {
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
    DiscardPanel(dialog);
    return 0;
}

int SetYaxisCancelCallBack(int dialog, int, int event, void *, int, int) {
    if (event == EVENT_COMMIT) DiscardPanel(dialog);
    return 0;
}
