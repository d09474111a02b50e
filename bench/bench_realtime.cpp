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
#include <string>
#include <vector>

#include "../tests/e2e/BatchTestUtil.h"
#include "BenchUtil.h"
#include "SimClient.h"
#include "TestEnv.h"

#include "core/Vrx.h"
#include "devices/LoggerCommand.h"
#include "devices/meter.h"
#include "link/LoggerLink.h"
#include "locale/Local.h"
#include "platform/Ui.h"
#include "ui/RealTime.h"
#include "ui/WindowLink.h"
#include "ui/panels/Panels.h"

using benchutil::statusKb;
using loggersim::client::nowMs;
using loggersim::client::SimProcess;

namespace {

// A line that takes every command and sends nothing.
class NoLine : public Transport {
public:
    int write(std::string_view text) override { return static_cast<int>(text.size()); }
    bool alive() override { return true; }
};

void inTheWindow(int readings) {
    LoggerLink &link = windowLink();
    link.info().DeviceType = 2;
    getDeviceAttributes(link.info(), false);
    NoLine line;
    link.setTransport(&line);
    SetupCommand setup;
    setup.points = 32000;
    setup.interval = 1;
    setup.unit = 'M';
    setup.start = 2;
    setup.startMode = 2;
    setup.selection = link.info().ChannelMask;
    startRealTimeMonitoring(setup);  // counts against 33 blocks of a thousand points
    ProcessSystemEvents();
    const long rssBefore = statusKb("VmRSS");
    std::vector<double> each;
    each.reserve(static_cast<size_t>(readings));
    char text[32];
    for (int i = 0; i < readings; ++i) {
        std::snprintf(text, sizeof text, "v %d %d", 200 + i % 50, 500 + i % 70);
        const double t0 = nowMs();
        link.eiPaser(text);
        each.push_back(nowMs() - t0);
        if (i % 200 == 0) ProcessSystemEvents();  // the window repaints now and then
    }
    ProcessSystemEvents();
    const long rssAfter = statusKb("VmRSS");
    std::vector<double> sorted = each;
    std::sort(sorted.begin(), sorted.end());
    std::printf("bench_realtime: %d readings of DeviceType 2 in the window, %d stored\n", readings,
                windowRecords().RecordStore.RecordCount);
    std::printf("  one reading: median %.4f ms, 99th percentile %.3f ms, worst %.3f ms\n",
                sorted[sorted.size() / 2], sorted[sorted.size() * 99 / 100], sorted.back());
    std::printf("  resident memory: %.1f MB before, %.1f MB after\n", rssBefore / 1024.0,
                rssAfter / 1024.0);
    link.setTransport(nullptr);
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
        useWindowLinkListener();
        inTheWindow(smoke ? 1000 : 16000);
        resetWindowState();
    }
    if (!smoke) monitorProcess();
    return 0;
}
