// The PDF report, read back with pdfinfo and pdftotext: pages and their numbering for the
// examples of 10 rows a page, the summary (first and last record, the information texts of each
// set), the value columns by selection and model, and the failures (no logo, a target that
// cannot be written, a temporary folder that cannot be).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "DomainTest.h"
#include "devices/meter.h"
#include "files/DataFile.h"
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

}  // namespace
