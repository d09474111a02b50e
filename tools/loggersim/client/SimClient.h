// A plain pseudo-terminal client for driving vrx-loggersim from tests and benchmarks: starts the
// simulator as a child process, opens its link like a serial port and reads reply lines.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace loggersim::client {

// A fresh private directory under $TMPDIR (or /tmp), removed with everything in it on
// destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; }
    std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }

private:
    std::string path_;
};

// The simulator as a child process. Its standard output is read through a pipe, so a test can
// wait for the lines it prints when it plugs in or unplugs.
class SimProcess {
public:
    SimProcess() = default;
    ~SimProcess();
    SimProcess(const SimProcess &) = delete;
    SimProcess &operator=(const SimProcess &) = delete;

    // Starts `exe` with args and waits (up to timeoutMs) until it announces its link. The link
    // path is taken from the "--link" argument.
    bool start(const std::vector<std::string> &args, int timeoutMs = 5000,
               const std::string &exe = defaultExecutable());
    // Runs exe with args to completion; returns its exit status and collects its output.
    static int runToEnd(const std::vector<std::string> &args, std::string &output,
                        const std::string &exe = defaultExecutable());

    // Next line the simulator printed, without its newline; false on timeout or end of output.
    bool readStdoutLine(std::string &line, int timeoutMs);
    // Waits until a printed line contains text.
    bool waitForOutput(std::string_view text, int timeoutMs);

    bool sendSignal(int sig) const;
    // SIGTERM (if still running) and wait; returns the exit status, or -1.
    int stop(int timeoutMs = 5000);
    bool running() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    const std::string &linkPath() const { return link_; }

    static std::string defaultExecutable();

private:
    pid_t pid_ = -1;
    int outFd_ = -1;
    std::string outBuf_;
    std::string link_;
};

// One open of the simulator's link, set raw, as the program under test opens its port.
class PtyClient {
public:
    PtyClient() = default;
    ~PtyClient();
    PtyClient(const PtyClient &) = delete;
    PtyClient &operator=(const PtyClient &) = delete;

    bool open(const std::string &path);
    void close();
    bool isOpen() const { return fd_ >= 0; }
    bool send(std::string_view text);

    enum class Read { Line, Timeout, HangUp };
    // One line ending in a carriage return, returned without it.
    Read readLine(std::string &line, int timeoutMs);
    // Next line that is not empty and starts with one of the keyword characters
    // (skips junk lines).
    Read readReply(std::string &line, int timeoutMs, std::string_view keywords = "imdv>'");
    // Everything that arrives until the line has been quiet for quietMs (or totalMs passed),
    // including bytes of an unfinished line.
    std::string drain(int quietMs, int totalMs = 10000);
    bool hungUp() const { return hungUp_; }

private:
    int fd_ = -1;
    std::string buf_;
    bool hungUp_ = false;
};

// Splits a reply line into its tokens (separated by blanks, tabs, carriage returns, line feeds).
std::vector<std::string> tokens(std::string_view line);

// Milliseconds of a monotonic clock.
double nowMs();

}  // namespace loggersim::client
