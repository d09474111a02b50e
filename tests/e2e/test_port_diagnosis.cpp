// Why a port cannot be opened, in the language file's words, on fake devices: a pseudo-terminal
// whose mode denies access, one held open with an exclusive lock by another process, one that
// is gone. The headless commands carry the same explanation with exit status 3.
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "BatchTestUtil.h"
#include "DomainTest.h"
#include "batch/Batch.h"
#include "locale/Catalogue.h"
#include "platform/PortDiagnosis.h"

namespace {

using batchtest::runVrx;

// A pseudo-terminal pair; the slave's path is a device nobody else knows of.
struct Pty {
    int master = -1;
    std::string slave;
    Pty() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
        slave = ptsname(master);
    }
    ~Pty() { close(); }
    void close() {
        if (master >= 0) ::close(master);
        master = -1;
    }
    Pty(const Pty &) = delete;
    Pty &operator=(const Pty &) = delete;
};

// A child process that opens `path`, takes its exclusive lock and waits to be killed.
class LockHolder {
public:
    explicit LockHolder(const std::string &path) {
        int ready[2];
        if (pipe(ready) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
            const char ok = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? '1' : '0';
            if (write(ready[1], &ok, 1) != 1) _exit(1);
            for (;;) pause();
        }
        ::close(ready[1]);
        char ok = '0';
        locked_ = pid_ > 0 && read(ready[0], &ok, 1) == 1 && ok == '1';
        ::close(ready[0]);
    }
    ~LockHolder() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    LockHolder(const LockHolder &) = delete;
    LockHolder &operator=(const LockHolder &) = delete;
    bool locked() const { return locked_; }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    bool locked_ = false;
};

std::string commandName(pid_t pid) {
    std::string name = batchtest::readText("/proc/" + std::to_string(pid) + "/comm");
    if (!name.empty() && name.back() == '\n') name.pop_back();
    return name;
}

// The diagnosis as a user without any privilege sees it: root opens every device, so as root it
// is computed in a child that has become nobody.
std::string diagnoseUnprivileged(const std::string &path) {
    if (geteuid() != 0) return DiagnosePort(path);
    int out[2];
    if (pipe(out) != 0) return "pipe failed";
    const pid_t pid = fork();
    if (pid == 0) {
        ::close(out[0]);
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(1);
        const std::string text = DiagnosePort(path);
        const ssize_t n = write(out[1], text.data(), text.size());
        _exit(n == static_cast<ssize_t>(text.size()) ? 0 : 1);
    }
    ::close(out[1]);
    std::string text;
    char buf[512];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<size_t>(n));
    ::close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? text : "child failed";
}

class PortDiagnosis : public vrxtest::DomainTest {
protected:
    void SetUp() override {
        DomainTest::SetUp();
        ASSERT_TRUE(readGeneralSettings(home().path().string()));
        ASSERT_TRUE(loadTextCatalogue(home().path().string()));
    }
    std::string dir() const { return home().path().string(); }
};

TEST_F(PortDiagnosis, PermissionDeniedNamesTheGroupAndHowToJoinIt) {
    Pty pty;
    ASSERT_FALSE(pty.slave.empty());
    // The group may use it, others may not: as a serial adapter's device is set up.
    const group *dialout = getgrnam("dialout");
    if (geteuid() == 0 && dialout) {
        ASSERT_EQ(chown(pty.slave.c_str(), 0, dialout->gr_gid), 0);
    }
    ASSERT_EQ(chmod(pty.slave.c_str(), 0060), 0);
    struct stat st {};
    ASSERT_EQ(stat(pty.slave.c_str(), &st), 0);
    const group *g = getgrgid(st.st_gid);
    ASSERT_NE(g, nullptr);
    const std::string name = g->gr_name;
    EXPECT_EQ(diagnoseUnprivileged(pty.slave),
              pty.slave + ": permission denied. The device belongs to the group " + name +
                  ". Join the group with: sudo usermod -aG " + name +
                  " $USER, then log out and in again.");
}

TEST_F(PortDiagnosis, ALockedPortNamesTheProcessHoldingIt) {
    Pty pty;
    ASSERT_FALSE(pty.slave.empty());
    LockHolder holder(pty.slave);
    ASSERT_TRUE(holder.locked());
    const std::string expected = pty.slave + " is in use by " + commandName(holder.pid()) +
                                 " (process " + std::to_string(holder.pid()) + ").";
    EXPECT_EQ(DiagnosePort(pty.slave), expected);

    // The program keeps off the port, and a command says why.
    const auto run = runVrx({"info", "--port", pty.slave, "--settings", dir()}, dir());
    EXPECT_EQ(run.status, BatchPortError) << run.err;
    EXPECT_EQ(run.err, "vrx info: cannot open " + pty.slave + ": " + expected + "\n");
}

TEST_F(PortDiagnosis, AVanishedDeviceIsSaidToBeGone) {
    // A stable name whose device went away with the adapter (a pseudo-terminal number could be
    // taken again at once by another test).
    const std::string gone = home().file("logger");
    ASSERT_EQ(symlink(home().file("ttyUSB-unplugged").c_str(), gone.c_str()), 0);
    const std::string expected =
        gone + " does not exist (any more): the logger or its adapter was unplugged.";
    EXPECT_EQ(DiagnosePort(gone), expected);

    const auto run = runVrx(
        {"download", "--port", gone, "--output", dir() + "/x.csv", "--settings", dir()}, dir());
    EXPECT_EQ(run.status, BatchPortError) << run.err;
    EXPECT_EQ(run.err, "vrx download: cannot open " + gone + ": " + expected + "\n");
}

TEST_F(PortDiagnosis, APortThatOpensNeedsNoExplanation) {
    Pty pty;
    ASSERT_FALSE(pty.slave.empty());
    EXPECT_EQ(DiagnosePort(pty.slave), "");
}

}  // namespace
