// The PDF report, read back with pdfinfo and pdftotext: pages and their numbering for the
// examples of 10 rows a page, the summary (first and last record, the information texts of each
// set), the value columns by selection and model, and the failures (no logo, a target that
// cannot be written, a temporary folder that cannot be), and a signed report: the unsigned
// document followed by its signature's update, the block on a page of its own when the last
// page is full.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "DomainTest.h"
#include "TestCertificates.h"
#include "devices/meter.h"
#include "files/DataFile.h"
#include "files/Fingerprint.h"
#include "files/PdfSignature.h"
#include "files/Report.h"
#include "locale/Catalogue.h"
#include "measure/RecordStore.h"

namespace {

namespace fs = std::filesystem;

std::string run(const std::string &command) {
    std::string out;
    if (std::FILE *p = popen(command.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// The line of a page that holds `label`, with every run of blanks as one blank and none at its
// ends ("" when none).
std::string lineWith(const std::string &text, const std::string &label) {
    std::string page;
    for (char c : text)
        if (c != ' ' || (!page.empty() && page.back() != ' ' && page.back() != '\n')) page += c;
    const std::size_t at = page.find(label);
    if (at == std::string::npos) return {};
    const std::size_t begin = page.rfind('\n', at) + 1;
    std::string line = page.substr(begin, page.find('\n', at) - begin);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

int count(const std::string &text, const std::string &part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

class Report : public vrxtest::DomainTest {
protected:
    void SetUp() override {
        DomainTest::SetUp();
        loadCatalogue();
        GeneralSettings.DateOrder = DateOrderYearFirst;
    }
    // n records of a model a minute apart from 2020-01-01 00:00:00; series k of record i is
    // k + 0.5 i.
    void fill(int type, int selection, int n) {
        logger().DeviceType = static_cast<int8_t>(type);
        getDeviceAttributes(logger(), false);
        logger().DataSelection = selection;
        getFeatureNames(logger());
        std::snprintf(logger().LoggerIdentifier, sizeof logger().LoggerIdentifier, "%s",
                      "FRIDGE-7");
        logger().SampleInterval = 60;
        RecordStoreT &rs = records().RecordStore;
        for (int i = 0; i < n; ++i) {
            rs.TimeCodes[i] = 315532800u + 60u * static_cast<uint32_t>(i);
            for (int k = 1; k <= 6; ++k)
                if (i < RecordStoreT::capacity(k)) rs.series(k)[i] = k + 0.5 * i;
        }
        rs.RecordCount = n;
        records().RangeFirst = 0;
        records().RangeEnd = n;
    }
    ReportOptions options(int tableHeight = kReportLayout.table.height) const {
        ReportOptions o = currentReportOptions(records(), home().path().string());
        o.layout.table.height = tableHeight;
        o.printed.tm_year = 126;
        o.printed.tm_mon = 11;
        o.printed.tm_mday = 15;
        o.printed.tm_hour = 9;
        o.printed.tm_min = 5;
        return o;
    }
    ReportOutcome report(const ReportOptions &o) const {
        return writeRecordSetReport(records(), pdf(), o);
    }
    std::string pdf() const { return home().file("report.pdf"); }
    std::string text(int page = 0) const {
        const std::string pages =
            page ? " -f " + std::to_string(page) + " -l " + std::to_string(page) : "";
        return run("pdftotext -layout" + pages + " '" + pdf() + "' -");
    }
    int pages() const {
        const std::string info = run("pdfinfo '" + pdf() + "'");
        const std::size_t at = info.find("Pages:");
        return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
    }
};

TEST_F(Report, TenRowsAPageNumberThePagesAndEndWithTheHeadAfterAFullPage) {
    struct Case {
        int records, pages;
    };
    for (const Case c : {Case{30, 4}, Case{25, 3}}) {
        SCOPED_TRACE(c.records);
        fill(2, 0x03, c.records);
        const ReportOutcome r = report(options(120));
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.pages, c.pages);
        EXPECT_EQ(pages(), c.pages);
        for (int p = 1; p <= c.pages; ++p)
            EXPECT_EQ(
                count(text(p), "Page " + std::to_string(p) + " of " + std::to_string(c.pages)), 1);
        const std::string last = text(c.pages);
        EXPECT_NE(last.find("Index"), std::string::npos);
        // Full pages before it: the last holds only the head; else the rest of the rows.
        EXPECT_EQ(count(last, "2020-01-01 "), c.records % 10);
    }
    // Nothing else is left behind: the temporary data file is gone.
    for (const auto &entry : fs::directory_iterator(home().path()))
        EXPECT_EQ(entry.path().filename().string().find("report-records"), std::string::npos);
}

TEST_F(Report, TheSummaryAndTheFooter) {
    fill(2, 0x03, 40);
    ASSERT_TRUE(report(options()).ok);
    const std::string page = text(1);
    EXPECT_NE(page.find("QTS Data Logger"), std::string::npos);
    EXPECT_NE(page.find("Final report"), std::string::npos);
    EXPECT_NE(page.find("https://varnex.example.org"), std::string::npos);
    EXPECT_NE(page.find("ID1= FRIDGE-7"), std::string::npos);
    EXPECT_NE(page.find("2020-01-01(00:00:00)"), std::string::npos);
    EXPECT_NE(page.find("2020-01-01(00:39:00)"), std::string::npos);
    EXPECT_NE(page.find("Sample_Rate= 60 sec."), std::string::npos);
    EXPECT_NE(page.find("Total_Records= 40"), std::string::npos);
    EXPECT_NE(page.find("Printed on 12-15-2026 (9:05)"), std::string::npos);

    // The report of an opened data file names the logger the file names.
    const std::string csv = home().file("fridge.csv");
    std::snprintf(logger().LoggerIdentifier, sizeof logger().LoggerIdentifier, "%s", "FREEZER-2");
    ASSERT_EQ(saveDataFile(records(), csv.c_str()), DataFileOk);
    RecordSet opened;
    ASSERT_EQ(readDataFile(opened, csv.c_str()), DataFileOk);
    fill(2, 0x03, 40);  // another logger's records meanwhile
    ASSERT_TRUE(writeRecordSetReport(opened, pdf(), options()).ok);
    EXPECT_NE(text(1).find("ID1= FREEZER-2"), std::string::npos);

    // One record: the first and last times are the same; the record count of a set whose text
    // holds a comma comes whole.
    fill(5, 0x07, 1);
    ASSERT_TRUE(report(options()).ok);
    EXPECT_EQ(count(text(1), "2020-01-01(00:00:00)"), 2);
}

TEST_F(Report, ValueColumnsFollowTheSelectionAndTheModel) {
    // All five channels; the fifth as the data file writes it (series 5 of 5.0, × 1000).
    fill(7, 0x1F, 3);
    ASSERT_TRUE(report(options()).ok);
    EXPECT_NE(text(1).find("5000"), std::string::npos);
    // Three channels selected of a file with five values: three columns.
    fill(7, 0x07, 3);
    ASSERT_TRUE(report(options()).ok);
    EXPECT_EQ(text(1).find("5000"), std::string::npos);
    // Derived quantities selected: the model's two channels, not none, and the information
    // texts after the derived values still found.
    fill(2, 0x33, 5);
    ASSERT_TRUE(report(options()).ok);
    const std::string page = text(1);
    EXPECT_NE(page.find(" 2.0 "), std::string::npos);  // channel 2 of the first record
    EXPECT_NE(page.find("Total_Records= 5"), std::string::npos);
    EXPECT_EQ(reportColumnCount(0x33, 2), 2);
    EXPECT_EQ(reportColumnCount(0x07, 5), 3);
    EXPECT_EQ(reportColumnCount(0x05, 9), 5);
}

TEST_F(Report, Failures) {
    fill(2, 0x03, 12);
    // No logo: the table and the summary are complete, the footer line is not there.
    ReportOptions noLogo = options();
    noLogo.logoPath = home().file("missing.png");
    ASSERT_TRUE(report(noLogo).ok);
    EXPECT_NE(text(1).find("2020-01-01(00:11:00)"), std::string::npos);
    EXPECT_EQ(text(1).find("Printed on"), std::string::npos);

    // A target that cannot be written: a reason, and no file.
    ReportOutcome r = writeRecordSetReport(records(), home().file("no/such/dir/r.pdf"), options());
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());
    EXPECT_FALSE(fs::exists(home().file("no/such/dir/r.pdf")));

    // No records: a head, no rows, empty first and last times.
    fill(2, 0x03, 0);
    ASSERT_TRUE(report(options()).ok);
    EXPECT_EQ(pages(), 1);
    EXPECT_EQ(text(1).find("2020-01-01"), std::string::npos);
}

TEST_F(Report, DocumentInformationOnEveryReportAndThePagesUnchangedWithoutTheSummary) {
    fill(2, 0x03, 40);
    ASSERT_TRUE(report(options()).ok);
    const std::string info = run("pdfinfo '" + pdf() + "'");
    EXPECT_NE(info.find("Title:           QTS Data Logger - Final report\n"), std::string::npos)
        << info;
    EXPECT_NE(info.find("Subject:         Records of logger FRIDGE-7\n"), std::string::npos);
    EXPECT_NE(info.find("Author:          FRIDGE-7\n"), std::string::npos);
    EXPECT_NE(info.find("Creator:         Varnex 3.4\n"), std::string::npos);
    EXPECT_NE(info.find("Keywords:        " + recordsFingerprint(records()) + "\n"),
              std::string::npos);
    EXPECT_NE(info.find("CreationDate:    Tue Dec 15 09:05:"), std::string::npos) << info;
    // The visible pages are the plain report's: no fingerprint, no summary pages.
    EXPECT_EQ(pages(), 1);
    EXPECT_EQ(text().find("SHA-256"), std::string::npos);
}

// tests/data/audit/fridge_excursions.csv (see test_limits.cpp for the hand-checked figures):
// the summary pages in °C and in °F, read back as text.
TEST_F(Report, SummaryPagesOfTheHandCheckedFile) {
    struct Case {
        const char *file;
        double low, high;
        std::vector<std::string> lines;  // page 2 (the temperature's summary)
        std::vector<std::string> excursions;
    };
    const std::vector<Case> cases = {
        {"fridge_excursions.csv",
         2,
         8,
         {"Summary: Temperature (\u00b0C)", "Records 12 03-07-2024 10:00:00 - 03-07-2024 10:11:00",
          "Values 11", "Minimum 1.00 \u00b0C at 03-07-2024 10:06:00",
          "Maximum 10.50 \u00b0C at 03-07-2024 10:04:00", "Mean 6.18 \u00b0C",
          "Standard deviation 3.141", "Mean kinetic temperature 6.70 \u00b0C (\u2206H/R = 10000 K)",
          "High limit 8.00 \u00b0C", "Time above 0:04:00", "Excursions above 2",
          "Low limit 2.00 \u00b0C", "Time below 0:02:00", "Excursions below 1", "Excursions 3"},
         {"Temperature > 8.00 03-07-2024 10:02:00 03-07-2024 10:05:00 0:02:00 10.50 \u00b0C",
          "Temperature < 2.00 03-07-2024 10:06:00 03-07-2024 10:08:00 0:02:00 1.00 \u00b0C",
          "Temperature > 8.00 03-07-2024 10:10:00 open at 03-07-2024 10:12:00 0:02:00 9.50 "
          "\u00b0C",
          "Humidity > 65.00 03-07-2024 10:03:00 03-07-2024 10:05:00 0:02:00 70.00 %RH"}},
        {"fridge_excursions_f.csv",
         35.6,
         46.4,
         {"Summary: Temperature (\u00b0F)", "Mean 43.13 \u00b0F", "Standard deviation 5.653",
          "Mean kinetic temperature 44.05 \u00b0F (\u2206H/R = 10000 K)", "Time above 0:04:00",
          "Time below 0:02:00", "Excursions 3"},
         {"Temperature > 46.40 03-07-2024 10:02:00 03-07-2024 10:05:00 0:02:00 50.90 \u00b0F",
          "Temperature > 46.40 03-07-2024 10:10:00 open at 03-07-2024 10:12:00 0:02:00 49.10 "
          "\u00b0F"}},
    };
    GeneralSettings.DateOrder = DateOrderMonthFirst;  // the files'
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = std::string(VRX_SOURCE_DIR) + "/tests/data/audit/" + c.file;
        ASSERT_EQ(readDataFile(records(), path.c_str()), DataFileOk);
        ReportOptions o = options();
        o.summary = true;
        o.limits[1].low = c.low;
        o.limits[1].high = c.high;
        o.limits[2].high = 65;
        ASSERT_TRUE(report(o).ok);
        // The table, a page per series, the excursions, the graph.
        ASSERT_EQ(pages(), 5);
        const std::string summary = text(2);
        for (const std::string &line : c.lines) EXPECT_EQ(lineWith(summary, line), line);
        // The whole fingerprint on the summary page, its first 16 digits in every footer.
        const std::string fingerprint = recordsFingerprint(records());
        EXPECT_NE(summary.find(fingerprint.substr(0, 32)), std::string::npos);
        EXPECT_NE(summary.find(fingerprint.substr(32)), std::string::npos);
        for (int p = 1; p <= 5; ++p)
            EXPECT_EQ(lineWith(text(p), "Records SHA-256 " + fingerprint.substr(0, 16)),
                      "Records SHA-256 " + fingerprint.substr(0, 16))
                << p;
        const std::string table = text(4);
        for (const std::string &line : c.excursions)
            EXPECT_EQ(lineWith(table, line.substr(0, 40)), line);
        EXPECT_EQ(lineWith(text(3), "Time above"), "Time above 0:02:00");  // humidity
    }
}

std::string bytesOf(const std::string &path) {
    std::string out;
    if (std::FILE *f = std::fopen(path.c_str(), "rb")) {
        char buf[65536];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
        std::fclose(f);
    }
    return out;
}

TEST_F(Report, ASignedReportIsTheUnsignedOneWithTheSignaturesUpdateAfterIt) {
    const vrxtest::TestCertificates keys = vrxtest::makeTestCertificates(home().path().string());
    ASSERT_TRUE(keys.made);
    std::string error;
    const std::unique_ptr<SigningIdentity> identity =
        SigningIdentity::load(keys.signer, keys.password, error);
    ASSERT_NE(identity, nullptr) << error;
    EXPECT_EQ(identity->commonName(), "Quality Manager");
    const SignatureRequest request{identity.get(), "", "Released", 1767225600};  // 2026-01-01

    struct Case {
        int records;
        bool summary;
        int plainPages, pages;  // unsigned, signed
    };
    // 10 rows leave room under the table; 52 fill the page, so the block gets one of its own;
    // with the summary it goes on the first summary page.
    for (const Case &c : {Case{10, false, 1, 1}, Case{52, false, 1, 2}, Case{10, true, 5, 5}}) {
        SCOPED_TRACE(std::to_string(c.records) + (c.summary ? " with the summary" : ""));
        fill(2, 0x03, c.records);
        ReportOptions o = options();
        o.summary = c.summary;
        ASSERT_TRUE(report(o).ok);
        const std::string unsigned_ = bytesOf(pdf());
        EXPECT_EQ(pages(), c.plainPages);
        o.signature = &request;
        ASSERT_TRUE(report(o).ok);
        const std::string signed_ = bytesOf(pdf());
        EXPECT_EQ(pages(), c.pages);
        if (c.plainPages == c.pages) {
            ASSERT_GT(signed_.size(), unsigned_.size());
            EXPECT_TRUE(signed_.compare(0, unsigned_.size(), unsigned_) == 0);
        }
        const PdfSignatureCheck check = checkPdfSignature(signed_, keys.ca);
        EXPECT_TRUE(check.intact) << check.problem;
        EXPECT_TRUE(check.trusted) << check.trustNote;
        EXPECT_EQ(check.signer, "Quality Manager");
        EXPECT_EQ(check.reason, "Released");
        EXPECT_EQ(check.time.substr(0, 4), "2026");
    }
    // An unsigned document is reported as such.
    EXPECT_FALSE(checkPdfSignature(bytesOf(keys.ca), "").found);
}

}  // namespace
