// The archive on SQLite: schema and migrations, adding a record set, listing, restoring.
#include "archive/Archive.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <unordered_map>

#include "devices/ModelTable.h"
#include "devices/meter.h"
#include "files/DataFile.h"
#include "files/Fingerprint.h"
#include "platform/Ini.h"
#include "time/Clock.h"

namespace archive {

namespace {

// Seconds from 1970-01-01 to the logger clock's epoch, 2010-01-01 00:00:00.
constexpr int64_t kClockEpoch = 1262304000;
// A locked database is waited for this long at most: archiving never holds up a download.
constexpr int kBusyMs = 2000;

// The migrations: entry n takes the schema from version n to n + 1.
constexpr const char *kMigrations[] = {
    // 0 -> 1
    R"SQL(
CREATE TABLE loggers (
    id          INTEGER PRIMARY KEY,
    device_type INTEGER NOT NULL,
    identifier  TEXT NOT NULL,
    model       TEXT NOT NULL,
    firmware    TEXT NOT NULL DEFAULT '',
    UNIQUE (device_type, identifier)
);
CREATE TABLE downloads (
    id              INTEGER PRIMARY KEY,
    logger_id       INTEGER NOT NULL REFERENCES loggers (id),
    host            TEXT NOT NULL,
    program_version TEXT NOT NULL,
    archived_at     INTEGER NOT NULL,
    source          TEXT NOT NULL CHECK (source IN ('download', 'realtime', 'file')),
    origin          TEXT NOT NULL DEFAULT '',
    interval_s      INTEGER NOT NULL,
    unit_system     TEXT NOT NULL CHECK (unit_system IN ('metric', 'imperial')),
    selection       INTEGER NOT NULL,
    channel_mask    INTEGER NOT NULL,
    utc_offset      INTEGER NOT NULL,
    first_time      INTEGER NOT NULL,
    last_time       INTEGER NOT NULL,
    records         INTEGER NOT NULL,
    sha256          TEXT NOT NULL,
    complete        INTEGER NOT NULL CHECK (complete IN (0, 1)),
    new_readings    INTEGER NOT NULL DEFAULT 0,
    record_times    BLOB NOT NULL
);
CREATE INDEX downloads_logger ON downloads (logger_id, sha256);
CREATE TABLE series (
    id   INTEGER PRIMARY KEY,
    name TEXT NOT NULL,
    unit TEXT NOT NULL,
    UNIQUE (name, unit)
);
CREATE TABLE download_columns (
    download_id INTEGER NOT NULL REFERENCES downloads (id),
    position    INTEGER NOT NULL,
    series_no   INTEGER NOT NULL,
    series_id   INTEGER NOT NULL REFERENCES series (id),
    PRIMARY KEY (download_id, position)
) WITHOUT ROWID;
CREATE TABLE readings (
    logger_id   INTEGER NOT NULL REFERENCES loggers (id),
    series_id   INTEGER NOT NULL REFERENCES series (id),
    time        INTEGER NOT NULL,
    value       REAL NOT NULL,
    download_id INTEGER NOT NULL REFERENCES downloads (id),
    PRIMARY KEY (logger_id, series_id, time)
) WITHOUT ROWID;
CREATE VIEW readings_v (time, logger, model, series, unit, value) AS
    SELECT strftime('%Y-%m-%dT%H:%M:%SZ', r.time, 'unixepoch'), l.identifier, l.model, s.name,
           s.unit, r.value
    FROM readings r JOIN loggers l ON l.id = r.logger_id JOIN series s ON s.id = r.series_id;
)SQL",
};
constexpr int kMigrationCount = static_cast<int>(sizeof kMigrations / sizeof kMigrations[0]);
static_assert(kMigrationCount == kSchemaVersion);

// A prepared statement, finalized when it goes.
class Statement {
public:
    Statement(sqlite3 *db, const char *sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) != SQLITE_OK) st_ = nullptr;
    }
    ~Statement() { sqlite3_finalize(st_); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    explicit operator bool() const { return st_ != nullptr; }

    Statement &bind(int i, int64_t v) {
        sqlite3_bind_int64(st_, i, v);
        return *this;
    }
    Statement &bind(int i, double v) {
        sqlite3_bind_double(st_, i, v);
        return *this;
    }
    Statement &bind(int i, const std::string &v) {
        sqlite3_bind_text(st_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement &blob(int i, const void *p, int n) {
        sqlite3_bind_blob(st_, i, p, n, SQLITE_STATIC);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step() { return sqlite3_step(st_); }
    bool done() { return step() == SQLITE_DONE; }
    void reset() { sqlite3_reset(st_); }
    int64_t integer(int c) const { return sqlite3_column_int64(st_, c); }
    double real(int c) const { return sqlite3_column_double(st_, c); }
    std::string text(int c) const {
        const auto *p = sqlite3_column_text(st_, c);
        return p ? std::string(reinterpret_cast<const char *>(p),
                               static_cast<std::size_t>(sqlite3_column_bytes(st_, c)))
                 : std::string();
    }
    const void *blobAt(int c, int &n) const {
        const void *p = sqlite3_column_blob(st_, c);
        n = sqlite3_column_bytes(st_, c);
        return p;
    }

private:
    sqlite3_stmt *st_ = nullptr;
};

std::string fixedText(const char *field, std::size_t cap) { return {field, strnlen(field, cap)}; }

// The unit of a column title: the text of its last parentheses ("Temp(oC)" gives "oC"), else
// the unit system.
std::string unitOf(const std::string &title, bool imperial) {
    const std::size_t close = title.rfind(')');
    const std::size_t open =
        close == std::string::npos ? std::string::npos : title.rfind('(', close);
    if (open != std::string::npos) return title.substr(open + 1, close - open - 1);
    return imperial ? "imperial" : "metric";
}

std::string sourceName(RecordSource source) {
    switch (source) {
        case RecordSource::RealTime:
            return "realtime";
        case RecordSource::DataFile:
            return "file";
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
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) return "localhost";
    return name;
}

// The records a data file of the set writes: within the store and the columns' series.
int archivedRecords(const RecordSet &set, const std::vector<DataFileColumn> &columns) {
    const RecordStoreT &rs = set.RecordStore;
    int highest = 0;
    for (const DataFileColumn &c : columns) highest = c.series > highest ? c.series : highest;
    if (!rs.placed() || highest == 0) return 0;
    return rs.recordsIn(highest);
}

}  // namespace

// ---- Times ----------------------------------------------------------------------------------

int utcOffsetOf(uint32_t timeCode) {
    struct tm wall {};
    cRtc2BRtc(timeCode, wall.tm_year, wall.tm_mon, wall.tm_mday, wall.tm_hour, wall.tm_min,
              wall.tm_sec);
    wall.tm_year -= 1900;
    wall.tm_mon -= 1;
    struct tm local = wall;
    local.tm_isdst = -1;
    const time_t asLocal = mktime(&local);
    struct tm utc = wall;
    const time_t asUtc = timegm(&utc);
    if (asLocal == static_cast<time_t>(-1)) return 0;
    return static_cast<int>(asUtc - asLocal);
}

int64_t utcOf(uint32_t timeCode, int utcOffset) {
    return kClockEpoch + static_cast<int64_t>(timeCode) - utcOffset;
}

std::string wallText(int64_t utc, int utcOffset) {
    const time_t t = static_cast<time_t>(utc + utcOffset);
    struct tm f {};
    gmtime_r(&t, &f);
    const int minutes = (utcOffset < 0 ? -utcOffset : utcOffset) / 60;
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d%c%02d:%02d", f.tm_year + 1900,
                  f.tm_mon + 1, f.tm_mday, f.tm_hour, f.tm_min, f.tm_sec, utcOffset < 0 ? '-' : '+',
                  minutes / 60, minutes % 60);
    return text;
}

int64_t utcOfLocal(int year, int month, int day, int hour, int minute, int second) {
    struct tm f {};
    f.tm_year = year - 1900;
    f.tm_mon = month - 1;
    f.tm_mday = day;
    f.tm_hour = hour;
    f.tm_min = minute;
    f.tm_sec = second;
    f.tm_isdst = -1;
    return static_cast<int64_t>(mktime(&f));
}

// ---- Where ----------------------------------------------------------------------------------

Location locationOf(const std::string &database, const std::string &programDir) {
    Location where;
    if (database.empty()) {
        where.path = (programDir.empty() ? std::string(".") : programDir) + "/archive.db";
        return where;
    }
    if (database.rfind("sqlite:", 0) == 0) {
        where.path = database.substr(7);
        if (where.path.empty()) where.error = "sqlite: names no file";
        return where;
    }
    if (database.rfind("postgresql:", 0) == 0 || database.rfind("postgres:", 0) == 0 ||
        database.find('=') != std::string::npos) {
        where.error = "PostgreSQL archives are not supported by this build yet";
        return where;
    }
    where.path = database;
    return where;
}

Location configuredLocation(const std::string &programDir) {
    IniText ini;
    std::string database;
    bool enabled = true;
    if (ini.readFile(programDir + "/local.ini")) {
        database = ini.value("Archive", "Database").value_or("");
        const std::string on = ini.value("Archive", "Enabled").value_or("1");
        enabled = !(on == "0" || IniNameEquals(on, "no") || IniNameEquals(on, "false") ||
                    IniNameEquals(on, "off"));
    }
    Location where = locationOf(database, programDir);
    where.enabled = enabled;
    return where;
}

// ---- The database ---------------------------------------------------------------------------

std::string AddResult::text() const {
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
    return line;
}

Archive::Archive() = default;
Archive::~Archive() { sqlite3_close_v2(db_); }

bool Archive::fail(const std::string &what) {
    error_ = what + (db_ ? std::string(": ") + sqlite3_errmsg(db_) : std::string());
    return false;
}

bool Archive::exec(const char *sql) {
    char *message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    error_ = message ? message : sqlite3_errmsg(db_);
    sqlite3_free(message);
    return false;
}

bool Archive::open(const std::string &path, bool create) {
    error_.clear();
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
    const int rc = sqlite3_open_v2(
        path.c_str(), &db_,
        SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_EXRESCODE, nullptr);
    if (rc != SQLITE_OK) {
        error_ = "cannot open " + path + ": " + (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
        sqlite3_close_v2(db_);
        db_ = nullptr;
        return false;
    }
    sqlite3_busy_timeout(db_, kBusyMs);
    sqlite3_extended_result_codes(db_, 1);
    if (!exec("PRAGMA foreign_keys = ON") || !exec("PRAGMA journal_mode = WAL") ||
        !exec("PRAGMA synchronous = NORMAL") || !exec("PRAGMA cache_size = -8192") || !migrate()) {
        error_ = path + ": " + error_;
        sqlite3_close_v2(db_);
        db_ = nullptr;
        return false;
    }
    return true;
}

int Archive::schemaVersion() {
    Statement st(db_, "SELECT max(version) FROM schema_version");
    if (!st || st.step() != SQLITE_ROW) return 0;
    return static_cast<int>(st.integer(0));
}

bool Archive::migrate() {
    if (!exec("BEGIN IMMEDIATE")) return false;
    const bool ok = [this] {
        if (!exec("CREATE TABLE IF NOT EXISTS schema_version ("
                  " version INTEGER PRIMARY KEY, applied_at INTEGER NOT NULL)"))
            return false;
        const int have = schemaVersion();
        if (have > kSchemaVersion) {
            error_ = "the archive has schema version " + std::to_string(have) +
                     ", newer than this program's " + std::to_string(kSchemaVersion);
            return false;
        }
        for (int v = have; v < kSchemaVersion; ++v) {
            if (!exec(kMigrations[v])) {
                error_ = "migration to schema version " + std::to_string(v + 1) + ": " + error_;
                return false;
            }
            Statement st(db_, "INSERT INTO schema_version (version, applied_at) VALUES (?, ?)");
            if (!st.bind(1, int64_t{v + 1})
                     .bind(2, static_cast<int64_t>(std::time(nullptr)))
                     .done())
                return fail("recording the schema version");
        }
        return true;
    }();
    if (!ok) {
        exec("ROLLBACK");
        return false;
    }
    return exec("COMMIT");
}

bool Archive::add(const RecordSet &set, const Provenance &p, AddResult &result) {
    result = {};
    error_.clear();
    if (!db_) return fail("the archive is not open");
    const LoggerInfo &info = set.logger;
    const std::vector<DataFileColumn> columns = dataFileColumns(set);
    const int count = archivedRecords(set, columns);
    result.records = count;
    if (count == 0) return true;
    const RecordStoreT &rs = set.RecordStore;
    const bool imperial = imperialUnit(info.LoggerUnit);

    // The records' fingerprint (files/Fingerprint.h): the same records of the same logger,
    // downloaded again or read from the data file of a download, give the same one.
    const std::string digest = recordsFingerprint(set);
    const int offset = utcOffsetOf(rs.TimeCodes[0]);
    const std::string identifier = fixedText(info.LoggerIdentifier, sizeof info.LoggerIdentifier);
    std::string model = fixedText(info.ModelCode, sizeof info.ModelCode);
    if (model.empty()) model = "type " + std::to_string(info.DeviceType);
    const std::string firmware = fixedText(info.VersionText, sizeof info.VersionText);

    if (!exec("BEGIN IMMEDIATE")) return fail("cannot write the archive");
    const bool ok = [&] {
        {
            Statement st(db_,
                         "INSERT INTO loggers (device_type, identifier, model, firmware)"
                         " VALUES (?, ?, ?, ?) ON CONFLICT (device_type, identifier) DO UPDATE SET"
                         " model = CASE WHEN excluded.model LIKE 'type %' THEN model"
                         " ELSE excluded.model END,"
                         " firmware = CASE WHEN excluded.firmware = '' THEN firmware"
                         " ELSE excluded.firmware END");
            if (!st.bind(1, int64_t{info.DeviceType})
                     .bind(2, identifier)
                     .bind(3, model)
                     .bind(4, firmware)
                     .done())
                return fail("adding the logger");
        }
        int64_t loggerId = 0;
        {
            Statement st(db_, "SELECT id FROM loggers WHERE device_type = ? AND identifier = ?");
            st.bind(1, int64_t{info.DeviceType}).bind(2, identifier);
            if (st.step() != SQLITE_ROW) return fail("finding the logger");
            loggerId = st.integer(0);
        }
        {
            Statement st(db_,
                         "SELECT id FROM downloads WHERE logger_id = ? AND sha256 = ?"
                         " ORDER BY id LIMIT 1");
            st.bind(1, loggerId).bind(2, digest);
            if (st.step() == SQLITE_ROW) {
                result.download = st.integer(0);
                return true;
            }
        }
        std::vector<int64_t> seriesIds;
        {
            Statement put(db_, "INSERT OR IGNORE INTO series (name, unit) VALUES (?, ?)");
            Statement get(db_, "SELECT id FROM series WHERE name = ? AND unit = ?");
            for (const DataFileColumn &c : columns) {
                const std::string unit = unitOf(c.title, imperial);
                if (!put.bind(1, c.title).bind(2, unit).done()) return fail("adding a series");
                put.reset();
                get.bind(1, c.title).bind(2, unit);
                if (get.step() != SQLITE_ROW) return fail("finding a series");
                seriesIds.push_back(get.integer(0));
                get.reset();
            }
        }
        std::vector<unsigned char> times(static_cast<std::size_t>(count) * 4);
        for (int i = 0; i < count; ++i)
            for (int b = 0; b < 4; ++b)
                times[static_cast<std::size_t>(i) * 4 + static_cast<std::size_t>(b)] =
                    static_cast<unsigned char>(rs.TimeCodes[i] >> (8 * b));
        {
            Statement st(
                db_,
                "INSERT INTO downloads (logger_id, host, program_version, archived_at,"
                " source, origin, interval_s, unit_system, selection, channel_mask,"
                " utc_offset, first_time, last_time, records, sha256, complete,"
                " record_times) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
            st.bind(1, loggerId)
                .bind(2, p.host.empty() ? hostName() : p.host)
                .bind(3, p.programVersion)
                .bind(4, p.archivedAt ? p.archivedAt : static_cast<int64_t>(std::time(nullptr)))
                .bind(5, sourceName(set.source))
                .bind(6, p.origin.empty() ? set.origin : p.origin)
                .bind(7, int64_t{info.SampleInterval})
                .bind(8, std::string(imperial ? "imperial" : "metric"))
                .bind(9, int64_t{info.DataSelection})
                .bind(10, int64_t{info.ChannelMask})
                .bind(11, int64_t{offset})
                .bind(12, utcOf(rs.TimeCodes[0], offset))
                .bind(13, utcOf(rs.TimeCodes[count - 1], offset))
                .bind(14, int64_t{count})
                .bind(15, digest)
                .bind(16, int64_t{p.complete ? 1 : 0})
                .blob(17, times.data(), static_cast<int>(times.size()));
            if (!st.done()) return fail("adding the download");
        }
        result.download = sqlite3_last_insert_rowid(db_);
        {
            Statement st(db_,
                         "INSERT INTO download_columns (download_id, position, series_no,"
                         " series_id) VALUES (?, ?, ?, ?)");
            for (std::size_t c = 0; c < columns.size(); ++c) {
                if (!st.bind(1, result.download)
                         .bind(2, static_cast<int64_t>(c))
                         .bind(3, int64_t{columns[c].series})
                         .bind(4, seriesIds[c])
                         .done())
                    return fail("adding the download's columns");
                st.reset();
            }
        }
        {
            Statement st(db_,
                         "INSERT OR IGNORE INTO readings (logger_id, series_id, time, value,"
                         " download_id) VALUES (?, ?, ?, ?, ?)");
            // Bound values stay bound across resets: per reading only its time and value.
            st.bind(1, loggerId).bind(5, result.download);
            for (std::size_t c = 0; c < columns.size(); ++c) {
                const double *values = rs.series(columns[c].series);
                st.bind(2, seriesIds[c]);
                for (int i = 0; i < count; ++i) {
                    if (values[i] == kNoValue) continue;  // a gap is no reading
                    ++result.readings;
                    st.bind(3, utcOf(rs.TimeCodes[i], offset)).bind(4, values[i]);
                    if (!st.done()) return fail("adding the readings");
                    result.newReadings += sqlite3_changes(db_);
                    st.reset();
                }
            }
        }
        {
            Statement st(db_, "UPDATE downloads SET new_readings = ? WHERE id = ?");
            if (!st.bind(1, result.newReadings).bind(2, result.download).done())
                return fail("counting the readings");
        }
        result.added = true;
        return true;
    }();
    if (!ok || !exec("COMMIT")) {
        const std::string why = error_;
        exec("ROLLBACK");
        error_ = why;
        result.added = false;
        return false;
    }
    return true;
}

namespace {

constexpr const char *kDownloadColumns =
    "SELECT d.id, l.identifier, l.model, d.host, d.program_version, d.source, d.origin,"
    " d.unit_system, d.sha256, l.device_type, d.archived_at, d.first_time, d.last_time,"
    " d.utc_offset, d.interval_s, d.selection, d.records, d.new_readings, d.complete"
    " FROM downloads d JOIN loggers l ON l.id = d.logger_id";

DownloadRow downloadRow(const Statement &st) {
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
    return r;
}

}  // namespace

bool Archive::list(const ListFilter &filter, std::vector<DownloadRow> &rows) {
    rows.clear();
    if (!db_) return fail("the archive is not open");
    const std::string sql = std::string(kDownloadColumns) +
                            " WHERE (?1 = '' OR l.identifier = ?1) AND d.last_time >= ?2"
                            " AND d.first_time <= ?3 ORDER BY d.id";
    Statement st(db_, sql.c_str());
    if (!st) return fail("listing the downloads");
    st.bind(1, filter.logger).bind(2, filter.from).bind(3, filter.to);
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) rows.push_back(downloadRow(st));
    return rc == SQLITE_DONE || fail("listing the downloads");
}

bool Archive::loggers(std::vector<LoggerRow> &rows) {
    rows.clear();
    if (!db_) return fail("the archive is not open");
    Statement st(db_,
                 "SELECT l.id, l.identifier, l.model, l.firmware, l.device_type,"
                 " count(d.id), coalesce(max(d.archived_at), 0), coalesce(max(d.last_time), 0)"
                 " FROM loggers l LEFT JOIN downloads d ON d.logger_id = l.id"
                 " GROUP BY l.id ORDER BY l.identifier, l.device_type");
    if (!st) return fail("listing the loggers");
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) {
        LoggerRow r;
        r.id = st.integer(0);
        r.identifier = st.text(1);
        r.model = st.text(2);
        r.firmware = st.text(3);
        r.deviceType = static_cast<int>(st.integer(4));
        r.downloads = st.integer(5);
        r.lastDownload = st.integer(6);
        r.lastRecord = st.integer(7);
        rows.push_back(r);
    }
    return rc == SQLITE_DONE || fail("listing the loggers");
}

bool Archive::restore(int64_t id, RecordSet &set) {
    error_.clear();
    if (!db_) return fail("the archive is not open");
    if (!set.placed()) {
        error_ = "no memory for the records";
        return false;
    }
    Statement st(db_,
                 "SELECT d.logger_id, l.device_type, l.identifier, l.model, l.firmware,"
                 " d.interval_s, d.unit_system, d.selection, d.channel_mask, d.utc_offset,"
                 " d.first_time, d.last_time, d.source, d.origin, d.record_times"
                 " FROM downloads d JOIN loggers l ON l.id = d.logger_id WHERE d.id = ?");
    st.bind(1, id);
    if (st.step() != SQLITE_ROW) {
        error_ = "the archive holds no download " + std::to_string(id);
        return false;
    }
    const int64_t loggerId = st.integer(0);
    const int offset = static_cast<int>(st.integer(9));
    const int64_t first = st.integer(10), last = st.integer(11);
    int bytes = 0;
    const auto *times = static_cast<const unsigned char *>(st.blobAt(14, bytes));

    set.clear();
    LoggerInfo &info = set.logger;
    info = LoggerInfo{};
    info.DeviceType = static_cast<int8_t>(st.integer(1));
    getDeviceAttributes(info, false);
    info.ChannelMask = static_cast<int32_t>(st.integer(8));
    info.DataSelection = static_cast<int32_t>(st.integer(7));
    getFeatureNames(info);
    std::snprintf(info.LoggerIdentifier, sizeof info.LoggerIdentifier, "%s", st.text(2).c_str());
    const std::string model = st.text(3);
    if (model.rfind("type ", 0) != 0)
        std::snprintf(info.ModelCode, sizeof info.ModelCode, "%s", model.c_str());
    std::snprintf(info.VersionText, sizeof info.VersionText, "%s", st.text(4).c_str());
    info.FirmwareVersion = info.VersionText[0] ? firmwareVersionOf(info.VersionText) : 0.0f;
    info.SampleInterval = static_cast<int32_t>(st.integer(5));
    info.LoggerUnit = st.text(6) == "imperial" ? 'I' : 'M';
    set.source = sourceOf(st.text(12));
    set.origin = st.text(13);

    RecordStoreT &rs = set.RecordStore;
    const int count = bytes / 4 < kMaxRecords ? bytes / 4 : kMaxRecords;
    std::unordered_map<int64_t, int> index;
    index.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        uint32_t code = 0;
        for (int b = 0; b < 4; ++b) code |= uint32_t{times[4 * i + b]} << (8 * b);
        rs.TimeCodes[i] = code;
        index.emplace(utcOf(code, offset), i);
        for (int k = 1; k <= 6; ++k)
            if (double *slot = rs.at(k, i)) *slot = kNoValue;
    }
    rs.RecordCount = count;

    Statement cols(db_,
                   "SELECT series_no, series_id FROM download_columns WHERE download_id = ?"
                   " ORDER BY position");
    Statement values(db_,
                     "SELECT time, value FROM readings WHERE logger_id = ? AND series_id = ?"
                     " AND time BETWEEN ? AND ?");
    cols.bind(1, id);
    int channels = 0;
    while (cols.step() == SQLITE_ROW) {
        const int k = static_cast<int>(cols.integer(0));
        if (k <= dataFileLayout(info.DeviceType).values) ++channels;
        values.bind(1, loggerId).bind(2, cols.integer(1)).bind(3, first).bind(4, last);
        while (values.step() == SQLITE_ROW) {
            const auto at = index.find(values.integer(0));
            if (at == index.end()) continue;
            if (double *slot = rs.at(k, at->second)) *slot = values.real(1);
        }
        values.reset();
    }
    rs.ValueCount = count * channels;
    info.AnnouncedPoints = info.LoggedPoints = rs.ValueCount;
    info.StartTimeCode = count > 0 ? rs.TimeCodes[0] : 0;
    set.resetRange();
    return true;
}

}  // namespace archive
