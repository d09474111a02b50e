// The simulator's line: a pseudo-terminal behind a stable link path, one event loop that reads
// commands, writes replies (paced like a serial line when asked), streams readings, injects
// faults and unplugs or replugs on signals.
#pragma once

#include <chrono>
#include <cstdio>
#include <random>
#include <string>

#include "LoggerState.h"
#include "Options.h"

namespace loggersim {

class Simulator {
public:
    explicit Simulator(const Options &opt);
    ~Simulator();
    Simulator(const Simulator &) = delete;
    Simulator &operator=(const Simulator &) = delete;

    // Runs until SIGINT, SIGTERM or SIGHUP; returns the process exit code.
    int run();

private:
    using Clock = std::chrono::steady_clock;

    bool plug();
    void unplug(const char *why);
    bool createLink();
    void removeLink();

    void handleSignals();
    void readInput(Clock::time_point now);
    void handleLine(std::string_view line, Clock::time_point now);
    void logCommand(std::string_view line);

    void pump(Clock::time_point now);
    void produce(Clock::time_point now);
    void writeOutput(Clock::time_point now);
    void queueLine(const std::string &line, Clock::time_point now);
    void stopActivity();
    std::size_t pending() const { return out_.size() - outPos_; }
    void checkUnplugDrained(Clock::time_point now);
    int pollTimeoutMicros(Clock::time_point now) const;

    Options opt_;
    LoggerState logger_;
    std::FILE *log_ = nullptr;
    int sigfd_ = -1;
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
    bool quit_ = false;

    std::string inBuf_;
    std::string out_;
    std::size_t outPos_ = 0;
    bool blocked_ = false;     // the pseudo-terminal took no more: wait until it is writable
    bool wasBlocked_ = false;  // ... and nothing has been written since

    // Download of the stored records.
    bool downloading_ = false;
    long downloadCount_ = 0;
    long nextRecord_ = 0;
    long totalRecords_ = 0;
    bool longLineSent_ = false;

    // Real-time readings.
    bool streaming_ = false;
    long readingIndex_ = 0;
    Clock::time_point nextReading_{};

    // Pacing: bytes are released when their 10 bits would have left a serial line.
    double rate_ = 0;  // bytes a second; 0 = unpaced
    Clock::time_point paceBase_{};
    long long paceSent_ = 0;

    // Unplugging after a number of records waits until the program has read them.
    bool unplugPending_ = false;
    Clock::time_point unplugDeadline_{};
    bool drained_ = false;
    Clock::time_point drainedSince_{};
    bool replugScheduled_ = false;
    Clock::time_point replugAt_{};

    std::mt19937_64 rng_;
};

}  // namespace loggersim
