// The receive path without a pacing line: "d" lines written as fast as a pseudo-terminal takes
// them, through the port's input queue, the reply parser, the record store and the progress text
// on the message line, with the event loop running as in the program. Prints lines a second.
// VRX_BENCH_SMOKE=1 runs one short round.
#include <pty.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "SimClient.h"
#include "TestEnv.h"

#include "core/Vrx.h"
#include "devices/meter.h"
#include "link/LoggerLink.h"
#include "locale/Local.h"
#include "platform/Rs232.h"
#include "platform/Ui.h"
#include "ui/WindowLink.h"
#include "ui/panels/Panels.h"

using loggersim::client::nowMs;

namespace {
// CPU time of the calling thread (the event loop's), in milliseconds.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}
}  // namespace

int main() {
    const bool smoke = std::getenv("VRX_BENCH_SMOKE") != nullptr;
    const int records = smoke ? 1000 : 16200;  // two values each
    const int rounds = smoke ? 1 : 5;
    vrxtest::StartUi();
    vrxtest::TempHome home;

    AppState.MainWindow = LoadPanel(0, VRX_UIR, MAINWINDOW);
    AppState.TableWindow = LoadPanel(0, VRX_UIR, TABLEWINDOW);
    localInit();
    localized();
    localMainWindow();
    useWindowLinkListener();
    LoggerLink &link = windowLink();
    RecordSet &set = windowRecords();
    LoggerInfo &info = link.info();
    info.DeviceType = 2;
    getDeviceAttributes(info, false);
    info.DataSelection = 0x03;
    link.LinkFlags = Identified | StatusKnown;  // the timer sends nothing meanwhile
    // Never complete: the redraw at the end of a download is not part of this path.
    info.LoggedPoints = 1 << 30;
    set.logger = info;

    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return 1;
    SetComPortMapping(1, ttyname(slave));
    link.comPortSearch();
    if (!link.PortReady || link.port.PortNumber != 1)
        return std::fprintf(stderr, "bench_receive_path: port not opened\n"), 1;
    // A download asked for, its command sent: the "d" lines are its records.
    link.LinkFlags |= Identified | StatusKnown;
    link.startDownload();
    link.linkEventHandler(LinkEventPending);

    std::string data;
    for (int i = 0; i < records; ++i) {
        char line[32];
        std::snprintf(line, sizeof line, "d %d %d\r", 150 + i % 150, 300 + i % 400);
        data += line;
    }

    std::vector<double> rates, cpuRates;
    for (int round = 0; round < rounds; ++round) {
        set.clear();
        const double t0 = nowMs();
        const double c0 = threadCpuMs();
        std::thread writer([&] {
            size_t done = 0;
            while (done < data.size()) {
                const ssize_t n = write(master, data.data() + done, data.size() - done);
                if (n <= 0) break;
                done += static_cast<size_t>(n);
            }
        });
        const double deadline = t0 + 60000;
        while (set.RecordStore.RecordCount < records && nowMs() < deadline) ProcessSystemEvents();
        const double seconds = (nowMs() - t0) / 1000.0;
        const double cpuSeconds = (threadCpuMs() - c0) / 1000.0;
        writer.join();
        if (set.RecordStore.RecordCount != records)
            return std::fprintf(stderr, "bench_receive_path: %d of %d records\n",
                                set.RecordStore.RecordCount, records),
                   1;
        rates.push_back(records / seconds);
        cpuRates.push_back(records / cpuSeconds);
    }
    std::sort(rates.begin(), rates.end());
    std::sort(cpuRates.begin(), cpuRates.end());
    std::printf("bench_receive_path: %d rounds of %d \"d\" lines (%zu bytes)%s\n", rounds, records,
                data.size(), smoke ? " (smoke)" : "");
    std::printf("  lines a second: median %.0f, best %.0f, worst %.0f\n", rates[rates.size() / 2],
                rates.back(), rates.front());
    std::printf("  lines a second of the event loop's own CPU time: median %.0f\n",
                cpuRates[cpuRates.size() / 2]);
    link.closePort();
    close(master);
    close(slave);
    resetWindowState();
    return 0;
}
