// Where a link's commands go and its reply lines come from: one interface for a serial port on a
// device path, a raw TCP connection to a serial device server, and a fake line in tests.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

class Transport {
public:
    // A received line, without its carriage return (a piece of an overlong line, or one whose
    // carriage return never came, arrives as a line of its own).
    using Receiver = std::function<void(std::string_view line)>;

    virtual ~Transport() = default;
    // Opens the line; false with the reason in error().
    virtual bool open() { return true; }
    virtual void close() {}
    // Sends a command text; the bytes written, or -1 when the line is not alive.
    virtual int write(std::string_view text) = 0;
    // Open, and no hang-up or closed connection since.
    virtual bool alive() = 0;
    // Drops what has arrived and not been handed on yet.
    virtual void flushInput() {}
    // Drops what arrives until the line has been quiet for `quietMs` (at most `maxMs`): the
    // bytes dropped (0: the line was quiet).
    virtual int drain(int /*quietMs*/, int /*maxMs*/) { return 0; }
    // Lines received go to `receiver`, from the event loop.
    void setReceiver(Receiver receiver) { receiver_ = std::move(receiver); }
    // The device path or "tcp://HOST:PORT", for messages.
    virtual std::string name() const { return {}; }
    const std::string &error() const { return error_; }

protected:
    void receive(std::string_view line) {
        if (receiver_) receiver_(line);
    }
    std::string error_;

private:
    Receiver receiver_;
};
