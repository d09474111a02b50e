#include "link/StreamTransport.h"

#include "platform/StreamLine.h"

namespace {
constexpr int kCarriageReturn = 13;
}

StreamTransport::StreamTransport(std::string path, const PortSettings &settings)
    : path_(std::move(path)), settings_(settings), line_(std::make_unique<StreamLine>()) {}

StreamTransport::~StreamTransport() = default;

bool StreamTransport::tcp() const { return StreamLine::isTcp(path_); }

bool StreamTransport::open() {
    error_.clear();
    if (line_->open(path_, settings_.BaudRate, settings_.Parity, settings_.DataBits,
                    settings_.StopBits) < 0) {
        error_ = line_->error();
        return false;
    }
    if (!line_->alive()) {
        error_ = "the line is not usable";
        line_->close();
        return false;
    }
    line_->setTimeout(1.0);
    line_->flushInput();
    line_->flushOutput();
    line_->setCallback([this](bool) { receiveWaiting(); }, kCarriageReturn);
    return true;
}

void StreamTransport::close() { line_->close(); }

// Every complete line waiting is handed on in this one call. A partial line is left for later
// unless it has waited the time-out, so the event loop never stalls on it.
void StreamTransport::receiveWaiting() {
    while (line_->queued() > 0 && line_->lineWaiting(kSerialQueueSize, kCarriageReturn)) {
        const int n = line_->readTerm(buffer_, kSerialQueueSize, kCarriageReturn);
        if (n < 0) return;
        if (n > 0) receive(std::string_view(buffer_, static_cast<std::size_t>(n)));
        if (!line_->isOpen()) return;  // the receiver closed the line
    }
}

int StreamTransport::write(std::string_view text) {
    if (!line_->alive()) return -1;
    return line_->write(text.data(), static_cast<int>(text.size()));
}

bool StreamTransport::alive() { return line_->alive(); }

void StreamTransport::flushInput() { line_->flushInput(); }

int StreamTransport::drain(int quietMs, int maxMs) {
    if (!line_->isOpen()) return 0;
    return line_->drain(quietMs, maxMs);
}
