// Exploring the records: wheel zoom and middle-button pan of the main graph offscreen with six
// curves of 16,200 records (DeviceType 2, selection 0xF3), each step timed from the event to the
// repainted graph; and the statistics of 32,400 records (DeviceType 2, two series, high and low
// limits, as the dialog and "vrx stats" compute them). Prints medians and maxima.
// VRX_BENCH_SMOKE=1 uses 1,000 records and 3 steps.
#include <qcustomplot.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "BenchUtil.h"
#include "SimClient.h"
#include "TestEnv.h"

#include "core/Vrx.h"
#include "devices/meter.h"
#include "locale/Catalogue.h"
#include "locale/Local.h"
#include "measure/Statistics.h"
#include "platform/Ui.h"
#include "platform/UiInput.h"
#include "ui/Charts.h"
#include "ui/WindowLink.h"
#include "ui/panels/Panels.h"

using benchutil::median;
using loggersim::client::nowMs;

namespace {

// Replaces the window's records with synthetic ones. The logger description is set up first, then
// the set is emptied, then each record goes through the link's updatePoint() rather than being
// written into the store directly. Because it clears first, a second call starts from nothing and
// RecordCount reflects that call alone.
void fill(int selection, int records) {
    LoggerLink &link = windowLink();
    RecordSet &set = windowRecords();
    LoggerInfo &logger = set.logger;
    logger.DeviceType = 2;
    getDeviceAttributes(logger, false);
    logger.DataSelection = selection;
    logger.SampleInterval = 60;
    logger.StartTimeCode = 450000000;
    // An announced total of 1,073,741,824 lies far beyond the 32,400 records of the largest fill,
    // so the count stored never reaches it.
    logger.LoggedPoints = 1 << 30;
    set.clear();
    for (int i = 0; i < records; ++i) {
        // Slow waves, cut to whole numbers: the first value swings between 160 and 280 and repeats
        // about every 4,400 records, the second between 350 and 750 about every 5,650. The curves
        // therefore have shape at every zoom level.
        link.RawChannelValues[0] = 220 + static_cast<int>(60 * std::sin(i / 700.0));
        link.RawChannelValues[1] = 550 + static_cast<int>(200 * std::cos(i / 900.0));
        link.updatePoint();
    }
}

// Needs at least one time in t, because the maximum is read through the iterator that max_element
// returns.
void report(const char *what, const std::vector<double> &t) {
    std::printf("  %s: median %.2f ms, max %.2f ms (%zu steps)\n", what, median(t),
                *std::max_element(t.begin(), t.end()), t.size());
}

void zoomAndPan(int records, int steps, bool smoke) {
    fill(0xF3, records);
    updateMonitorCharts();
    auto *plot = PanelWidget(AppState.MainWindow)->findChild<QCustomPlot *>();
    if (!plot) return;
    AxisScaling mode;
    double lo, hi;
    GetAxisScalingMode(AppState.MainWindow, MAINWINDOW_MAINGRAPH, VAL_BOTTOM_XAXIS, false, mode, lo,
                       hi);
    const QRect area = plot->axisRect()->rect();
    const QPointF centre = area.center();
    // Each step: the event, the queued replot, and a synchronous paint of the widget.
    auto settle = [plot] {
        // The queued replot has to run first: repaint() paints at once, with whatever the plot has
        // drawn by then.
        ProcessSystemEvents();
        plot->repaint();
    };

    std::vector<double> zoom;
    for (int s = 0; s < steps; ++s) {
        // In on the first half of the steps, out again on the second, around moving points.
        const int notches = s < steps / 2 ? 1 : -1;
        // The position cycles through seven places from 20 % to 80 % of the plot's width, so it
        // stays inside the axes; s = 3 gives 0.2 + 0.6 * 3 / 6 = 0.5, the middle.
        const QPointF at(area.left() + area.width() * (0.2 + 0.6 * (s % 7) / 6.0), centre.y());
        const double t0 = nowMs();
        QWheelEvent e(at, plot->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        // sendEvent() returns only after the plot has handled the event, so the handler's work
        // falls inside the measured step.
        QApplication::sendEvent(plot, &e);
        settle();
        zoom.push_back(nowMs() - t0);
    }

    // Zoomed to a tenth, then panned to and fro with the middle button.
    SetCtrlAttribute(AppState.MainWindow, MAINWINDOW_MAINGRAPH, ATTR_VIEW_ZOOMED, 0);
    // These ten notches are not timed; they only prepare the view for panning, and the single
    // settle() after them draws it before the first timed move.
    for (int i = 0; i < 10; ++i) {
        QWheelEvent e(centre, plot->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(plot, &e);
    }
    settle();
    // Qt tells the button that changed (b) from the buttons held down. A move therefore passes
    // NoButton with the middle button held, and the release passes the middle button with none
    // held.
    auto mouse = [plot](QEvent::Type type, QPointF pos, Qt::MouseButton b, Qt::MouseButtons held) {
        QMouseEvent e(type, pos, plot->mapToGlobal(pos), b, held, Qt::NoModifier);
        QApplication::sendEvent(plot, &e);
    };
    mouse(QEvent::MouseButtonPress, centre, Qt::MiddleButton, Qt::MiddleButton);
    std::vector<double> pan;
    for (int s = 0; s < steps; ++s) {
        // An offset from the centre, not from the previous position: 0 at s = 0, about 30 pixels
        // at s = 1 and close to 150 at s = 8, then back through the centre to the other side.
        const double dx = 150.0 * std::sin(s / 5.0);
        const double t0 = nowMs();
        mouse(QEvent::MouseMove, centre + QPointF(dx, 0), Qt::NoButton, Qt::MiddleButton);
        settle();
        pan.push_back(nowMs() - t0);
    }
    mouse(QEvent::MouseButtonRelease, centre, Qt::MiddleButton, Qt::NoButton);

    std::printf("bench_graph_zoom: DeviceType 2, selection 0xF3, %d records, 6 curves%s\n",
                windowRecords().RecordStore.RecordCount, smoke ? " (smoke)" : "");
    report("wheel zoom step to repainted graph", zoom);
    report("pan step to repainted graph (a tenth shown)", pan);
}

// Times whole runs over the same records, then compares the first column's count from the last run
// with the number of records stored.
void statistics(int records, int runs, bool smoke) {
    fill(0x03, records);
    const RecordSet &set = windowRecords();
    std::vector<double> t;
    int counted = 0;
    for (int r = 0; r < runs; ++r) {
        const double t0 = nowMs();
        // Built anew inside the timed part, so each run pays for its columns and starts without
        // the results of the one before.
        std::vector<StatisticsColumn> columns = statisticsColumns(set);
        for (StatisticsColumn &c : columns) {
            c.limits.high = 25.0;
            c.limits.low = 18.0;
        }
        computeStatistics(set, columns, 0, set.RecordStore.RecordCount, 10000.0);
        t.push_back(nowMs() - t0);
        // No columns counts as 0, which the check at the end then reports as unexpected.
        counted = columns.empty() ? 0 : columns[0].stats.count;
    }
    std::printf("bench_graph_zoom: statistics of %d records (2 series, MKT, limits)%s\n",
                set.RecordStore.RecordCount, smoke ? " (smoke)" : "");
    report("statistics", t);
    if (counted != set.RecordStore.RecordCount) std::printf("  (unexpected count %d)\n", counted);
}

}  // namespace

int main() {
    const bool smoke = std::getenv("VRX_BENCH_SMOKE") != nullptr;
    vrxtest::StartUi();
    vrxtest::TempHome home;
    AppState.MainWindow = LoadPanel(0, VRX_UIR, MAINWINDOW);
    AppState.TableWindow = LoadPanel(0, VRX_UIR, TABLEWINDOW);
    localInit();
    localized();
    localMainWindow();
    // A fixed panel size keeps the painted area, and so the cost of a repaint, comparable between
    // runs.
    SetPanelAttribute(AppState.MainWindow, ATTR_PANEL_WIDTH, 1000);
    SetPanelAttribute(AppState.MainWindow, ATTR_PANEL_HEIGHT, 700);
    DisplayPanel(AppState.MainWindow);
    useWindowLinkListener();
    // Runs before statistics(), which replaces the records these curves are drawn from. The odd
    // step counts, 41 and 3, leave a single middle value for the median.
    zoomAndPan(smoke ? 1000 : 16200, smoke ? 3 : 41, smoke);
    statistics(smoke ? 1000 : 32400, smoke ? 3 : 21, smoke);
    resetWindowState();
    return 0;
}
