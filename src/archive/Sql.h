// The two database engines the archive runs on, behind one small interface: SQLite (a file of
// this PC, libsqlite3) and PostgreSQL (a server for many PCs, libpq). The archive's statements
// are written once, with $1, $2 … parameters; each engine binds them as data, never as text of
// the statement. What the engines do differently (schemas, bulk loading, locking, numbering a
// new download) is a method of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace archive::sql {

enum class Engine { Sqlite, Postgres };

// One statement. Values bound stay bound until bound again; run() executes it with them.
class Query {
public:
    virtual ~Query() = default;
    virtual Query &bind(int i, int64_t v) = 0;
    virtual Query &bind(int i, double v) = 0;
    virtual Query &bind(int i, const std::string &v) = 0;
    virtual Query &blob(int i, const void *p, std::size_t n) = 0;
    // Executes the statement; false on an error (the connection's error() says which).
    virtual bool run() = 0;
    // The next row of the last run; false after the last, and on an error (then failed()).
    virtual bool next() = 0;
    // The last run() or next() stopped on an error, not after the last row: rows read so far
    // are not all there are.
    virtual bool failed() const = 0;
    virtual int64_t integer(int c) const = 0;
    virtual double real(int c) const = 0;
    virtual std::string text(int c) const = 0;
    virtual std::string bytes(int c) const = 0;  // a BLOB / bytea column
    // Rows the last run inserted, updated or deleted.
    virtual int64_t changes() const = 0;
    // Done with the last run's rows before the last one: the statement lets go of what it
    // reads (a SQLite file's read transaction, which a later write of the connection could
    // not otherwise begin after another writer's commit).
    virtual void finish() {}
    // run() and the first row's first column: false when it fails or gives no row.
    bool single(int64_t &value) {
        if (!run() || !next()) return false;
        value = integer(0);
        finish();
        return true;
    }
};

// One reading for a bulk insert.
struct Reading {
    int64_t series;
    int64_t time;
    double value;
};

class Connection {
public:
    virtual ~Connection() = default;
    virtual Engine engine() const = 0;
    virtual std::unique_ptr<Query> prepare(const std::string &sql) = 0;
    // Statements without parameters or rows (schema scripts, transactions).
    virtual bool exec(const std::string &sql) = 0;
    virtual std::string error() const = 0;
    // The last error says the database is damaged (a SQLite file whose pages are not what
    // SQLite wrote).
    virtual bool damaged() const = 0;

    // A transaction that writes; in it, references to a download not yet inserted are checked
    // only at the commit.
    virtual bool begin() = 0;
    bool commit() { return exec("COMMIT"); }
    void rollback() { exec("ROLLBACK"); }
    // Serialises writers of one logger until the transaction ends (SQLite's writer lock
    // already does).
    virtual bool lockLogger(int64_t logger) = 0;
    // The number the next download gets, taken before its row is written.
    virtual bool nextDownloadId(int64_t &id) = 0;
    // Inserts readings of one logger and download that are new on (logger, series, time);
    // `added` counts them.
    virtual bool insertReadings(int64_t logger, int64_t download,
                                const std::vector<Reading> &readings, int64_t &added) = 0;
    // Gives logger entry `logger` the identifier `to` (a rename made through the program). On
    // a server the writer role may not change the loggers' rows: the schema's own function
    // does it.
    virtual bool renameLogger(int64_t logger, const std::string &to) = 0;
    // The engine's schema scripts: entry n takes version n to n + 1.
    virtual const std::vector<std::string> &migrations() const = 0;
    // A statement that runs longer than `ms` is given up (a locked table, a server that
    // stalls); SQLite's own limit is its busy timeout.
    virtual bool limitStatements(int ms) = 0;
    // The connection is gone (the server closed it or stopped answering).
    virtual bool lost() const = 0;
};

// How a SQLite file is opened: to write (made when missing with Create), or to read only.
enum class Access { Read, Write, Create };
// Opens a SQLite file (to write: in WAL mode); null with `error` set.
std::unique_ptr<Connection> openSqlite(const std::string &path, Access access, std::string &error);
// What a message about a damaged SQLite file at `path` adds: how to look at the damage.
std::string damagedHint(const std::string &path);
// Connects to a PostgreSQL server; null with `error` set. `conninfo` is a libpq connection
// string or URI; a connect timeout of a few seconds applies unless it names its own.
std::unique_ptr<Connection> openPostgres(const std::string &conninfo, std::string &error);

// The server and database a connection string names, for messages: "db.example:5432/varnex"
// (never its password); empty when it does not parse, with `error` set. A connection string
// that carries a password is refused: passwords belong in ~/.pgpass or the service file.
std::string postgresTarget(const std::string &conninfo, std::string &error);

}  // namespace archive::sql
