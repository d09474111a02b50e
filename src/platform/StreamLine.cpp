// A byte line on Qt SerialPort or a Qt TCP socket, with an input queue that never drops bytes.
#include "platform/StreamLine.h"

#include <QCoreApplication>
#include <QSerialPort>
#include <QTcpSocket>

#include <poll.h>
#include <sys/file.h>

#include <algorithm>
#include <charconv>

namespace {

constexpr int kConnectTimeoutMs = 4000;

}  // namespace

bool StreamLine::tcpAddress(std::string_view path, std::string &host, uint16_t &port) {
    constexpr std::string_view kScheme = "tcp://";
    if (path.substr(0, kScheme.size()) != kScheme) return false;
    std::string_view rest = path.substr(kScheme.size());
    if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
    const std::size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    std::string_view h = rest.substr(0, colon);
    // An IPv6 address is written in brackets: tcp://[::1]:4001.
    if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
    const std::string_view p = rest.substr(colon + 1);
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), value);
    if (ec != std::errc() || end != p.data() + p.size() || value == 0 || value > 65535)
        return false;
    host = std::string(h);
    port = static_cast<uint16_t>(value);
    return !host.empty();
}

StreamLine::StreamLine() : living_(std::make_shared<bool>(true)) {
    stale_.setSingleShot(true);
    stale_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&stale_, &QTimer::timeout, [this] {
        if (queued() > 0) deliver(true);
    });
}

StreamLine::~StreamLine() {
    *living_ = false;
    // Without an event loop left (the program's end) nothing would delete it later.
    if (device_ && QCoreApplication::instance() == nullptr) {
        device_->disconnect();
        device_->close();
        device_.reset();
    }
    close();
}

bool StreamLine::isTcp(std::string_view path) { return path.substr(0, 6) == "tcp://"; }

int StreamLine::open(const std::string &path, long baud, int parity, int dataBits, int stopBits) {
    close();
    error_.clear();
    if (path.empty()) {
        error_ = "no device";
        return -3;
    }
    path_ = path;
    tcp_ = isTcp(path);
    if (tcp_) {
        std::string host;
        uint16_t port = 0;
        if (!tcpAddress(path, host, port)) {
            error_ = "not of the form tcp://HOST:PORT";
            return -3;
        }
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QString::fromStdString(host), port);
        if (!socket->waitForConnected(kConnectTimeoutMs)) {
            error_ = socket->errorString().toStdString();
            return -4;
        }
        // Commands are a few bytes each: out at once, not gathered.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
        QObject::connect(socket.get(), &QTcpSocket::disconnected, [this] { markDead(); });
        // A wait that timed out (a quiet line) is no fault of the connection.
        QObject::connect(socket.get(), &QTcpSocket::errorOccurred,
                         [this](QAbstractSocket::SocketError e) {
                             if (e != QAbstractSocket::SocketTimeoutError) markDead();
                         });
        device_ = std::move(socket);
    } else {
        auto serial = std::make_unique<QSerialPort>();
        serial->setPortName(QString::fromStdString(path));
        if (!serial->open(QIODevice::ReadWrite)) {
            error_ = serial->errorString().toStdString();
            return -4;
        }
        // A program holding the device's exclusive lock is talking to it: it is not ours to
        // use. The lock is ours while the port is open, for the same reason.
        if (::flock(static_cast<int>(serial->handle()), LOCK_EX | LOCK_NB) != 0) {
            serial->close();
            error_ = "another program holds the device";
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
        QObject::connect(
            serial.get(), &QSerialPort::errorOccurred, [this](QSerialPort::SerialPortError e) {
                if (e == QSerialPort::ResourceError || e == QSerialPort::ReadError ||
                    e == QSerialPort::DeviceNotFoundError || e == QSerialPort::PermissionError)
                    markDead();
            });
        device_ = std::move(serial);
    }
    QObject::connect(device_.get(), &QIODevice::readyRead, [this] { onReadyRead(); });
    clearQueue();
    alive_ = true;
    timeout_ = 1.0;
    lastByte_.start();
    return 0;
}

void StreamLine::close() {
    stale_.stop();
    if (device_) {
        device_->disconnect();
        device_->close();
        // The object may be inside one of its own signals: delete it later.
        device_.release()->deleteLater();
    }
    clearQueue();
    alive_ = false;
    callback_ = nullptr;
}

bool StreamLine::isOpen() const { return device_ && device_->isOpen(); }

bool StreamLine::alive() {
    if (!isOpen()) return false;
    if (alive_) {
        int fd = -1;
        if (tcp_) {
            auto *socket = static_cast<QTcpSocket *>(device_.get());
            if (socket->state() != QAbstractSocket::ConnectedState) {
                markDead();
                return false;
            }
            fd = static_cast<int>(socket->socketDescriptor());
        } else {
            fd = static_cast<int>(static_cast<QSerialPort *>(device_.get())->handle());
        }
        // Pick up a hang-up that no read has noticed yet: a closed far end of a
        // pseudo-terminal, an unplugged adapter, a connection the far end closed.
        pollfd pfd{fd, static_cast<short>(POLLIN | (tcp_ ? POLLRDHUP : 0)), 0};
        if (::poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL | POLLRDHUP))) {
            // What arrived before the close is still the line's: it goes into the queue.
            waitForBytes(0);
            markDead();
        }
    }
    return alive_;
}

// A hung-up line stays dead until it is opened again. Its device is closed (later, outside the
// signal that reported it) so that a device that is gone does not keep waking the event loop
// with the same error.
void StreamLine::markDead() {
    if (!alive_) return;
    alive_ = false;
    QIODevice *device = device_.get();
    std::weak_ptr<bool> living = living_;
    QTimer::singleShot(0, [this, living, device] {
        if (living.expired() || device_.get() != device || alive_ || !device->isOpen()) return;
        // Lines that came with a closed connection are handed on before the socket goes.
        if (queued() > 0) deliver(false);
        if (device_.get() == device && !alive_ && device->isOpen()) device->close();
    });
}

void StreamLine::onReadyRead() {
    if (!device_) return;
    const QByteArray bytes = device_->readAll();
    if (bytes.isEmpty()) return;
    inq_.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    lastByte_.restart();
    deliver(false);
}

void StreamLine::deliver(bool timedOut) {
    if (!callback_ || inCallback_) return;
    if (queued() > 0) {
        const qint64 left = static_cast<qint64>(timeout_ * 1000) - lastByte_.elapsed();
        stale_.start(static_cast<int>(std::max<qint64>(left, 0)) + 2);
    }
    if (!timedOut && !lineWaiting(127, eventChar_)) return;
    inCallback_ = true;
    // The callback may close this line (and a new callback be set): call a copy.
    const Callback callback = callback_;
    const std::weak_ptr<bool> living = living_;
    callback(timedOut);
    if (living.expired()) return;
    inCallback_ = false;
    if (queued() == 0) stale_.stop();
}

bool StreamLine::waitForBytes(int ms) {
    if (!device_) return false;
    const bool ready = device_->bytesAvailable() > 0 || device_->waitForReadyRead(ms);
    const QByteArray bytes = device_->readAll();
    if (bytes.isEmpty()) return ready;
    inq_.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    lastByte_.restart();
    return true;
}

std::size_t StreamLine::find(char c) const {
    const std::size_t at = inq_.find(c, head_);
    return at == std::string::npos ? at : at - head_;
}

void StreamLine::consume(std::size_t n) {
    head_ += n;
    if (head_ == inq_.size()) {
        clearQueue();
    } else if (head_ > 4096 && head_ > inq_.size() / 2) {
        inq_.erase(0, head_);
        head_ = 0;
    }
}

void StreamLine::clearQueue() {
    inq_.clear();
    head_ = 0;
}

void StreamLine::flushInput() {
    if (device_) device_->readAll();
    clearQueue();
}

void StreamLine::flushOutput() {
    if (device_ && !tcp_) static_cast<QSerialPort *>(device_.get())->clear(QSerialPort::Output);
}

int StreamLine::drain(int quietMs, int maxMs) {
    if (!device_) return -2;
    const bool wasInCallback = inCallback_;
    inCallback_ = true;  // what arrives now is dropped, not handed to the reader
    std::size_t dropped = queued();
    clearQueue();
    QElapsedTimer total;
    total.start();
    while (alive_ && device_ && total.elapsed() < maxMs) {
        const int wait = static_cast<int>(std::min<qint64>(quietMs, maxMs - total.elapsed()));
        if (wait <= 0 || !device_->waitForReadyRead(wait)) break;
        dropped += static_cast<std::size_t>(device_->readAll().size()) + queued();
        clearQueue();
    }
    if (device_) device_->readAll();
    dropped += queued();
    clearQueue();
    stale_.stop();
    inCallback_ = wasInCallback;
    return static_cast<int>(std::min<std::size_t>(dropped, 0x7fffffff));
}

bool StreamLine::lineWaiting(int count, int terminator) const {
    if (queued() == 0) return false;
    const std::size_t limit = std::min(queued(), static_cast<std::size_t>(std::max(count, 1)));
    if (find(static_cast<char>(terminator)) < limit) return true;
    if (queued() >= static_cast<std::size_t>(count)) return true;
    return lastByte_.elapsed() >= static_cast<qint64>(timeout_ * 1000);
}

int StreamLine::readTerm(char *buffer, int count, int terminator) {
    if (!device_ || !buffer || count <= 0) return -2;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const std::size_t term = find(static_cast<char>(terminator));
        if (term != std::string::npos && term < static_cast<std::size_t>(count)) {
            std::copy_n(data(), term, buffer);
            consume(term + 1);
            return static_cast<int>(term);
        }
        if (queued() >= static_cast<std::size_t>(count)) {
            std::copy_n(data(), count, buffer);
            consume(static_cast<std::size_t>(count));
            return count;
        }
        // Wait for the rest of the line, up to the time-out since the last byte.
        const qint64 left = static_cast<qint64>(timeout_ * 1000) - lastByte_.elapsed();
        if (left <= 0 || !alive_ || waited.elapsed() > static_cast<qint64>(timeout_ * 1000)) break;
        waitForBytes(static_cast<int>(left));
    }
    const std::size_t n = std::min(queued(), static_cast<std::size_t>(count));
    std::copy_n(data(), n, buffer);
    consume(n);
    return static_cast<int>(n);
}

int StreamLine::write(const char *buffer, int count) {
    if (!device_ || !buffer || count < 0) return -2;
    const qint64 n = device_->write(buffer, count);
    if (n < 0) {
        markDead();
        return -1;
    }
    // Out now, also where no event loop runs (a port search, a headless command).
    if (tcp_)
        static_cast<QTcpSocket *>(device_.get())->flush();
    else
        static_cast<QSerialPort *>(device_.get())->flush();
    if (device_->bytesToWrite() > 0) device_->waitForBytesWritten(200);
    return static_cast<int>(n);
}

void StreamLine::setCallback(Callback callback, int terminator) {
    callback_ = std::move(callback);
    eventChar_ = terminator;
    if (!device_ || !callback_ || queued() == 0) return;
    std::weak_ptr<bool> living = living_;
    QTimer::singleShot(0, [this, living] {
        if (!living.expired()) deliver(false);
    });
}
