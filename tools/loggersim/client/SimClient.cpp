/*
 * Launches the simulator as a child process and talks to it over the pseudo-terminal it announces.
 * Two byte streams stay apart: what the child prints comes through a pipe and is split at
 * newlines, while replies come through the terminal and are split at carriage returns. Both line
 * readers collect whatever arrives in a buffer, hand out one complete line per call and keep the
 * rest for the next. Their timeouts are deadlines on a monotonic clock, so a trickle of partial
 * data cannot stretch them.
 */
#include "SimClient.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace loggersim::client {

double nowMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

namespace {
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
}  // namespace

// A run of blanks counts as one separator, so no token is empty: " d  215 " gives "d" and "215",
// and a blank line gives an empty vector.
std::vector<std::string> tokens(std::string_view line) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i])) ++i;
        std::size_t start = i;
        while (i < line.size() && !isBlank(line[i])) ++i;
        if (i > start) out.emplace_back(line.substr(start, i - start));
    }
    return out;
}

// ---------------------------------------------------------------------------------------------

TempDir::TempDir() {
    const char *base = std::getenv("TMPDIR");
    // mkdtemp overwrites the six X's in place, so it needs a writable string. If it fails, path_
    // stays empty and the destructor removes nothing.
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/vrx-loggersim-XXXXXX";
    if (mkdtemp(tmpl.data())) path_ = tmpl;
}

TempDir::~TempDir() {
    if (path_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

// ---------------------------------------------------------------------------------------------

std::string SimProcess::defaultExecutable() {
    if (const char *env = std::getenv("VRX_LOGGERSIM_EXE"); env && *env) return env;
#ifdef VRX_LOGGERSIM
    return VRX_LOGGERSIM;
#else
    return "vrx-loggersim";
#endif
}

namespace {

// The argument pointers borrow from exe and args. They are gathered before the fork, so the child
// allocates nothing between fork and exec.
pid_t spawn(const std::string &exe, const std::vector<std::string> &args, int outFd) {
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(exe.c_str()));
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        // The copies made by dup2 stay open across exec, while the pipe's own descriptors are
        // close-on-exec and vanish.
        dup2(outFd, STDOUT_FILENO);
        dup2(outFd, STDERR_FILENO);
        // Start with a clean signal mask, whatever the test runner blocks.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execv(exe.c_str(), argv.data());
        // Reached only when execv failed. _exit skips the exit handlers and buffered output
        // inherited from the parent.
        _exit(127);
    }
    return pid;
}

}  // namespace

bool SimProcess::start(const std::vector<std::string> &args, int timeoutMs,
                       const std::string &exe) {
    if (pid_ > 0) return false;
    for (std::size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "--link") link_ = args[i + 1];
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    // The parent must drop its write end right after this, or the pipe would never report end of
    // file once the child has exited.
    pid_ = spawn(exe, args, fds[1]);
    ::close(fds[1]);
    if (pid_ < 0) {
        ::close(fds[0]);
        return false;
    }
    outFd_ = fds[0];
    // Only the read end becomes non-blocking; the child's writes to the pipe still block when it
    // is full.
    fcntl(outFd_, F_SETFL, fcntl(outFd_, F_GETFL) | O_NONBLOCK);
    return waitForOutput(", link ", timeoutMs);
}

int SimProcess::runToEnd(const std::vector<std::string> &args, std::string &output,
                         const std::string &exe) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    pid_t pid = spawn(exe, args, fds[1]);
    ::close(fds[1]);
    char buf[4096];
    ssize_t n;
    // Output is read to its end before waiting, because a child stuck on a full pipe would never
    // exit.
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0)
        output.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    // A failed fork has to be caught before waitpid, which would take -1 to mean any child.
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool SimProcess::readStdoutLine(std::string &line, int timeoutMs) {
    const double end = nowMs() + timeoutMs;
    for (;;) {
        std::size_t nl = outBuf_.find('\n');
        if (nl != std::string::npos) {
            line = outBuf_.substr(0, nl);
            outBuf_.erase(0, nl + 1);
            return true;
        }
        if (outFd_ < 0) return false;
        const double left = end - nowMs();
        if (left <= 0) return false;
        pollfd p{outFd_, POLLIN, 0};
        // The added millisecond rounds up: with 0.4 ms left, poll waits 1 ms instead of spinning
        // on a timeout of 0.
        if (poll(&p, 1, static_cast<int>(left) + 1) <= 0) continue;
        char buf[1024];
        ssize_t n = ::read(outFd_, buf, sizeof buf);
        if (n > 0) {
            outBuf_.append(buf, static_cast<std::size_t>(n));
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            ::close(outFd_);
            outFd_ = -1;
        }
    }
}

bool SimProcess::waitForOutput(std::string_view text, int timeoutMs) {
    const double end = nowMs() + timeoutMs;
    std::string line;
    while (readStdoutLine(line, static_cast<int>(std::max(0.0, end - nowMs()))))
        if (line.find(text) != std::string::npos) return true;
    return false;
}

// Without the check, a pid of -1 would send the signal to every process the user may signal.
bool SimProcess::sendSignal(int sig) const { return pid_ > 0 && ::kill(pid_, sig) == 0; }

int SimProcess::stop(int timeoutMs) {
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGTERM);
    int status = 0;
    const double end = nowMs() + timeoutMs;
    pid_t r = 0;
    while ((r = waitpid(pid_, &status, WNOHANG)) == 0 && nowMs() < end) usleep(5000);
    // Still running at the deadline. SIGKILL cannot be caught, so the blocking wait ends, and
    // status -1 makes a forced kill return -1 rather than 137.
    if (r == 0) {
        ::kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        status = -1;
    }
    pid_ = -1;
    if (outFd_ >= 0) {
        ::close(outFd_);
        outFd_ = -1;
    }
    if (status == -1) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

SimProcess::~SimProcess() { stop(); }

// ---------------------------------------------------------------------------------------------

PtyClient::~PtyClient() { close(); }

bool PtyClient::open(const std::string &path) {
    close();
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return false;
    termios tio{};
    if (tcgetattr(fd_, &tio) == 0) {
        // Raw mode turns off echo and the translation of carriage returns to newlines, which would
        // leave readLine without a line end to find.
        cfmakeraw(&tio);
        cfsetispeed(&tio, B38400);
        cfsetospeed(&tio, B38400);
        tcsetattr(fd_, TCSANOW, &tio);
    }
    buf_.clear();
    hungUp_ = false;
    return true;
}

void PtyClient::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool PtyClient::send(std::string_view text) {
    while (!text.empty()) {
        if (fd_ < 0) return false;
        ssize_t n = ::write(fd_, text.data(), text.size());
        if (n > 0) {
            text.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EAGAIN) {
            pollfd p{fd_, POLLOUT, 0};
            poll(&p, 1, 100);
        } else if (n < 0 && errno != EINTR) {
            return false;
        }
    }
    return true;
}

PtyClient::Read PtyClient::readLine(std::string &line, int timeoutMs) {
    const double end = nowMs() + timeoutMs;
    for (;;) {
        std::size_t cr = buf_.find('\r');
        if (cr != std::string::npos) {
            line = buf_.substr(0, cr);
            buf_.erase(0, cr + 1);
            return Read::Line;
        }
        // Checked after the buffer, so complete lines received before a hang-up are still
        // delivered first.
        if (fd_ < 0 || hungUp_) return Read::HangUp;
        const double left = end - nowMs();
        if (left <= 0) return Read::Timeout;
        pollfd p{fd_, POLLIN, 0};
        int rc = poll(&p, 1, static_cast<int>(left) + 1);
        if (rc <= 0) continue;
        char buf[8192];
        ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n > 0) {
            buf_.append(buf, static_cast<std::size_t>(n));
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR) || (p.revents & POLLHUP)) {
            hungUp_ = true;  // end of file, EIO or a hang-up: the other side has gone
        }
    }
}

PtyClient::Read PtyClient::readReply(std::string &line, int timeoutMs, std::string_view keywords) {
    const double end = nowMs() + timeoutMs;
    for (;;) {
        Read r = readLine(line, static_cast<int>(std::max(0.0, end - nowMs())));
        if (r != Read::Line) return r;
        // The keyword must stand alone: "d 215 430" and ">" pass, "data" is skipped.
        if (!line.empty() && keywords.find(line[0]) != std::string_view::npos &&
            (line.size() == 1 || line[1] == ' '))
            return r;
    }
}

std::string PtyClient::drain(int quietMs, int totalMs) {
    // Starts with bytes an earlier readLine left behind, so an unfinished line is returned too.
    std::string out = buf_;
    buf_.clear();
    const double end = nowMs() + totalMs;
    while (fd_ >= 0 && !hungUp_ && nowMs() < end) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, quietMs) <= 0) break;
        char buf[8192];
        ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n > 0)
            out.append(buf, static_cast<std::size_t>(n));
        else if (n == 0 || (errno != EAGAIN && errno != EINTR))
            hungUp_ = true;
    }
    return out;
}

}  // namespace loggersim::client
