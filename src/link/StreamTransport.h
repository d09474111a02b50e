// A transport on a device path: a serial port (pseudo-terminals included) or, for
// "tcp://HOST:PORT", a raw TCP connection to a serial device server. Either is read as the
// serial layer reads a port: lines up to the carriage return, pieces of 127 bytes, a piece
// whose carriage return has not come within the time-out handed on as it is.
#pragma once

#include <memory>
#include <string>

#include "link/LoggerLink.h"
#include "link/Transport.h"

class StreamLine;

class StreamTransport : public Transport {
public:
    // `path`: a device path or "tcp://HOST:PORT"; `settings`: the serial line's settings
    // (a TCP line ignores them).
    explicit StreamTransport(std::string path, const PortSettings &settings = {});
    ~StreamTransport() override;

    bool open() override;
    void close() override;
    int write(std::string_view text) override;
    bool alive() override;
    void flushInput() override;
    int drain(int quietMs, int maxMs) override;
    std::string name() const override { return path_; }
    bool tcp() const;

private:
    void receiveWaiting();
    std::string path_;
    PortSettings settings_;
    std::unique_ptr<StreamLine> line_;
    char buffer_[kSerialQueueSize + 1] = {};
};
