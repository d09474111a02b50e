// vrx collect: the wall time of "vrx collect --once" for three loggers of 16,200 records, each
// paced like a 38,400-baud line, collected at once, against one of them alone (their ratio), and
// the CPU time of the collector watching with nothing plugged in over about 10 s (per cent of
// one core). VRX_BENCH_SMOKE=1 runs 500 records and 2 s of idling.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../tests/e2e/BatchTestUtil.h"
#include "SimClient.h"
#include "TestEnv.h"

namespace sim = loggersim::client;

namespace {

struct Model {
    const char *code;
    const char *selection;
};
// Two-channel loggers, so that each holds 16,200 records in the same bytes on the line.
constexpr Model kModels[3] = {{"KT102", "3"}, {"KT114", "3"}, {"KT102", "3"}};
constexpr int kMost = 12;

// Seconds of "vrx collect --once" over `count` fresh simulators (a fresh archive each time);
// -1 when it did not end well.
double collectOnce(int count, int records) {
    vrxtest::TempHome home;
    std::vector<std::unique_ptr<sim::SimProcess>> sims;
    std::string ports;
    for (int n = 0; n < count; ++n) {
        const std::string link = home.file("logger" + std::to_string(n));
        auto s = std::make_unique<sim::SimProcess>();
        std::vector<std::string> args = {
            "--model",   kModels[n % 3].code,     "--link", link,
            "--records", std::to_string(records), "--id",   "BENCH-" + std::to_string(n),
            "--seed",    std::to_string(n + 1),   "--baud", "38400"};
        args.insert(args.end(), {"--selection", kModels[n % 3].selection});
        if (!s->start(args)) return -1;
        sims.push_back(std::move(s));
        ports += (n ? "," : "") + link;
    }
    const auto start = std::chrono::steady_clock::now();
    const auto run = batchtest::runVrx(
        {"collect", "--once", "--quiet", "--ports", ports, "--settings", home.path().string()},
        home.path().string(), 600);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (auto &s : sims) s->stop();
    if (run.status != 0) {
        std::fprintf(stderr, "collect failed (%d): %s\n", run.status, run.err.c_str());
        return -1;
    }
    return seconds;
}

// Clock ticks of user and system time of process `pid` (/proc/PID/stat), -1 when unreadable.
long cpuTicks(pid_t pid) {
    const std::string text = batchtest::readText("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t paren = text.rfind(')');
    if (paren == std::string::npos) return -1;
    std::istringstream fields(text.substr(paren + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int k = 3; fields >> field; ++k) {
        if (k == 14) utime = std::atol(field.c_str());
        if (k == 15) {
            stime = std::atol(field.c_str());
            return utime + stime;
        }
    }
    return -1;
}

// Per cent of one core the collector uses while it watches every port with nothing plugged in
// (measured after its start-up), over `seconds`.
double idleCpu(double seconds) {
    vrxtest::TempHome home;
    batchtest::Background vrx({"collect", "--quiet", "--settings", home.path().string(),
                               "--output-dir", home.file("out")},
                              home.path().string());
    std::this_thread::sleep_for(std::chrono::seconds(2));  // started and watching
    const pid_t pid = vrx.pid();
    const long before = cpuTicks(pid);
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const long after = cpuTicks(pid);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    vrx.signal(SIGTERM);
    const int status = vrx.wait(10000);
    if (before < 0 || after < 0 || status != 0) {
        std::fprintf(stderr, "idle collector failed (%d): %s\n", status, vrx.err().c_str());
        return -1;
    }
    return 100.0 * static_cast<double>(after - before) / static_cast<double>(sysconf(_SC_CLK_TCK)) /
           wall;
}

}  // namespace

int main() {
    const bool smoke = std::getenv("VRX_BENCH_SMOKE") != nullptr;
    const int records = smoke ? 500 : 16200;
    const double one = collectOnce(1, records);
    const double three = collectOnce(3, records);
    const double twelve = collectOnce(kMost, records);
    std::printf(
        "vrx collect --once, %d records a logger at 38,400 baud: one logger %.2f s, three "
        "at once %.2f s (ratio %.3f), %d at once %.2f s (ratio %.3f)\n",
        records, one, three, one > 0 ? three / one : -1.0, kMost, twelve,
        one > 0 ? twelve / one : -1.0);
    const double idleSeconds = smoke ? 2.0 : 10.0;
    const double cpu = idleCpu(idleSeconds);
    std::printf(
        "vrx collect idle (watching every port, nothing plugged in) over %.0f s: %.3f %% "
        "of one core\n",
        idleSeconds, cpu);
    return one > 0 && three > 0 && twelve > 0 && cpu >= 0 ? 0 : 1;
}
