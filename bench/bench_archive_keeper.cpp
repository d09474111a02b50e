// The archive kept off the caller's thread, against a PostgreSQL "server" that accepts
// connections and never answers (a listening socket nobody accepts on): (1) "vrx collect --once"
// of three two-channel loggers at 38,400 baud with that server named in [Archive], against the
// same with no server (their ratio); (2) in the window, offscreen, a download of 16,200 records
// kept while a 5 ms timer runs: how long keeping held the event loop, and the timer's longest
// gap until the message line says the download waits. VRX_BENCH_SMOKE=1 runs 500 records.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "../tests/e2e/BatchTestUtil.h"
#include "SimClient.h"
#include "TestEnv.h"
#include "core/Vrx.h"
#include "devices/meter.h"
#include "locale/Catalogue.h"
#include "locale/Local.h"
#include "platform/Ui.h"
#include "ui/WindowArchive.h"
#include "ui/WindowLink.h"
#include "ui/panels/Panels.h"

namespace sim = loggersim::client;

namespace {

// A port that completes connections in the kernel's backlog and never answers; its number.
int deadServer(int &fd) {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&a), n) != 0 || ::listen(fd, 64) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &n) != 0)
        return 0;
    return ntohs(a.sin_port);
}

std::string deadConninfo(int port) {
    return "host=127.0.0.1 port=" + std::to_string(port) + " user=vrx dbname=varnex";
}

bool archiveAt(const vrxtest::TempHome &home, const std::string &database) {
    return setSettingsText(home.file("local.ini"), "Archive", "Database", database);
}

// Seconds of "vrx collect --once" over three fresh simulators; -1 when it did not end well.
double collectOnce(int records, const std::string &database) {
    vrxtest::TempHome home;
    if (!database.empty() && !archiveAt(home, database)) return -1;
    std::vector<std::unique_ptr<sim::SimProcess>> sims;
    std::string ports;
    for (int n = 0; n < 3; ++n) {
        const std::string link = home.file("logger" + std::to_string(n));
        auto s = std::make_unique<sim::SimProcess>();
        if (!s->start({"--model", "KT102", "--link", link, "--records", std::to_string(records),
                       "--id", "BENCH-" + std::to_string(n), "--seed", std::to_string(n + 1),
                       "--baud", "38400"}))
            return -1;
        sims.push_back(std::move(s));
        ports += (n ? "," : "") + link;
    }
    const auto start = std::chrono::steady_clock::now();
    const auto run = batchtest::runVrx(
        {"collect", "--once", "--quiet", "--ports", ports, "--settings", home.path().string()},
        home.path().string(), 600);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (auto &s : sims) s->stop();
    if (run.status != 0) {
        std::fprintf(stderr, "collect failed (%d): %s\n", run.status, run.err.c_str());
        return -1;
    }
    return seconds;
}

// The window keeps a download of `records` two-channel records with the dead server named.
void inTheWindow(int records, int port) {
    vrxtest::TempHome home;
    if (!archiveAt(home, deadConninfo(port))) std::fprintf(stderr, "local.ini not written\n");
    AppState.MainWindow = LoadPanel(0, VRX_UIR, MAINWINDOW);
    AppState.TableWindow = LoadPanel(0, VRX_UIR, TABLEWINDOW);
    SetCtrlAttribute(AppState.MainWindow, MAINWINDOW_TICKTIMER, ATTR_ENABLED, 0);
    localInit();
    localized();
    localMainWindow();
    DisplayPanel(AppState.MainWindow);
    RecordSet &set = windowRecords();
    set.clear();
    LoggerInfo &logger = set.logger;
    logger.DeviceType = 2;
    getDeviceAttributes(logger, false);
    logger.DataSelection = logger.ChannelMask;
    std::snprintf(logger.LoggerIdentifier, sizeof logger.LoggerIdentifier, "%s", "BENCH-W");
    set.source = RecordSource::Download;
    for (int i = 0; i < records; ++i) {
        set.RecordStore.TimeCodes[i] = 447501600u + 60u * static_cast<uint32_t>(i);
        set.RecordStore.Series1[i] = 20.0 + (i % 50) * 0.1;
        set.RecordStore.Series2[i] = 50.0 + (i % 30) * 0.2;
    }
    set.RecordStore.RecordCount = records;
    set.RecordStore.ValueCount = 2 * records;
    set.resetRange();

    QTimer timer;
    QElapsedTimer gap;
    qint64 longest = 0;
    QObject::connect(&timer, &QTimer::timeout, [&] { longest = std::max(longest, gap.restart()); });
    double held = 0;
    QTimer::singleShot(50, [&] {
        QElapsedTimer t;
        t.start();
        keepWindowRecords(true);
        held = static_cast<double>(t.nsecsElapsed()) / 1e6;
    });
    gap.start();
    timer.start(5);
    std::string line;
    for (int waited = 0; waited < 10000 && line.find("waits in") == std::string::npos;
         waited += 20) {
        vrxtest::Pump(20);
        GetCtrlVal(AppState.MainWindow, MAINWINDOW_MESSAGELINE, line);
    }
    timer.stop();
    std::printf(
        "window, %d records kept with a server that never answers: keeping held the event loop "
        "%.1f ms; a 5 ms timer's longest gap until the line said so %lld ms%s\n",
        records, held, static_cast<long long>(longest),
        line.find("waits in") == std::string::npos ? " (the line never said it)" : "");
    // A second download into the file that is there now (the server, found out of reach, is
    // not tried again for a while).
    for (int i = 0; i < records; ++i) set.RecordStore.TimeCodes[i] += 60u * records;
    QElapsedTimer t;
    t.start();
    keepWindowRecords(true);
    std::printf("  a second download into the existing file: keeping held the event loop %.1f ms\n",
                static_cast<double>(t.nsecsElapsed()) / 1e6);
    finishWindowArchiving();
    DiscardPanel(AppState.MainWindow);
    DiscardPanel(AppState.TableWindow);
}

}  // namespace

int main(int argc, char **argv) {
    const bool smoke = std::getenv("VRX_BENCH_SMOKE") != nullptr;
    // "window": the window's figure alone.
    const bool windowOnly = argc > 1 && std::string(argv[1]) == "window";
    const int records = smoke ? 500 : 16200;
    int fd = -1;
    const int port = deadServer(fd);
    if (port <= 0) {
        std::fprintf(stderr, "no listening socket\n");
        return 1;
    }
    const double none = windowOnly ? 1 : collectOnce(records, {});
    const double dead = windowOnly ? 1 : collectOnce(records, deadConninfo(port));
    if (!windowOnly)
        std::printf(
            "vrx collect --once, three loggers of %d records at 38,400 baud: no server %.2f s, "
            "a server that never answers %.2f s, ratio %.3f\n",
            records, none, dead, none > 0 ? dead / none : -1.0);
    vrxtest::StartUi();
    inTheWindow(records, port);
    ::close(fd);
    return none > 0 && dead > 0 ? 0 : 1;
}
