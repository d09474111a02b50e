#include "ui/RealTime.h"

#include <cstdio>
#include <string>

#include "core/Vrx.h"
#include "devices/LiveView.h"
#include "devices/RecordView.h"
#include "locale/Catalogue.h"
#include "measure/LiveReading.h"
#include "measure/RecordStore.h"
#include "platform/Ui.h"
#include "time/Clock.h"
#include "ui/Charts.h"
#include "ui/DataTable.h"
#include "ui/Monitor.h"
#include "ui/WindowArchive.h"
#include "ui/WindowLink.h"
#include "ui/panels/Panels.h"

namespace {

constexpr int kGraph = MAINWINDOW_MAINGRAPH;
constexpr int kPage = 1000;
constexpr std::size_t kCounterCap = 80;

void axes(bool right) {
    SetCtrlAttribute(AppState.MainWindow, kGraph, ATTR_ACTIVE_XAXIS,
                     right ? VAL_TOP_XAXIS : VAL_BOTTOM_XAXIS);
    SetCtrlAttribute(AppState.MainWindow, kGraph, ATTR_ACTIVE_YAXIS,
                     right ? VAL_RIGHT_YAXIS : VAL_LEFT_YAXIS);
}

// The invisible points that make the autoscaled axes span the page.
void plotRange(int pageEnd) {
    const LiveView &view = liveView(windowRecords().logger.DeviceType);
    const double(&c)[6] = windowLink().CurrentValues;
    const LiveRangePoints range = liveRangePoints(
        view, c, pageEnd, windowRecords().logger.ChannelMask, windowRecords().logger.DataSelection);
    axes(false);
    bool right = false;
    for (int i = 0; i < range.count; ++i) {
        const LiveRangePoint &p = range.points[i];
        if (p.right && !right) {
            axes(true);
            right = true;
        }
        PlotPoint(AppState.MainWindow, kGraph, p.x, p.y, VAL_TRANSPARENT);
    }
    if (!right) axes(true);  // the switch is made also without a second pair
}

const char *displayFormat(const LiveDisplay &display, int n, double value) {
    const int type = windowRecords().logger.DeviceType;
    if (recordView(type).cursorWholeForLargeValues && n <= 3 &&
        (value >= 1000.0 || value <= -100.0))
        return n <= 2 ? "%04.0f" : "%03.0f";
    if (n == 3 && modelProfile(type).airVelocity &&
        (windowRecords().logger.DataSelection & 0x3F00) == 0x1000)
        return "%0.0f";
    return display.format;
}

void showValues() {
    const LiveView &view = liveView(windowRecords().logger.DeviceType);
    for (int n = 1; n <= 6; ++n) {
        const LiveDisplay &display = view.displays[n - 1];
        if (!liveGateHolds(display.gate, windowRecords().logger.ChannelMask,
                           windowRecords().logger.DataSelection))
            continue;
        const double value = windowLink().CurrentValues[n - 1];
        const char *format = displayFormat(display, n, value);
        char text[64];
        if (std::string(format) == "%d") {
            std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
        } else {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
            // The formats come from the constant live view table.
            std::snprintf(text, sizeof text, format, value);
#pragma GCC diagnostic pop
        }
        SetCtrlVal(AppState.MainWindow, MAINWINDOW_CHANNELVALUE[n], text);
    }
}

void plotReading(int x) {
    const LiveView &view = liveView(windowRecords().logger.DeviceType);
    for (const LivePlotPoint &p : view.plot) {
        if (p.series == 0) break;
        if (!liveGateHolds(p.gate, windowRecords().logger.ChannelMask,
                           windowRecords().logger.DataSelection))
            continue;
        axes(p.right);
        PlotPoint(AppState.MainWindow, kGraph, x, windowLink().CurrentValues[p.series - 1],
                  AppState.SeriesColour[p.series - 1]);
    }
    axes(false);
}

// Rows up to the end of the page that holds reading `row`: a refresh of the table (opening it,
// the time range, its printout) cuts it to the readings present.
void ensureTableRows(int row) {
    int rows = 0;
    GetNumTableRows(AppState.TableWindow, TABLEWINDOW_DATATABLE, rows);
    const int pageEnd = ((row - 1) / kPage + 1) * kPage;
    if (rows < pageEnd)
        InsertTableRows(AppState.TableWindow, TABLEWINDOW_DATATABLE, -1, pageEnd - rows);
}

void fillRow(int row, const std::string &time) {
    LiveCell cells[6];
    LoggerLink &link = windowLink();
    const int count =
        liveRowValues(windowRecords(), link.RawChannelValues, link.CurrentValues, cells);
    const int table = AppState.TableWindow;
    ensureTableRows(row);
    SetTableCellVal(table, TABLEWINDOW_DATATABLE, row, 1, static_cast<double>(row));
    SetTableCellVal(table, TABLEWINDOW_DATATABLE, row, 2, dateStr());
    SetTableCellVal(table, TABLEWINDOW_DATATABLE, row, 3, time);
    for (int i = 0; i < count; ++i)
        SetTableCellVal(table, TABLEWINDOW_DATATABLE, row, cells[i].column, cells[i].value);
}

// The run's end (its points reached, or no room for more): its records go into the archive.
void endMonitoring() {
    windowLink().endLiveMonitoring();
    SetCtrlAttribute(AppState.MainWindow, MAINWINDOW_STARTBUTTON, ATTR_LABEL_TEXT, Txt("CMDStart"));
    SetCtrlAttribute(AppState.MainWindow, MAINWINDOW_LIVEINDICATOR, ATTR_VISIBLE, 0);
    keepWindowRecords(true);
}

}  // namespace

void startRealTimeMonitoring(const SetupCommand &setup) {
    // A run still going ends here: its records are kept before the new run clears them.
    if (windowLink().LinkFlags & RealTimeActive) keepWindowRecords(true);
    windowLink().beginLiveMonitoring(setup);
    const int panel = AppState.MainWindow;
    DeleteGraphPlot(panel, kGraph, -1);
    SetCtrlAttribute(panel, MAINWINDOW_STARTBUTTON, ATTR_LABEL_TEXT, Txt("cmdStop"));
    SetCtrlAttribute(panel, MAINWINDOW_LIVEINDICATOR, ATTR_VISIBLE, 1);
    xLabelString();
    updateUnit(windowLink().info().LoggerUnit);
    updatePanelMonitor();
}

void updateRealTimePoint() {
    const int panel = AppState.MainWindow;
    SetCtrlVal(panel, MAINWINDOW_LIVEINDICATOR, 1);

    // Stamped with the PC's clock at reception; the conversion's result is not examined.
    const std::string time = TimeStr();
    uint32_t timeCode = 0;
    rtc2CRtcWCheck(dateStr(), time.c_str(), timeCode);
    if (!windowLink().storeLiveReading(timeCode)) {
        // The record set is full (a file of 32,400 records was opened meanwhile): nothing
        // more can be kept, so monitoring ends as at its planned end.
        if (windowLink().LinkFlags & RealTimeActive) endMonitoring();
        return;
    }

    char counter[kCounterCap];
    windowLink().liveCounterText(counter, sizeof counter);
    sendUserMessage(counter);

    const int n = windowRecords().RecordStore.RecordCount;
    if (n == 1) {
        DeleteGraphPlot(panel, kGraph, -1);
        DeleteTableRows(AppState.TableWindow, TABLEWINDOW_DATATABLE, 1, -1);
    }
    if (n % kPage == 1) {
        xLabelString();
        updateUnit(windowRecords().logger.LoggerUnit);
        plotRange((n / kPage + 1) * kPage);
        ensureTableRows(n);
    }
    axes(false);
    SetCtrlVal(panel, MAINWINDOW_READINGDATE, DateStr());
    SetCtrlVal(panel, MAINWINDOW_READINGTIME, time);
    showValues();
    plotReading(n);
    fillRow(n, time);

    if (windowLink().liveEndReached() && (windowLink().LinkFlags & RealTimeActive)) endMonitoring();
}
