// One byte line to a device: a serial port (a device path, pseudo-terminals included) or a raw
// TCP connection ("tcp://HOST:PORT", as serial device servers offer). Received bytes go into an
// input queue that never drops data; reads take them up to a terminator, and a callback runs
// from the event loop when a terminated line (or a piece that has waited the time-out) is there.
// The serial layer's COM ports are lines of this kind, and so is every link's transport.
#pragma once

#include <QElapsedTimer>
#include <QIODevice>
#include <QTimer>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class StreamLine {
public:
    // Called from the event loop when a line waits; `timedOut`: a piece without its terminator
    // has waited the time-out.
    using Callback = std::function<void(bool timedOut)>;

    StreamLine();
    ~StreamLine();
    StreamLine(const StreamLine &) = delete;
    StreamLine &operator=(const StreamLine &) = delete;

    // "tcp://..." names a TCP line; tcpAddress splits a well-formed "tcp://HOST:PORT".
    static bool isTcp(std::string_view path);
    static bool tcpAddress(std::string_view path, std::string &host, uint16_t &port);

    // Opens `path` (closing what was open). 0 on success; negative: -3 no path, -4 the device
    // cannot be opened (or the connection was refused or timed out), -5 another program holds
    // the device's lock. A TCP line ignores the serial settings.
    int open(const std::string &path, long baud, int parity, int dataBits, int stopBits);
    void close();
    bool isOpen() const;
    // Open and no error or hang-up reported since (a closed far end of a pseudo-terminal, an
    // unplugged adapter, a closed connection).
    bool alive();
    const std::string &path() const { return path_; }
    // The reason of the last failed open, for a person.
    const std::string &error() const { return error_; }

    void setTimeout(double seconds) { timeout_ = seconds; }
    void flushInput();
    void flushOutput();
    std::size_t queued() const { return inq_.size() - head_; }
    // Empties the input and drops what arrives until nothing has come for `quietMs`, or for at
    // most `maxMs`; nothing of it reaches the callback. Returns the bytes dropped.
    int drain(int quietMs, int maxMs);
    // True when a read can complete at once: the queue holds the terminator, a piece of `count`
    // bytes, or a line whose rest has not come within the time-out.
    bool lineWaiting(int count, int terminator) const;
    // Reads up to count bytes, stopping after the terminator (consumed, not stored). Waits up to
    // the time-out for more bytes. Returns the count stored, negative on error.
    int readTerm(char *buffer, int count, int terminator);
    // Writes and flushes; the bytes written, -1 when the line is dead.
    int write(const char *buffer, int count);
    // The callback runs when `terminator` arrives (or a piece waited the time-out); none: null.
    void setCallback(Callback callback, int terminator);

private:
    void onReadyRead();
    void deliver(bool timedOut);
    void markDead();
    bool waitForBytes(int ms);
    const char *data() const { return inq_.data() + head_; }
    std::size_t find(char c) const;
    void consume(std::size_t n);
    void clearQueue();

    std::unique_ptr<QIODevice> device_;
    bool tcp_ = false;
    std::string path_, error_;
    // Received bytes not yet read: inq_[head_..]. Reads advance head_; the consumed front is
    // dropped once it outweighs the rest, so a long download costs no quadratic copying.
    std::string inq_;
    std::size_t head_ = 0;
    bool alive_ = false;
    double timeout_ = 1.0;
    Callback callback_;
    int eventChar_ = 13;
    QElapsedTimer lastByte_;  // time of the last received byte
    QTimer stale_;            // fires when a partial line has waited the time-out
    bool inCallback_ = false;
    // Set while the object lives: callbacks posted to the event loop check it.
    std::shared_ptr<bool> living_;
};
