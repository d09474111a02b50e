// The keeper: the archive written off the caller's thread. A front end hands it a record set
// and returns at once; the keeper adds a copy to the PC's SQLite file and then sends it on to
// the central server when local.ini names one, and hands what it did (a Kept, the same one line
// as archive::keep says) to a completion the front end gives. The completion runs on one of the
// keeper's threads: a front end with an event loop posts it onto its own thread.
//
// Two threads, each owning its connections: the writer adds to the PC's file (fast, so a
// download is durable there within moments, whatever the server does), the sender talks to the
// server. A server that does not answer holds only the sender: keeping, and every other
// download, goes on. What the sender could not send waits in the PC's file (its `pushes` rows
// say what reached the server), for the next keep that reaches it or for vrx archive --sync.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "archive/Archive.h"
#include "measure/RecordSet.h"

namespace archive {

// A record set to keep, with what the front end knows of it.
struct KeepRequest {
    bool complete = true;      // false: an interrupted download
    std::string origin;        // the port (empty: the set's own origin)
    std::string programDir;    // whose local.ini [Archive] names the archive
    std::string dataFile;      // the data file the front end wrote for it (empty: none)
    bool fileWritten = false;  // that file was written
};

// What a keep or a sync did, for its completion.
struct KeepOutcome {
    Kept kept;            // the line as archive::keep gives it
    PushResult pushed;    // a sync: what reached the server
    bool synced = false;  // a sync: the server has every download of the PC's file
    std::string server;   // a sync: the server's name, once it was reached
    std::string why;      // a sync: why not everything reached the server
    int64_t waiting = 0;  // a sync: the downloads left waiting in the PC's file
    std::string dataFile;
    bool fileWritten = false;
};

class Keeper {
public:
    using Done = std::function<void(const KeepOutcome &)>;

    Keeper();
    // Ends as finish(0) does: what is not done waits in the PC's file.
    ~Keeper();
    Keeper(const Keeper &) = delete;
    Keeper &operator=(const Keeper &) = delete;

    // Queues a copy of `set` (the caller may clear or reuse it at once); `done` hears the
    // outcome on a keeper thread. A set of no records is not queued: `done` is not called.
    void keep(const RecordSet &set, const KeepRequest &request, Done done);
    // Queues the record of a rename of a logger made through this program (in the archive
    // local.ini of `programDir` names, when it is enabled): the PC's file takes it, then the
    // server. `done` hears the outcome on a keeper thread (its line empty when the archive is
    // off).
    void rename(const Rename &rename, const std::string &programDir, Done done);
    // Queues a send of what waits in the PC's file of `where` to its server.
    // `progress` hears after each download sent.
    void sync(const Location &where, Done done,
              std::function<void(const PushResult &)> progress = {});
    // Connects to the server local.ini of `programDir` names (when it names one) ahead of the
    // first keep, so that a server out of reach is known before a download ends.
    void connectAhead(const std::string &programDir);

    // Waits until every queued job is done, at most `ms`; true when none is left.
    bool drain(int ms);
    // Waits until the additions to the PC's file queued so far are made (a moment; at most the
    // file's busy timeout when another writer holds it), then at most `ms` for every job.
    bool settle(int ms);
    // Jobs queued and not done yet.
    int pending() const;
    // Ends the keeper: the additions to the PC's file under way or queued are finished (they
    // are quick; at most a few seconds when the file is locked) and told as ever, what waits for
    // the server is left in the PC's file, and completions are no longer called. A sender blocked
    // on the server is left behind and ends with the process. Returns the line to tell about what
    // is left ("2 downloads wait in …/archive.db for vrx archive --sync"), empty when nothing is.
    std::string finish(int ms);

    // How long a server found out of reach is not tried again (a keep then waits in the file
    // at once); the default is 30 s.
    void setRetryAfter(int ms);
    // How long a statement on the server may run before it is given up; the default is 10 s.
    // Applies to connections opened after the call.
    void setStatementLimit(int ms);

    struct State;

private:
    std::shared_ptr<State> state_;
};

// The line that tells what waits in `path` for the server: "1 download waits in PATH for vrx
// archive --sync"; empty when nothing waits or the file cannot be read.
std::string waitingLine(const std::string &path);

namespace detail {
// The addition to the PC's file that keep() and the keeper's writer make, told in `kept`; true
// when it was made and a central server is named (the records go on to it).
bool addLocally(const RecordSet &set, const KeepRequest &request, const Location &where,
                Kept &kept);
// The rename the keeper's writer records in the PC's file, told in `kept` as addLocally tells.
bool renameLocally(const Rename &rename, const Location &where, Kept &kept);
// "2 downloads wait in PATH for vrx archive --sync".
std::string waitsText(int64_t waiting, const std::string &path);
}  // namespace detail

}  // namespace archive
