// vrx collect: one logger on one port, from the opening of its port to the file saved and the
// records archived. The logger's life is the engine's session (its own line, link and record
// set, so several loggers are read at once in one process); this subscriber turns what it hears
// into the collector's events and keeps the records: the data file, the archive, the report.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Session.h"
#include "measure/RecordSet.h"

namespace archive {
class Keeper;
}

namespace batch::collect {

// What happened on a port, for one line of standard output.
struct Event {
    std::string port;   // as the collector names it (--ports entry or device path)
    std::string event;  // found, downloading, saved, archived, already collected, ...
    std::string logger, model;
    std::string path;      // the file saved (saved, report)
    long values = -1;      // values received; -1: none to tell
    long announced = -1;   // values the logger announced; -1: not known
    int percent = -1;      // downloading
    int64_t download = 0;  // the archive's download number (archived, already collected)
    std::string text;      // the detail for a person
};
using EventSink = std::function<void(const Event &)>;

// The events of a session told once the archive has kept its records: the archive's own
// first, then those after it (the report's). Told once, on the collector's thread: when the
// keeper is done, or at the collector's end for what the keeper left.
struct Deferred {
    EventSink sink;
    std::vector<Event> after;
    bool told = false;
    void release(const std::optional<Event> &archived) {
        if (told) return;
        told = true;
        if (archived) sink(*archived);
        for (const Event &e : after) sink(e);
    }
};

// How a session ended.
enum class Outcome {
    Running,
    Complete,          // saved (or already collected, or a logger holding nothing)
    AlreadyCollected,  // the same records are in the archive and their file is written
    Incomplete,        // the logger went quiet before the announced values arrived
    LinkLost,          // the line hung up (unplugged)
    Interrupted,       // SIGINT or SIGTERM
    NoAnswer,          // the port opened but no logger answered
    PortError,         // the port could not be opened
    OutputError,       // the data file could not be written
};

// Where the files go and what goes with them.
struct SessionSettings {
    std::string outputDir;   // DIR of DIR/<identifier>/<identifier>_<first record>.csv
    std::string programDir;  // the archive's and the report's settings
    bool report = false;     // the PDF report beside the data file
    // Keeps the records in the archive off the session's thread; its events ("archived", "not
    // archived") come later through the event loop. Null: nothing is archived.
    archive::Keeper *keeper = nullptr;
    // The sessions' deferred events, for the collector to release at its end.
    std::vector<std::shared_ptr<Deferred>> *deferred = nullptr;
};

class Session : public engine::SessionSubscriber {
public:
    // The collector's side of the engine's session `session` on `port` (as the collector
    // names it): it subscribes to it, and unsubscribes when it goes.
    Session(engine::Session &session, std::string port, const SessionSettings &settings,
            EventSink sink);
    ~Session() override;
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    bool ended() const { return outcome_ != Outcome::Running; }
    Outcome outcome() const { return outcome_; }

    // engine::SessionSubscriber
    void sessionEvent(engine::Session &session, const engine::SessionEvent &e) override;

    // The file a complete (or partial) download of `set` is saved as under `dir`:
    // dir/<identifier>/<identifier>_<first record YYYYMMDD-HHMMSS>[-partial].csv, the identifier
    // made safe for a file name.
    static std::string filePath(const std::string &dir, const RecordSet &set, bool partial);
    // `path` when no file has that name yet, else the first free "…-2.csv", "…-3.csv" …; the
    // name is taken at once by an empty file the save then replaces.
    static std::string reserveName(const std::string &path);
    static std::string safeName(const std::string &identifier);

private:
    Event event(const char *name, std::string text = {}) const;
    void tell(const Event &e) const { sink_(e); }
    // The download ended: saved unless already collected, then queued for the archive, then
    // the report.
    void keepRecords(bool complete, Outcome outcome);
    // The same records are in the archive (as `download`) and their file was written.
    bool alreadyCollected(int64_t &download) const;

    engine::Session &engine_;
    std::string port_;
    SessionSettings settings_;
    EventSink sink_;
    Outcome outcome_ = Outcome::Running;
};

}  // namespace batch::collect
