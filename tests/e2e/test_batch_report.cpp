// vrx report: a data file turned into the same PDF text as the window's report command writes
// for the records the window reads from it; a file that is no data file is refused and no PDF
// is written.
#include <gtest/gtest.h>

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
        user().file(window);
        cCreate_PDFCallBack(AppState.MainWindow, MAINWINDOW_REPORTBUTTON, EVENT_COMMIT, nullptr, 0,
                            0);
        ASSERT_TRUE(fs::exists(window));
        const std::string text = pdfText(headless);
        EXPECT_NE(text.find("Page 1 of 1"), std::string::npos);
        EXPECT_NE(text.find("ID1= LAB-7"), std::string::npos) << "the file's logger";
        EXPECT_EQ(text, pdfText(window));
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

}  // namespace
