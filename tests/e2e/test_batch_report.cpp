// vrx report: a data file turned into the same PDF text as the window's report command writes
// for the records the window reads from it; a file that is no data file is refused and no PDF
// is written.
#include <gtest/gtest.h>

#include <unistd.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <csignal>

#include <cstdio>
#include <filesystem>
#include <string>

#include "BatchTestUtil.h"
#include "TestEnv.h"
#include "core/Vrx.h"
#include "files/DataFile.h"
#include "platform/Ui.h"
#include "ui/ReportCommand.h"
#include "ui/panels/Panels.h"

namespace {

namespace fs = std::filesystem;
const fs::path kData = fs::path(VRX_SOURCE_DIR) / "tests" / "data" / "datafiles";

std::string pdfText(const std::string &pdf) {
    std::string out;
    if (std::FILE *p = popen(("pdftotext -layout '" + pdf + "' -").c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    // The print time is the minute each report was made.
    std::string masked;
    std::size_t start = 0;
    while (start < out.size()) {
        std::size_t end = out.find('\n', start);
        if (end == std::string::npos) end = out.size();
        std::string line = out.substr(start, end - start);
        const std::size_t at = line.find("Printed on");
        if (at != std::string::npos) line = line.substr(0, at) + "Printed on (time)";
        masked += line + "\n";
        start = end + 1;
    }
    return masked;
}

class BatchReport : public vrxtest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // The settings the data files were written with (month-first dates).
        fs::copy_file(kData / "local.ini", home().path() / "local.ini",
                      fs::copy_options::overwrite_existing);
        ASSERT_NO_FATAL_FAILURE(openMainWindow(WithMenuBar | TimerOff));
    }
};

TEST_F(BatchReport, WritesTheWindowsReportOfADataFile) {
    for (const char *name : {"model02.csv", "model07.csv"}) {
        SCOPED_TRACE(name);
        const std::string input = (kData / name).string();
        if (!fs::exists(input)) continue;
        const std::string headless = home().file("headless.pdf");
        const batchtest::ProgramRun run =
            batchtest::runVrx({"report", "--input", input, "--output", headless, "--settings",
                               home().path().string()},
                              home().path().string(), 60);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(run.out.empty());

        // The window: the file opened, then the report command.
        ASSERT_EQ(readDataFile(windowRecords(), input.c_str()), DataFileOk);
        // Another logger is connected meanwhile: the report still names the file's.
        copyCommandText(windowLink().info().LoggerIdentifier, "OTHER-1");
        const std::string window = home().file("window.pdf");
        user().file(window).no();  // no summary page
        cCreate_PDFCallBack(AppState.MainWindow, MAINWINDOW_REPORTBUTTON, EVENT_COMMIT, nullptr, 0,
                            0);
        ASSERT_TRUE(fs::exists(window));
        const std::string text = pdfText(headless);
        EXPECT_NE(text.find("Page 1 of 1"), std::string::npos);
        EXPECT_NE(text.find("ID1= LAB-7"), std::string::npos) << "the file's logger";
        EXPECT_EQ(text, pdfText(window));

        // With the summary pages: the same pages again.
        ASSERT_EQ(batchtest::runVrx({"report", "--summary", "--input", input, "--output", headless,
                                     "--settings", home().path().string()},
                                    home().path().string(), 60)
                      .status,
                  0);
        user().file(window).yes();
        cCreate_PDFCallBack(AppState.MainWindow, MAINWINDOW_REPORTBUTTON, EVENT_COMMIT, nullptr, 0,
                            0);
        const std::string summary = pdfText(headless);
        EXPECT_NE(summary.find("Fingerprint (SHA-256)"), std::string::npos);
        EXPECT_EQ(summary, pdfText(window));
    }
}

TEST_F(BatchReport, RefusesWhatIsNoDataFile) {
    const std::string notData = home().file("notes.csv");
    {
        std::FILE *f = std::fopen(notData.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("shopping list,eggs,milk\n", f);
        std::fclose(f);
    }
    struct Case {
        std::string input;
        int status;
    };
    for (const Case &c : {Case{notData, 10}, Case{home().file("missing.csv"), 10}}) {
        SCOPED_TRACE(c.input);
        const std::string pdf = home().file("refused.pdf");
        const batchtest::ProgramRun run = batchtest::runVrx(
            {"report", "--input", c.input, "--output", pdf, "--settings", home().path().string()},
            home().path().string(), 60);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.input), std::string::npos);
        EXPECT_FALSE(fs::exists(pdf));
    }
    // Usage: both files are needed.
    EXPECT_EQ(batchtest::runVrx({"report", "--input", notData}, home().path().string(), 30).status,
              2);
}

// Outputs that must not be written: the input itself, what is no regular file, and a link
// planted in a world-writable sticky folder by another user. Nothing is written, the exit
// status says why.
TEST_F(BatchReport, RefusesOutputsThatAreNotItsToReplace) {
    const std::string input = home().file("in.csv");
    fs::copy_file(kData / "model02.csv", input);
    const std::string before = batchtest::readText(input);
    const std::string fifo = home().file("pipe.pdf");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const fs::path shared = home().path() / "shared";  // as /tmp: everybody writes, sticky
    fs::create_directory(shared);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    const fs::path planted = shared / "report.pdf";
    fs::create_symlink(home().file("victim.pdf"), planted);
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(lchown(planted.c_str(), 65534, 65534), 0);  // nobody's link
    }
    const fs::path mine = shared / "mine.pdf";
    fs::create_symlink(home().file("target.pdf"), mine);

    struct Case {
        std::string output;
        int status;
        std::string message;
    };
    std::vector<Case> cases = {
        {input, 2, "is the input file"},
        {home().path().string(), 8, "it is a directory"},
        {fifo, 8, "it is a FIFO"},
        {"/dev/full", 8, "it is a character device"},
    };
    if (root) cases.push_back({planted.string(), 8, "refusing to write through the symbolic link"});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.output);
        const batchtest::ProgramRun run =
            batchtest::runVrx({"report", "--input", input, "--output", c.output, "--settings",
                               home().path().string()},
                              home().path().string(), 60);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    EXPECT_EQ(batchtest::readText(input), before);
    EXPECT_FALSE(fs::exists(home().file("victim.pdf")));
    struct stat st {};
    ASSERT_EQ(stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    // The user's own link in such a folder is written through, to its target.
    const batchtest::ProgramRun run =
        batchtest::runVrx({"report", "--input", input, "--output", mine.string(), "--settings",
                           home().path().string()},
                          home().path().string(), 60);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::exists(home().file("target.pdf")));
}

// A report replaces a file with its mode kept (a new one's comes from the umask), and leaves no
// temporary file, neither when it ends nor when it is killed half-way.
TEST_F(BatchReport, KeepsTheModeAndLeavesNoTemporaryFiles) {
    const fs::path out = home().path() / "out";
    fs::create_directory(out);
    const std::string input = (out / "big.csv").string();
    {
        std::FILE *f = std::fopen(input.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("#2 3,Date,Time,Temperature,Humidity\r\n", f);
        for (int i = 1; i <= 32400; ++i)
            std::fprintf(f, "%d,03-07-2024,%02d:%02d:%02d, %4.1f, 50.0\r\n", i, i / 3600 % 24,
                         i / 60 % 60, i % 60, 20.0 + i % 50 / 10.0);
        std::fclose(f);
    }
    const std::string pdf = (out / "report.pdf").string();
    const std::vector<std::string> args = {
        "report", "--input", input, "--output", pdf, "--settings", home().path().string()};
    auto leftovers = [&] {
        std::vector<std::string> names;
        for (const fs::path &dir : {out, home().path()})
            for (const auto &e : fs::directory_iterator(dir)) {
                const std::string name = e.path().filename().string();
                if (name.find("report-") != std::string::npos) names.push_back(name);
            }
        return names;
    };

    home().write("out/report.pdf", "old");
    ASSERT_EQ(chmod(pdf.c_str(), 0640), 0);
    ASSERT_EQ(batchtest::runVrx(args, home().path().string(), 60).status, 0);
    struct stat st {};
    ASSERT_EQ(stat(pdf.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(leftovers(), std::vector<std::string>{});

    // Killed at a few moments of its work: never a file left behind.
    for (int ms : {100, 200, 300, 400}) {
        SCOPED_TRACE(ms);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            std::vector<char *> argv;
            std::string exe = VRX_PROGRAM;
            argv.push_back(exe.data());
            std::vector<std::string> copy = args;
            for (std::string &a : copy) argv.push_back(a.data());
            argv.push_back(nullptr);
            setenv("VRX_HOME", home().path().c_str(), 1);
            execv(exe.c_str(), argv.data());
            _exit(127);
        }
        usleep(static_cast<useconds_t>(ms) * 1000);
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_EQ(leftovers(), std::vector<std::string>{});
    }
}

}  // namespace
