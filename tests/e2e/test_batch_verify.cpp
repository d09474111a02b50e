// vrx verify and vrx report --summary from the command line: a report made of the hand-checked
// fridge file passes against that file and fails (exit status 11, with the reason) against
// other records, a changed value, a reordered or a missing row, and a PDF without a
// fingerprint; [Limits] of local.ini reach the report's summary and the statistics.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "BatchTestUtil.h"
#include "TestEnv.h"
#include "batch/Batch.h"

namespace {

namespace fs = std::filesystem;
const fs::path kData = fs::path(VRX_SOURCE_DIR) / "tests" / "data";
const std::string kFridge = (kData / "audit" / "fridge_excursions.csv").string();

std::string pdfText(const std::string &pdf, int page) {
    std::string out;
    const std::string pages = " -f " + std::to_string(page) + " -l " + std::to_string(page);
    if (std::FILE *p = popen(("pdftotext -layout" + pages + " '" + pdf + "' -").c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// The values of a data file row: what follows its third comma.
std::size_t valuesAt(const std::string &row) {
    std::size_t at = 0;
    for (int k = 0; k < 3; ++k) at = row.find(',', at) + 1;
    return at;
}
std::string values(const std::string &row) { return row.substr(valuesAt(row), 12); }
void setValues(std::string &row, const std::string &values) {
    row.replace(valuesAt(row), 12, values);
}

class BatchVerify : public vrxtest::DomainTest {
protected:
    void SetUp() override {
        DomainTest::SetUp();
        // The settings the data files were written with (month-first dates).
        for (const char *name : {"local.ini", "Language.ini"})
            fs::copy_file(kData / "datafiles" / name, home().path() / name,
                          fs::copy_options::overwrite_existing);
    }
    batchtest::ProgramRun vrx(std::vector<std::string> args) {
        args.push_back("--settings");
        args.push_back(home().path().string());
        return batchtest::runVrx(args, home().path().string(), 60);
    }
    // The fridge file with its lines changed by `change` (line 0 is the head).
    std::string variant(const char *name, void (*change)(std::vector<std::string> &)) {
        std::vector<std::string> lines;
        const std::string text = batchtest::readText(kFridge);
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = text.find('\n', at);
            lines.push_back(text.substr(at, end - at + 1));
            at = end + 1;
        }
        change(lines);
        std::string out;
        for (const std::string &line : lines) out += line;
        home().write(name, out);
        return home().file(name);
    }
};

TEST_F(BatchVerify, PassesOnTheReportsRecordsAndFailsOnEachKindOfChange) {
    const std::string pdf = home().file("audit.pdf");
    batchtest::ProgramRun run = vrx({"report", "--input", kFridge, "--output", pdf, "--quiet"});
    ASSERT_EQ(run.status, BatchOk) << run.err;

    run = vrx({"verify", "--report", pdf, "--input", kFridge});
    EXPECT_EQ(run.status, BatchOk) << run.err;
    EXPECT_EQ(run.out.substr(64), "  " + kFridge + "\n");
    EXPECT_NE(run.err.find("12 records of"), std::string::npos);

    struct Case {
        const char *what;
        std::string input;
    };
    const std::vector<Case> cases = {
        {"other records", (kData / "stats" / "fridge_metric.csv").string()},
        {"the same records in another unit",
         (kData / "audit" / "fridge_excursions_f.csv").string()},
        {"a changed value", variant("changed.csv",
                                    [](std::vector<std::string> &l) {
                                        setValues(l[7], values(l[7]).replace(2, 1, "2"));
                                    })},
        {"two rows swapped", variant("swapped.csv",
                                     [](std::vector<std::string> &l) {
                                         // Rows 9 and 10 keep their numbers and times, their values
                                         // trade places.
                                         const std::string nine = values(l[9]);
                                         setValues(l[9], values(l[10]));
                                         setValues(l[10], nine);
                                     })},
        {"a missing row",
         variant("missing.csv", [](std::vector<std::string> &l) { l.pop_back(); })},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        run = vrx({"verify", "-r", pdf, "-i", c.input});
        EXPECT_EQ(run.status, BatchNotVerified) << run.err;
        EXPECT_NE(run.err.find("are not those of"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }

    // A PDF without a fingerprint: 11 with the reason; no PDF, or no file: 10.
    home().write("plain.pdf", "%PDF-1.3\n1 0 obj << /Title (x) >> endobj\n%%EOF\n");
    run = vrx({"verify", "--report", home().file("plain.pdf"), "--input", kFridge});
    EXPECT_EQ(run.status, BatchNotVerified);
    EXPECT_NE(run.err.find("carries no records' fingerprint"), std::string::npos) << run.err;
    run = vrx({"verify", "--report", kFridge, "--input", kFridge});
    EXPECT_EQ(run.status, BatchInputError);
    EXPECT_NE(run.err.find("not a PDF file"), std::string::npos) << run.err;
    run = vrx({"verify", "--report", home().file("none.pdf"), "--input", kFridge});
    EXPECT_EQ(run.status, BatchInputError);
    run = vrx({"verify", "--report", pdf});
    EXPECT_EQ(run.status, BatchUsage);
    EXPECT_NE(run.err.find("missing --input FILE"), std::string::npos);
}

// Reports that are no file of a report's kind are refused before they are read (exit 10, the
// reason); a report of a hostile PDF text is read in one pass.
TEST_F(BatchVerify, HostileReportsAreRefusedOrReadInOnePass) {
    const std::string fifo = home().file("report.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = home().file("huge.pdf");
    {
        // Sparse: larger than any report, without taking the disk.
        std::FILE *f = std::fopen(huge.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fputs("%PDF-1.3\n", f);
        ASSERT_EQ(ftruncate(fileno(f), 300ll * 1024 * 1024), 0);
        std::fclose(f);
    }
    std::string hostile = "%PDF-1.3\n<< /Keywords (x) >>\n";
    for (int i = 0; i < 80000; ++i) hostile += "/Keywords (";
    home().write("hostile.pdf", hostile);
    struct Case {
        const char *what;
        std::string report;
        int status;
        const char *says;
    };
    const std::vector<Case> cases = {
        {"a character device", "/dev/zero", BatchInputError, "it is a character device"},
        {"a FIFO", fifo, BatchInputError, "it is a FIFO"},
        {"a directory", home().path().string(), BatchInputError, "it is a directory"},
        {"over-large", huge, BatchInputError, "larger than 256 MB"},
        {"880 KB of unclosed entries", home().file("hostile.pdf"), BatchNotVerified,
         "carries no records' fingerprint"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const batchtest::ProgramRun run = vrx({"verify", "--report", c.report, "--input", kFridge});
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
}

TEST_F(BatchVerify, LimitsOfLocalIniReachTheSummaryAndTheStatistics) {
    std::string ini = batchtest::readText(home().file("local.ini"));
    ini += "\n[Limits]\nTemperature = 2..8\nHumidity = ..65\n";
    home().write("local.ini", ini);
    const std::string pdf = home().file("summary.pdf");
    batchtest::ProgramRun run =
        vrx({"report", "--summary", "--input", kFridge, "--output", pdf, "--quiet"});
    ASSERT_EQ(run.status, BatchOk) << run.err;
    // The table, two series, the excursions, the graph.
    const std::string excursions = pdfText(pdf, 4);
    EXPECT_NE(excursions.find("open at 03-07-2024 10:12:00"), std::string::npos) << excursions;
    EXPECT_NE(excursions.find("> 65.00"), std::string::npos) << excursions;
    EXPECT_NE(pdfText(pdf, 5).find("Graph of the records"), std::string::npos);

    // --high replaces the file's limit for its series.
    run = vrx({"report", "--summary", "--high", "Temperature=9.6", "--input", kFridge, "--output",
               pdf, "--quiet"});
    ASSERT_EQ(run.status, BatchOk) << run.err;
    EXPECT_EQ(pdfText(pdf, 4).find("open at"), std::string::npos);

    run = vrx({"stats", "--input", kFridge, "--json", "--quiet"});
    ASSERT_EQ(run.status, BatchOk) << run.err;
    EXPECT_NE(run.out.find("\"above\": 240, \"below\": 120}"), std::string::npos) << run.out;

    // A range that is none is named and left out.
    home().write("local.ini", ini + "Pressure = 5\n");
    run = vrx({"stats", "--input", kFridge, "--quiet"});
    EXPECT_EQ(run.status, BatchOk);
    EXPECT_NE(run.err.find("[Limits] Pressure = 5: expected LOW..HIGH"), std::string::npos)
        << run.err;
}

}  // namespace
