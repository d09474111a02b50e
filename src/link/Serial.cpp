// A link's serial port: opening it, searching COM1..COM30, receiving reply lines and reacting to
// device changes.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "link/LoggerLink.h"
#include "link/ReplyParser.h"
#include "link/Trace.h"
#include "locale/Catalogue.h"
#include "platform/PortDiagnosis.h"
#include "platform/Rs232.h"
#include "platform/StreamLine.h"

namespace {

constexpr int kCarriageReturn = 13;

bool lineAlive(int port) { return (GetComLineStatus(port) & kComLineAlive) != 0; }

using SteadyClock = std::chrono::steady_clock;

std::chrono::milliseconds &probeTime() {
    static std::chrono::milliseconds t{1000};
    return t;
}

}  // namespace

bool answersIdentify(int port) {
    // Lines of any other device (a GPS receiver's sentences, a modem's echo) are read and dropped.
    static constexpr char kIdentify[] = "I\r";
    FlushInQ(port);
    const auto deadline = SteadyClock::now() + probeTime();
    SetComTime(port, std::chrono::duration<double>(probeTime()).count());
    traceLine(TraceDirection::Sent, kIdentify);
    if (ComWrt(port, kIdentify, 2) != 2) return false;
    bool answered = false;
    char line[kSerialQueueSize + 1];
    while (!answered && SteadyClock::now() < deadline && lineAlive(port)) {
        const int n = ComRdTerm(port, line, kSerialQueueSize, kCarriageReturn);
        if (n <= 0) break;  // nothing more within the time-out
        line[n] = '\0';
        traceLine(TraceDirection::Received, line);
        ReplyParser parser(line);
        const ReplyContext context;
        while (const auto reply = parser.next(context))
            if (reply->kind == ReplyKind::Identify) answered = true;
    }
    FlushInQ(port);
    return answered;
}

void setPortProbeTime(int milliseconds) { probeTime() = std::chrono::milliseconds(milliseconds); }

// Finishes an opening on a port that opened and answers.
void LoggerLink::finishOpening(int p) {
    SetComTime(p, 1.0);
    FlushInQ(p);
    FlushOutQ(p);
    InstallComCallback(p, LWRS_RXFLAG, 0, kCarriageReturn, comPortCharDetCallBack, this);
    PortReady = true;
    // A logger still sending (an interrupted download's dump) is stopped before it is asked
    // who it is.
    stopStreaming();
}

void LoggerLink::setTransport(Transport *transport) {
    if (transport_ != nullptr && transport_ != transport) transport_->setReceiver(nullptr);
    transport_ = transport;
    if (transport_ != nullptr)
        transport_->setReceiver([this](std::string_view line) { analysisComPortData(line); });
}

bool LoggerLink::openTransport() {
    PortReady = false;
    if (transport_ == nullptr || !transport_->open()) return false;
    PortReady = true;
    // A logger still sending (an interrupted download's dump) is stopped before it is asked
    // who it is.
    stopStreaming();
    rememberLine();
    return true;
}

bool LoggerLink::stopStreaming() {
    if (!PortReady) return false;
    if (transport_ != nullptr) {
        if (transport_->drain(kStreamingCheckMs, kStreamingCheckMs) <= 0) return false;
        sendCommand('Q');
        transport_->drain(kQuietLineMs, kDrainLimitMs);
        stopUnanswered_ = false;
        return true;
    }
    const int p = port.PortNumber;
    if (DrainInQ(p, kStreamingCheckMs, kStreamingCheckMs) <= 0) return false;  // quiet
    sendCommand('Q');
    DrainInQ(p, kQuietLineMs, kDrainLimitMs);
    stopUnanswered_ = false;  // the line is quiet: the logger has stopped
    return true;
}

bool LoggerLink::openAlive(int p) {
    return OpenComConfig(p, "", port.BaudRate, port.Parity, port.DataBits, port.StopBits,
                         kSerialQueueSize, kSerialQueueSize) >= 0 &&
           lineAlive(p);
}

// After every search or opening: what the line is now is no hang-up.
void LoggerLink::rememberLine() {
    hangUp_.lastAlive = comPortAlive();
    hangUp_.pending = false;
}

void LoggerLink::setSearchSettings() {
    port.BaudRate = 38400;
    port.Parity = 0;
    port.DataBits = 8;
    port.StopBits = 1;
    PortReady = false;
}

bool LoggerLink::comPortAlive() {
    if (transport_ != nullptr) return transport_->alive();
    return lineAlive(port.PortNumber);
}

bool LoggerLink::openComPort() {
    const int p = port.PortNumber;
    if (OpenComConfig(p, "", port.BaudRate, port.Parity, port.DataBits, port.StopBits,
                      kSerialQueueSize, kSerialQueueSize) < 0)
        return false;
    if (!lineAlive(p)) return false;
    finishOpening(p);
    return true;
}

void LoggerLink::closePort() {
    if (transport_ != nullptr) {
        if (PortReady) transport_->close();
        PortReady = false;
        return;
    }
    if (PortReady && port.PortNumber >= 1 && port.PortNumber <= kLastComPort)
        CloseCom(port.PortNumber);
    PortReady = false;
}

PortChange LoggerLink::changeComPort(int newPort, long baud) {
    const int oldPort = port.PortNumber;
    const long oldBaud = port.BaudRate;
    if (newPort == oldPort && baud == oldBaud) return PortChange::Unchanged;
    if (OpenComConfig(newPort, "", baud, port.Parity, port.DataBits, port.StopBits,
                      kSerialQueueSize, kSerialQueueSize) < 0) {
        // Opening closes the port first: at a new rate on the same port the line is gone, so
        // it is opened again as it was; when even that fails, the port counts as not ready.
        if (newPort == oldPort && !openComPort()) PortReady = false;
        return PortChange::OpenFailed;
    }
    if (newPort != oldPort) CloseCom(oldPort);
    port.PortNumber = newPort;
    port.BaudRate = static_cast<int>(baud);
    if (!lineAlive(newPort)) {
        comPortSearch();
        return PortChange::NotAnswering;
    }
    finishOpening(newPort);
    rememberLine();
    LinkFlags &= static_cast<uint8_t>(~(Identified | StatusKnown));
    return PortChange::Reopened;
}

void LoggerLink::comPortInit(const PortSettings *saved) {
    setSearchSettings();
    if (saved != nullptr) {
        port = *saved;
        // The saved port is kept when a logger answers there; otherwise the search looks for
        // one, and comes back to this port when no port has a logger that answers.
        if (openAlive(port.PortNumber)) {
            if (answersIdentify(port.PortNumber)) {
                finishOpening(port.PortNumber);
            } else {
                const int savedPort = port.PortNumber;
                CloseCom(savedPort);
                searchPorts(savedPort);
            }
        }
    }
    if (!PortReady) comPortSearch();
    rememberLine();
}

void LoggerLink::comPortSearch() { searchPorts(0); }

// The search prefers a logger to any device: each port that opens and is alive is asked to
// identify itself, and the first that answers is kept. When none answers, the fallback port (the
// saved one) or else the first live port is used, as a sleeping logger may be there: it gets its
// identify command on every tick.
void LoggerLink::searchPorts(int fallback) {
    setSearchSettings();
    int found = 0;
    int firstLive = 0;
    // The search is for serial ports: a serial device server is used where it is chosen.
    const std::vector<std::string> paths = ComPortDevicePaths();
    for (int p = 1; p <= kLastComPort && found == 0; ++p) {
        if (p == fallback || StreamLine::isTcp(paths[static_cast<size_t>(p)]) || !openAlive(p))
            continue;
        if (answersIdentify(p)) {
            found = p;
        } else {
            if (firstLive == 0) firstLive = p;
            CloseCom(p);
        }
    }
    if (found == 0)
        for (int p : {fallback, firstLive})
            if (p > 0 && openAlive(p)) {
                found = p;
                break;
            }
    if (found == 0) {
        port.PortNumber = kLastComPort + 1;
        rememberLine();
        char text[128];
        std::snprintf(text, sizeof text, "COM1 ~ COM%d  %s", kLastComPort, Txt("ERROR1"));
        if (listener_ != nullptr) listener_->portSearchFailed(*this, text + PortSearchDiagnosis());
        return;
    }
    port.PortNumber = found;
    finishOpening(found);
    rememberLine();
    if (listener_ != nullptr) listener_->portChosen(*this);
}

void comPortCharDetCallBack(int p, int /*eventMask*/, void *callbackData) {
    auto *link = static_cast<LoggerLink *>(callbackData);
    if (link == nullptr) return;
    // Every complete line waiting in the queue is handled in this one call. A partial line is
    // left for later unless it has waited the time-out, so the event loop never stalls on it.
    for (;;) {
        if (GetInQLen(p) <= 0) return;
        if (!ComLineWaiting(p, kSerialQueueSize, kCarriageReturn)) return;
        const int n = ComRdTerm(p, link->ReceiveLine, kSerialQueueSize, kCarriageReturn);
        if (n < 0) return;
        if (n > 0) {
            link->ReceiveLine[n] = '\0';
            link->analysisComPortData(std::string_view(link->ReceiveLine, static_cast<size_t>(n)));
        }
    }
}

// After a device change the logger on the port may be another one (or the same one back): it
// identifies itself again before anything else goes to it. Not while it is sending records or
// readings: then it is evidently the one that was asked.
void LoggerLink::identifyAgain() {
    if (downloadRunning_ || (LinkFlags & RealTimeActive)) return;
    LinkFlags &= static_cast<uint8_t>(~(Identified | StatusKnown));
    if (listener_ != nullptr) listener_->identityLost(*this);
}

void LoggerLink::deviceChanged() {
    if (comPortAlive()) {
        rememberLine();
        identifyAgain();
        message(Txt("MSG15"));
        return;
    }
    // The logger went with its port: a download it was sending is announced as interrupted,
    // and that stays on the message line whatever the search finds.
    const bool interrupted = downloadRunning_;
    PortReady = false;
    if (listener_ != nullptr) listener_->lineLost(*this);
    interruptDownload();
    if (transport_ == nullptr) comPortSearch();  // a line of the test's own has no ports
    const bool alive = comPortAlive();
    if (alive) identifyAgain();
    if (!interrupted) message(alive ? Txt("MSG15") : Txt("WARN2"));
}

void LoggerLink::checkPortHungUp(void (*runChange)(LoggerLink &)) {
    HangUpWatch &w = hangUp_;
    const bool alive = comPortAlive();
    if (w.lastAlive && !alive) {
        w.pending = true;
        w.at = SteadyClock::now();
    }
    w.lastAlive = alive;
    // A second's grace: an unplugged adapter's removal, seen by udev or the device poll, is the
    // same change and runs the search (which clears this) instead.
    if (w.pending && SteadyClock::now() - w.at >= std::chrono::seconds(1)) {
        w.pending = false;
        if (runChange != nullptr) runChange(*this);
    }
}
