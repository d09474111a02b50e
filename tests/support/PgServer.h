// A real PostgreSQL server for the archive's tests: started once per test program by
// tests/support/pg-server.sh (a fresh cluster on a Unix socket in a temporary directory) and
// stopped when the program ends. Each test asks for a database of its own.
#pragma once

#include <libpq-fe.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

namespace vrxtest {

class PgServer {
public:
    // The server of this test program, started on first use; conninfo() is empty (and
    // failure() says why) when it could not be started.
    static PgServer &instance() {
        static PgServer server;
        return server;
    }
    const std::string &conninfo() const { return conninfo_; }
    const std::string &failure() const { return failure_; }

    // A fresh, empty database `name` (dropped first when it exists); its connection string.
    std::string database(const std::string &name) {
        if (conninfo_.empty()) return {};
        if (!run("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)") ||
            !run("CREATE DATABASE " + name))
            return {};
        return conninfo_ + " dbname=" + name;
    }

    // Runs SQL text of the test's own on database `db` (empty: the maintenance database) as
    // `user` (empty: the superuser); false with the server's message in failure().
    bool run(const std::string &sql, const std::string &db = {}, const std::string &user = {}) {
        std::string info = conninfo_;
        if (!db.empty()) info += " dbname=" + db;
        if (!user.empty()) info += " user=" + user;
        PGconn *c = PQconnectdb(info.c_str());
        PQsetNoticeProcessor(
            c, [](void *, const char *) {}, nullptr);
        bool ok = PQstatus(c) == CONNECTION_OK;
        if (ok) {
            PGresult *r = PQexec(c, sql.c_str());
            const ExecStatusType s = PQresultStatus(r);
            ok = s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
            if (!ok) failure_ = PQresultErrorMessage(r);
            PQclear(r);
        } else {
            failure_ = PQerrorMessage(c);
        }
        PQfinish(c);
        return ok;
    }

private:
    PgServer() {
        char pattern[] = "/tmp/vrx-pg-XXXXXX";
        if (!mkdtemp(pattern)) {
            failure_ = "no temporary directory";
            return;
        }
        dir_ = pattern;
        const std::string command =
            "bash '" VRX_SOURCE_DIR "/tests/support/pg-server.sh' start '" + dir_ + "' 2>&1";
        FILE *out = popen(command.c_str(), "r");
        std::string text;
        std::array<char, 512> buffer{};
        while (out && std::fgets(buffer.data(), buffer.size(), out)) text += buffer.data();
        const int status = out ? pclose(out) : -1;
        while (!text.empty() && text.back() == '\n') text.pop_back();
        if (status == 0 && text.rfind("host=", 0) == 0)
            conninfo_ = text;
        else
            failure_ = "the test server did not start: " + text;
    }
    ~PgServer() {
        if (dir_.empty()) return;
        const std::string stop =
            "bash '" VRX_SOURCE_DIR "/tests/support/pg-server.sh' stop '" + dir_ + "'";
        if (std::system(stop.c_str()) == 0) {
            std::error_code ignored;
            std::filesystem::remove_all(dir_, ignored);
        }
    }

    std::string dir_, conninfo_, failure_;
};

}  // namespace vrxtest
