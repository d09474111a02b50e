/*
 * Runs the simulated logger as a loop around a pseudo-terminal. run plugs in, then repeats: pump
 * fills and writes the output queue, ppoll sleeps until input, a signal, free space or the next
 * deadline, and the handlers react. Received bytes pass through readInput to handleLine, which
 * gets a reply and an effect from logger_; the effect only sets flags, which produce later turns
 * into record or reading lines. queueLine and writeOutput share the queue and the pacing account
 * in paceBase_ and paceSent_. A negative master_ means unplugged.
 */
#include "Simulator.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "ModelTable.h"

namespace loggersim {

namespace {

// Bounds what is buffered while no carriage return arrives: readInput then handles this much as
// one command and drops the rest.
constexpr std::size_t kMaxCommandLine = 8192;
constexpr std::size_t kLongLineBytes = 10000;  // including its carriage return
// Used twice: as the idle time after which a paced line restarts its clock, and as the catch-up
// allowed after a block, 77 bytes at 3,840 bytes a second.
constexpr auto kPaceIdle = std::chrono::milliseconds(20);
constexpr auto kUnplugDrainLimit = std::chrono::seconds(5);

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

bool isKeywordChar(unsigned char c) {
    return c == 'd' || c == 'v' || c == 'i' || c == 'm' || c == '\'' || c == '>';
}

// J, C, S or A: a command that changes the logger's settings.
bool isSettingCommand(std::string_view line) {
    // The whole first word is compared, not its first letter: "  S 2" counts, "Sx" does not. If no
    // blank follows, end is npos and substr takes the rest.
    const std::size_t at = line.find_first_not_of(" \t");
    if (at == std::string_view::npos) return false;
    const std::string_view rest = line.substr(at);
    const std::size_t end = rest.find_first_of(" \t");
    const std::string_view command = rest.substr(0, end);
    return command == "J" || command == "C" || command == "S" || command == "A";
}

}  // namespace

Simulator::Simulator(const Options &opt)
    : opt_(opt), logger_(opt.logger), rng_(opt.logger.seed ^ 0x5EEDF00Dull) {
    // 0 is a real request for no stored values; only a negative number falls back to records.
    if (opt_.values >= 0)
        logger_.setValues(opt_.values);
    else
        logger_.setRecords(opt_.records);
    if (opt_.baud > 0) rate_ = static_cast<double>(opt_.baud) / 10.0;
}

// An open master_ means that the link is still in place. unplug has already closed both ends and
// removed the link, so nothing is undone twice.
Simulator::~Simulator() {
    if (master_ >= 0) {
        if (slave_ >= 0) ::close(slave_);
        ::close(master_);
        removeLink();
    }
    if (sigfd_ >= 0) ::close(sigfd_);
    if (log_) std::fclose(log_);
}

int Simulator::run() {
    sigset_t mask;
    sigemptyset(&mask);
    // Blocked before plug creates the link, so a SIGINT from here on waits in the signalfd instead
    // of killing the process and leaving the link behind.
    for (int s : {SIGUSR1, SIGUSR2, SIGINT, SIGTERM, SIGHUP}) sigaddset(&mask, s);
    if (sigprocmask(SIG_BLOCK, &mask, nullptr) != 0) {
        std::perror("vrx-loggersim: sigprocmask");
        return 1;
    }
    ::signal(SIGPIPE, SIG_IGN);
    sigfd_ = signalfd(-1, &mask, SFD_NONBLOCK | SFD_CLOEXEC);
    if (sigfd_ < 0) {
        std::perror("vrx-loggersim: signalfd");
        return 1;
    }
    if (!opt_.logFile.empty()) {
        log_ = std::fopen(opt_.logFile.c_str(), "a");
        if (!log_) {
            std::fprintf(stderr, "vrx-loggersim: cannot open log %s: %s\n", opt_.logFile.c_str(),
                         std::strerror(errno));
            return 1;
        }
    }
    if (!plug()) return 1;

    while (!quit_) {
        Clock::time_point now = Clock::now();
        if (master_ >= 0) {
            // Output goes first so that the poll events and timeout below reflect the queue as it
            // now stands. The drain check may unplug, which is why master_ is tested again
            // afterwards.
            pump(now);
            if (unplugPending_) checkUnplugDrained(now);
        } else if (replugScheduled_ && now >= replugAt_) {
            replugScheduled_ = false;
            if (!plug()) return 1;
            continue;
        }

        pollfd fds[2];
        nfds_t nfds = 1;
        fds[0] = {sigfd_, POLLIN, 0};
        if (master_ >= 0) {
            short events = POLLIN;
            // A paced line waits for the clock, not for space: with POLLOUT set, a writable
            // terminal would make ppoll return at once and the loop would spin. After a refused
            // write, POLLOUT is what reports room again.
            if (pending() > 0 && (rate_ == 0 || blocked_)) events |= POLLOUT;
            fds[1] = {master_, events, 0};
            nfds = 2;
        }
        const int micros = pollTimeoutMicros(now);
        timespec ts{micros / 1000000, static_cast<long>(micros % 1000000) * 1000};
        int rc = ppoll(fds, nfds, micros < 0 ? nullptr : &ts, nullptr);
        if (rc < 0) {
            if (errno == EINTR) continue;
            std::perror("vrx-loggersim: poll");
            return 1;
        }
        now = Clock::now();
        if (fds[0].revents & POLLIN) handleSignals();
        // handleSignals may just have closed the terminal, so master_ is tested once more before
        // its events are used.
        if (nfds == 2 && master_ >= 0) {
            if (fds[1].revents & POLLOUT) blocked_ = false;
            if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) readInput(now);
        }
    }
    return 0;
}

// Finds the earliest moment at which work is due without an outside event. Returns -1, which run
// passes to ppoll as an unlimited wait, if there is none, and 0 if it has already come.
int Simulator::pollTimeoutMicros(Clock::time_point now) const {
    Clock::time_point wake = Clock::time_point::max();
    auto earliest = [&](Clock::time_point t) { wake = std::min(wake, t); };
    if (master_ >= 0) {
        if (pending() > 0 && rate_ > 0 && !blocked_) {
            // Wake when a few more bytes are due (about 2 ms at 38,400 baud).
            const double batch = static_cast<double>(std::min<std::size_t>(pending(), 8));
            earliest(paceBase_ + std::chrono::duration_cast<Clock::duration>(
                                     std::chrono::duration<double>((paceSent_ + batch) / rate_)));
        }
        // After pump, an empty queue with one of these still running means that it stopped at its
        // round limit, so the loop comes straight back.
        if (pending() == 0 && (downloading_ || (streaming_ && opt_.fast))) earliest(now);
        if (streaming_ && !opt_.fast) earliest(nextReading_);
        // No event tells when the program reads from the slave side, so the drain is polled every
        // 10 ms.
        if (unplugPending_) earliest(now + std::chrono::milliseconds(10));
    } else if (replugScheduled_) {
        earliest(replugAt_);
    }
    if (wake == Clock::time_point::max()) return -1;
    if (wake <= now) return 0;
    // The cast drops fractions, so one is added to avoid waking just before the deadline. The cap
    // keeps long waits, such as a replug after 86,400 s, within an int; run then works out the
    // remainder anew.
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(wake - now).count() + 1;
    return static_cast<int>(std::min<long long>(us, 10'000'000));
}

// ---------------------------------------------------------------------------------------------
// Plugging

bool Simulator::plug() {
    int m = -1, s = -1;
    if (openpty(&m, &s, nullptr, nullptr, nullptr) != 0) {
        std::perror("vrx-loggersim: openpty");
        return false;
    }
    termios tio{};
    if (tcgetattr(s, &tio) == 0) {
        // Raw mode keeps the terminal from echoing replies or turning carriage returns into line
        // feeds, which would break the line protocol. The speed set here does not pace anything;
        // writeOutput does.
        cfmakeraw(&tio);
        tio.c_cflag |= CLOCAL | CREAD;
        cfsetispeed(&tio, B38400);
        cfsetospeed(&tio, B38400);
        tcsetattr(s, TCSANOW, &tio);
    }
    // readInput reads until nothing is left and writeOutput relies on EAGAIN; a blocking
    // descriptor would hang the loop in either.
    fcntl(m, F_SETFL, fcntl(m, F_GETFL) | O_NONBLOCK);
    fcntl(m, F_SETFD, FD_CLOEXEC);
    fcntl(s, F_SETFD, FD_CLOEXEC);
    char name[128] = {};
    if (ttyname_r(s, name, sizeof name) != 0) {
        std::perror("vrx-loggersim: ttyname");
        ::close(s);
        ::close(m);
        return false;
    }
    master_ = m;
    // Holding the slave side open keeps the line up while no program has the port open, as a
    // plugged-in adapter does.
    slave_ = s;
    slavePath_ = name;
    if (!createLink()) {
        ::close(s);
        ::close(m);
        master_ = slave_ = -1;
        return false;
    }
    // Half a command or reply from before must not leak into the new connection. logger_ and
    // downloadCount_ are left alone, so settings survive a replug and a later download does not
    // count as the first again.
    inBuf_.clear();
    out_.clear();
    outPos_ = 0;
    blocked_ = false;
    wasBlocked_ = false;
    stopActivity();
    const ModelRow &row = modelRow(logger_.settings().deviceType);
    std::printf("vrx-loggersim: %.*s (DeviceType %d) on %s, link %s\n",
                static_cast<int>(row.code.size()), row.code.data(), logger_.settings().deviceType,
                slavePath_.c_str(), opt_.link.c_str());
    std::fflush(stdout);
    return true;
}

// Does nothing when already unplugged. Unsent output is dropped, and slavePath_ is kept because
// removeLink compares the link with it.
void Simulator::unplug(const char *why) {
    if (master_ < 0) return;
    stopActivity();
    unplugPending_ = false;
    out_.clear();
    outPos_ = 0;
    ::close(slave_);
    ::close(master_);
    slave_ = master_ = -1;
    removeLink();
    std::printf("vrx-loggersim: unplugged (%s)\n", why);
    std::fflush(stdout);
    if (opt_.replugAfter >= 0) {
        replugScheduled_ = true;
        replugAt_ = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                       std::chrono::duration<double>(opt_.replugAfter));
    }
}

bool Simulator::createLink() {
    struct stat st {};
    // lstat looks at the link itself, so a dangling link passes and is replaced, while a real file
    // or directory is refused.
    if (lstat(opt_.link.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
        std::fprintf(stderr, "vrx-loggersim: %s exists and is not a symbolic link\n",
                     opt_.link.c_str());
        return false;
    }
    // Made under a temporary name and renamed over the path: a stale link is replaced in one
    // step, and a program never sees the path missing or half made.
    std::string tmp = opt_.link + ".vrx-loggersim." + std::to_string(getpid());
    ::unlink(tmp.c_str());
    if (symlink(slavePath_.c_str(), tmp.c_str()) != 0 ||
        rename(tmp.c_str(), opt_.link.c_str()) != 0) {
        std::fprintf(stderr, "vrx-loggersim: cannot create link %s: %s\n", opt_.link.c_str(),
                     std::strerror(errno));
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

void Simulator::removeLink() {
    // Only our own link: another simulator may have taken the path over since.
    char target[256];
    ssize_t n = readlink(opt_.link.c_str(), target, sizeof target - 1);
    if (n < 0) return;
    target[n] = '\0';
    if (slavePath_ == target) ::unlink(opt_.link.c_str());
}

// ---------------------------------------------------------------------------------------------
// Input

void Simulator::handleSignals() {
    signalfd_siginfo si;
    while (::read(sigfd_, &si, sizeof si) == static_cast<ssize_t>(sizeof si)) {
        switch (si.ssi_signo) {
            case SIGUSR1:
                // Cleared before unplug, which may set it again for --replug-after. If already
                // unplugged, unplug returns at once and the timed replug stays cancelled.
                replugScheduled_ = false;
                unplug("SIGUSR1");
                break;
            case SIGUSR2:
                replugScheduled_ = false;
                if (master_ < 0 && !plug()) quit_ = true;
                break;
            default:
                quit_ = true;
                break;
        }
    }
}

void Simulator::readInput(Clock::time_point now) {
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0) break;
        inBuf_.append(buf, static_cast<std::size_t>(n));
        std::size_t start = 0;
        for (;;) {
            std::size_t cr = inBuf_.find('\r', start);
            if (cr == std::string::npos) break;
            handleLine(std::string_view(inBuf_).substr(start, cr - start), now);
            if (master_ < 0) return;
            start = cr + 1;
        }
        inBuf_.erase(0, start);
        if (inBuf_.size() > kMaxCommandLine) {
            handleLine(std::string_view(inBuf_).substr(0, kMaxCommandLine), now);
            inBuf_.clear();
            if (master_ < 0) return;
        }
    }
}

void Simulator::logCommand(std::string_view line) {
    if (!log_) return;
    timeval tv{};
    gettimeofday(&tv, nullptr);
    std::fprintf(log_, "%lld.%06ld\t%s\n", static_cast<long long>(tv.tv_sec),
                 static_cast<long>(tv.tv_usec), escapeForLog(line).c_str());
    std::fflush(log_);
}

void Simulator::handleLine(std::string_view line, Clock::time_point now) {
    // A line feed after the previous carriage return belongs to nobody's command.
    while (!line.empty() && line.front() == '\n') line.remove_prefix(1);
    logCommand(line);
    // Both faults return before logger_ sees the line, so no activity starts or stops either:
    // under keep-settings even an S with start 2 gets just its ">".
    if (opt_.faults.silent) return;
    if (opt_.faults.keepSettings && isSettingCommand(line)) {
        queueLine(">\r", now);
        return;
    }

    Response r = logger_.handleCommand(line);
    switch (r.effect) {
        case Effect::None:
            break;
        case Effect::Stop:
            stopActivity();
            break;
        case Effect::Download:
            stopActivity();
            downloading_ = true;
            ++downloadCount_;
            nextRecord_ = 0;
            // The extra records lengthen only this download; logger_ is not told, so its own count
            // stays smaller.
            totalRecords_ = logger_.recordCount() + opt_.faults.extraRecords;
            longLineSent_ = false;
            break;
        case Effect::Stream:
            stopActivity();
            streaming_ = true;
            readingIndex_ = 0;
            // The first reading is due one interval after the command. An interval of 0 counts as
            // one second, or a reading would be due at every moment.
            nextReading_ = now + std::chrono::seconds(std::max(1, logger_.settings().interval));
            break;
    }
    // Only the reply is queued here; produce makes the download or stream lines later, so the
    // reply goes ahead of them.
    if (!r.reply.empty()) queueLine(r.reply, now);
}

// Stops new lines only: bytes already queued still go out ahead of the next reply, and a pending
// unplug stays pending.
void Simulator::stopActivity() {
    downloading_ = false;
    streaming_ = false;
}

// ---------------------------------------------------------------------------------------------
// Output

void Simulator::pump(Clock::time_point now) {
    // The cap returns control to run during a long download or fast stream, so that signals and
    // commands such as Q are still served.
    for (int round = 0; round < 256; ++round) {
        produce(now);
        const std::size_t before = pending();
        if (before == 0) break;
        writeOutput(now);
        if (pending() == before) break;  // paced or blocked: wait
    }
}

void Simulator::produce(Clock::time_point now) {
    // Keep a little more queued than the line may send now, so that a paced line that fell
    // behind (a late wake-up) catches up instead of looking idle and starting afresh.
    auto lowWater = [&]() -> std::size_t {
        // At 3,840 bytes a second and 100 ms behind, the credit is 384 bytes and the mark 448. The
        // credit is held between 0 and one second's worth.
        if (rate_ <= 0) return 4096;
        const long long credit =
            static_cast<long long>(seconds(now - paceBase_) * rate_) - paceSent_;
        return 64 + static_cast<std::size_t>(
                        std::clamp<long long>(credit, 0, static_cast<long long>(rate_)));
    };
    while (pending() < lowWater()) {
        if (downloading_) {
            // With K = 3, records 0, 1 and 2 are queued and this triggers before record 3; a K at
            // or above the total does not trigger. The terminal is closed later, by
            // checkUnplugDrained.
            if (downloadCount_ == 1 && opt_.unplugAfterRecords >= 0 &&
                nextRecord_ == opt_.unplugAfterRecords && nextRecord_ < totalRecords_) {
                downloading_ = false;
                unplugPending_ = true;
                unplugDeadline_ = now + kUnplugDrainLimit;
                drained_ = false;
                break;
            }
            if (nextRecord_ >= totalRecords_) {
                downloading_ = false;
                break;
            }
            // With 100 records the long line falls between records 49 and 50, counted from 0. An
            // empty download has already ended above.
            if (opt_.faults.longLine && !longLineSent_ && nextRecord_ == totalRecords_ / 2) {
                longLineSent_ = true;
                std::string junk(kLongLineBytes - 1, 'X');
                junk += '\r';
                queueLine(junk, now);
            }
            std::string line = logger_.recordLine(nextRecord_);
            // Whatever is queued next then continues on the same line, since nothing else ends it.
            if (opt_.faults.noCr && nextRecord_ == totalRecords_ - 1) line.pop_back();
            queueLine(line, now);
            ++nextRecord_;
            continue;
        }
        if (streaming_ && (opt_.fast || now >= nextReading_)) {
            queueLine(logger_.readingLine(readingIndex_++), now);
            if (!opt_.fast) {
                const auto interval =
                    std::chrono::seconds(std::max(1, logger_.settings().interval));
                // Counted from the planned time so that small delays do not add up: due at 10 s
                // with interval 2 and served at 10.003, the next is due at 12. Served at 15, 12 is
                // already past and 17 is used.
                nextReading_ += interval;
                if (nextReading_ <= now)
                    nextReading_ = now + interval;  // fell behind: no catch-up burst
            }
            continue;
        }
        break;
    }
}

void Simulator::queueLine(const std::string &line, Clock::time_point now) {
    if (rate_ > 0 && pending() == 0) {
        // An idle line starts afresh; a line that is still sending keeps its rhythm.
        const auto lastDue = paceBase_ + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(paceSent_ / rate_));
        // 384 bytes at 3,840 a second end 100 ms after paceBase_. A line queued at 110 ms keeps
        // the clock, one at 130 ms restarts it; otherwise the idle time would count as credit and
        // allow a burst.
        if (now - lastDue > kPaceIdle) {
            paceBase_ = now;
            paceSent_ = 0;
        }
    }
    if (outPos_ > 0 && outPos_ == out_.size()) {
        out_.clear();
        outPos_ = 0;
    }
    // About one line in three gets 1 to 24 junk bytes and a carriage return in front, so the real
    // line stays whole. A carriage return drawn as junk is redrawn, as it would split the junk in
    // two.
    if (opt_.faults.garbage && rng_() % 3 == 0) {
        const int length = 1 + static_cast<int>(rng_() % 24);
        for (int k = 0; k < length; ++k) {
            unsigned char c;
            do c = static_cast<unsigned char>(rng_() & 0xFF);
            while (c == '\r' || isKeywordChar(c));
            out_ += static_cast<char>(c);
        }
        out_ += '\r';
    }
    out_ += line;
}

void Simulator::writeOutput(Clock::time_point now) {
    if (pending() == 0 || blocked_) return;
    std::size_t allowed = pending();
    if (rate_ > 0) {
        // After 10 ms at 3,840 bytes a second, 38.4 bytes are due, floored to 38; with 30 already
        // sent, 8 may go now.
        const double due = seconds(now - paceBase_) * rate_;
        long long canSend = static_cast<long long>(std::floor(due)) - paceSent_;
        // After the pseudo-terminal held us up (nobody reading), do not make up for the lost time
        // in one burst. A late wake-up of our own is made up: the line's time stays exact.
        const long long burst = static_cast<long long>(rate_ * seconds(kPaceIdle)) + 1;
        if (wasBlocked_ && canSend > burst) {
            // The skipped bytes are booked as sent: with 7,680 due after 2 s, 7,603 are added and
            // 77 go out, so later calls find no leftover credit.
            paceSent_ += canSend - burst;
            canSend = burst;
        }
        if (canSend <= 0) return;
        allowed = std::min<std::size_t>(allowed, static_cast<std::size_t>(canSend));
    }
    const ssize_t n = ::write(master_, out_.data() + outPos_, allowed);
    if (n > 0) {
        wasBlocked_ = false;
        outPos_ += static_cast<std::size_t>(n);
        paceSent_ += n;
        if (outPos_ == out_.size()) {
            out_.clear();
            outPos_ = 0;
        }
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        // Two flags, because they end at different times: blocked_ with the next POLLOUT,
        // wasBlocked_ with the next successful write, so the burst limit still covers that write.
        blocked_ = true;
        wasBlocked_ = true;
    }
}

void Simulator::checkUnplugDrained(Clock::time_point now) {
    if (pending() > 0) return;
    int waiting = 0;
    // FIONREAD on the slave side counts bytes the program has not read yet. One empty look is not
    // enough, so drained_ starts a timer and a later non-zero count resets it.
    if (ioctl(slave_, FIONREAD, &waiting) != 0) waiting = 0;
    if (waiting > 0) {
        drained_ = false;
    } else if (!drained_) {
        drained_ = true;
        drainedSince_ = now;
    }
    // Empty for 10 ms: the program has taken every byte that was sent.
    if ((drained_ && now - drainedSince_ >= std::chrono::milliseconds(10)) ||
        now >= unplugDeadline_)
        unplug("after records");
}

}  // namespace loggersim
