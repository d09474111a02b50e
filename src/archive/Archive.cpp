// The archive on either engine: adding a record set, listing, restoring; the schema scripts
// are the engines' own (Sqlite.cpp, Postgres.cpp).
#include "archive/Archive.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <unordered_map>

#include "archive/IdentityMigration.h"
#include "archive/SeriesMigration.h"
#include "archive/Sql.h"
#include "archive/ValueMigration.h"
#include "devices/ModelTable.h"
#include "devices/SeriesKey.h"
#include "devices/meter.h"
#include "files/DataFile.h"
#include "files/Fingerprint.h"
#include "locale/Utf8.h"
#include "platform/Ini.h"
#include "time/Clock.h"

namespace archive {

namespace {

// Seconds from 1970-01-01 to the logger clock's epoch, 2010-01-01 00:00:00.
constexpr int64_t kClockEpoch = 1262304000;
// strnlen stops at the field's end, so a field filled to its last byte with no terminator is still
// read within its bounds.
std::string fixedText(const char *field, std::size_t cap) { return {field, strnlen(field, cap)}; }

// Readings of one logger, series and time whose values differ by more than this are two
// readings (the smallest step a value is printed in is 0.001).
constexpr double kSameValue = 0.0005;
// Logger entries of one identifier whose records differ ("TWIN", "TWIN [2]" ...): at most.
constexpr int kMaxEntries = 99;

// The entry `n` (from 1) of an identifier: the identifier, then "TWIN [2]" ...
std::string entryName(const std::string &identifier, int n) {
    // The first entry keeps the bare identifier and n = 2 gives "TWIN [2]". restore() takes the
    // suffix off again through entryBase, so the two must agree on this form.
    return n == 1 ? identifier : identifier + " [" + std::to_string(n) + "]";
}

using sql::entryBase;

// The unit of a column title: the text of its last parentheses ("Temp(oC)" gives "oC"), else
// the unit system.
std::string unitOf(const std::string &title, bool imperial) {
    // The search goes back from the last ')' to the nearest '(' before it, so a later unclosed '('
    // does no harm: in "A(b) (c" it finds the pair around "b".
    const std::size_t close = title.rfind(')');
    const std::size_t open =
        close == std::string::npos ? std::string::npos : title.rfind('(', close);
    // The length leaves out both parentheses: in "Temp(oC)" open is 4 and close is 7, so two
    // characters from index 5 are taken. Empty parentheses give an empty unit, not the unit
    // system.
    if (open != std::string::npos) return title.substr(open + 1, close - open - 1);
    return imperial ? "imperial" : "metric";
}

// These words are stored in downloads.source. sourceOf() reads them back and the query in
// loggers() compares with 'file', so a changed word must change there too and in the rows already
// stored.
std::string sourceName(RecordSource source) {
    switch (source) {
        case RecordSource::RealTime:
            return "realtime";
        case RecordSource::DataFile:
            return "file";
        // Every source other than the two above is stored as a download, and sourceOf() takes any
        // unknown word as one too.
        default:
            return "download";
    }
}

RecordSource sourceOf(const std::string &name) {
    if (name == "realtime") return RecordSource::RealTime;
    if (name == "file") return RecordSource::DataFile;
    return RecordSource::Download;
}

std::string hostName() {
    // The buffer starts as zeros and its last byte is not offered to gethostname, so a name that
    // is cut short still ends in a NUL.
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) return "localhost";
    return name;
}

// The records a data file of the set writes: within the store and the columns' series.
int archivedRecords(const RecordSet &set, const std::vector<DataFileColumn> &columns) {
    // The highest series number among the columns is what recordsIn() is asked about. No columns,
    // or a store that is not placed, gives 0, which add() takes as "nothing to archive" and not as
    // an error.
    const RecordStoreT &rs = set.RecordStore;
    int highest = 0;
    for (const DataFileColumn &c : columns) highest = c.series > highest ? c.series : highest;
    if (!rs.placed() || highest == 0) return 0;
    return rs.recordsIn(highest);
}

// Shared by checkVersion() and migrate(), so a reader and a writer refuse a newer archive in the
// same words.
std::string newerSchema(int64_t have) {
    return "the archive has schema version " + std::to_string(have) +
           ", newer than this program's " + std::to_string(kSchemaVersion);
}

}  // namespace

// ---- Times ----------------------------------------------------------------------------------

namespace {

// The zone's offset (seconds east of UTC) at a UTC instant.
int offsetAt(int64_t utc) {
    // Uses the zone of the process. An instant that localtime_r cannot convert counts as offset 0,
    // that is UTC.
    const time_t t = static_cast<time_t>(utc);
    struct tm f {};
    if (!localtime_r(&t, &f)) return 0;
    return static_cast<int>(f.tm_gmtoff);
}

// The offset a wall-clock time (its fields read as if they were UTC) is read in: the offsets the
// zone has around it are the candidates, and one fits when the zone has it at the instant it
// gives. mktime is not asked: with tm_isdst = -1 its answer for a repeated hour depends on what
// it was asked before in the process.
int offsetOfWall(int64_t wall) {
    tzset();  // TZ as it is now (localtime_r alone may keep the zone it first read)
    // The true instant is the wall time less an offset of under a day, so one day back and one day
    // on lie on either side of it. A single clock change near the wall time therefore shows up as
    // two different candidates.
    const int before = offsetAt(wall - 86400), after = offsetAt(wall + 86400);
    bool found = false;
    // Starting from the earlier offset settles the skipped hour. With +1 h going to +2 h at 01:00
    // UTC, wall 02:30 fits neither: less 3600 it is 01:30 UTC, where 7200 holds, and less 7200 it
    // is 00:30 UTC, where 3600 holds. So 3600 stays.
    int best = before;
    for (const int candidate : {before, after, offsetAt(wall)}) {
        // A candidate must hold at the very instant it produces. With +2 h going back to +1 h at
        // 01:00 UTC, wall 02:30 gives 00:30 UTC with 7200 and 01:30 UTC with 3600. Both fit, and
        // the test below keeps 7200.
        if (offsetAt(wall - candidate) != candidate) continue;
        // A repeated hour: the earlier of the two instants, the one of the larger offset.
        if (!found || candidate > best) best = candidate;
        found = true;
    }
    // A wall time the zone skips (the hour clocks go forward) is read with the offset before.
    return best;
}

}  // namespace

// With offset 0, utcOf() gives the logger's wall clock read as if it were UTC, which is the form
// offsetOfWall() expects.
int utcOffsetOf(uint32_t timeCode) { return offsetOfWall(utcOf(timeCode, 0)); }

// The sum is made in 64 bits because a large time code plus the epoch does not fit in 32. Time
// code 3600 at an offset of 3600 gives 1262304000, the epoch itself.
int64_t utcOf(uint32_t timeCode, int utcOffset) {
    return kClockEpoch + static_cast<int64_t>(timeCode) - utcOffset;
}

// The offset is added first and the fields are then taken with gmtime_r, so the text depends on
// the offset passed in and not on the zone of this PC.
std::string wallText(int64_t utc, int utcOffset) {
    const time_t t = static_cast<time_t>(utc + utcOffset);
    struct tm f {};
    gmtime_r(&t, &f);
    // The sign is printed on its own and the size is made positive before dividing: -12600 becomes
    // 210 minutes and prints as "-03:30".
    const int minutes = (utcOffset < 0 ? -utcOffset : utcOffset) / 60;
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d%c%02d:%02d", f.tm_year + 1900,
                  f.tm_mon + 1, f.tm_mday, f.tm_hour, f.tm_min, f.tm_sec, utcOffset < 0 ? '-' : '+',
                  minutes / 60, minutes % 60);
    return text;
}

// The inverse direction for times given as local fields, with the full year and the month from 1.
// timegm carries fields beyond their range over, so hour 24 is hour 0 of the next day. The zone's
// offset is then found as for a logger's time code.
int64_t utcOfLocal(int year, int month, int day, int hour, int minute, int second) {
    struct tm f {};
    f.tm_year = year - 1900;
    f.tm_mon = month - 1;
    f.tm_mday = day;
    f.tm_hour = hour;
    f.tm_min = minute;
    f.tm_sec = second;
    const int64_t wall = static_cast<int64_t>(timegm(&f));
    return wall - offsetOfWall(wall);
}

// ---- Where ----------------------------------------------------------------------------------

Location locationOf(const std::string &database, const std::string &programDir) {
    Location where;
    // An empty program folder means the current directory; without the "." the path would be
    // /archive.db at the root.
    const std::string local = (programDir.empty() ? std::string(".") : programDir) + "/archive.db";
    if (database.empty()) {
        where.path = local;
        return where;
    }
    // Tested before the '=' test below, so a file whose path holds a '=' can still be named:
    // "sqlite:/data/a=b.db" gives the path /data/a=b.db. The 7 is the length of the prefix.
    if (database.rfind("sqlite:", 0) == 0) {
        where.path = database.substr(7);
        if (where.path.empty()) where.error = "sqlite: names no file";
        return where;
    }
    // Besides the two URL forms, any text with a '=' counts as a server, as in the connection
    // string "host=db dbname=logs".
    if (database.rfind("postgresql:", 0) == 0 || database.rfind("postgres:", 0) == 0 ||
        database.find('=') != std::string::npos) {
        // A server: this PC's file holds what has not reached it yet.
        where.path = local;
        where.central = database;
        // An empty target means the server text was refused. central is then cleared, and open()
        // looks at error before anything else, so the local path set above is not quietly used in
        // its place.
        if (sql::postgresTarget(database, where.error).empty()) where.central.clear();
        return where;
    }
    where.path = database;
    // Anything else is taken as the path of a file, exactly as written.
    return where;
}

// Without a readable local.ini the defaults stand: the archive is enabled and is archive.db in the
// program's folder.
Location configuredLocation(const std::string &programDir) {
    IniText ini;
    std::string database;
    bool enabled = true;
    if (ini.readFile(programDir + "/local.ini")) {
        database = ini.value("Archive", "Database").value_or("");
        const std::string on = ini.value("Archive", "Enabled").value_or("1");
        // Just these four words switch the archive off. Any other value, even an empty one, leaves
        // it on.
        enabled = !(on == "0" || IniNameEquals(on, "no") || IniNameEquals(on, "false") ||
                    IniNameEquals(on, "off"));
    }
    // The location is worked out even when the archive is disabled; it is for the caller to look
    // at enabled.
    Location where = locationOf(database, programDir);
    where.enabled = enabled;
    return where;
}

// ---- The database ---------------------------------------------------------------------------

std::string AddResult::text() const {
    // Meant for a result of an add() that returned true. A failed add() also leaves added false
    // and download 0, which would read here as "no records". A download number without added is
    // the earlier download holding the same records.
    char line[200];
    if (!added && download > 0)
        std::snprintf(line, sizeof line,
                      "the same records are already archived as download %lld: nothing added",
                      static_cast<long long>(download));
    else if (!added)
        std::snprintf(line, sizeof line, "no records: nothing archived");
    else
        std::snprintf(line, sizeof line, "download %lld: %lld records, %lld readings (%lld new)",
                      static_cast<long long>(download), static_cast<long long>(records),
                      static_cast<long long>(readings), static_cast<long long>(newReadings));
    // differsFrom holds the bare identifier and logger the entry the records went to, so the text
    // reads, for example, that readings differ from those of "TWIN" and are kept as "TWIN [2]".
    if (added && !differsFrom.empty())
        return line + ("; its readings differ from those archived for " + differsFrom +
                       " at the same times (another logger of that name, or changed records):"
                       " kept as the logger " +
                       logger);
    return line;
}

Archive::Archive() = default;
Archive::~Archive() = default;

// Also false while nothing is open, so false alone does not say that a file is in use.
bool Archive::central() const { return db_ && db_->engine() == sql::Engine::Postgres; }

// Returns false in every case, so callers can write "return fail(...)" or "ok || fail(...)". It
// reads the database's error as it stands now, so it has to be called before another statement or
// a rollback can replace it. It replaces what error_ held.
bool Archive::fail(const std::string &what) {
    error_ = what + (db_ ? ": " + db_->error() : std::string());
    if (db_ && db_->damaged()) error_ += sql::damagedHint(name_);
    return false;
}

// The path is taken literally: the prefixes that locationOf() understands are not looked at here.
bool Archive::open(const std::string &path, bool create) {
    Location where;
    where.path = path;
    return open(where, create);
}

// Whatever was open before is closed first, even when the new location turns out to be unusable.
// After a false return db_ is empty, and the other methods report that the archive is not open.
bool Archive::open(const Location &where, bool create) {
    error_.clear();
    db_.reset();
    if (!where.error.empty()) {
        error_ = where.error;
        return false;
    }
    // For a server the create flag has no effect: the schema must already match, and only init()
    // migrates it. An ordinary client therefore never changes the schema that other programs
    // share.
    if (!where.central.empty()) {
        name_ = sql::postgresTarget(where.central, error_);
        if (name_.empty()) return false;
        db_ = sql::openPostgres(where.central, error_);
        if (!db_) return false;
        if (!checkVersion()) {
            // The texts from checkVersion() do not name the database, so its name goes in front
            // here, before db_ is dropped.
            error_ = name_ + ": " + error_;
            db_.reset();
            return false;
        }
        return true;
    }
    name_ = where.path;
    // A reader opens the file to read only and never migrates it: it needs no writer's lock
    // and works on a file it may not write.
    db_ = sql::openSqlite(where.path, create ? sql::Access::Create : sql::Access::Read, error_);
    if (!db_) return false;
    // A writer brings the file up to this program's schema, while a reader needs it to match
    // already.
    if (create ? !migrate() : !checkVersion()) {
        error_ = where.path + ": " + error_;
        db_.reset();
        return false;
    }
    return true;
}

// A file is handled by open() with create set. For a server this is the one place that calls
// migrate(), and it leaves the connection open for use on success.
bool Archive::init(const Location &where) {
    if (where.central.empty()) return open(where, true);
    error_.clear();
    db_.reset();
    name_ = sql::postgresTarget(where.central, error_);
    if (name_.empty()) return false;
    db_ = sql::openPostgres(where.central, error_);
    if (!db_) return false;
    if (!migrate()) {
        error_ = name_ + ": " + error_;
        return false;
    }
    return true;
}

// Returns 0 when nothing is open, when no version is recorded and when the query fails, so 0 does
// not prove a new archive. checkVersion() runs its own query to be able to tell a failure apart.
int Archive::schemaVersion() {
    if (!db_) return 0;
    int64_t version = 0;
    if (!db_->prepare("SELECT coalesce(max(version), 0) FROM schema_version")->single(version))
        return 0;
    return static_cast<int>(version);
}

// Needs an open db_. The version must match exactly, because the statements in this class are
// written for one schema.
bool Archive::checkVersion() {
    int64_t have = 0;
    if (!db_->prepare("SELECT coalesce(max(version), 0) FROM schema_version")->single(have)) {
        // A damaged database and one without the version table both fail this query. Damage is
        // asked about first, so that a broken file is not answered with the advice to create an
        // archive.
        if (db_->damaged()) return fail("reading the schema version");
        error_ = "holds no archive yet: vrx archive --init creates it";
        return false;
    }
    if (have > kSchemaVersion) {
        error_ = newerSchema(have);
        return false;
    }
    if (have < kSchemaVersion) {
        error_ = "the archive has schema version " + std::to_string(have) +
                 ", older than this program's " + std::to_string(kSchemaVersion) +
                 ": vrx archive --init migrates it";
        return false;
    }
    return true;
}

// All steps and their version rows go in one transaction, so a failure at any step leaves the
// schema as it was before the call.
bool Archive::migrate() {
    if (!db_->begin()) {
        error_ = db_->error();
        return false;
    }
    // The work sits in a lambda so that each early return, wherever it happens, comes to the one
    // rollback below. Each failing path sets error_ before it returns.
    const bool ok = [this] {
        // Two programs migrating one server at once: the second waits, then finds it done.
        if (!db_->lockLogger(0) ||
            !db_->exec("CREATE TABLE IF NOT EXISTS schema_version ("
                       " version INTEGER PRIMARY KEY, applied_at BIGINT NOT NULL)")) {
            error_ = db_->error();
            return false;
        }
        // On a table just created this is 0. The highest version serves only to refuse a newer
        // archive; which steps are due is decided from the single rows, so a gap in them is
        // noticed.
        const int have = schemaVersion();
        if (have > kSchemaVersion) {
            error_ = newerSchema(have);
            return false;
        }
        // Every step not recorded is made, in order (a file's steps are 1 .. its version; a
        // step recorded already is not made again).
        std::vector<bool> done(kSchemaVersion + 1, false);
        {
            // The block releases this query before the steps below change the schema.
            auto st = db_->prepare("SELECT version FROM schema_version");
            if (!st->run()) return fail("reading the schema version");
            while (st->next())
                if (const int64_t v = st->integer(0); v >= 1 && v <= kSchemaVersion)
                    done[static_cast<std::size_t>(v)] = true;
            if (st->failed()) return fail("reading the schema version");
        }
        // The step at index v makes version v + 1, while done is indexed by the version itself.
        // With versions 1 to 4 recorded, v = 4 is the first index to do work, and it makes version
        // 5.
        const std::vector<std::string> &steps = db_->migrations();
        for (int v = 0; v < kSchemaVersion; ++v) {
            if (done[static_cast<std::size_t>(v + 1)]) continue;
            // Versions 3, 4 and 5 have a part in code that runs before the step's own script and
            // in the same transaction. If that part fails, its script is not run.
            if (v + 1 == 3 && !sql::keySeriesColumns(*db_, error_)) {
                error_ = "migration to schema version 3: " + error_;
                return false;
            }
            if (v + 1 == 4 && !sql::roundReadings(*db_, error_)) {
                error_ = "migration to schema version 4: " + error_;
                return false;
            }
            if (v + 1 == 5 && !sql::nameDownloads(*db_, error_)) {
                error_ = "migration to schema version 5: " + error_;
                return false;
            }
            if (!db_->exec(steps[static_cast<std::size_t>(v)])) {
                error_ =
                    "migration to schema version " + std::to_string(v + 1) + ": " + db_->error();
                return false;
            }
            // Each version is recorded right after its step. Both are committed together, so a row
            // cannot exist for a step that was undone.
            auto st =
                db_->prepare("INSERT INTO schema_version (version, applied_at) VALUES ($1, $2)");
            st->bind(1, int64_t{v + 1}).bind(2, static_cast<int64_t>(std::time(nullptr)));
            if (!st->run()) return fail("recording the schema version");
        }
        return true;
    }();
    if (!ok) {
        db_->rollback();
        return false;
    }
    if (!db_->commit()) {
        error_ = db_->error();
        return false;
    }
    return true;
}

// The statement is run as it stands, with nothing bound, and must give one integer. On failure its
// text becomes the start of the error.
bool Archive::number(const std::string &statement, int64_t &value) {
    if (!db_) return fail("the archive is not open");
    return db_->prepare(statement)->single(value) || fail(statement);
}

// Returns true in three cases: the records were added, the same records were there already, or
// there were none; result tells which. Series, logger entry, columns, readings and the download
// row are written in one transaction. The order matters: the series ids are needed to compare
// readings, and the comparison chooses the logger entry.
bool Archive::add(const RecordSet &set, const Provenance &p, AddResult &result) {
    result = {};
    error_.clear();
    if (!db_) return fail("the archive is not open");
    const LoggerInfo &info = set.logger;
    const std::vector<DataFileColumn> columns = dataFileColumns(set);
    const int count = archivedRecords(set, columns);
    result.records = count;
    // Leaves before the transaction starts, with added false and download 0.
    if (count == 0) return true;
    const RecordStoreT &rs = set.RecordStore;
    const bool imperial = imperialUnit(info.LoggerUnit);

    // The records' fingerprint (files/Fingerprint.h): the same records of the same logger,
    // downloaded again or read from the data file of a download, give the same one.
    const std::string digest = p.fingerprint.empty() ? recordsFingerprint(set) : p.fingerprint;
    // One offset, that of the first record, serves for all of them. The UTC times then keep the
    // spacing of the logger's clock across a change of the local clocks, and restore() can find
    // every record again from this single stored value.
    const int offset = utcOffsetOf(rs.TimeCodes[0]);
    // Text is UTF-8 on every engine: bytes that are not become U+FFFD (the data file keeps them).
    // The identifier the records carry, and the logger entry they go to (another archive's
    // entry when it names one).
    const std::string carried =
        validUtf8(fixedText(info.LoggerIdentifier, sizeof info.LoggerIdentifier));
    // The name the records are filed under, which may change below when the logger was renamed.
    // carried does not change and is stored with the download.
    std::string identifier = p.identifier.empty() ? carried : validUtf8(p.identifier);
    // The code the logger sent names the model; without one (a data file) the model table does,
    // and does not replace a code a download brought.
    const std::string sent = validUtf8(fixedText(info.ModelCode, sizeof info.ModelCode));
    // sent is kept apart from model because the logger's row is treated differently when no code
    // was sent; see the flag bound as $5 below.
    const std::string model = modelName(info.DeviceType, sent);
    const std::string firmware = validUtf8(fixedText(info.VersionText, sizeof info.VersionText));
    // The records' times in UTC, and where each is.
    std::vector<int64_t> times(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        times[static_cast<std::size_t>(i)] = utcOf(rs.TimeCodes[i], offset);

    // From here on every way out passes the commit or the rollback at the end.
    if (!db_->begin()) return fail("cannot write the archive");
    // A return of true can come early, when the same records are found, and still goes through the
    // commit below.
    const bool ok = [&] {
        std::vector<int64_t> seriesIds;
        // Columns whose series an earlier column of the same series number already holds.
        std::vector<bool> repeated(columns.size(), false);
        {
            // A new series is labelled with the column's title; an existing one keeps its label.
            auto put = db_->prepare(
                "INSERT INTO series (name, unit, label) VALUES ($1, $2, $3) ON CONFLICT DO "
                "NOTHING");
            auto get = db_->prepare("SELECT id FROM series WHERE name = $1 AND unit = $2");
            // Names and units that came with the records are used only when there is one pair for
            // each column. Otherwise all of them are derived from the columns, since a partial
            // list could not be matched by position. Labels need the same match.
            const bool kept = p.series.size() == columns.size();
            const bool labelled = kept && p.labels.size() == columns.size();
            std::vector<std::pair<std::string, std::string>> named;
            for (std::size_t c = 0; c < columns.size(); ++c) {
                const DataFileColumn &column = columns[c];
                std::string name = kept ? p.series[c].first : column.key;
                std::string unit = kept ? p.series[c].second : unitOf(column.title, imperial);
                // For an air velocity column this unit takes the place of the one read from the
                // title. A unit that came along with the series is left alone.
                if (const char *velocity =
                        airVelocityUnit(info.DeviceType, column.series, info.DataSelection);
                    velocity && !kept)
                    unit = velocity;
                name = validUtf8(name);
                unit = validUtf8(unit);
                const std::string label =
                    validUtf8(labelled && !p.labels[c].empty() ? p.labels[c] : column.title);
                // Two columns of one name but of two series numbers stay two series: the later
                // one is told apart by its number. Two columns of one series number hold the
                // same readings.
                for (std::size_t e = 0; e < named.size(); ++e)
                    if (named[e].first == name && named[e].second == unit) {
                        // Two columns of series 1 that are both "Temp" in "oC" share one series,
                        // and the second is marked so its readings are not written twice. If the
                        // second is series 3 instead, it becomes "Temp [3]". columns[e] fits
                        // named[e] because each column adds exactly one name.
                        if (columns[e].series == column.series)
                            repeated[c] = true;
                        else
                            name += " [" + std::to_string(column.series) + "]";
                    }
                // The name is stored as finally chosen, so later columns are compared with "Temp
                // [3]" as well.
                named.emplace_back(name, unit);
                put->bind(1, name).bind(2, unit).bind(3, label);
                if (!put->run()) return fail("adding a series");
                // The insert does nothing for a series that exists already, so the id is always
                // looked up and never taken from the insert.
                get->bind(1, name).bind(2, unit);
                int64_t id = 0;
                if (!get->single(id)) return fail("finding a series");
                // One id for each column, repeated ones included, so seriesIds[c] stays in step
                // with columns[c].
                seriesIds.push_back(id);
            }
        }
        // Whether readings of a logger entry at the records' times hold other values than the
        // records: read through the readings' key, one series at a time.
        std::unordered_map<int64_t, int> at;
        // Maps a UTC time to its record. emplace keeps the first entry, so of several records with
        // one time the first is the one compared.
        at.reserve(times.size());
        // The whole range is searched for both ends, so this does not rely on the records being in
        // time order. count is above 0 here, so front() exists.
        int64_t earliest = times.front(), latest = times.front();
        for (int i = 0; i < count; ++i) {
            const int64_t t = times[static_cast<std::size_t>(i)];
            at.emplace(t, i);
            earliest = t < earliest ? t : earliest;
            latest = t > latest ? t : latest;
        }
        auto stored = db_->prepare(
            "SELECT time, value FROM readings WHERE logger_id = $1 AND series_id = $2"
            " AND time BETWEEN $3 AND $4");
        // The return value says whether the archive could be read; the answer itself goes to
        // differ. An entry with no readings at these times gives no difference, which is how a new
        // entry is accepted.
        const auto differs = [&](int64_t logger, bool &differ) {
            differ = false;
            for (std::size_t c = 0; c < columns.size() && !differ; ++c) {
                if (repeated[c]) continue;
                const double *values = rs.series(columns[c].series);
                stored->bind(1, logger).bind(2, seriesIds[c]).bind(3, earliest).bind(4, latest);
                if (!stored->run()) return false;
                while (!differ && stored->next()) {
                    const auto found = at.find(stored->integer(0));
                    // The range query can also return readings from between the records' times;
                    // those say nothing about these records.
                    if (found == at.end()) continue;
                    const double value = values[found->second];
                    // The value is compared in its shown form, as that is what the archive stores.
                    // 21.400 against 21.401 is a difference, being 0.001 apart, while 21.4000
                    // against 21.4003 is not. A gap in the new records contradicts nothing.
                    differ = value != kNoValue &&
                             std::fabs(columns[c].shown(value) - stored->real(1)) > kSameValue;
                }
                if (stored->failed()) return false;
            }
            return true;
        };
        // Records of a name the logger had before a rename made through this program, from
        // before the rename, belong to the logger under its new name (unless another logger
        // has taken the old name since).
        if (p.identifier.empty()) {
            // The time test compares with the latest record, so the rename counts only if all the
            // records are from before it. The logger's present name is returned: after A to B and
            // B to C, old records of A go to C. A caller that names the identifier itself skips
            // this.
            auto renamed = db_->prepare(
                "SELECT l.identifier FROM renames r JOIN loggers l ON l.id = r.logger_id"
                " WHERE l.device_type = $1 AND r.old_identifier = $2 AND r.renamed_at >= $3"
                " AND NOT EXISTS (SELECT 1 FROM loggers o WHERE o.device_type = $1"
                " AND o.identifier = $2) ORDER BY r.renamed_at, r.id LIMIT 1");
            renamed->bind(1, int64_t{info.DeviceType}).bind(2, identifier).bind(3, latest);
            if (!renamed->run()) return fail("finding the logger");
            if (renamed->next()) identifier = renamed->text(0);
            if (renamed->failed()) return fail("finding the logger");
            renamed->finish();
        }
        // The logger's entry: the first of "TWIN", "TWIN [2]" ... that holds the same records,
        // or whose readings at the records' times are these (or that holds none yet).
        int64_t loggerId = 0;
        // With $5 = 0 no code was sent, and a model already known is kept unless it is the "type
        // n" text that modelName() makes up for want of a code. An empty firmware never replaces a
        // known one.
        auto upsert = db_->prepare(
            "INSERT INTO loggers (device_type, identifier, model, firmware)"
            " VALUES ($1, $2, $3, $4) ON CONFLICT (device_type, identifier) DO UPDATE SET"
            " model = CASE WHEN $5 = 0 AND loggers.model NOT LIKE 'type %' THEN loggers.model"
            " ELSE excluded.model END,"
            " firmware = CASE WHEN excluded.firmware = '' THEN loggers.firmware"
            " ELSE excluded.firmware END");
        auto find =
            db_->prepare("SELECT id FROM loggers WHERE device_type = $1 AND identifier = $2");
        auto same = db_->prepare(
            "SELECT id FROM downloads WHERE logger_id = $1 AND sha256 = $2 ORDER BY id LIMIT 1");
        // Say "TWIN" holds 21.4 at a time where these records have 25.0. Entry 1 differs, so n = 2
        // is tried; "TWIN [2]" is unknown, is created without readings and is accepted.
        // Downloading the same records again passes "TWIN" in the same way and finds its
        // fingerprint under "TWIN [2]".
        for (int n = 1;; ++n) {
            // Bounds the search. This is no database failure, so the message is set directly,
            // without the database's error text.
            if (n > kMaxEntries) {
                error_ = "the readings differ from those of " + std::to_string(kMaxEntries) +
                         " loggers named " + identifier + " at the same times";
                return false;
            }
            const std::string entry = entryName(identifier, n);
            find->bind(1, int64_t{info.DeviceType}).bind(2, entry);
            if (!find->run()) return fail("finding the logger");
            const bool known = find->next();
            if (find->failed()) return fail("finding the logger");
            loggerId = known ? find->integer(0) : 0;
            // The lock below needs an id, so a missing entry is created before the lock is taken.
            if (!known) {
                upsert->bind(1, int64_t{info.DeviceType})
                    .bind(2, entry)
                    .bind(3, model)
                    .bind(4, firmware)
                    .bind(5, int64_t{sent.empty() ? 0 : 1});
                if (!upsert->run()) return fail("adding the logger");
                find->bind(1, int64_t{info.DeviceType}).bind(2, entry);
                if (!find->single(loggerId)) return fail("finding the logger");
            }
            // Two PCs archiving the same logger at once: the second sees the first's download.
            if (!db_->lockLogger(loggerId)) return fail("locking the logger");
            same->bind(1, loggerId).bind(2, digest);
            if (!same->run()) return fail("looking for the same records");
            if (same->next()) {
                // The number of the earlier download is handed back while added stays false, which
                // is how the caller recognises a repeat.
                result.download = same->integer(0);
                result.logger = entry;
                return true;
            }
            if (same->failed()) return fail("looking for the same records");
            bool differ = false;
            if (!differs(loggerId, differ)) return fail("comparing with the archived readings");
            // The entry belongs to other records. The bare identifier is noted for the message,
            // not the entry's name, and the next number is tried.
            if (differ) {
                result.differsFrom = identifier;
                continue;
            }
            result.logger = entry;
            // Done only once the entry is chosen, so entries passed over on the way keep their
            // model and firmware. A new entry has just been written with these values.
            if (known) {
                // The model and firmware follow the newest download.
                upsert->bind(1, int64_t{info.DeviceType})
                    .bind(2, entry)
                    .bind(3, model)
                    .bind(4, firmware)
                    .bind(5, int64_t{sent.empty() ? 0 : 1});
                if (!upsert->run()) return fail("adding the logger");
            }
            break;
        }
        if (result.logger == identifier) result.differsFrom.clear();
        // The download's number first: its readings name it, and its row, written last,
        // counts what they brought.
        if (!db_->nextDownloadId(result.download)) return fail("numbering the download");
        {
            auto st = db_->prepare(
                "INSERT INTO download_columns (download_id, position, series_no, series_id)"
                " VALUES ($1, $2, $3, $4)");
            // Repeated columns get a row as well, so the download keeps its full list of columns
            // in their order.
            for (std::size_t c = 0; c < columns.size(); ++c) {
                st->bind(1, result.download)
                    .bind(2, static_cast<int64_t>(c))
                    .bind(3, int64_t{columns[c].series})
                    .bind(4, seriesIds[c]);
                if (!st->run()) return fail("adding the download's columns");
            }
        }
        {
            std::vector<sql::Reading> readings;
            readings.reserve(static_cast<std::size_t>(count) * columns.size());
            for (std::size_t c = 0; c < columns.size(); ++c) {
                if (repeated[c]) continue;
                const double *values = rs.series(columns[c].series);
                // Values as their data file shows them (measure/ShownValue.h).
                for (int i = 0; i < count; ++i)
                    if (values[i] != kNoValue)  // a gap is no reading
                        readings.push_back({seriesIds[c], times[static_cast<std::size_t>(i)],
                                            columns[c].shown(values[i])});
            }
            // Counts all values the records hold, gaps left out, whereas newReadings is filled in
            // by insertReadings().
            result.readings = static_cast<int64_t>(readings.size());
            if (!db_->insertReadings(loggerId, result.download, readings, result.newReadings))
                return fail("adding the readings");
        }
        // The raw time codes are packed as four bytes each, lowest byte first, whatever the byte
        // order of this PC: 0x01020304 is stored as 04 03 02 01. They keep the number and order of
        // the records, including records in which every value is a gap and which therefore have no
        // reading.
        std::string codes(static_cast<std::size_t>(count) * 4, '\0');
        for (int i = 0; i < count; ++i)
            for (int b = 0; b < 4; ++b)
                codes[static_cast<std::size_t>(i) * 4 + static_cast<std::size_t>(b)] =
                    static_cast<char>(rs.TimeCodes[i] >> (8 * b));
        // The numbers bound below follow this column list by position. A new column needs its
        // place in the list, its parameter and its bind changed together.
        auto st = db_->prepare(
            "INSERT INTO downloads (id, logger_id, host, program_version, archived_at,"
            " source, origin, interval_s, unit_system, selection, channel_mask,"
            " utc_offset, first_time, last_time, records, sha256, complete, new_readings,"
            " record_times, identifier) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12,"
            " $13, $14, $15, $16, $17, $18, $19, $20)");
        // Empty fields of the provenance are filled in here: this PC's name for the host, the
        // set's own origin, and the present time when archivedAt is 0. Records taken over from
        // elsewhere can thus keep their original details.
        st->bind(1, result.download)
            .bind(2, loggerId)
            .bind(3, validUtf8(p.host.empty() ? hostName() : p.host))
            .bind(4, p.programVersion)
            .bind(5, p.archivedAt ? p.archivedAt : static_cast<int64_t>(std::time(nullptr)))
            .bind(6, sourceName(set.source))
            .bind(7, validUtf8(p.origin.empty() ? set.origin : p.origin))
            .bind(8, int64_t{info.SampleInterval})
            .bind(9, std::string(imperial ? "imperial" : "metric"))
            .bind(10, int64_t{info.DataSelection})
            .bind(11, int64_t{info.ChannelMask})
            .bind(12, int64_t{offset})
            .bind(13, utcOf(rs.TimeCodes[0], offset))
            .bind(14, utcOf(rs.TimeCodes[count - 1], offset))
            .bind(15, int64_t{count})
            .bind(16, digest)
            .bind(17, int64_t{p.complete ? 1 : 0})
            .bind(18, result.newReadings)
            .blob(19, codes.data(), codes.size())
            .bind(20, carried);
        if (!st->run()) return fail("adding the download");
        result.added = true;
        return true;
    }();
    if (!ok || !db_->commit()) {
        // The reason is saved before the rollback, which could replace the database's error. The
        // lambda has already set error_ for its own failures; only a failed commit needs its text
        // made here.
        const std::string why = ok ? "saving the download: " + db_->error() : error_;
        db_->rollback();
        error_ = why;
        result.added = false;
        // A number was handed out inside the transaction, but no such download exists after the
        // rollback, so the caller must not see it.
        result.download = 0;
        return false;
    }
    return true;
}

namespace {

// The order of these columns is what downloadRow() reads by index. The text ends after the join so
// that a caller can add its own WHERE. Two names are read: the logger's present one and the one
// the records carried.
constexpr const char *kDownloadColumns =
    "SELECT d.id, l.identifier, l.model, d.host, d.program_version, d.source, d.origin,"
    " d.unit_system, d.sha256, l.device_type, d.archived_at, d.first_time, d.last_time,"
    " d.utc_offset, d.interval_s, d.selection, d.records, d.new_readings, d.complete,"
    " d.identifier FROM downloads d JOIN loggers l ON l.id = d.logger_id";

// Reads by position, so a column inserted in the middle of the list above would shift everything
// after it. A new column is best added at the end.
DownloadRow downloadRow(const sql::Query &st) {
    DownloadRow r;
    r.id = st.integer(0);
    r.identifier = st.text(1);
    r.model = st.text(2);
    r.host = st.text(3);
    r.programVersion = st.text(4);
    r.source = st.text(5);
    r.origin = st.text(6);
    r.unitSystem = st.text(7);
    r.sha256 = st.text(8);
    r.deviceType = static_cast<int>(st.integer(9));
    r.archivedAt = st.integer(10);
    r.firstTime = st.integer(11);
    r.lastTime = st.integer(12);
    r.utcOffset = static_cast<int>(st.integer(13));
    r.interval = static_cast<int>(st.integer(14));
    r.selection = static_cast<int>(st.integer(15));
    r.records = st.integer(16);
    r.newReadings = st.integer(17);
    r.complete = st.integer(18) != 0;
    r.downloadedAs = st.text(19);
    return r;
}

}  // namespace

bool Archive::list(const ListFilter &filter, std::vector<DownloadRow> &rows) {
    rows.clear();
    if (!db_) return fail("the archive is not open");
    auto st = db_->prepare(std::string(kDownloadColumns) +
                           " WHERE ($1 = '' OR l.identifier = $1) AND d.last_time >= $2"
                           " AND d.first_time <= $3 ORDER BY d.id");
    // An empty logger matches every logger. The times select downloads that overlap the range: for
    // 100 to 200, a download from 50 to 120 is listed and one from 201 to 300 is not.
    st->bind(1, validUtf8(filter.logger)).bind(2, filter.from).bind(3, filter.to);
    if (!st->run()) return fail("listing the downloads");
    while (st->next()) rows.push_back(downloadRow(*st));
    // next() ends the loop both at the last row and on an error, so only failed() tells whether
    // the list is complete. After a false return rows may hold a part of it.
    return !st->failed() || fail("listing the downloads");
}

// The left join keeps loggers without a download, such as one known only through a rename. They
// get a count of 0 and times of 0. A second query then adds the earlier names.
bool Archive::loggers(std::vector<LoggerRow> &rows) {
    rows.clear();
    if (!db_) return fail("the archive is not open");
    // An imported data file was saved when its logger was downloaded: its last record, not
    // the time of the import, is when.
    auto st = db_->prepare(
        "SELECT l.id, l.identifier, l.model, l.firmware, l.device_type, count(d.id),"
        " coalesce(max(CASE WHEN d.source = 'file' THEN d.last_time ELSE d.archived_at END), 0),"
        " coalesce(max(d.last_time), 0)"
        " FROM loggers l LEFT JOIN downloads d ON d.logger_id = l.id"
        " GROUP BY l.id ORDER BY l.identifier, l.device_type");
    if (!st->run()) return fail("listing the loggers");
    while (st->next()) {
        LoggerRow r;
        r.id = st->integer(0);
        r.identifier = st->text(1);
        r.model = st->text(2);
        r.firmware = st->text(3);
        r.deviceType = static_cast<int>(st->integer(4));
        r.downloads = st->integer(5);
        r.lastDownload = st->integer(6);
        r.lastRecord = st->integer(7);
        rows.push_back(r);
    }
    if (st->failed()) return fail("listing the loggers");
    auto names =
        db_->prepare("SELECT logger_id, old_identifier FROM renames ORDER BY renamed_at, id");
    if (!names->run()) return fail("listing the loggers' earlier names");
    // Maps a logger's id to its position in rows, so the renames can be read in one pass in time
    // order.
    std::unordered_map<int64_t, std::size_t> row;
    for (std::size_t i = 0; i < rows.size(); ++i) row.emplace(rows[i].id, i);
    while (names->next()) {
        const auto found = row.find(names->integer(0));
        // The two queries run one after the other, so a rename can name a logger that the first
        // did not list; it is passed over.
        if (found == row.end()) continue;
        LoggerRow &r = rows[found->second];
        const std::string name = names->text(1);
        // A logger renamed from A to B and back to A lists only B, as A is its present name. A
        // name it had several times appears once, at the place of its first rename.
        if (name != r.identifier &&
            std::find(r.earlierNames.begin(), r.earlierNames.end(), name) == r.earlierNames.end())
            r.earlierNames.push_back(name);
    }
    return !names->failed() || fail("listing the loggers' earlier names");
}

// Rebuilds a record set in three steps: the logger's details from the download's row, the record
// times from the stored time codes, then the values from the readings, matched by UTC time. It
// runs no transaction and writes nothing to the archive.
bool Archive::restore(int64_t id, RecordSet &set) {
    error_.clear();
    if (!db_) return fail("the archive is not open");
    if (!set.placed()) {
        error_ = "no memory for the records";
        return false;
    }
    auto st = db_->prepare(
        "SELECT d.logger_id, l.device_type, l.identifier, l.model, l.firmware,"
        " d.interval_s, d.unit_system, d.selection, d.channel_mask, d.utc_offset,"
        " d.first_time, d.last_time, d.source, d.origin, d.record_times, d.identifier"
        " FROM downloads d JOIN loggers l ON l.id = d.logger_id WHERE d.id = $1");
    st->bind(1, id);
    if (!st->run()) return fail("reading download " + std::to_string(id));
    if (!st->next()) {
        if (st->failed()) return fail("reading download " + std::to_string(id));
        error_ = "the archive holds no download " + std::to_string(id);
        return false;
    }
    const int64_t loggerId = st->integer(0);
    const int offset = static_cast<int>(st->integer(9));
    const int64_t first = st->integer(10), last = st->integer(11);
    const std::string times = st->bytes(14);

    // The set is cleared only once the download is found, so an unknown number leaves it
    // untouched. A failure after this point can leave it partly filled, so it is to be used only
    // after a true return.
    set.clear();
    LoggerInfo info;
    info.DeviceType = static_cast<int8_t>(st->integer(1));
    // The device type must be set before this call. The stored channel mask and selection come
    // after it, so they stand whatever the call fills in.
    getDeviceAttributes(info, false);
    info.ChannelMask = static_cast<int32_t>(st->integer(8));
    info.DataSelection = static_cast<int32_t>(st->integer(7));
    getFeatureNames(info);
    // The identifier the records carry (a rename since does not change them). Without one, a
    // logger entry of its own for records that differ from another logger's of the same
    // identifier ("TWIN [2]") gives back that identifier.
    std::string identifier = st->text(15).empty() ? st->text(2) : st->text(15);
    // The suffix is dropped only when the archive also holds a logger of the same type under the
    // base name. Without that check a logger whose own name ends in " [2]" would lose part of it.
    if (const std::string base = entryBase(identifier); !base.empty() && st->text(15).empty()) {
        auto twin =
            db_->prepare("SELECT count(*) FROM loggers WHERE device_type = $1 AND identifier = $2");
        twin->bind(1, st->integer(1)).bind(2, base);
        int64_t n = 0;
        if (!twin->single(n)) return fail("reading download " + std::to_string(id));
        if (n > 0) identifier = base;
    }
    // A name longer than the field is cut to fit and still terminated.
    std::snprintf(info.LoggerIdentifier, sizeof info.LoggerIdentifier, "%s", identifier.c_str());
    const std::string model = st->text(3);
    // A text such as "type 12" comes from modelName() and was never a code sent by a logger, so it
    // is not put back as one.
    if (model.rfind("type ", 0) != 0)
        std::snprintf(info.ModelCode, sizeof info.ModelCode, "%s", model.c_str());
    std::snprintf(info.VersionText, sizeof info.VersionText, "%s", st->text(4).c_str());
    info.FirmwareVersion = info.VersionText[0] ? firmwareVersionOf(info.VersionText) : 0.0f;
    info.SampleInterval = static_cast<int32_t>(st->integer(5));
    info.LoggerUnit = st->text(6) == "imperial" ? 'I' : 'M';
    const RecordSource source = sourceOf(st->text(12));
    const std::string origin = st->text(13);

    RecordStoreT &rs = set.RecordStore;
    // Four bytes make one record, as packed by add(); spare bytes at the end are ignored. The
    // count is then limited to what the store can hold.
    const int stored = static_cast<int>(times.size() / 4);
    const int count = stored < kMaxRecords ? stored : kMaxRecords;
    // Readings find their record through this map. emplace keeps the first record of a time, so a
    // reading goes to that one.
    std::unordered_map<int64_t, int> index;
    index.reserve(static_cast<std::size_t>(count));
    const auto *bytes = reinterpret_cast<const unsigned char *>(times.data());
    for (int i = 0; i < count; ++i) {
        uint32_t code = 0;
        // The bytes are read as unsigned, since a signed byte of 0x80 or more would spread its
        // sign over the higher bits of the code.
        for (int b = 0; b < 4; ++b) code |= uint32_t{bytes[4 * i + b]} << (8 * b);
        rs.TimeCodes[i] = code;
        index.emplace(utcOf(code, offset), i);
        // All slots start as gaps. add() writes no reading for a gap, so a slot that no reading
        // fills below is correctly left as one. at() can give null, hence the test.
        for (int k = 1; k <= 6; ++k)
            if (double *slot = rs.at(k, i)) *slot = kNoValue;
    }
    rs.RecordCount = count;

    auto cols = db_->prepare(
        "SELECT series_no, series_id FROM download_columns WHERE download_id = $1"
        " ORDER BY position");
    auto values = db_->prepare(
        "SELECT time, value FROM readings WHERE logger_id = $1 AND series_id = $2"
        " AND time BETWEEN $3 AND $4");
    // This query stays open while the readings are fetched, so the inner loop needs a statement of
    // its own, bound afresh for each column.
    cols->bind(1, id);
    if (!cols->run()) return fail("reading download " + std::to_string(id));
    int channels = 0;
    while (cols->next()) {
        const int k = static_cast<int>(cols->integer(0));
        // Only columns whose series number lies within the device's values in a data file count as
        // channels; the readings of the others are restored all the same.
        if (k <= dataFileLayout(info.DeviceType).values) ++channels;
        // Readings are asked for by logger, series and time, not by download, because a reading
        // shared with an earlier overlapping download is not stored a second time. The map then
        // drops those at times that are not among this download's records.
        values->bind(1, loggerId).bind(2, cols->integer(1)).bind(3, first).bind(4, last);
        if (!values->run()) return fail("reading download " + std::to_string(id));
        while (values->next()) {
            const auto at = index.find(values->integer(0));
            if (at == index.end()) continue;
            if (double *slot = rs.at(k, at->second)) *slot = values->real(1);
        }
        // Readings not read whole are no download: never one with gaps made up.
        if (values->failed()) return fail("reading download " + std::to_string(id));
    }
    if (cols->failed()) return fail("reading download " + std::to_string(id));
    // 100 records with 3 counted columns give 300 values, and the two point counts of the logger's
    // details are set to the same number.
    rs.ValueCount = count * channels;
    info.AnnouncedPoints = info.LoggedPoints = rs.ValueCount;
    info.StartTimeCode = count > 0 ? rs.TimeCodes[0] : 0;
    // The details are complete before they are handed to the set, and the range is reset last,
    // when the records are in place.
    set.identify(info, source, origin);
    set.resetRange();
    return true;
}

// Prefers the code the logger sent, then the one from the model table, then a text such as "type
// 12". The upsert in add() and restore() both recognise that last form by its start, so its
// wording must change in all three places.
std::string modelName(int deviceType, const std::string &sentCode) {
    if (!sentCode.empty()) return sentCode;
    const char *code = modelProfile(deviceType).code;  // "" for a type outside the table
    if (code != nullptr && *code != '\0') return code;
    return "type " + std::to_string(deviceType);
}

// Meant for a rename() that returned true. Equal names are tested first, because rename() then
// returns without recording anything, which would otherwise read as "archived already".
std::string RenameResult::text() const {
    const std::string &from = rename.from, &to = rename.to;
    if (from == to) return "the logger is named " + to + " already";
    if (!recorded) return "the rename of " + from + " to " + to + " is archived already";
    if (apart)
        return from + " is now " + to + ", a name the archive holds for another logger too: " +
               "the rename is noted with it, and the downloads of " + from +
               " stay under that name";
    if (downloads == 0) return from + " is now " + to + " (the archive holds no download of it)";
    return from + " is now " + to + ": " +
           (downloads == 1 ? std::string("its download goes")
                           : "its " + std::to_string(downloads) + " downloads go") +
           " on under the new name";
}

// Notes that a logger has a new identifier and moves its entry where that is possible. The row in
// renames is what lets add() file older records, still carrying the old name, under the new one.
bool Archive::rename(const Rename &in, RenameResult &result) {
    result = {};
    error_.clear();
    // Works on the copy in result, so the caller also gets back the names as stored and the host
    // and time that were filled in.
    Rename &r = result.rename;
    r = in;
    r.from = validUtf8(r.from);
    r.to = validUtf8(r.to);
    if (r.host.empty()) r.host = hostName();
    r.host = validUtf8(r.host);
    if (r.at == 0) r.at = static_cast<int64_t>(std::time(nullptr));
    if (!db_) return fail("the archive is not open");
    if (r.from == r.to) return true;
    if (r.to.empty()) {
        error_ = "a logger's new identifier is empty";
        return false;
    }
    if (!db_->begin()) return fail("cannot write the archive");
    const bool ok = [&] {
        auto find =
            db_->prepare("SELECT id FROM loggers WHERE device_type = $1 AND identifier = $2");
        // Returns whether the archive could be read; an id of 0 means that there is no such
        // logger. finish() frees the statement, which is used again for the next name.
        const auto entry = [&](const std::string &name, int64_t &id) {
            id = 0;
            find->bind(1, int64_t{r.deviceType}).bind(2, name);
            if (!find->run()) return false;
            if (find->next()) id = find->integer(0);
            const bool read = !find->failed();
            find->finish();
            return read;
        };
        int64_t old = 0, taken = 0;
        if (!entry(r.from, old) || !entry(r.to, taken)) return fail("finding the logger");
        // Writers of the logger wait for the rename, as for a download.
        if ((old && !db_->lockLogger(old)) || (taken && !db_->lockLogger(taken)))
            return fail("locking the logger");
        // If the new name has an entry already, the rename is noted with that one. When the old
        // name has an entry too, the two are not merged: their readings may come from different
        // devices.
        int64_t logger = taken;
        result.apart = taken != 0 && old != 0;
        if (!taken && old) {
            // The entry keeps its id and only its name changes, so its downloads and readings
            // follow without being touched.
            if (!db_->renameLogger(old, r.to)) return fail("renaming the logger");
            logger = old;
        } else if (!taken) {
            // Neither name is known, so an entry without downloads is made for the rename to refer
            // to. Records of the old name that are archived later are then led to it.
            auto st = db_->prepare(
                "INSERT INTO loggers (device_type, identifier, model, firmware)"
                " VALUES ($1, $2, $3, '')");
            st->bind(1, int64_t{r.deviceType})
                .bind(2, r.to)
                .bind(3, modelName(r.deviceType, validUtf8(r.model)));
            if (!st->run() || !entry(r.to, logger)) return fail("adding the logger");
        }
        auto st = db_->prepare(
            "INSERT INTO renames (logger_id, old_identifier, new_identifier, renamed_at, host)"
            " VALUES ($1, $2, $3, $4, $5) ON CONFLICT DO NOTHING");
        st->bind(1, logger).bind(2, r.from).bind(3, r.to).bind(4, r.at).bind(5, r.host);
        if (!st->run()) return fail("recording the rename");
        // No changed row means that this rename was recorded before, for instance when the same
        // one is sent twice. That is a success, with recorded false.
        result.recorded = st->changes() > 0;
        auto count = db_->prepare("SELECT count(*) FROM downloads WHERE logger_id = $1");
        count->bind(1, logger);
        return count->single(result.downloads) || fail("counting the logger's downloads");
    }();
    if (!ok || !db_->commit()) {
        // The reason is kept before the rollback, as in add(), and recorded is cleared because the
        // row it speaks of is gone.
        const std::string why = ok ? "saving the rename: " + db_->error() : error_;
        db_->rollback();
        error_ = why;
        result.recorded = false;
        return false;
    }
    return true;
}

}  // namespace archive
