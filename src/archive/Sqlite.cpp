// The archive's SQLite engine: one file, WAL mode, a writer lock for each transaction.
#include <sqlite3.h>

#include <cctype>

#include "archive/SeriesMigration.h"
#include "archive/Sql.h"
#include "archive/ValueMigration.h"

namespace archive::sql {

namespace {

// A locked database is waited for this long at most: archiving never holds up a download.
constexpr int kBusyMs = 2000;

// The migrations: entry n takes the schema from version n to n + 1.
const std::vector<std::string> kMigrations = {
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
    // 1 -> 2: the downloads a central server has (vrx archive --sync)
    R"SQL(
CREATE TABLE pushes (
    download_id INTEGER PRIMARY KEY REFERENCES downloads (id),
    target      TEXT NOT NULL,
    central_id  INTEGER NOT NULL,
    pushed_at   INTEGER NOT NULL
);
)SQL",
    // 2 -> 3: series by their language-independent keys (after keySeriesColumns)
    kSeriesByKey,
    // 3 -> 4: readings at their series' decimals (after roundReadings)
    kReadingsAsShown,  // 4 -> 5: renames made through the program (after nameDownloads)
    R"SQL(
CREATE TABLE IF NOT EXISTS renames (
    id             INTEGER PRIMARY KEY,
    logger_id      INTEGER NOT NULL REFERENCES loggers (id),
    old_identifier TEXT NOT NULL,
    new_identifier TEXT NOT NULL,
    renamed_at     INTEGER NOT NULL,
    host           TEXT NOT NULL,
    UNIQUE (logger_id, old_identifier, new_identifier, renamed_at, host)
);
CREATE TABLE IF NOT EXISTS rename_pushes (
    rename_id INTEGER PRIMARY KEY REFERENCES renames (id),
    target    TEXT NOT NULL,
    pushed_at INTEGER NOT NULL
);
)SQL",
};

// $1, $2 … as SQLite's ?1, ?2 …: the same numbers bind the same values.
std::string numbered(const std::string &sql) {
    std::string out = sql;
    // Comparing i + 1 with the size keeps the loop out of an empty text, where size() - 1 would
    // wrap round. A $ without a digit after it stays as it is; "$12" becomes "?12", because only
    // the sign changes and the digits are left alone.
    for (std::size_t i = 0; i + 1 < out.size(); ++i)
        if (out[i] == '$' && std::isdigit(static_cast<unsigned char>(out[i + 1]))) out[i] = '?';
    return out;
}

// The connection's last error, which its queries set too.
struct LastError {
    // Empty while nothing has been recorded since the last successful prepare(); error() then asks
    // the database handle itself.
    std::string message;
    int code = SQLITE_OK;
};

// Wraps one prepared statement, which it owns; the database handle and the LastError belong to the
// connection, so a query must be gone before its connection is. SQLite does a statement's work
// inside its first step, so run() already steps once and keeps a row it meets for next(). The
// flags below record where between reset, row and end the statement stands.
class SqliteQuery final : public Query {
public:
    SqliteQuery(sqlite3 *db, sqlite3_stmt *st, LastError &last) : db_(db), st_(st), last_(last) {}
    ~SqliteQuery() override { sqlite3_finalize(st_); }

    // A statement that has run takes new values only once reset.
    Query &bind(int i, int64_t v) override {
        // Parameters count from 1, while the result columns read below count from 0.
        sqlite3_bind_int64(ready(), i, v);
        return *this;
    }
    Query &bind(int i, double v) override {
        sqlite3_bind_double(ready(), i, v);
        return *this;
    }
    Query &bind(int i, const std::string &v) override {
        // SQLITE_TRANSIENT makes SQLite copy the text at once, so the caller's string may change
        // or go before run(). An empty string binds as '' and not as NULL, which the NOT NULL
        // columns depend on.
        sqlite3_bind_text(ready(), i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Query &blob(int i, const void *p, std::size_t n) override {
        // Copied like a text. A null p binds SQL NULL whatever n says, not an empty blob.
        sqlite3_bind_blob(ready(), i, p, static_cast<int>(n), SQLITE_TRANSIENT);
        return *this;
    }
    bool run() override {
        // Rewinds a statement that has run before and clears the flags; values bound earlier
        // survive, so a loop only needs to bind what differs.
        ready();
        stepped_ = true;
        const int rc = sqlite3_step(st_);
        pending_ = rc == SQLITE_ROW;
        // Taken now because SQLite keeps this count per connection and the next write would
        // replace it. A SELECT does not set it, so changes() has a meaning only after an INSERT,
        // UPDATE or DELETE.
        changes_ = sqlite3_changes(db_);
        return rc == SQLITE_ROW || rc == SQLITE_DONE || stopped(rc);
    }
    bool next() override {
        // With two rows, run() has stepped to the first, this branch hands it out without a step,
        // the second call steps to the second row, and the third meets SQLITE_DONE and returns
        // false.
        if (pending_) {
            pending_ = false;
            return true;
        }
        // Stepping a finished statement would start it again from the top, so a statement that is
        // no longer busy, because it ended or was reset by finish(), gives no more rows.
        if (failed_ || !sqlite3_stmt_busy(st_)) return false;
        const int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) stopped(rc);
        return false;
    }
    bool failed() const override { return failed_; }
    void finish() override {
        // The reset ends the statement's hold on the file but keeps its bound values. failed_ is
        // left alone, so failed() can still be asked afterwards.
        sqlite3_reset(st_);
        stepped_ = pending_ = false;
    }
    int64_t integer(int c) const override { return sqlite3_column_int64(st_, c); }
    double real(int c) const override { return sqlite3_column_double(st_, c); }
    std::string text(int c) const override {
        // The text is fetched before its length: this call may convert the column to UTF-8, and
        // sqlite3_column_bytes() then measures the converted form. A NULL column gives an empty
        // string.
        const auto *p = sqlite3_column_text(st_, c);
        return p ? std::string(reinterpret_cast<const char *>(p),
                               static_cast<std::size_t>(sqlite3_column_bytes(st_, c)))
                 : std::string();
    }
    std::string bytes(int c) const override {
        // SQLite returns a null pointer for a zero-length blob as well as for NULL, so both come
        // out as an empty string.
        const auto *p = static_cast<const char *>(sqlite3_column_blob(st_, c));
        return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(st_, c)))
                 : std::string();
    }
    int64_t changes() const override { return changes_; }

private:
    // Every bind and run() goes through here, since SQLite refuses to bind to a statement that is
    // in the middle of its rows. The first bind after a run therefore drops the rows not yet read.
    sqlite3_stmt *ready() {
        if (stepped_) sqlite3_reset(st_);
        stepped_ = pending_ = failed_ = false;
        return st_;
    }
    // A step that ended on an error (a damaged page, an I/O error, a lock): kept for error().
    bool stopped(int rc) {
        failed_ = true;
        last_.code = rc;
        // Copied at once, because the text SQLite returns is overwritten by later calls on the
        // same handle.
        last_.message = sqlite3_errmsg(db_);
        return false;
    }
    sqlite3 *db_;
    sqlite3_stmt *st_;
    LastError &last_;
    bool failed_ = false;
    bool stepped_ = false;  // run since the last reset (done or not)
    bool pending_ = false;  // the first row, stepped to by run(), not yet taken
    int64_t changes_ = 0;
};

// A statement that could not be prepared: every run fails.
class FailedQuery final : public Query {
public:
    // Binds do nothing but still return the query, so a caller can chain them without checking
    // prepare(); the failure shows at run(), with its reason in the connection's error().
    Query &bind(int, int64_t) override { return *this; }
    Query &bind(int, double) override { return *this; }
    Query &bind(int, const std::string &) override { return *this; }
    Query &blob(int, const void *, std::size_t) override { return *this; }
    bool run() override { return false; }
    bool next() override { return false; }
    // True from the start, so a caller whose next() loop ends at once can tell this from an empty
    // result.
    bool failed() const override { return true; }
    int64_t integer(int) const override { return 0; }
    double real(int) const override { return 0; }
    std::string text(int) const override { return {}; }
    std::string bytes(int) const override { return {}; }
    int64_t changes() const override { return 0; }
};

// Owns the database handle and the one LastError that its queries also write to. That is why
// error() still has the reason after a local query, such as the one in renameLogger(), has been
// destroyed.
class SqliteConnection final : public Connection {
public:
    explicit SqliteConnection(sqlite3 *db) : db_(db) {}
    ~SqliteConnection() override { sqlite3_close_v2(db_); }

    Engine engine() const override { return Engine::Sqlite; }

    // Never returns null: a statement that does not compile becomes a FailedQuery. Success clears
    // the last error, so read error() before preparing the next statement.
    std::unique_ptr<Query> prepare(const std::string &sql) override {
        sqlite3_stmt *st = nullptr;
        if (const int rc = sqlite3_prepare_v2(db_, numbered(sql).c_str(), -1, &st, nullptr);
            rc != SQLITE_OK) {
            last_ = {sqlite3_errmsg(db_), rc};
            return std::make_unique<FailedQuery>();
        }
        last_ = {};
        return std::make_unique<SqliteQuery>(db_, st, last_);
    }

    // Runs the statements of a script in order and stops at the first that fails; those before it
    // keep their effect unless a transaction around them is rolled back. The text does not pass
    // through numbered().
    bool exec(const std::string &sql) override {
        char *message = nullptr;
        const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
        if (rc == SQLITE_OK) return true;
        last_ = {message ? message : sqlite3_errmsg(db_), rc};
        // SQLite allocated the message, so it must free it, after last_ has taken its copy;
        // freeing null does nothing.
        sqlite3_free(message);
        return false;
    }

    std::string error() const override {
        return last_.message.empty() ? std::string(sqlite3_errmsg(db_)) : last_.message;
    }
    bool damaged() const override {
        // The low byte of an extended code is its primary code: SQLITE_CORRUPT_INDEX is 779, and
        // 779 & 0xFF is 11, SQLITE_CORRUPT. Without the mask such variants would not be
        // recognised.
        const int code = (last_.code ? last_.code : sqlite3_extended_errcode(db_)) & 0xFF;
        return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
    }

    bool begin() override {
        return exec("BEGIN IMMEDIATE") && exec("PRAGMA defer_foreign_keys = ON");
    }
    bool lockLogger(int64_t) override { return true; }
    bool nextDownloadId(int64_t &id) override {
        // An empty table has a NULL maximum, which coalesce turns into 0, so the first download
        // gets 1; after 41 comes 42. The number stays free only while begin()'s writer lock is
        // held, so the row must be written in the same transaction.
        return prepare("SELECT coalesce(max(id), 0) + 1 FROM downloads")->single(id);
    }

    bool insertReadings(int64_t logger, int64_t download, const std::vector<Reading> &readings,
                        int64_t &added) override {
        added = 0;
        // Many rows a statement: a statement's start and end cost more than a row.
        const std::size_t total = readings.size();
        // With 250 readings wide is 2: two statements of 100 rows, then 50 of one row. Below 100
        // the wide statement is not prepared at all and many stays null.
        const std::size_t wide = total / kRowsAStatement;
        sqlite3_stmt *many = wide ? insertStatement(kRowsAStatement) : nullptr;
        sqlite3_stmt *one = insertStatement(1);
        bool ok = one && (many || !wide);
        auto put = [&](sqlite3_stmt *st, std::size_t from, std::size_t rows) {
            sqlite3_bind_int64(st, 1, logger);
            sqlite3_bind_int64(st, 2, download);
            for (std::size_t r = 0; r < rows; ++r) {
                const Reading &reading = readings[from + r];
                const int at = 3 + 3 * static_cast<int>(r);
                sqlite3_bind_int64(st, at, reading.series);
                sqlite3_bind_int64(st, at + 1, reading.time);
                sqlite3_bind_double(st, at + 2, reading.value);
            }
            const bool done = sqlite3_step(st) == SQLITE_DONE;
            // Rows skipped by ON CONFLICT are not counted, so added grows by the new readings
            // only. After a failure, rows of earlier statements remain until the caller rolls
            // back.
            if (done) added += sqlite3_changes(db_);
            // The statement must be reset before put() binds its next rows.
            sqlite3_reset(st);
            return done;
        };
        std::size_t at = 0;
        for (; ok && at + kRowsAStatement <= total; at += kRowsAStatement)
            ok = put(many, at, kRowsAStatement);
        for (; ok && at < total; ++at) ok = put(one, at, 1);
        // Read before the statements are finalized, while the handle still describes the failed
        // step.
        if (!ok) last_ = {sqlite3_errmsg(db_), sqlite3_extended_errcode(db_)};
        sqlite3_finalize(many);
        sqlite3_finalize(one);
        return ok;
    }

    bool renameLogger(int64_t logger, const std::string &to) override {
        auto st = prepare("UPDATE loggers SET identifier = $1 WHERE id = $2");
        st->bind(1, to).bind(2, logger);
        // An id that matches no row still counts as success. An identifier already held by another
        // logger of the same device type breaks the UNIQUE rule and gives false.
        return st->run();
    }
    const std::vector<std::string> &migrations() const override { return kMigrations; }
    bool limitStatements(int) override { return true; }
    bool lost() const override { return false; }

private:
    // At three values a row and two shared ones, a full statement binds 302 parameters.
    static constexpr std::size_t kRowsAStatement = 100;

    // INSERT of `rows` readings: ?1 the logger, ?2 the download, then series, time and value
    // of each row.
    sqlite3_stmt *insertStatement(std::size_t rows) {
        std::string sql =
            "INSERT INTO readings (logger_id, series_id, time, value, download_id) VALUES ";
        for (std::size_t r = 0; r < rows; ++r) {
            const std::size_t at = 3 + 3 * r;
            // Two rows give (?1,?3,?4,?5,?2),(?1,?6,?7,?8,?2). The numbers must match those that
            // put() computes in insertReadings().
            sql += (r ? ",(?1,?" : "(?1,?") + std::to_string(at) + ",?" + std::to_string(at + 1) +
                   ",?" + std::to_string(at + 2) + ",?2)";
        }
        // A reading whose logger, series and time are already stored is skipped, and the stored
        // value and download stay; this also holds for repeats within one call.
        sql += " ON CONFLICT DO NOTHING";
        sqlite3_stmt *st = nullptr;
        if (const int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr);
            rc != SQLITE_OK) {
            last_ = {sqlite3_errmsg(db_), rc};
            return nullptr;
        }
        return st;
    }

    sqlite3 *db_;
    LastError last_;
};

}  // namespace

std::unique_ptr<Connection> openSqlite(const std::string &path, Access access, std::string &error) {
    sqlite3 *db = nullptr;
    // Only Create adds the flag that makes a missing file; Read and Write fail on one.
    const int flags = access == Access::Read    ? SQLITE_OPEN_READONLY
                      : access == Access::Write ? SQLITE_OPEN_READWRITE
                                                : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    const int rc = sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_EXRESCODE, nullptr);
    if (rc != SQLITE_OK) {
        error = "cannot open " + path + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        // A failed open usually still leaves a handle, which carries the message and has to be
        // closed; closing null does nothing.
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, kBusyMs);
    sqlite3_extended_result_codes(db, 1);
    // From here the connection owns the handle, so the early return below closes it.
    auto connection = std::make_unique<SqliteConnection>(db);
    // A reader changes nothing: the journal mode is the writer's (a file in WAL mode stays in it).
    const std::vector<const char *> pragmas =
        access == Access::Read
            ? std::vector<const char *>{"PRAGMA cache_size = -8192"}
            : std::vector<const char *>{"PRAGMA foreign_keys = ON", "PRAGMA journal_mode = WAL",
                                        "PRAGMA synchronous = NORMAL", "PRAGMA cache_size = -8192"};
    for (const char *pragma : pragmas)
        if (!connection->exec(pragma)) {
            error = path + ": " + connection->error();
            if (connection->damaged()) error += damagedHint(path);
            return nullptr;
        }
    return connection;
}

std::string damagedHint(const std::string &path) {
    // Starts with a semicolon because callers append it to a finished message.
    return "; the file is damaged: run sqlite3's integrity_check (sqlite3 '" + path +
           "' 'PRAGMA integrity_check')";
}

}  // namespace archive::sql
