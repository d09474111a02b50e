// Helpers of the headless command tests: running the vrx program with arguments and reading
// what it printed, and a data file's text with its "Date" information text masked.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace batchtest {

struct ProgramRun {
    int status = -1;  // exit status; -1 when killed or not started
    std::string out;  // standard output
    std::string err;  // standard error
};

// The text of a local.ini with its [Archive] section (the seeded one has it) replaced by
// `body` (the section's lines, without the heading).
inline std::string withArchiveSection(const std::string &ini, const std::string &body) {
    std::string out;
    bool skipping = false;
    std::size_t at = 0;
    while (at < ini.size()) {
        std::size_t end = ini.find('\n', at);
        end = end == std::string::npos ? ini.size() : end + 1;
        const std::string line = ini.substr(at, end - at);
        if (!line.empty() && line[0] == '[') skipping = line.rfind("[Archive]", 0) == 0;
        if (!skipping) out += line;
        at = end;
    }
    if (!out.empty() && out.back() != '\n') out += '\n';
    return out + "[Archive]\n" + body;
}

inline std::string readText(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the program with args (argv[1] ...) in the working directory dir, its output collected
// in files there; kills it after timeoutSeconds.
inline ProgramRun runVrx(const std::vector<std::string> &args, const std::string &dir,
                         int timeoutSeconds = 60, const std::string &exe = VRX_PROGRAM) {
    ProgramRun result;
    const std::string outPath = dir + "/vrx.stdout";
    const std::string errPath = dir + "/vrx.stderr";
    std::vector<std::string> all{exe};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char *> argv;
    argv.reserve(all.size() + 1);
    for (auto &a : all) argv.push_back(a.data());
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid < 0) return result;
    if (pid == 0) {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || chdir(dir.c_str()) != 0) _exit(127);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    int wstatus = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &wstatus, WNOHANG);
        if (done == pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &wstatus, 0);
            wstatus = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (wstatus != -1 && WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
    result.out = readText(outPath);
    result.err = readText(errPath);
    return result;
}

// The file's text with the "Date" information text (today's date when it was written)
// replaced by a fixed mark.
inline std::string maskDate(const std::string &text) {
    static const std::regex date("Date: ?[0-9-]*");
    return std::regex_replace(text, date, "Date: <today>", std::regex_constants::format_first_only);
}

inline int countLines(const std::string &text) {
    int n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

// The program running in the background, its output in files of `dir`.
class Background {
public:
    Background(const std::vector<std::string> &args, const std::string &dir)
        : out_(dir + "/bg.stdout"), err_(dir + "/bg.stderr") {
        std::vector<std::string> all{VRX_PROGRAM};
        all.insert(all.end(), args.begin(), args.end());
        pid_ = fork();
        if (pid_ == 0) {
            std::vector<char *> argv;
            argv.reserve(all.size() + 1);
            for (auto &a : all) argv.push_back(a.data());
            argv.push_back(nullptr);
            const int o = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int e = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (o < 0 || e < 0 || chdir(dir.c_str()) != 0) _exit(127);
            dup2(o, STDOUT_FILENO);
            dup2(e, STDERR_FILENO);
            execv(VRX_PROGRAM, argv.data());
            _exit(127);
        }
    }
    ~Background() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Background(const Background &) = delete;
    Background &operator=(const Background &) = delete;

    bool waitForLines(int lines, int timeoutMs) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < end) {
            if (countLines(out()) >= lines) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    void signal(int sig) const { kill(pid_, sig); }
    pid_t pid() const { return pid_; }
    // The exit status, or -1 when it did not end within timeoutMs.
    int wait(int timeoutMs) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        int status = 0;
        while (std::chrono::steady_clock::now() < end) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }
    std::string out() const { return readText(out_); }
    std::string err() const { return readText(err_); }

private:
    pid_t pid_ = -1;
    std::string out_, err_;
};

}  // namespace batchtest
