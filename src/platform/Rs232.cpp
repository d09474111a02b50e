// Serial ports on Qt SerialPort, with an input queue that never drops bytes.
#include "platform/Rs232.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSerialPort>
#include <QTimer>

#include <poll.h>
#include <sys/file.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/Ini.h"
#include "platform/Ui.h"

namespace fs = std::filesystem;

namespace {

struct ComPort {
    std::unique_ptr<QSerialPort> serial;
    // Received bytes not yet read: inq[head..]. Reads advance head; the consumed front is
    // dropped once it outweighs the rest, so a long download costs no quadratic copying.
    std::string inq;
    size_t head = 0;
    size_t size() const { return inq.size() - head; }
    bool empty() const { return size() == 0; }
    const char *data() const { return inq.data() + head; }
    size_t find(char c) const {
        size_t at = inq.find(c, head);
        return at == std::string::npos ? at : at - head;
    }
    void consume(size_t n) {
        head += n;
        if (head == inq.size()) {
            inq.clear();
            head = 0;
        } else if (head > 4096 && head > inq.size() / 2) {
            inq.erase(0, head);
            head = 0;
        }
    }
    void clearQueue() {
        inq.clear();
        head = 0;
    }
    bool alive = false;
    double timeout = 1.0;
    ComCallbackPtr callback = nullptr;
    int eventChar = 13;
    void *callbackData = nullptr;
    QElapsedTimer lastByte;         // time of the last received byte
    std::unique_ptr<QTimer> stale;  // fires when a partial line has waited the time-out
    bool inCallback = false;
};

std::array<ComPort, kMaxComPorts + 1> &ports() {
    static std::array<ComPort, kMaxComPorts + 1> p;
    return p;
}

std::map<int, std::string> &mapping() {
    static std::map<int, std::string> m;
    return m;
}
bool &mappingLoaded() {
    static bool loaded = false;
    return loaded;
}

ComPort *get(int port) {
    if (port < 1 || port > kMaxComPorts) return nullptr;
    return &ports()[static_cast<size_t>(port)];
}

// The USB serial devices present now, in a stable order, each device once.
std::vector<std::string> detectedDevices() {
    std::vector<std::string> out;
    std::set<std::string> seen;
    auto addSorted = [&](const fs::path &dir, auto &&accept) {
        std::error_code ec;
        std::vector<std::string> names;
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
            if (accept(it->path().filename().string())) names.push_back(it->path().string());
        std::sort(names.begin(), names.end());
        for (const auto &n : names) {
            std::error_code ec2;
            std::string real = fs::canonical(n, ec2).string();
            if (ec2) continue;
            if (seen.insert(real).second) out.push_back(n);
        }
    };
    addSorted("/dev/serial/by-id", [](const std::string &) { return true; });
    addSorted("/dev", [](const std::string &n) { return n.rfind("ttyUSB", 0) == 0; });
    addSorted("/dev", [](const std::string &n) { return n.rfind("ttyACM", 0) == 0; });
    return out;
}

void deliver(int port, bool timedOut);

void onReadyRead(int port) {
    ComPort *p = get(port);
    if (!p || !p->serial) return;
    QByteArray bytes = p->serial->readAll();
    if (bytes.isEmpty()) return;
    p->inq.append(bytes.constData(), static_cast<size_t>(bytes.size()));
    p->lastByte.restart();
    deliver(port, false);
}

void deliver(int port, bool timedOut) {
    ComPort *p = get(port);
    if (!p || !p->callback || p->inCallback) return;
    if (!p->empty()) {
        const qint64 left = static_cast<qint64>(p->timeout * 1000) - p->lastByte.elapsed();
        p->stale->start(static_cast<int>(std::max<qint64>(left, 0)) + 2);
    }
    if (!timedOut && !ComLineWaiting(port, 127, p->eventChar)) return;
    p->inCallback = true;
    p->callback(port, LWRS_RXFLAG | (timedOut ? LWRS_TIMEOUT : 0), p->callbackData);
    p->inCallback = false;
    if (p->empty()) p->stale->stop();
}

// A hung-up line stays dead until it is opened again. Its device is closed (later, outside the
// signal that reported it) so that a pseudo-terminal or adapter that is gone does not keep
// waking the event loop with the same error.
void markDead(int port) {
    ComPort *p = get(port);
    if (!p || !p->alive) return;
    p->alive = false;
    QSerialPort *serial = p->serial.get();
    QTimer::singleShot(0, [port, serial] {
        ComPort *q = get(port);
        if (q && q->serial.get() == serial && !q->alive && serial->isOpen()) serial->close();
    });
}

}  // namespace

void LoadComPortMapping() {
    mappingLoaded() = true;
    IniText ini;
    if (!ini.readFile(ProjectDir() + "/local.ini")) return;
    for (const auto &[key, value] : ini.items("Ports")) {
        std::string k = key;
        if (k.size() < 4 || !IniNameEquals(k.substr(0, 3), "COM")) continue;
        // Read as a long: a number beyond int must not wrap onto a port ("COM4294967297").
        const long n = std::strtol(k.c_str() + 3, nullptr, 10);
        if (n >= 1 && n <= kMaxComPorts && !value.empty() && !mapping().count(static_cast<int>(n)))
            mapping()[static_cast<int>(n)] = value;
    }
}

void SetComPortMapping(int port, std::string_view devicePath) {
    mappingLoaded() = true;
    if (devicePath.empty())
        mapping().erase(port);
    else
        mapping()[port] = std::string(devicePath);
}

std::vector<std::string> ComPortDevicePaths() {
    if (!mappingLoaded()) LoadComPortMapping();
    std::vector<std::string> paths(kMaxComPorts + 1);
    std::set<std::string> mapped;
    for (const auto &[n, path] : mapping()) {
        paths[static_cast<size_t>(n)] = path;
        std::error_code ec;
        mapped.insert(fs::weakly_canonical(path, ec).string());
    }
    // Unmapped numbers take, in order, the detected devices that no mapping names.
    int next = 1;
    for (const auto &dev : detectedDevices()) {
        std::error_code ec;
        if (mapped.count(fs::weakly_canonical(dev, ec).string())) continue;
        while (next <= kMaxComPorts && mapping().count(next)) ++next;
        if (next > kMaxComPorts) break;
        paths[static_cast<size_t>(next++)] = dev;
    }
    return paths;
}

bool ComPortMapped(int port) {
    if (!mappingLoaded()) LoadComPortMapping();
    return mapping().count(port) != 0;
}

std::string ComPortDevicePath(int port) {
    if (port < 1 || port > kMaxComPorts) return {};
    return ComPortDevicePaths()[static_cast<size_t>(port)];
}

int OpenComConfig(int port, std::string_view deviceName, long baud, int parity, int dataBits,
                  int stopBits, int /*inQSize*/, int /*outQSize*/) {
    ComPort *p = get(port);
    if (!p) return -2;
    CloseCom(port);
    std::string path = deviceName.empty() ? ComPortDevicePath(port) : std::string(deviceName);
    if (path.empty()) return -3;
    auto serial = std::make_unique<QSerialPort>();
    serial->setPortName(QString::fromStdString(path));
    if (!serial->open(QIODevice::ReadWrite)) return -4;
    // A program holding the device's exclusive lock is talking to it: it is not ours to use.
    // The lock is ours while the port is open, for the same reason.
    if (::flock(static_cast<int>(serial->handle()), LOCK_EX | LOCK_NB) != 0) {
        serial->close();
        return -5;
    }
    // Settings a pseudo-terminal cannot take are not errors: it carries bytes all the same.
    serial->setBaudRate(static_cast<qint32>(baud));
    serial->setParity(parity == 0   ? QSerialPort::NoParity
                      : parity == 1 ? QSerialPort::OddParity
                      : parity == 2 ? QSerialPort::EvenParity
                                    : QSerialPort::NoParity);
    serial->setDataBits(dataBits == 7 ? QSerialPort::Data7 : QSerialPort::Data8);
    serial->setStopBits(stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
    serial->setFlowControl(QSerialPort::NoFlowControl);
    serial->clearError();

    QObject::connect(serial.get(), &QSerialPort::readyRead, [port] { onReadyRead(port); });
    QObject::connect(
        serial.get(), &QSerialPort::errorOccurred, [port](QSerialPort::SerialPortError e) {
            if (e == QSerialPort::ResourceError || e == QSerialPort::ReadError ||
                e == QSerialPort::DeviceNotFoundError || e == QSerialPort::PermissionError)
                markDead(port);
        });
    p->serial = std::move(serial);
    p->clearQueue();
    p->alive = true;
    p->timeout = 1.0;
    p->lastByte.start();
    p->stale = std::make_unique<QTimer>();
    p->stale->setSingleShot(true);
    p->stale->setTimerType(Qt::PreciseTimer);
    QObject::connect(p->stale.get(), &QTimer::timeout, [port] {
        ComPort *q = get(port);
        if (q && !q->empty()) deliver(port, true);
    });
    return 0;
}

int CloseCom(int port) {
    ComPort *p = get(port);
    if (!p) return -2;
    if (p->stale) p->stale->stop();
    if (p->serial) {
        p->serial->disconnect();
        p->serial->close();
        // The object may be inside one of its own signals: delete it later.
        p->serial.release()->deleteLater();
    }
    p->clearQueue();
    p->alive = false;
    p->callback = nullptr;
    return 0;
}

int GetComLineStatus(int port) {
    ComPort *p = get(port);
    if (!p || !p->serial || !p->serial->isOpen()) return 0;
    if (p->alive) {
        // Pick up a hang-up that no read has noticed yet: a closed far end of a
        // pseudo-terminal, an unplugged adapter.
        pollfd pfd{static_cast<int>(p->serial->handle()), POLLIN, 0};
        if (::poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)))
            markDead(port);
    }
    return p->alive ? kComLineAlive : 0;
}

int SetComTime(int port, double seconds) {
    ComPort *p = get(port);
    if (!p || !p->serial) return -2;
    p->timeout = seconds;
    return 0;
}

int FlushInQ(int port) {
    ComPort *p = get(port);
    if (!p || !p->serial) return -2;
    p->serial->readAll();
    p->clearQueue();
    return 0;
}

int FlushOutQ(int port) {
    ComPort *p = get(port);
    if (!p || !p->serial) return -2;
    p->serial->clear(QSerialPort::Output);
    return 0;
}

int GetInQLen(int port) {
    ComPort *p = get(port);
    if (!p || !p->serial) return -2;
    return static_cast<int>(std::min<size_t>(p->size(), 0x7fffffff));
}

int DrainInQ(int port, int quietMs, int maxMs) {
    ComPort *p = get(port);
    if (!p || !p->serial) return -2;
    const bool wasInCallback = p->inCallback;
    p->inCallback = true;  // what arrives now is dropped, not handed to the reader
    size_t dropped = p->size();
    p->clearQueue();
    QElapsedTimer total;
    total.start();
    while (p->alive && p->serial && total.elapsed() < maxMs) {
        const int wait = static_cast<int>(std::min<qint64>(quietMs, maxMs - total.elapsed()));
        if (wait <= 0 || !p->serial->waitForReadyRead(wait)) break;
        dropped += static_cast<size_t>(p->serial->readAll().size()) + p->size();
        p->clearQueue();
    }
    if (p->serial) p->serial->readAll();
    dropped += p->size();
    p->clearQueue();
    if (p->stale) p->stale->stop();
    p->inCallback = wasInCallback;
    return static_cast<int>(std::min<size_t>(dropped, 0x7fffffff));
}

bool ComLineWaiting(int port, int count, int terminator) {
    ComPort *p = get(port);
    if (!p || p->empty()) return false;
    size_t limit = std::min(p->size(), static_cast<size_t>(std::max(count, 1)));
    if (p->find(static_cast<char>(terminator)) < limit) return true;
    if (p->size() >= static_cast<size_t>(count)) return true;
    return p->lastByte.elapsed() >= static_cast<qint64>(p->timeout * 1000);
}

int ComRdTerm(int port, char *buffer, int count, int terminator) {
    ComPort *p = get(port);
    if (!p || !p->serial || !buffer || count <= 0) return -2;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        size_t term = p->find(static_cast<char>(terminator));
        if (term != std::string::npos && term < static_cast<size_t>(count)) {
            std::copy_n(p->data(), term, buffer);
            p->consume(term + 1);
            return static_cast<int>(term);
        }
        if (p->size() >= static_cast<size_t>(count)) {
            std::copy_n(p->data(), count, buffer);
            p->consume(static_cast<size_t>(count));
            return count;
        }
        // Wait for the rest of the line, up to the time-out since the last byte.
        qint64 left = static_cast<qint64>(p->timeout * 1000) - p->lastByte.elapsed();
        if (left <= 0 || !p->alive || waited.elapsed() > static_cast<qint64>(p->timeout * 1000))
            break;
        if (p->serial->waitForReadyRead(static_cast<int>(left))) {
            QByteArray bytes = p->serial->readAll();
            if (!bytes.isEmpty()) {
                p->inq.append(bytes.constData(), static_cast<size_t>(bytes.size()));
                p->lastByte.restart();
            }
        }
    }
    size_t n = std::min(p->size(), static_cast<size_t>(count));
    std::copy_n(p->data(), n, buffer);
    p->consume(n);
    return static_cast<int>(n);
}

int ComWrt(int port, const char *buffer, int count) {
    ComPort *p = get(port);
    if (!p || !p->serial || !buffer || count < 0) return -2;
    qint64 n = p->serial->write(buffer, count);
    if (n < 0) {
        markDead(port);
        return -1;
    }
    // Out now, also where no event loop runs (a port search, a headless command).
    p->serial->flush();
    if (p->serial->bytesToWrite() > 0) p->serial->waitForBytesWritten(200);
    return static_cast<int>(n);
}

int InstallComCallback(int port, int eventMask, int /*notifyCount*/, int eventCharacter,
                       ComCallbackPtr cb, void *callbackData) {
    ComPort *p = get(port);
    if (!p || !p->serial) return -2;
    p->callback = (eventMask & LWRS_RXFLAG) ? cb : nullptr;
    p->eventChar = eventCharacter;
    p->callbackData = callbackData;
    if (!p->empty()) QTimer::singleShot(0, [port] { deliver(port, false); });
    return 0;
}
