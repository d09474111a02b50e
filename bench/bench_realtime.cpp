// Real-time readings: (1) in the window, offscreen, 16,000 "v" replies of a two-channel logger
// fed to the reply parser one by one (parse, store, counter, displays, plot, table row), with
// the median and worst time of one reading and the resident memory before and after; (2) the
// whole "vrx monitor" process against the simulator streaming back to back (--fast): readings a
// second and none lost. VRX_BENCH_SMOKE=1 feeds 1,000 readings and skips the process run.
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../tests/e2e/BatchTestUtil.h"
#include "BenchUtil.h"
#include "SimClient.h"
#include "TestEnv.h"

#include "core/Vrx.h"
#include "devices/meter.h"
#include "link/Command.h"
#include "locale/Local.h"
#include "measure/RecordStore.h"
#include "platform/Ui.h"
#include "ui/RealTime.h"
#include "ui/panels/Panels.h"

using benchutil::statusKb;
using loggersim::client::nowMs;
using loggersim::client::SimProcess;

namespace {

int ignoreCommand(const char *) { return 0; }

void inTheWindow(int readings) {
    AppState.DeviceType = 2;
    getDeviceAttributes();
    AppState.SetupPoints = 32000;
    AppState.SetupInterval = 1;
    AppState.RequestedUnit = 'M';
    AppState.SetupStart = 2;
    AppState.SetupKiloPoints = 33;  // as the setup command computes it
    setCommandSink(ignoreCommand);
    startRealTimeMonitoring();
    ProcessSystemEvents();
    const long rssBefore = statusKb("VmRSS");
    std::vector<double> each;
    each.reserve(static_cast<size_t>(readings));
    char line[32];
    for (int i = 0; i < readings; ++i) {
        std::snprintf(line, sizeof line, "v %d %d", 200 + i % 50, 500 + i % 70);
        const double t0 = nowMs();
        eiPaser(line);
        each.push_back(nowMs() - t0);
        if (i % 200 == 0) ProcessSystemEvents();  // the window repaints now and then
    }
    ProcessSystemEvents();
    const long rssAfter = statusKb("VmRSS");
    std::vector<double> sorted = each;
    std::sort(sorted.begin(), sorted.end());
    std::printf("bench_realtime: %d readings of DeviceType 2 in the window, %d stored\n", readings,
                AppState.RecordStore.RecordCount);
    std::printf("  one reading: median %.4f ms, 99th percentile %.3f ms, worst %.3f ms\n",
                sorted[sorted.size() / 2], sorted[sorted.size() * 99 / 100], sorted.back());
    std::printf("  resident memory: %.1f MB before, %.1f MB after\n", rssBefore / 1024.0,
                rssAfter / 1024.0);
    setCommandSink(nullptr);
}

void monitorProcess() {
    vrxtest::TempHome home;
    SimProcess sim;
    if (!sim.start({"--link", home.file("logger"), "--model", "KT102", "--fast"})) {
        std::printf("bench_realtime: the simulator did not start\n");
        return;
    }
    const std::string file = home.file("live.csv");
    const double t0 = nowMs();
    const auto run = batchtest::runVrx({"monitor", "--port", home.file("logger"), "--settings",
                                        home.path().string(), "--output", file, "--quiet"},
                                       home.path().string(), 300);
    const double seconds = (nowMs() - t0) / 1000.0;
    const int lines = batchtest::countLines(run.out);
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    std::printf("bench_realtime: vrx monitor against a back-to-back stream, exit status %d\n",
                run.status);
    std::printf(
        "  %d readings (32,000 values) in %.2f s (whole process): %.0f readings a second;"
        " peak resident memory of the process %.1f MB\n",
        lines, seconds, lines / seconds, usage.ru_maxrss / 1024.0);
}

}  // namespace

int main() {
    const bool smoke = std::getenv("VRX_BENCH_SMOKE") != nullptr;
    vrxtest::StartUi();
    {
        vrxtest::TempHome home;
        AppState.MainWindow = LoadPanel(0, VRX_UIR, MAINWINDOW);
        AppState.TableWindow = LoadPanel(0, VRX_UIR, TABLEWINDOW);
        // The bench feeds the readings itself; the sequencer's timer stays off.
        SetCtrlAttribute(AppState.MainWindow, MAINWINDOW_TICKTIMER, ATTR_ENABLED, 0);
        localInit();
        localized();
        localMainWindow();
        DisplayPanel(AppState.MainWindow);
        auto block = std::make_unique<unsigned char[]>(kSampleBufferBytes);
        AppState.SampleBuffer = block.get();
        placeRecordSeries();
        inTheWindow(smoke ? 1000 : 16000);
        AppState.SampleBuffer = nullptr;
    }
    if (!smoke) monitorProcess();
    return 0;
}
