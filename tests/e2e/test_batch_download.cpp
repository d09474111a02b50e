// "vrx download" against the simulator: the file it writes is the one the window's save command
// writes for the same records, and each way a download can fail ends with its own exit status
// and a one-line reason, leaving no file behind.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <chrono>
#include <csignal>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "BatchTestUtil.h"
#include "SimClient.h"
#include "TestEnv.h"
#include "batch/Batch.h"
#include "core/Vrx.h"
#include "devices/meter.h"
#include "files/DataFile.h"
#include "link/LoggerLink.h"
#include "locale/Local.h"
#include "measure/RecordStore.h"
#include "platform/Ui.h"
#include "ui/FileCommands.h"
#include "ui/WindowLink.h"
#include "ui/panels/Panels.h"

namespace {

namespace fs = std::filesystem;
using batchtest::maskDate;
using batchtest::readText;
using batchtest::runVrx;
using loggersim::client::PtyClient;
using loggersim::client::SimProcess;

// Runs the vrx program as a separate process against a simulated logger on a pseudo-terminal link
// and checks its exit status, its error text and the file it leaves. The fixture keeps data file,
// settings and link in one test home directory. A test starts a simulator on link(), calls
// download() and inspects the result; the parameterised tests then replay the same simulator
// through the window's receive path with windowSave() and compare both files. Failure tests expect
// no new output file. ShortLogger replaces the simulator where a logger has to stop sending while
// its line stays open.
class BatchDownload : public vrxtest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        dir_ = home().path().string();
    }
    std::string file(const char *name) const { return dir_ + "/" + name; }
    std::string link() const { return file("logger"); }

    // Starts the simulator on link() with the model's arguments.
    bool startSim(SimProcess &sim, std::vector<std::string> args) {
        args.insert(args.begin(), {"--link", link()});
        return sim.start(args);
    }

    // Output goes to the given path and extra options go last. The run is returned unchecked, so
    // each test asserts the status it expects.
    batchtest::ProgramRun download(const std::string &output, std::vector<std::string> extra = {}) {
        std::vector<std::string> args{"download", "--port",     link(), "--output",
                                      output,     "--settings", dir_};
        args.insert(args.end(), extra.begin(), extra.end());
        return runVrx(args, dir_);
    }

    // The window's way with the same logger: the replies go through the receive path into
    // the record store, and the save command writes the file the user picks.
    std::string windowSave(const std::string &path) {
        openMainWindow(MainWindowAlone);
        linkInit();
        getDeviceAttributes(windowLink().info(), false);

        // The error text is returned in place of file content. The caller's line count then cannot
        // match, and its failure message prints this text.
        PtyClient pty;
        if (!pty.open(link())) return "cannot open the simulator's link";
        auto ask = [&](const char *command, bool download) {
            pty.send(command);
            std::string line;
            while (pty.readReply(line, download ? 1000 : 3000) == PtyClient::Read::Line) {
                windowLink().analysisComPortData(line);
                if (!download) break;
            }
        };
        ask("I\r", false);
        ask("M\r", false);
        // As the start button does; the link's own line is not open here, so its download
        // command goes nowhere and the test sends it.
        windowLink().startDownload();
        windowLink().linkEventHandler(LinkEventPending);
        ask("D\r", true);
        // A function that returns a value cannot use the ASSERT macros, so a failed check is
        // recorded and the save still runs.
        EXPECT_TRUE(windowLink().LinkFlags & DownloadUnsaved)
            << "the window's download is incomplete";
        // The path has to be set as the user's choice before the save command runs, because the
        // file is read back as soon as the callback returns.
        user().file(path);
        cSaveFileCallBack(AppState.MainWindow, 0, EVENT_COMMIT, nullptr, 0, 0);
        return readText(path);
    }

    std::string dir_;
};

// The record count is kept apart from the simulator arguments because the test needs it twice: for
// --records and for the expected number of lines.
struct ModelCase {
    const char *name;
    std::vector<std::string> sim;
    int records;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in ModelCase's namespace.
// Without it a failure would print the parameter as raw bytes.
void PrintTo(const ModelCase &c, std::ostream *os) { *os << c.name; }

class BatchDownloadModels : public BatchDownload,
                            public ::testing::WithParamInterface<ModelCase> {};

// One simulator process serves both downloads in turn, first to the program and then to the window
// code, so both files come from the same records.
TEST_P(BatchDownloadModels, FileIsTheWindowsSaveOfTheSameRecords) {
    const ModelCase &c = GetParam();
    SimProcess sim;
    std::vector<std::string> args = c.sim;
    args.insert(args.end(), {"--records", std::to_string(c.records), "--id", "E2E-7"});
    ASSERT_TRUE(startSim(sim, args));

    const std::string output = file("batch.csv");
    const auto run = download(output);
    ASSERT_EQ(run.status, BatchOk) << run.err;
    EXPECT_NE(run.err.find("written to " + output), std::string::npos) << run.err;

    const std::string expected = windowSave(file("window.csv"));
    // One header line plus one line per record: 400 records give 401 lines. Checked before the
    // comparison, so that two equally short files cannot pass as equal.
    ASSERT_EQ(batchtest::countLines(expected), c.records + 1) << expected.substr(0, 400);
    const std::string got = readText(output);
    EXPECT_EQ(maskDate(got), maskDate(expected));
    // The two files are written at different moments, so their dates are masked. If masking
    // changed nothing, the file would lack the date text and the comparison above would not have
    // noticed.
    EXPECT_NE(got, maskDate(got)) << "the file carries no Date text";
}

// The last argument turns each case's name into the test's suffix. Names have to be unique and use
// only letters, digits and underscores, or GoogleTest rejects them.
INSTANTIATE_TEST_SUITE_P(
    Models, BatchDownloadModels,
    ::testing::Values(
        // Dew point and wet bulb computed from temperature and humidity, in °F.
        ModelCase{"KT102_derived_imperial",
                  {"--model", "KT102", "--selection", "F3", "--unit", "F"},
                  400},
        ModelCase{"KT107_five_channels", {"--model", "KT107", "--interval", "5"}, 300},
        ModelCase{"KT117_mass_concentration", {"--model", "KT117", "--selection", "17"}, 300},
        ModelCase{"KT121_air_velocity_unit", {"--model", "KT121", "--selection", "207"}, 300},
        ModelCase{"KT134pP_sentinels", {"--model", "KT134pP", "--sentinel-every", "7"}, 300}),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(BatchDownload, ExtraRecordsBeyondTheAnnouncedCountAreLeftOut) {
    SimProcess sim;
    ASSERT_TRUE(
        startSim(sim, {"--model", "KT102", "--records", "200", "--fault", "extra-records", "40"}));
    const std::string output = file("out.csv");
    const auto run = download(output);
    ASSERT_EQ(run.status, BatchOk) << run.err;
    const std::string text = readText(output);
    // The header and the 200 announced records; keeping the 40 extra ones would give 241 lines.
    EXPECT_EQ(batchtest::countLines(text), 201);
    EXPECT_NE(text.find("Total_Records= 200"), std::string::npos);
}

// The line drops once all 200 announced records are out, so the hang-up must count as the end of a
// complete download, not as a lost connection.
TEST_F(BatchDownload, HangUpRightAfterTheLastAnnouncedRecordStillSaves) {
    SimProcess sim;
    ASSERT_TRUE(startSim(sim, {"--model", "KT102", "--records", "200", "--fault", "extra-records",
                               "5", "--unplug-after-records", "200"}));
    const std::string output = file("out.csv");
    const auto run = download(output, {"--quiet"});
    ASSERT_EQ(run.status, BatchOk) << run.err;
    EXPECT_EQ(batchtest::countLines(readText(output)), 201);
}

// Ctrl-C in the middle of a download stops the logger's dump (nothing is written), and a
// download started again at once gets the file an undisturbed download gets: no leftover line of
// the first dump becomes a record.
TEST_F(BatchDownload, InterruptedThenStartedAgainGivesTheUndisturbedFile) {
    SimProcess sim;
    const std::string log = file("sim.log");
    ASSERT_TRUE(
        startSim(sim, {"--model", "KT102", "--records", "3000", "--baud", "38400", "--log", log}));
    const std::string reference = file("reference.csv");
    ASSERT_EQ(download(reference, {"--quiet"}).status, BatchOk);

    const std::string interrupted = file("interrupted.csv");
    // Started by hand instead of through runVrx, because the test needs the process id to send a
    // signal while the program runs.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::vector<std::string> args{VRX_PROGRAM, "download", "--port",     link(), "--output",
                                      interrupted, "--quiet",  "--settings", dir_};
        std::vector<char *> argv;
        // The pointers refer to the strings in args, which therefore must not change before execv;
        // the list has to end with a null pointer.
        for (std::string &a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        setenv("VRX_HOME", dir_.c_str(), 1);
        execv(argv[0], argv.data());
        // Reached only if execv fails. _exit keeps the child from running the rest of the test,
        // and 127 fails the status check in the parent.
        _exit(127);
    }
    // Interrupted 2 s into its download (however long the program took to start).
    auto downloads = [&] {
        const std::string text = readText(log);
        int n = 0;
        for (std::size_t at = 0; (at = text.find("\tD\n", at)) != std::string::npos; ++at) ++n;
        return n;
    };
    // The reference download already logged one D command, so the second one marks the start of
    // the download to interrupt.
    for (int waited = 0; downloads() < 2 && waited < 30000; waited += 50)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(downloads(), 2) << readText(log);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    kill(pid, SIGINT);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    // 128 + 2 = 130, the shell's convention for SIGINT. The program has to exit by itself with
    // this value; being killed by the signal would fail WIFEXITED.
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGINT);
    EXPECT_FALSE(fs::exists(interrupted));

    const std::string again = file("again.csv");
    const auto run = download(again, {"--quiet"});
    ASSERT_EQ(run.status, BatchOk) << run.err;
    EXPECT_EQ(maskDate(readText(again)), maskDate(readText(reference)));
}

TEST_F(BatchDownload, SilentLoggerIsNoAnswerAndTheOldFileStays) {
    SimProcess sim;
    ASSERT_TRUE(startSim(sim, {"--model", "KT102", "--fault", "silent"}));
    const std::string output = file("out.csv");
    { std::ofstream(output) << "previous"; }
    const auto run = download(output);
    EXPECT_EQ(run.status, BatchNoAnswer);
    EXPECT_EQ(run.err, "vrx download: no answer from the logger on " + link() + "\n");
    // The old content survives only if the output is not truncated before the logger has answered.
    EXPECT_EQ(readText(output), "previous");
}

TEST_F(BatchDownload, UnpluggedMidDownloadIsALostConnection) {
    SimProcess sim;
    ASSERT_TRUE(
        startSim(sim, {"--model", "KT102", "--records", "2000", "--unplug-after-records", "300"}));
    const std::string output = file("out.csv");
    const auto run = download(output, {"--quiet"});
    EXPECT_EQ(run.status, BatchLinkLost);
    // Each record here holds two values: 2000 records announce 4000 values, and the 300 sent
    // before the unplugging make 600.
    EXPECT_EQ(run.err, "vrx download: lost the connection to the logger on " + link() +
                           " (hang-up) after 600 of 4000 values (300 records)\n");
    EXPECT_FALSE(fs::exists(output));
}

TEST_F(BatchDownload, TimeLimitEndsASlowDownload) {
    SimProcess sim;
    ASSERT_TRUE(startSim(sim, {"--model", "KT102", "--records", "16200", "--baud", "38400"}));
    const std::string output = file("out.csv");
    const auto run = download(output, {"--timeout", "2", "--quiet"});
    EXPECT_EQ(run.status, BatchTimeout);
    // How many values arrive in 2 s varies, so only the start of the message and the announced
    // total, 16200 x 2 = 32400, are compared.
    EXPECT_EQ(run.err.rfind("vrx download: timed out after 2 s: received ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(" of 32400 values"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(output));
}

TEST_F(BatchDownload, OutputInAMissingFolderFailsBeforeTheLoggerIsAsked) {
    SimProcess sim;
    const std::string log = file("commands.log");
    ASSERT_TRUE(startSim(sim, {"--model", "KT102", "--log", log}));
    const std::string output = file("missing/out.csv");
    const auto run = download(output);
    EXPECT_EQ(run.status, BatchOutputError);
    EXPECT_EQ(run.err, "vrx download: cannot write " + output + ": the folder " + file("missing") +
                           " does not exist\n");
    // The letter D may not occur anywhere in the command log, so the folder has to be checked
    // before the download command is sent.
    EXPECT_EQ(readText(log).find('D'), std::string::npos) << "the download was started";
    EXPECT_FALSE(fs::exists(file("missing")));
}

TEST_F(BatchDownload, OutputThatIsAFolderIsRefused) {
    SimProcess sim;
    ASSERT_TRUE(startSim(sim, {"--model", "KT102"}));
    fs::create_directory(file("folder.csv"));
    const auto run = download(file("folder.csv"));
    EXPECT_EQ(run.status, BatchOutputError);
    EXPECT_NE(run.err.find("is a directory"), std::string::npos) << run.err;
}

// A logger that announces 20 values, sends three two-value records and then nothing more.
class ShortLogger {
public:
    // Raw mode keeps the terminal from turning the carriage return that ends each reply into a
    // newline, and from echoing replies back as if they were commands. If openpty fails, path_
    // stays empty and no thread starts; the test checks for that.
    ShortLogger() {
        char name[128] = {};
        if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) return;
        termios t{};
        tcgetattr(slave_, &t);
        cfmakeraw(&t);
        tcsetattr(slave_, TCSANOW, &t);
        path_ = name;
        thread_ = std::thread([this] { serve(); });
    }
    // The thread is joined before the descriptors are closed, since serve() still uses master_.
    // Its poll times out after 50 ms, so it soon sees stop_.
    ~ShortLogger() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (master_ >= 0) ::close(master_);
        if (slave_ >= 0) ::close(slave_);
    }
    const std::string &path() const { return path_; }

private:
    void reply(const std::string &text) {
        if (::write(master_, text.data(), text.size()) < 0) stop_ = true;
    }
    void serve() {
        std::string in;
        while (!stop_) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            char buf[256];
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0) continue;
            in.append(buf, static_cast<size_t>(n));
            for (size_t cr; (cr = in.find('\r')) != std::string::npos; in.erase(0, cr + 1)) {
                const std::string command = in.substr(0, cr);
                if (command == "I") reply("i SHORT-1 KT102 V2.10\r");
                if (command == "M") reply("m 20 60 C 00E1 2A3F 3\r");
                // Three records of two values make 6 of the 20 announced in the M reply. Nothing
                // follows, and the line stays open.
                if (command == "D") reply("d 251 650\rd 252 651\rd 253 652\r");
            }
        }
    }
    // The slave end is held open here too, so that the master does not report a hang-up while no
    // program has the port open.
    int master_ = -1, slave_ = -1;
    std::string path_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST_F(BatchDownload, FewerValuesThanAnnouncedIsIncomplete) {
    ShortLogger logger;
    ASSERT_FALSE(logger.path().empty());
    const std::string output = file("out.csv");
    const auto run = runVrx(
        {"download", "--port", logger.path(), "--output", output, "--settings", dir_, "--quiet"},
        dir_);
    // The line never hangs up, so the program can notice the shortfall only by the 5 s of silence;
    // that separates this status from BatchLinkLost.
    EXPECT_EQ(run.status, BatchIncomplete);
    EXPECT_EQ(run.err,
              "vrx download: the logger sent fewer values than it announced: 6 of 20 "
              "values (3 records), then nothing for 5 s\n");
    EXPECT_FALSE(fs::exists(output));
}

}  // namespace
