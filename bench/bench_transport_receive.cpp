// The receive path of a link of its own (no window) through its transport: "d" lines written as
// fast as the line takes them, once over a pseudo-terminal (a serial port) and once over a TCP
// connection (a serial device server), through the transport's input queue, the reply parser and
// the record store, with the event loop running. Prints lines a second for each.
// VRX_BENCH_SMOKE=1 runs one short round.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "SimClient.h"
#include "TestEnv.h"

#include "devices/meter.h"
#include "link/LoggerLink.h"
#include "link/StreamTransport.h"

using loggersim::client::nowMs;

namespace {

struct Line {
    std::string path;
    int writeFd = -1;                  // where the "logger" writes (after `accept`)
    std::function<int()> accept = {};  // TCP: the connection's socket on the far side
};

// Median lines a second over `rounds`, or -1 when the records did not all arrive.
double measure(Line &line, const std::string &data, int records, int rounds) {
    RecordSet set;
    LoggerLink link(set);
    StreamTransport transport(line.path);
    link.setTransport(&transport);
    if (!link.openTransport()) {
        std::fprintf(stderr, "bench_transport_receive: cannot open %s: %s\n", line.path.c_str(),
                     transport.error().c_str());
        return -1;
    }
    if (line.accept) line.writeFd = line.accept();
    LoggerInfo &info = link.info();
    info.DeviceType = 2;
    getDeviceAttributes(info, false);
    info.DataSelection = 0x03;
    info.LoggedPoints = 1 << 30;  // never complete: no redraw at the end
    link.LinkFlags = Identified | StatusKnown;
    std::vector<double> rates;
    for (int round = 0; round < rounds; ++round) {
        link.startDownload();
        link.linkEventHandler(LinkEventPending);
        const double t0 = nowMs();
        std::thread writer([&] {
            std::size_t done = 0;
            while (done < data.size()) {
                const ssize_t n = ::write(line.writeFd, data.data() + done, data.size() - done);
                if (n <= 0) break;
                done += static_cast<std::size_t>(n);
            }
        });
        const double deadline = t0 + 60000;
        while (set.RecordStore.RecordCount < records && nowMs() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const double seconds = (nowMs() - t0) / 1000.0;
        writer.join();
        if (set.RecordStore.RecordCount != records) {
            std::fprintf(stderr, "bench_transport_receive: %s: %d of %d records (line %s)\n",
                         line.path.c_str(), set.RecordStore.RecordCount, records,
                         transport.alive() ? "alive" : "dead");
            return -1;
        }
        rates.push_back(records / seconds);
        // What the far side got (the download commands) is not read: drop nothing, it is small.
    }
    link.closePort();
    std::sort(rates.begin(), rates.end());
    return rates[rates.size() / 2];
}

}  // namespace

int main() {
    const bool smoke = std::getenv("VRX_BENCH_SMOKE") != nullptr;
    const int records = smoke ? 1000 : 16200;  // two values each
    const int rounds = smoke ? 1 : 5;
    vrxtest::StartUi();
    vrxtest::TempHome home;

    std::string data;
    for (int i = 0; i < records; ++i) {
        char text[32];
        std::snprintf(text, sizeof text, "d %d %d\r", 150 + i % 150, 300 + i % 400);
        data += text;
    }

    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return 1;
    Line pty{ttyname(slave), master};

    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return std::fprintf(stderr, "bench_transport_receive: no TCP port\n"), 1;
    Line tcp{"tcp://127.0.0.1:" + std::to_string(ntohs(address.sin_port)), -1,
             [listener] { return ::accept(listener, nullptr, nullptr); }};

    std::printf("bench_transport_receive: %d rounds of %d \"d\" lines (%zu bytes)%s\n", rounds,
                records, data.size(), smoke ? " (smoke)" : "");
    int status = 0;
    for (Line *line : {&pty, &tcp}) {
        const double rate = measure(*line, data, records, rounds);
        if (rate < 0) status = 1;
        std::printf("  %-28s lines a second: median %.0f\n", line->path.c_str(), rate);
    }
    ::close(master);
    ::close(slave);
    if (tcp.writeFd >= 0) ::close(tcp.writeFd);
    ::close(listener);
    return status;
}
