// "vrx monitor" against the simulator: the setup command with start field 2 and the stop after
// --count readings, Ctrl-C (SIGTERM) and a lost line with every printed reading saved, the
// logger's own end on a fast stream with nothing lost, and the command line's answers.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BatchTestUtil.h"
#include "DomainTest.h"
#include "SimClient.h"
#include "batch/Batch.h"

namespace {

using batchtest::countLines;
using batchtest::readText;
using batchtest::runVrx;
using loggersim::client::SimProcess;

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

class BatchMonitor : public vrxtest::DomainTest {
protected:
    std::string dir() const { return home().path().string(); }
    std::string link() const { return home().file("logger"); }
    std::string log() const { return home().file("commands.log"); }
    bool startSim(SimProcess &sim, std::vector<std::string> extra = {}) {
        std::vector<std::string> args{"--link",     link(), "--model", "KT102",
                                      "--interval", "1",    "--log",   log()};
        args.insert(args.end(), extra.begin(), extra.end());
        return sim.start(args);
    }
    // The commands the simulator received, one a line, without their time stamps.
    std::vector<std::string> commands() const {
        std::vector<std::string> out;
        std::istringstream in(readText(log()));
        for (std::string line; std::getline(in, line);)
            out.push_back(line.substr(line.find('\t') + 1));
        return out;
    }
    // Data rows of a saved file (lines that start with a record number).
    int fileRows(const std::string &path) const {
        static const std::regex row("^[0-9]+,");
        std::istringstream in(readText(path));
        int rows = 0;
        for (std::string line; std::getline(in, line);) rows += std::regex_search(line, row);
        return rows;
    }
};

const std::regex kReadingLine(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,-?\d+\.\d,-?\d+\.\d$)");

bool everyLineIsAReading(const std::string &text) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!std::regex_match(line, kReadingLine)) return false;
    return !text.empty();
}

TEST_F(BatchMonitor, SetsUpStartModeTwoAndStopsAfterCountReadings) {
    SimProcess sim;
    ASSERT_TRUE(startSim(sim));
    const std::string file = home().file("live.csv");
    const auto run = runVrx({"monitor", "--port", link(), "--settings", dir(), "--interval", "1",
                             "--unit", "metric", "--count", "3", "--output", file},
                            dir(), 30);
    ASSERT_EQ(run.status, BatchOk) << run.err;
    EXPECT_EQ(countLines(run.out), 3) << run.out;
    EXPECT_TRUE(everyLineIsAReading(run.out)) << run.out;
    // The setup command of start mode 2: 1 s, metric, 32,000 points (33 blocks with the
    // real-time one), both channels; no alarm command; the stop after the third reading.
    EXPECT_EQ(commands(), (std::vector<std::string>{"I", "M", "S 1 M 2 33 3", "Q"}));
    EXPECT_EQ(fileRows(file), 3);
}

TEST_F(BatchMonitor, TerminationStopsTheLoggerAndSavesEveryPrintedReading) {
    SimProcess sim;
    ASSERT_TRUE(startSim(sim));
    const std::string file = home().file("live.csv");
    Background vrx({"monitor", "--port", link(), "--settings", dir(), "--interval", "1", "--output",
                    file, "--quiet"},
                   dir());
    ASSERT_TRUE(vrx.waitForLines(2, 15000)) << vrx.err();
    vrx.signal(SIGTERM);
    ASSERT_EQ(vrx.wait(10000), BatchOk) << vrx.err();
    EXPECT_EQ(commands().back(), "Q");
    EXPECT_EQ(fileRows(file), countLines(vrx.out()));
    EXPECT_EQ(vrx.err(), "");
}

TEST_F(BatchMonitor, ALostLineEndsWithSevenAndKeepsTheReadings) {
    SimProcess sim;
    ASSERT_TRUE(startSim(sim));
    const std::string file = home().file("live.csv");
    Background vrx({"monitor", "--port", link(), "--settings", dir(), "--interval", "1", "--output",
                    file, "--quiet"},
                   dir());
    ASSERT_TRUE(vrx.waitForLines(2, 15000)) << vrx.err();
    ASSERT_TRUE(sim.sendSignal(SIGUSR1));  // unplugged
    EXPECT_EQ(vrx.wait(10000), BatchLinkLost);
    EXPECT_NE(vrx.err().find("lost the connection"), std::string::npos) << vrx.err();
    EXPECT_EQ(fileRows(file), countLines(vrx.out()));
    EXPECT_GE(fileRows(file), 2);
}

TEST_F(BatchMonitor, AFastStreamEndsAtTheLoggersEndWithNothingLost) {
    SimProcess sim;
    ASSERT_TRUE(startSim(sim, {"--fast"}));
    const std::string file = home().file("live.csv");
    const auto run =
        runVrx({"monitor", "--port", link(), "--settings", dir(), "--output", file, "--quiet"},
               dir(), 120);
    ASSERT_EQ(run.status, BatchOk) << run.err;
    // 32,000 values of a two-channel logger: 16,000 readings, each printed and saved.
    EXPECT_EQ(countLines(run.out), 16000);
    EXPECT_EQ(fileRows(file), 16000);
    EXPECT_EQ(commands().back(), "Q");
}

TEST_F(BatchMonitor, CommandLine) {
    const auto help = runVrx({"help", "monitor"}, dir());
    EXPECT_EQ(help.status, BatchOk);
    EXPECT_EQ(help.out, batchHelpText("monitor"));
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"monitor", "--port", "x", "--unit", "kelvin"},
         "vrx: --unit needs metric or imperial, not 'kelvin'\n"},
        {{"monitor", "--port", "x", "--interval", "0"},
         "vrx: --interval needs whole seconds from 1 to 86399, not '0'\n"},
        {{"monitor", "--port", "x", "--count", "many"},
         "vrx: --count needs a number of readings from 1 to 32000, not 'many'\n"},
    };
    for (const auto &c : cases) {
        const auto run = runVrx(c.args, dir());
        EXPECT_EQ(run.status, BatchUsage);
        EXPECT_EQ(run.err, c.error + "Try 'vrx --help'.\n");
    }
}

}  // namespace
