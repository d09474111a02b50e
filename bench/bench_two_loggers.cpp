// Several loggers in one process: the time from the download command to the last record for one
// simulated logger alone, then for two at once (two models, two ports, two link objects, one
// event loop), each paced like a 38,400-baud line. Prints both times and their ratio.
// VRX_BENCH_SMOKE=1 runs one short round without pacing.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BenchUtil.h"
#include "SimClient.h"
#include "TestEnv.h"

#include "link/LoggerLink.h"
#include "platform/Rs232.h"

using loggersim::client::nowMs;
namespace sim = loggersim::client;

namespace {

struct Model {
    const char *code;
    const char *selection;
};
constexpr Model kModels[2] = {{"KT102", "3"}, {"KT114", "f3"}};

// One logger on its own port with its own link and record set.
struct Logger {
    sim::SimProcess process;
    RecordSet set;
    std::unique_ptr<LoggerLink> link;
};

// Starts `count` simulators, opens their ports, waits until each told its status, then starts
// every download at once. Returns the milliseconds from the download commands until the last
// logger's last record, or -1 on failure.
double downloadAtOnce(const vrxtest::TempHome &home, int count, int records, bool paced) {
    std::vector<std::unique_ptr<Logger>> loggers;
    for (int n = 0; n < count; ++n) {
        auto l = std::make_unique<Logger>();
        const std::string link = home.file("bench-logger" + std::to_string(n));
        std::vector<std::string> args = {
            "--model",   kModels[n].code,         "--link",      link,
            "--records", std::to_string(records), "--selection", kModels[n].selection,
            "--seed",    std::to_string(n + 3)};
        if (paced) {
            args.emplace_back("--baud");
            args.emplace_back("38400");
        }
        if (!l->process.start(args)) return -1;
        SetComPortMapping(n + 1, link);
        l->link = std::make_unique<LoggerLink>(l->set);
        l->link->port.PortNumber = n + 1;
        if (!l->link->openComPort()) return -1;
        loggers.push_back(std::move(l));
    }
    auto tick = [&] {
        for (auto &l : loggers) l->link->linkSequence();
        vrxtest::Pump(5);
    };
    auto known = [&] {
        for (auto &l : loggers)
            if ((l->link->LinkFlags & (Identified | StatusKnown)) != (Identified | StatusKnown))
                return false;
        return true;
    };
    for (int i = 0; i < 2000 && !known(); ++i) tick();
    if (!known()) return -1;
    for (auto &l : loggers) l->link->startDownload();
    const double start = nowMs();
    for (auto &l : loggers) l->link->linkSequence();  // the D commands leave together
    auto running = [&] {
        for (auto &l : loggers)
            if (l->link->downloadRunning()) return true;
        return false;
    };
    while (running() && nowMs() - start < 300000) vrxtest::Pump(5);
    const double took = nowMs() - start;
    bool complete = true;
    for (auto &l : loggers) complete = complete && l->set.RecordStore.RecordCount == records;
    for (auto &l : loggers) {
        l->link.reset();
        l->process.stop();
    }
    for (int n = 0; n < count; ++n) SetComPortMapping(n + 1, "");
    return complete ? took : -1;
}

}  // namespace

int main() {
    const bool smoke = std::getenv("VRX_BENCH_SMOKE") != nullptr;
    const int records = smoke ? 500 : 16200;
    const int rounds = smoke ? 1 : 3;
    vrxtest::StartUi();
    vrxtest::TempHome home;

    std::vector<double> one, two;
    for (int r = 0; r < rounds; ++r) {
        one.push_back(downloadAtOnce(home, 1, records, !smoke));
        two.push_back(downloadAtOnce(home, 2, records, !smoke));
        if (one.back() < 0 || two.back() < 0) {
            std::fprintf(stderr, "bench_two_loggers: a download did not complete\n");
            return 1;
        }
    }
    const double a = benchutil::median(one), b = benchutil::median(two);
    std::printf(
        "two loggers: %d records each%s, one alone %.0f ms, two at once %.0f ms, "
        "ratio %.3f (median of %d)\n",
        records, smoke ? "" : " at 38,400 baud", a, b, b / a, rounds);
    return 0;
}
