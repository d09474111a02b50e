// A logger's line without a port: what a link sends is recorded, and the test decides whether
// the line is alive. With RecordingListener, a test drives one LoggerLink without an event loop.
#pragma once

#include <string>
#include <vector>

#include "link/LoggerLink.h"

namespace vrxtest {

class FakeLine : public Transport {
public:
    int write(std::string_view text) override {
        if (!alive_) return -1;
        sent.emplace_back(text);
        return static_cast<int>(sent.back().size());
    }
    // A line from the logger, handed to the link as the event loop hands received lines.
    void deliver(std::string_view line) { receive(line); }
    bool alive() override { return alive_; }
    void setAlive(bool alive) { alive_ = alive; }

    // The commands sent, each with its carriage return.
    std::vector<std::string> sent;

private:
    bool alive_ = true;
};

// Each call of the link as one word ("identified", "status", "record", "complete",
// "interrupted", "reading", "acknowledged", "identity lost", "message: <text>"), in order. Calls
// also go on to `next` when one is given (the window's listener, say).
class RecordingListener : public LinkListener {
public:
    explicit RecordingListener(LinkListener *next = nullptr) : next_(next) {}
    void identified(LoggerLink &l) override {
        note("identified", [&] { next_->identified(l); });
    }
    void statusKnown(LoggerLink &l) override {
        note("status", [&] { next_->statusKnown(l); });
    }
    void recordStored(LoggerLink &l) override {
        note("record", [&] { next_->recordStored(l); });
    }
    void downloadComplete(LoggerLink &l) override {
        note("complete", [&] { next_->downloadComplete(l); });
    }
    void downloadInterrupted(LoggerLink &l) override {
        note("interrupted", [&] { next_->downloadInterrupted(l); });
    }
    void readingArrived(LoggerLink &l) override {
        note("reading", [&] { next_->readingArrived(l); });
    }
    void commandAcknowledged(LoggerLink &l) override {
        note("acknowledged", [&] { next_->commandAcknowledged(l); });
    }
    void lineLost(LoggerLink &l) override {
        note("line lost", [&] { next_->lineLost(l); });
    }
    void identityLost(LoggerLink &l) override {
        note("identity lost", [&] { next_->identityLost(l); });
    }
    void portChosen(LoggerLink &l) override {
        note("port chosen", [&] { next_->portChosen(l); });
    }
    void portSearchFailed(LoggerLink &l, const std::string &text) override {
        note("port search failed", [&] { next_->portSearchFailed(l, text); });
    }
    void message(LoggerLink &l, const char *text) override {
        if (withMessages) calls.push_back(std::string("message: ") + (text ? text : ""));
        if (next_ != nullptr)
            next_->message(l, text);
        else
            LinkListener::message(l, text);
    }

    std::vector<std::string> calls;
    bool withMessages = false;  // messages are noted too

private:
    template <class Forward>
    void note(const char *what, Forward forward) {
        calls.emplace_back(what);
        if (next_ != nullptr) forward();
    }
    LinkListener *next_;
};

}  // namespace vrxtest
