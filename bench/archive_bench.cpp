// Archiving a full download: 32,400 records of two channels (64,800 readings) into a fresh
// SQLite archive, then the same download again (found by its fingerprint, nothing added), beside
// the sqlite3 shell's .import of the same readings into a table of the same shape (when the
// shell is installed). Prints the median, fastest and slowest; asserts nothing.
// VRX_BENCH_SMOKE=1 does one run of 500 records.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchUtil.h"
#include "archive/Archive.h"
#include "devices/meter.h"
#include "files/DataFile.h"
#include "measure/RecordSet.h"

namespace {

namespace fs = std::filesystem;

// CPU time of the process: less disturbed than the wall clock on a shared machine.
double cpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double nowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void fill(RecordSet &set, int count) {
    set.clear();
    set.logger.DeviceType = 2;
    getDeviceAttributes(set.logger, false);
    std::snprintf(set.logger.LoggerIdentifier, sizeof set.logger.LoggerIdentifier, "BENCH-1");
    set.logger.SampleInterval = 60;
    set.source = RecordSource::Download;
    RecordStoreT &rs = set.RecordStore;
    for (int i = 0; i < count; ++i) {
        rs.TimeCodes[i] = 447501600u + static_cast<uint32_t>(60 * i);
        rs.Series1[i] = 20.0 + (i % 137) / 10.0;
        rs.Series2[i] = 40.0 + (i % 311) / 10.0;
    }
    rs.RecordCount = count;
    rs.ValueCount = 2 * count;
    set.resetRange();
}

void print(const char *what, const std::vector<double> &ms) {
    if (ms.empty()) return;
    std::printf("%-44s median %8.1f ms   fastest %8.1f   slowest %8.1f   (%zu runs)\n", what,
                benchutil::median(ms), *std::min_element(ms.begin(), ms.end()),
                *std::max_element(ms.begin(), ms.end()), ms.size());
}

// Runs the sqlite3 shell on `db` with `commands` on its input; false when it failed.
bool sqliteShell(const std::string &db, const std::string &commands) {
    const std::string script = db + ".sql";
    std::ofstream(script) << commands;
    std::fflush(stdout);  // the child's stdout is replaced: nothing buffered goes twice
    const pid_t pid = fork();
    if (pid == 0) {
        if (!std::freopen(script.c_str(), "r", stdin) || !std::freopen("/dev/null", "w", stdout))
            _exit(127);
        execlp("sqlite3", "sqlite3", "-batch", db.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool haveShell() { return std::system("sqlite3 -version >/dev/null 2>&1") == 0; }

}  // namespace

int main() {
    const bool smoke = std::getenv("VRX_BENCH_SMOKE") != nullptr;
    const int records = smoke ? 500 : kMaxRecords;
    const int runs = smoke ? 1 : 7;
    char pattern[] = "/tmp/vrx-archive-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const fs::path dir = pattern;

    RecordSet set;
    fill(set, records);
    std::printf("archiving %d records (%d readings) into SQLite\n", records, 2 * records);
    std::vector<double> first, firstCpu, again;
    for (int r = 0; r < runs; ++r) {
        const std::string path = (dir / ("run" + std::to_string(r) + ".db")).string();
        archive::Archive db;
        if (!db.open(path)) {
            std::fprintf(stderr, "%s\n", db.error().c_str());
            return 1;
        }
        archive::Provenance p;
        p.programVersion = "bench";
        archive::AddResult result;
        double t0 = nowMs();
        const double c0 = cpuMs();
        if (!db.add(set, p, result) || !result.added) {
            std::fprintf(stderr, "archiving failed: %s\n", db.error().c_str());
            return 1;
        }
        first.push_back(nowMs() - t0);
        firstCpu.push_back(cpuMs() - c0);
        t0 = nowMs();
        db.add(set, p, result);
        again.push_back(nowMs() - t0);
    }
    print("archive (new download, fresh file)", first);
    print("  the same, CPU time of the process", firstCpu);
    print("the same download again (nothing added)", again);

    if (!haveShell()) {
        std::printf("sqlite3 shell not installed: the .import comparison is skipped\n");
    } else {
        // The same readings as rows of a table of the archive's shape, imported by the shell.
        const std::string csv = (dir / "readings.csv").string();
        {
            std::ofstream out(csv);
            const RecordStoreT &rs = set.RecordStore;
            for (int k = 1; k <= 2; ++k)
                for (int i = 0; i < records; ++i)
                    out << 1 << ',' << k << ',' << 1262304000ll + rs.TimeCodes[i] - 7200 << ','
                        << rs.series(k)[i] << ",1\n";
        }
        std::vector<double> shell;
        for (int r = 0; r < runs; ++r) {
            const std::string db = (dir / ("shell" + std::to_string(r) + ".db")).string();
            if (!sqliteShell(db,
                             "PRAGMA journal_mode = WAL;\n"
                             "CREATE TABLE readings (logger_id INTEGER NOT NULL, series_id "
                             "INTEGER NOT NULL, time INTEGER NOT NULL, value REAL NOT NULL, "
                             "download_id INTEGER NOT NULL, PRIMARY KEY (logger_id, "
                             "series_id, time)) WITHOUT ROWID;\n")) {
                std::printf("the sqlite3 shell failed: the .import comparison is skipped\n");
                shell.clear();
                break;
            }
            const double t0 = nowMs();
            sqliteShell(db, ".mode csv\n.import " + csv + " readings\n");
            shell.push_back(nowMs() - t0);
        }
        print("sqlite3 shell .import of the same readings", shell);
    }
    fs::remove_all(dir);
    return 0;
}
