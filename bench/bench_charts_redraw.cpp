// A full redraw of the main graph (updateMonitorCharts) offscreen for a temperature/humidity
// record set with all four derived quantities: selection 0xF3, 16,200 records, six series, for
// DeviceType 14 (two curves on the graph) and DeviceType 2 (six curves). Prints the median time
// of the call alone and of the call with the graph's repaint, and the resident memory.
// VRX_BENCH_SMOKE=1 redraws 1,000 records 3 times.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchUtil.h"
#include "SimClient.h"
#include "TestEnv.h"

#include "core/Vrx.h"
#include "devices/meter.h"
#include "locale/Local.h"
#include "platform/Ui.h"
#include "ui/Charts.h"
#include "ui/WindowLink.h"
#include "ui/panels/Panels.h"

using benchutil::median;
using benchutil::statusKb;
using loggersim::client::nowMs;

namespace {

// Fills the record store through the download path and times the redraws.
void run(int type, int records, int runs, bool smoke) {
    LoggerLink &link = windowLink();
    RecordSet &set = windowRecords();
    LoggerInfo &logger = set.logger;
    logger.DeviceType = static_cast<int8_t>(type);
    getDeviceAttributes(logger, false);
    logger.DataSelection = 0xF3;
    logger.SampleInterval = 60;
    logger.StartTimeCode = 450000000;
    logger.LoggedPoints = 1 << 30;
    set.clear();
    for (int i = 0; i < records; ++i) {
        link.RawChannelValues[0] = 220 + static_cast<int>(60 * std::sin(i / 700.0));
        link.RawChannelValues[1] = 550 + static_cast<int>(200 * std::cos(i / 900.0));
        link.updatePoint();
    }
    const long rssBefore = statusKb("VmRSS");

    std::vector<double> call, withPaint;
    for (int r = 0; r < runs; ++r) {
        ProcessSystemEvents();
        const double t0 = nowMs();
        updateMonitorCharts();
        const double t1 = nowMs();
        // Reading the scaling back brings the graph up to date: autoscale and repaint.
        AxisScaling mode;
        double lo, hi;
        GetAxisScalingMode(AppState.MainWindow, MAINWINDOW_MAINGRAPH, VAL_LEFT_YAXIS, true, mode,
                           lo, hi);
        const double t2 = nowMs();
        call.push_back(t1 - t0);
        withPaint.push_back(t2 - t0);
    }
    std::vector<int> handles;
    GetGraphPlotHandles(AppState.MainWindow, MAINWINDOW_MAINGRAPH, handles);
    int curves = 0;
    for (int h : handles) {
        GraphPlotInfo p;
        GetGraphPlotInfo(AppState.MainWindow, MAINWINDOW_MAINGRAPH, h, p);
        if (p.kind == VAL_PLOT_CURVE) ++curves;
    }
    std::printf(
        "bench_charts_redraw: DeviceType %d, selection 0xF3, %d records, %d curves, %d "
        "redraws%s\n",
        type, set.RecordStore.RecordCount, curves, runs, smoke ? " (smoke)" : "");
    std::printf("  updateMonitorCharts median %.2f ms; with repaint median %.2f ms (max %.2f)\n",
                median(call), median(withPaint),
                *std::max_element(withPaint.begin(), withPaint.end()));
    std::printf("  resident memory: %.1f MB before the redraws, %.1f MB after (peak %.1f MB)\n",
                rssBefore / 1024.0, statusKb("VmRSS") / 1024.0, statusKb("VmHWM") / 1024.0);
}

}  // namespace

int main() {
    const bool smoke = std::getenv("VRX_BENCH_SMOKE") != nullptr;
    const int records = smoke ? 1000 : 16200;
    const int runs = smoke ? 3 : 21;
    vrxtest::StartUi();
    vrxtest::TempHome home;

    AppState.MainWindow = LoadPanel(0, VRX_UIR, MAINWINDOW);
    AppState.TableWindow = LoadPanel(0, VRX_UIR, TABLEWINDOW);
    localInit();
    localized();
    localMainWindow();
    DisplayPanel(AppState.MainWindow);
    useWindowLinkListener();
    // DeviceType 14 draws temperature and humidity only; DeviceType 2 also its four derived
    // quantities: six curves.
    run(14, records, runs, smoke);
    run(2, records, runs, smoke);
    resetWindowState();
    return 0;
}
