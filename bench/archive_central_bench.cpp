// The central archive on a PostgreSQL server of its own (tests/support/pg-server.sh):
//  1. `vrx archive --sync`'s push of 1,000,000 readings (16 loggers, one download each of
//     31,250 records of two channels) from a PC's SQLite file, beside psql's \copy of the same
//     rows into a table of the readings' shape (its key and indexes, no references);
//  2. `vrx history excursions` over 100 loggers x one year at 5-minute intervals (10.5 million
//     readings, made on the server), above a limit a few readings a day cross.
// Prints medians; asserts nothing. VRX_BENCH_SMOKE=1 runs small sizes once.
#include <libpq-fe.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchUtil.h"
#include "PgServer.h"
#include "archive/Archive.h"
#include "devices/meter.h"
#include "measure/RecordSet.h"

namespace {

namespace fs = std::filesystem;

// Milliseconds on the steady clock, which changes to the system time cannot move. The zero point
// is arbitrary, so only differences between two calls mean anything.
double nowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Rebuilds `set` as a two-channel download of `count` records for one logger. Every logger gets
// the same times, so the identifier and the shift in the values are what tell the downloads apart.
void fill(RecordSet &set, int count, int logger) {
    set.clear();
    set.logger.DeviceType = 2;
    getDeviceAttributes(set.logger, false);
    std::snprintf(set.logger.LoggerIdentifier, sizeof set.logger.LoggerIdentifier, "BENCH-%d",
                  logger);
    set.logger.SampleInterval = 60;
    set.source = RecordSource::Download;
    RecordStoreT &rs = set.RecordStore;
    for (int i = 0; i < count; ++i) {
        rs.TimeCodes[i] = 447501600u + static_cast<uint32_t>(60 * i);
        // Steps of 0.1 from 20.0 to 33.6, shifted by the logger number: i = 140 for logger 3 gives
        // 143 % 137 = 6, so 20.6.
        rs.Series1[i] = 20.0 + ((i + logger) % 137) / 10.0;
        rs.Series2[i] = 40.0 + ((i * 7 + logger) % 311) / 10.0;
    }
    rs.RecordCount = count;
    rs.ValueCount = 2 * count;
    set.resetRange();
}

void print(const char *what, const std::vector<double> &ms) {
    // Without this return, an empty list would have no smallest or largest element to dereference
    // below.
    if (ms.empty()) return;
    std::printf("%-52s median %9.1f ms   fastest %9.1f   slowest %9.1f   (%zu runs)\n", what,
                benchutil::median(ms), *std::min_element(ms.begin(), ms.end()),
                *std::max_element(ms.begin(), ms.end()), ms.size());
}

// psql with `commands` on its input, on database `db`; false when it failed.
bool psql(const std::string &conninfo, const std::string &script) {
    // The child inherits a copy of the stdio buffer, and its freopen would write out anything
    // still in it a second time.
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        if (!std::freopen(script.c_str(), "r", stdin) || !std::freopen("/dev/null", "w", stdout))
            _exit(127);
        // -X ignores the user's psqlrc. Without ON_ERROR_STOP psql goes on after a failed
        // statement and can still exit with 0, which would hide the failure from the status check
        // below.
        execlp("psql", "psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", conninfo.c_str(),
               static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // An end by signal counts as failure, and so does the 127 the child returns when a redirection
    // or the exec fails.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main() {
    // Only the variable's presence counts: even an empty value or 0 selects the small sizes.
    const bool smoke = std::getenv("VRX_BENCH_SMOKE") != nullptr;
    const int runs = smoke ? 1 : 5;
    vrxtest::PgServer &server = vrxtest::PgServer::instance();
    if (server.conninfo().empty()) {
        std::fprintf(stderr, "%s\n", server.failure().c_str());
        return 1;
    }
    char pattern[] = "/tmp/vrx-central-bench-XXXXXX";
    // mkdtemp writes the chosen name over the X's in `pattern`, so `dir` can only be built after
    // it.
    if (!mkdtemp(pattern)) return 1;
    const fs::path dir = pattern;

    // ---- 1. The push of a PC's queue ----
    const int loggers = smoke ? 2 : 16;
    const int records = smoke ? 1000 : 31250;
    const std::string local = (dir / "archive.db").string();
    {
        // The queue is built once, untimed, and the block closes the file before the runs open it
        // again. In the error returns the comma operator discards fprintf's result and yields 1.
        archive::Archive db;
        if (!db.open(local)) return std::fprintf(stderr, "%s\n", db.error().c_str()), 1;
        RecordSet set;
        for (int l = 0; l < loggers; ++l) {
            fill(set, records, l);
            archive::AddResult result;
            if (!db.add(set, {}, result))
                return std::fprintf(stderr, "%s\n", db.error().c_str()), 1;
        }
    }
    // At full size 2 x 16 x 31,250 = 1,000,000, the count every push must report to be accepted as
    // a run.
    const long long readings = 2LL * loggers * records;
    std::printf("pushing %lld readings (%d downloads) from a SQLite file to PostgreSQL\n", readings,
                loggers);
    std::vector<double> push, copy;
    const std::string csv = (dir / "readings.csv").string();
    for (int r = 0; r < runs; ++r) {
        archive::Location where;
        where.central = server.database("push" + std::to_string(r));
        archive::Archive central, db;
        int64_t ignored = 0;
        if (!central.init(where) || !db.open(local))
            return std::fprintf(stderr, "%s%s\n", central.error().c_str(), db.error().c_str()), 1;
        // Every run sends the whole queue again, to a fresh database.
        db.number("DELETE FROM pushes RETURNING 1", ignored);
        archive::PushResult result;
        const double t0 = nowMs();
        // A push that succeeds but sends fewer readings ends the benchmark, so a partial push
        // never enters the timings.
        if (!db.push(central, result) || result.readings != readings)
            return std::fprintf(stderr, "push failed: %s\n", db.error().c_str()), 1;
        push.push_back(nowMs() - t0);
        // One export serves all runs: the CSV stays in `dir` and each later run loads it into its
        // own database.
        if (r == 0) {
            // The same rows as the server now holds them, for psql.
            std::ofstream script(dir / "export.sql");
            // A psql backslash command ends at the line break, so the whole \copy has to stay on
            // one line. The file is written by psql on this side, not by the server.
            script << "\\copy (SELECT logger_id, series_id, time, value, download_id FROM readings)"
                      " TO '"
                   << csv << "' CSV\n";
            // Closing flushes the script to disk before psql opens it.
            script.close();
            if (!psql(where.central, (dir / "export.sql").string()))
                return std::fprintf(stderr, "psql export failed\n"), 1;
        }
        {
            std::ofstream script(dir / "copy.sql");
            script << "CREATE TABLE readings_copy (LIKE readings INCLUDING ALL);\n";
            script.close();
            psql(where.central, (dir / "copy.sql").string());
            std::ofstream load(dir / "load.sql");
            load << "\\copy readings_copy FROM '" << csv << "' CSV\n";
            load.close();
            // The table is made before the clock starts, but psql's own start and connection are
            // inside the time, whereas the push is timed on archives already opened.
            const double c0 = nowMs();
            if (!psql(where.central, (dir / "load.sql").string()))
                return std::fprintf(stderr, "psql \\copy failed\n"), 1;
            copy.push_back(nowMs() - c0);
        }
    }
    print("push (vrx archive --sync), whole", push);
    print("psql \\copy of the same rows (a whole psql run)", copy);
    if (!push.empty() && !copy.empty())
        std::printf("ratio push / \\copy: %.2f\n",
                    benchutil::median(push) / benchutil::median(copy));

    // ---- 2. Excursions over a year of 100 loggers ----
    const int many = smoke ? 5 : 100;
    // One day is 24 x 60 / 5 = 288 readings, so a year is 365 x 288 = 105,120.
    const int steps = smoke ? 288 * 7 : 105120;  // a week / a year of 5-minute readings
    archive::Location where;
    where.central = server.database("excursions");
    {
        archive::Archive owner;
        if (!owner.init(where)) return std::fprintf(stderr, "%s\n", owner.error().c_str()), 1;
    }
    // Times the making of the data, kept apart from the query figures. The sine spans 4.0 to 7.0
    // once every 288 steps. The term 37 * l staggers the loggers: logger 1 reads 9.0 at s = 963 to
    // 967, where s + 37 runs from 1000 to 1004, and logger 2 at s = 926 to 930.
    const double g0 = nowMs();
    // A daily swing of 4 to 7 degrees, and every 1,000th interval for 25 minutes at 9.
    const std::string make =
        "BEGIN;"
        "INSERT INTO loggers (id, device_type, identifier, model) SELECT g, 2, 'FRIDGE-' || g,"
        " 'MODEL-2' FROM generate_series(1, " +
        std::to_string(many) +
        ") g;"
        "INSERT INTO series (id, name, unit, label) VALUES (1, 'temperature', 'metric',"
        " 'Temp(oC)');"
        "INSERT INTO downloads (id, logger_id, host, program_version, archived_at, source,"
        " interval_s, unit_system, selection, channel_mask, utc_offset, first_time, last_time,"
        " records, sha256, complete, record_times) SELECT g, g, 'bench', 'bench', 0, 'download',"
        " 300, 'metric', 0, 0, 0, 0, 0, 0, 'x', 1, '' FROM generate_series(1, " +
        std::to_string(many) +
        ") g;"
        "INSERT INTO readings (logger_id, series_id, time, value, download_id)"
        " SELECT l, 1, 1700000000 + 300 * s,"
        " CASE WHEN (s + 37 * l) % 1000 < 5 THEN 9.0"
        " ELSE 5.5 + 1.5 * sin(2 * pi() * s / 288.0) END, l"
        " FROM generate_series(1, " +
        std::to_string(many) + ") l, generate_series(0, " + std::to_string(steps - 1) +
        ") s;"
        "COMMIT; ANALYZE;";
    // The inserts commit together or not at all. ANALYZE then gives the planner statistics on the
    // new rows before any query is timed.
    if (!server.run(make, "excursions"))
        return std::fprintf(stderr, "%s\n", server.failure().c_str()), 1;
    std::printf("made %lld readings of %d loggers in %.1f s\n",
                static_cast<long long>(many) * steps, many, (nowMs() - g0) / 1000);
    archive::Archive db;
    if (!db.open(where)) return std::fprintf(stderr, "%s\n", db.error().c_str()), 1;
    std::vector<double> found;
    std::size_t excursions = 0;
    for (int r = 0; r < runs; ++r) {
        archive::ExcursionQuery q;
        q.series = "Temp";
        // Between the daily peak of 7.0 and the 9.0 spells, so the ordinary swing never crosses
        // it.
        q.limit = 8;
        std::vector<archive::Excursion> rows;
        const double t0 = nowMs();
        if (!db.excursions(q, rows)) return std::fprintf(stderr, "%s\n", db.error().c_str()), 1;
        found.push_back(nowMs() - t0);
        // Every run asks the same question of unchanged data, so the last count stands for all of
        // them.
        excursions = rows.size();
    }
    std::printf("%zu excursions above 8\n", excursions);
    print("excursions over every logger (vrx history excursions)", found);
    fs::remove_all(dir);
    return 0;
}
