// Soak of real-time monitoring in the window, offscreen, against the simulator streaming back
// to back (--fast): RUNS monitoring runs (default 100) of 32,000 values each (16,000 readings
// of a KT102), each started as the logger settings' OK starts it, ended at its planned end
// (the stop goes to the logger) and started again. After each run every reading must be in the
// record set, in order, with the simulator's values. Prints the resident memory after the first
// and the last run and the time taken; scripts/soak runs it and judges the memory figures.
// Exit status 0 when every run kept every reading, 1 otherwise.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchUtil.h"
#include "SimClient.h"
#include "TestEnv.h"
#include "Values.h"

#include "core/Commands.h"
#include "core/Vrx.h"
#include "devices/LoggerCommand.h"
#include "link/LoggerLink.h"
#include "locale/Local.h"
#include "platform/Rs232.h"
#include "platform/Ui.h"
#include "ui/RealTime.h"
#include "ui/WindowLink.h"
#include "ui/panels/Panels.h"

using benchutil::statusKb;
using loggersim::client::nowMs;
using loggersim::client::SimProcess;

namespace {

constexpr int kDeviceType = 2;  // KT102: two values a reading
constexpr int kValues = 32000;
constexpr int kReadings = kValues / 2;

void tick() {
    timeTickCallBack(AppState.MainWindow, MAINWINDOW_TICKTIMER, EVENT_TIMER_TICK, nullptr, 0, 0);
}

template <class Done>
bool pumpUntil(Done done, double ms, bool ticking) {
    const double until = nowMs() + ms;
    while (!done() && nowMs() < until) {
        if (ticking) tick();
        vrxtest::Pump(ticking ? 100 : 5);
    }
    return done();
}

// Waits until nothing has arrived on the port for quietMs.
void drain(double quietMs) {
    double quietSince = nowMs();
    const double until = quietSince + 10000;
    while (nowMs() - quietSince < quietMs && nowMs() < until) {
        if (GetInQLen(windowLink().port.PortNumber) > 0) quietSince = nowMs();
        vrxtest::Pump(20);
    }
}

// Every reading of the run in the record set, in the order the simulator streamed them.
bool everyReadingStored(int run) {
    const RecordStoreT &rs = windowRecords().RecordStore;
    if (rs.RecordCount != kReadings || rs.ValueCount != kValues) {
        std::printf("soak_realtime: run %d kept %d readings (%d values), not %d (%d)\n", run,
                    rs.RecordCount, rs.ValueCount, kReadings, kValues);
        return false;
    }
    for (int i = 0; i < kReadings; ++i)
        for (int k = 1; k <= 2; ++k) {
            const double expected = loggersim::rawValue(kDeviceType, k, i, 1) / 10.0;
            if (std::fabs(rs.series(k)[i] - expected) > 1e-3) {
                std::printf("soak_realtime: run %d, reading %d, channel %d: %.3f, not %.3f\n", run,
                            i, k, rs.series(k)[i], expected);
                return false;
            }
        }
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 100;
    if (runs < 1) {
        std::fprintf(stderr, "usage: soak_realtime [RUNS]\n");
        return 2;
    }
    vrxtest::StartUi();
    vrxtest::TempHome home;
    AppState.MainWindow = LoadPanel(0, VRX_UIR, MAINWINDOW);
    AppState.MainMenuBar = LoadMenuBar(AppState.MainWindow, VRX_UIR, MAINMENUBAR);
    AppState.TableWindow = LoadPanel(0, VRX_UIR, TABLEWINDOW);
    // The driver makes the ticks itself.
    SetCtrlAttribute(AppState.MainWindow, MAINWINDOW_TICKTIMER, ATTR_ENABLED, 0);
    localInit();
    localized();
    localMainWindow();
    DisplayPanel(AppState.MainWindow);
    useWindowLinkListener();
    linkInit();
    LoggerLink &window = windowLink();

    SimProcess sim;
    const std::string link = home.file("logger");
    if (!sim.start({"--link", link, "--model", "KT102", "--fast", "--interval", "1"})) {
        std::printf("soak_realtime: the simulator did not start\n");
        return 1;
    }
    SetComPortMapping(1, link);
    window.port.PortNumber = 1;
    if (!window.openComPort() || !pumpUntil(
                                     [&] {
                                         return (window.LinkFlags & (Identified | StatusKnown)) ==
                                                (Identified | StatusKnown);
                                     },
                                     20000, true)) {
        std::printf("soak_realtime: the logger was not identified\n");
        return 1;
    }

    long rssFirst = 0, rssLast = 0;
    const double t0 = nowMs();
    double firstRunMs = 0;
    bool ok = true;
    for (int run = 1; run <= runs && ok; ++run) {
        const double runStart = nowMs();
        // The logger settings' OK with start mode 2, one second, metric, every channel.
        SetupCommand setup;
        setup.points = kValues;
        setup.interval = 1;
        setup.unit = 'M';
        setup.start = 2;
        setup.startMode = 2;
        setup.selection = window.info().ChannelMask;
        window.StartModeChoice = 2;
        startRealTimeMonitoring(setup);
        tick();  // the setup command that starts the stream
        if (!pumpUntil([&] { return !(window.LinkFlags & RealTimeActive); }, 300000, false)) {
            std::printf("soak_realtime: run %d did not end (%d readings)\n", run,
                        windowRecords().RecordStore.RecordCount);
            ok = false;
            break;
        }
        tick();  // the stop
        // Readings the logger sent before the stop reached it are answered, not stored; the
        // next run starts once none has come for a second (a later one would count as its
        // first reading).
        drain(1000);
        ok = everyReadingStored(run);
        window.LinkFlags &= static_cast<uint8_t>(~RealTimeUnsaved);
        ProcessSystemEvents();
        if (run == 1) {
            rssFirst = statusKb("VmRSS");
            firstRunMs = nowMs() - runStart;
        }
        rssLast = statusKb("VmRSS");
        if (run % 10 == 0 || run == runs)
            std::printf("soak_realtime: run %d of %d done, resident memory %.1f MB\n", run, runs,
                        rssLast / 1024.0);
        std::fflush(stdout);
    }
    const double seconds = (nowMs() - t0) / 1000.0;
    std::printf("soak_realtime: %s; first run %.1f s, all runs %.1f s\n",
                ok ? "every reading stored in every run" : "FAILED", firstRunMs / 1000.0, seconds);
    std::printf("rss_first_kb=%ld rss_last_kb=%ld\n", rssFirst, rssLast);
    sim.stop();
    for (int port = 1; port <= kMaxComPorts; ++port) CloseCom(port);
    resetWindowState();
    return ok ? 0 : 1;
}
