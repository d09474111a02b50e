// The archive: every download, real-time run and imported data file kept in one database, each
// reading once per logger, series and time, so that overlapping downloads add only what is new
// and the same records twice add nothing. The database is a SQLite file of this PC by default,
// or a PostgreSQL server many PCs share; then each PC's file is also the queue of what has not
// reached the server yet. The schema and its view are described in docs/archive.md.
//
// The archive knows no window: it reads a record set and fills one, and the commands decide
// what to say about it. Every statement binds its values; nothing from outside becomes SQL.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "measure/RecordSet.h"

namespace archive::sql {
class Connection;
}

namespace archive {

// The schema version this build creates and reads; older files are migrated on opening.
inline constexpr int kSchemaVersion = 5;

// Where the archive lives, from [Archive] of local.ini ("Database =", "Enabled =") or the
// command line.
struct Location {
    bool enabled = true;
    std::string path;     // the SQLite file (with a central server: its local queue)
    std::string central;  // a libpq connection string or URI; empty: the SQLite file only
    std::string error;    // set: no usable archive (the reason, for a message)
};
// `database` as [Archive] "Database =" or --database gives it: empty for archive.db in
// `programDir`, "sqlite:PATH", a plain file path, or a libpq connection string or URI
// ("postgresql://vrx@db.example/varnex", "service=varnex"; its password never: ~/.pgpass).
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
    // The series (key, unit) of the set's columns as another archive keeps them, and their
    // labels (the titles they were archived under; empty: the columns' titles now); empty:
    // the columns' keys (devices/SeriesKey.h) and units.
    std::vector<std::pair<std::string, std::string>> series;
    std::vector<std::string> labels;
    // The logger entry and the fingerprint another archive keeps the records under; empty: the
    // set's identifier and its records' fingerprint.
    std::string identifier, fingerprint;
};

// What adding a record set did.
struct AddResult {
    bool added = false;       // a download row was written
    int64_t download = 0;     // its number, or the one that already holds the same records
    int64_t records = 0;      // records of the set
    int64_t readings = 0;     // values of the set (gaps left out)
    int64_t newReadings = 0;  // of them, new to the archive
    // The logger entry the records went to. It is the identifier, unless readings archived for
    // that identifier at the same times hold other values: then the records are another
    // logger's of the same name (or changed ones) and go to an entry of their own, "TWIN [2]",
    // and `differsFrom` names the identifier whose readings differ.
    std::string logger, differsFrom;
    // One line for the user: "download 4: 120 records, 240 readings (120 new)" or
    // "the same records are already archived as download 2: nothing added"; a logger entry of
    // their own is named after it.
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
    // The identifier the records carry: the logger's name when they were downloaded, which a
    // later rename does not change (`identifier` is the logger's name now).
    std::string downloadedAs;
};

struct LoggerRow {
    int64_t id = 0;
    std::string identifier, model, firmware;
    int deviceType = 0;
    int64_t downloads = 0;
    // When the logger was last downloaded (0: never): the newest download's archivedAt, or for
    // an imported data file its last record (it was saved after the logger's download, not when
    // it was imported).
    int64_t lastDownload = 0;
    int64_t lastRecord = 0;                 // UTC time of the newest reading's record (0: none)
    std::vector<std::string> earlierNames;  // names it had before renames, oldest first
};

// A logger renamed through this program (vrx setup --id, the window's identifier).
struct Rename {
    int deviceType = 0;
    std::string model;     // the model code the logger sent; empty: the model table's
    std::string from, to;  // its identifier before and after
    int64_t at = 0;        // UTC seconds; 0: now
    std::string host;      // empty: this PC's host name
};

// What recording a rename did.
struct RenameResult {
    bool recorded = false;  // a rename row was written (false: the archive had it already)
    int64_t downloads = 0;  // downloads of the logger that go on under the new name
    // The archive holds another logger under the new name already: the rename is recorded with
    // that logger, and the downloads archived under the old name stay with their own entry.
    bool apart = false;
    Rename rename;
    // One line for the user: "FRIDGE-3 is now KITCHEN-1: its 2 downloads go on under the new
    // name".
    std::string text() const;
};

// An excursion: the readings of one logger's series beyond a limit, by the one rule of the
// statistics (measure/Statistics.h ExcursionFinder).
struct Excursion {
    std::string identifier, model;
    std::string series;   // the series' label (the column title it was first archived under)
    std::string key;      // its language-independent key ("temperature")
    int64_t start = 0;    // UTC seconds of the first reading beyond
    int64_t end = 0;      // of the first reading back within, else the last one + its interval
    bool open = false;    // still beyond at the logger's last reading
    int64_t seconds = 0;  // time beyond: readings × interval
    double peak = 0;      // the highest (above a high limit) or lowest value
    int64_t readings = 0;
};

struct ExcursionQuery {
    // The series: its key ("temperature"), or a column title in any language file of the
    // program directory ("Temp(oC)", "Temperatur") or the title without its unit ("Temp").
    std::string series;
    double limit = 0;
    bool high = true;  // above `limit`; false: below it
    std::string logger;
    int64_t from = INT64_MIN, to = INT64_MAX;
};

// What pushing the queue to the central server did.
struct PushResult {
    int64_t downloads = 0;    // downloads sent
    int64_t already = 0;      // of them, the server held the same records already
    int64_t readings = 0;     // readings sent
    int64_t newReadings = 0;  // of them, new to the server
    int64_t waiting = 0;      // downloads still queued (after a failure)
    int64_t elsewhere = 0;    // downloads another sync sent meanwhile
    int64_t renames = 0;      // renames sent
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
    // With `create` false it is opened to read only: a missing file is an error (reading an
    // archive never makes one), nothing waits for a writer's lock, and a file of an older
    // schema is not migrated but refused with a message that says so.
    bool open(const std::string &path, bool create = true);
    // The archive a location names: its SQLite file, or its central server (whose schema
    // only init() creates or migrates; a server of another version is refused).
    bool open(const Location &where, bool create = true);
    // Opens the archive a location names and creates or migrates its schema (on a server: as
    // its owner role).
    bool init(const Location &where);
    const std::string &error() const { return error_; }
    int schemaVersion();
    bool central() const;
    // Where it is, for messages: the file's path or the server ("postgresql host/db").
    const std::string &name() const { return name_; }

    // Adds the set's records (all of them, whatever range is chosen) with their identity.
    bool add(const RecordSet &set, const Provenance &provenance, AddResult &result);

    bool list(const ListFilter &filter, std::vector<DownloadRow> &rows);
    bool loggers(std::vector<LoggerRow> &rows);
    // Download `id` back into `set` as it was archived: its identity, its record times and the
    // values of its series (readings another download brought are the same readings). False
    // with error() for an unknown download.
    bool restore(int64_t id, RecordSet &set);
    // The series the archive holds: each one's key and label, in order of key.
    bool series(std::vector<std::pair<std::string, std::string>> &rows);
    // Records a rename: the logger's entry takes the new name and keeps the old one as an
    // earlier name, so that its next downloads continue its history (and a data file of the
    // old name with records from before the rename is archived with it).
    bool rename(const Rename &rename, RenameResult &result);
    // Each logger's excursions beyond a limit, in order of logger and time.
    bool excursions(const ExcursionQuery &query, std::vector<Excursion> &rows);

    // Sends the renames and downloads of this (local) archive that `central` does not have yet,
    // oldest first (renames before downloads), each in a transaction of its own; `progress`
    // hears after each download.
    bool push(Archive &central, PushResult &result,
              const std::function<void(const PushResult &)> &progress = {});
    // Downloads waiting to be pushed.
    int64_t queued();
    // Renames waiting to be pushed.
    int64_t queuedRenames();

    // The download that holds the same records of the same logger (their fingerprint), or 0;
    // false with error() when the archive cannot be read.
    bool holds(const RecordSet &set, int64_t &download);
    // Notes whether the data file of download `download` was written (a PC's own note, kept
    // in its file only): a download whose file was not written is not collected yet.
    bool noteDataFile(int64_t download, const std::string &path, bool written);
    // The last note of download `download` says its data file was not written.
    bool fileUnwritten(int64_t download);
    // A statement on the server that runs longer than `ms` is given up with an error.
    bool limitStatements(int ms);
    // The server's connection is gone: open it again before the next statement.
    bool lost() const;

    // One number from a statement of the program's own (tests, benchmarks, tools).
    bool number(const std::string &sql, int64_t &value);

private:
    bool pushRenames(Archive &central, PushResult &result);
    bool fail(const std::string &what);
    bool migrate();
    bool checkVersion();
    std::unique_ptr<sql::Connection> db_;
    std::string error_, name_;
};

// What keeping a record set did, as one line for the message line or standard error.
struct Kept {
    bool ok = false;     // the records are in the archive (or were already)
    bool added = false;  // they were new to it
    int64_t download = 0;
    bool central = false;  // local.ini names a server: the line says whether they reached it
    std::string line;      // e.g. "archive: download 4: 120 records, 240 readings (120 new)"
};
// Adds `set` to the archive local.ini of `programDir` names, when it is enabled: the one way
// the window and the headless commands archive. Never throws and never waits long: a failing
// archive is only reported in the result's line. `complete` false marks an interrupted
// download; `origin` names the port (empty: the set's own origin).
Kept keep(const RecordSet &set, bool complete, const std::string &origin,
          const std::string &programDir);

// The model a logger entry is named by: the code the logger sent, else the model table's code
// of its number (a data file names only the number), else "type N".
std::string modelName(int deviceType, const std::string &sentCode);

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
