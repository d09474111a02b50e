// The archive: every download, real-time run and imported data file kept in one SQLite
// database (libsqlite3), each reading once per logger, series and time, so that overlapping
// downloads add only what is new and the same records twice add nothing. The schema and its
// view are described in docs/archive.md.
//
// The archive knows no window: it reads a record set and fills one, and the commands decide
// what to say about it. Every statement binds its values; nothing from outside becomes SQL.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "measure/RecordSet.h"

struct sqlite3;

namespace archive {

// The schema version this build creates and reads; older files are migrated on opening.
inline constexpr int kSchemaVersion = 1;

// Where the archive lives, from [Archive] of local.ini ("Database =", "Enabled =") or the
// command line.
struct Location {
    bool enabled = true;
    std::string path;     // the SQLite file (with a central server: its local queue)
    std::string central;  // a libpq connection string or URI; empty: the SQLite file only
    std::string error;    // set: no usable archive (the reason, for a message)
};
// `database` as [Archive] "Database =" or --database gives it: empty for archive.db in
// `programDir`, "sqlite:PATH", or a plain file path.
Location locationOf(const std::string &database, const std::string &programDir);
// [Archive] of `programDir`/local.ini; a missing file or section gives the default.
Location configuredLocation(const std::string &programDir);

// Who archives: this PC and this program.
struct Provenance {
    std::string host;  // empty: this PC's host name
    std::string programVersion;
    std::string origin;      // where the records came from (a port); empty: the set's origin
    bool complete = true;    // false: an interrupted download
    int64_t archivedAt = 0;  // UTC seconds; 0: now
};

// What adding a record set did.
struct AddResult {
    bool added = false;       // a download row was written
    int64_t download = 0;     // its number, or the one that already holds the same records
    int64_t records = 0;      // records of the set
    int64_t readings = 0;     // values of the set (gaps left out)
    int64_t newReadings = 0;  // of them, new to the archive
    // One line for the user: "download 4: 120 records, 240 readings (120 new)" or
    // "the same records are already archived as download 2: nothing added".
    std::string text() const;
};

// One download as the archive lists it. Times are UTC seconds; utcOffset (seconds east of
// UTC) is the offset of the PC's zone the records' wall clock was read in.
struct DownloadRow {
    int64_t id = 0;
    std::string identifier, model, host, programVersion, source, origin, unitSystem, sha256;
    int deviceType = 0;
    int64_t archivedAt = 0, firstTime = 0, lastTime = 0;
    int utcOffset = 0;
    int interval = 0, selection = 0;
    int64_t records = 0, newReadings = 0;
    bool complete = true;
};

struct LoggerRow {
    int64_t id = 0;
    std::string identifier, model, firmware;
    int deviceType = 0;
    int64_t downloads = 0;
    int64_t lastDownload = 0;  // archivedAt of the newest download (0: none)
    int64_t lastRecord = 0;    // UTC time of the newest reading's record (0: none)
};

struct ListFilter {
    std::string logger;                        // identifier; empty: every logger
    int64_t from = INT64_MIN, to = INT64_MAX;  // downloads whose records reach into [from, to]
};

class Archive {
public:
    Archive();
    ~Archive();
    Archive(const Archive &) = delete;
    Archive &operator=(const Archive &) = delete;

    // Opens the SQLite file (created when missing, migrated to kSchemaVersion, WAL mode).
    // False with error() when it cannot be opened or is newer than this build.
    // With `create` false a missing file is an error (reading an archive never makes one).
    bool open(const std::string &path, bool create = true);
    const std::string &error() const { return error_; }
    int schemaVersion();

    // Adds the set's records (all of them, whatever range is chosen) with their identity.
    bool add(const RecordSet &set, const Provenance &provenance, AddResult &result);

    bool list(const ListFilter &filter, std::vector<DownloadRow> &rows);
    bool loggers(std::vector<LoggerRow> &rows);
    // Download `id` back into `set` as it was archived: its identity, its record times and the
    // values of its series (readings another download brought are the same readings). False
    // with error() for an unknown download.
    bool restore(int64_t id, RecordSet &set);

private:
    bool exec(const char *sql);
    bool fail(const std::string &what);
    bool migrate();
    sqlite3 *db_ = nullptr;
    std::string error_;
};

// What keeping a record set did, as one line for the message line or standard error.
struct Kept {
    bool ok = false;    // the records are in the archive (or were already)
    bool added = false; // they were new to it
    int64_t download = 0;
    std::string line;   // e.g. "archive: download 4: 120 records, 240 readings (120 new)"
};
// Adds `set` to the archive local.ini of `programDir` names, when it is enabled: the one way
// the window and the headless commands archive. Never throws and never waits long: a failing
// archive is only reported in the result's line. `complete` false marks an interrupted
// download; `origin` names the port (empty: the set's own origin).
Kept keep(const RecordSet &set, bool complete, const std::string &origin,
          const std::string &programDir);

// The PC's offset from UTC (seconds east) for a wall-clock time code of the logger's clock,
// in the zone of TZ; the earlier of the two readings in a repeated hour.
int utcOffsetOf(uint32_t timeCode);
// UTC seconds of a wall-clock time code read with a fixed offset.
int64_t utcOf(uint32_t timeCode, int utcOffset);
// "YYYY-MM-DD HH:MM:SS+HH:MM": UTC seconds shown in the wall clock of an offset.
std::string wallText(int64_t utc, int utcOffset);
// UTC seconds of a local date and time of the PC's zone ("YYYY-MM-DD HH:MM:SS" fields).
int64_t utcOfLocal(int year, int month, int day, int hour, int minute, int second);

}  // namespace archive
