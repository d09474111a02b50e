// One logger's life on one line: the line opened, the logger identified and asked its status by
// its own link's sequencer, its records downloaded as the start button downloads them, one quiet
// watch over all of it. What happens is told, as typed events, to every subscriber: the front
// end that drives the session (the collector, a command, the window) and whoever else listens
// (alarms, a broker, a web view). Nothing here is global: a process runs as many sessions as it
// has loggers, each with its own transport, link and record set.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "link/LoggerLink.h"
#include "link/Transport.h"
#include "measure/RecordSet.h"

namespace engine {

class Session;

// What happened, in the order it happens.
enum class Happening {
    Opened,       // the line is open
    Identified,   // the logger said who it is (identifier, model)
    Status,       // its status is known: `announced` values to download
    Progress,     // downloading: `percent`, `values` of `announced` (at most once a second)
    Complete,     // every announced value arrived
    Interrupted,  // the download ended early (`text`: why); what arrived stays in records()
    Failed,       // the session ended without records (`text`: why, with the line's diagnosis)
    Closed,       // the line is closed; outcome() is final
};

// How a session ended.
enum class Outcome {
    Running,
    Complete,     // every announced value arrived (or the logger holds none)
    Incomplete,   // the logger went quiet before the announced values arrived
    LinkLost,     // the line hung up (unplugged, the connection closed)
    Interrupted,  // stopped by its owner (SIGINT, SIGTERM, the user)
    NoAnswer,     // the line opened but no logger answered
    PortError,    // the line could not be opened
};

struct SessionEvent {
    SessionEvent(Happening happening = Happening::Opened) : what(happening) {}  // NOLINT
    Happening what;
    long values = -1;     // values received; -1: none to tell
    long announced = -1;  // values the logger announced; -1: not known
    int percent = -1;     // Progress
    std::string text;     // the detail for a person
};

class SessionSubscriber {
public:
    virtual ~SessionSubscriber() = default;
    virtual void sessionEvent(Session &session, const SessionEvent &event) = 0;
};

class Session : public LinkListener {
public:
    // `line` is the logger's line; `port` names it for people (a --ports entry, a device path).
    Session(std::unique_ptr<Transport> line, std::string port);
    ~Session() override;
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // Subscribers hear every event from then on, in the order they subscribed; one that goes
    // away unsubscribes first.
    void subscribe(SessionSubscriber *subscriber);
    void unsubscribe(SessionSubscriber *subscriber);

    // Opens the line; false (after a Failed and a Closed event) when it cannot be opened.
    bool start(int64_t now);
    // The sequencer's tick (the main window's period).
    void tick();
    // The quiet watch: the line, the replies due, the download's progress and end. `now` in ms.
    void watch(int64_t now);
    // The owner stops it: a download under way ends as interrupted with what arrived.
    void interrupt(const std::string &why);

    bool ended() const { return outcome_ != Outcome::Running; }
    Outcome outcome() const { return outcome_; }
    const std::string &port() const { return port_; }
    Transport &line() { return *line_; }
    LoggerLink &link() { return link_; }
    const LoggerLink &link() const { return link_; }
    RecordSet &records() { return records_; }
    const RecordSet &records() const { return records_; }
    // The logger's identifier (trailing blanks cut) and model once identified, else empty.
    std::string identifier() const;
    std::string model() const;

    // How long a logger may stay silent before the session gives up on it.
    static constexpr int64_t kQuietMs = 5000;
    static constexpr int64_t kProgressMs = 1000;

    // LinkListener
    void identified(LoggerLink &link) override;
    void recordStored(LoggerLink &link) override;
    void downloadComplete(LoggerLink &link) override;
    void message(LoggerLink &, const char *) override {}

private:
    enum class Phase { Identifying, Downloading, Done };

    void tell(SessionEvent event);
    void fail(Outcome outcome, const std::string &reason, bool diagnose = true);
    void end(bool complete, Outcome outcome, const std::string &reason);
    void lineHungUp();
    void progress(int64_t now, bool force);
    void close();

    std::unique_ptr<Transport> line_;
    std::string port_;
    RecordSet records_;
    LoggerLink link_{records_, this};
    std::vector<SessionSubscriber *> subscribers_;
    Phase phase_ = Phase::Identifying;
    Outcome outcome_ = Outcome::Running;
    int64_t since_ = 0;          // the opening, then the download command
    int64_t identifiedAt_ = -1;  // the identify reply
    int64_t lastRecordAt_ = -1;
    int64_t lastProgressAt_ = -1;
    int lastPercent_ = -1;
    bool complete_ = false;
    bool recordArrived_ = false;
};

const char *happeningName(Happening what);

}  // namespace engine
