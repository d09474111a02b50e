// The window's report command: the file asked for, the report written with the template
// panel's layout and handed to the desktop's viewer; a cancelled dialog writes nothing, a report
// that cannot be saved names the path and the reason and opens nothing; with [Report]
// Certificate the user may sign it, the key's password asked without echo.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TestCertificates.h"
#include "TestEnv.h"
#include "core/Vrx.h"
#include "devices/meter.h"
#include "files/Report.h"
#include "locale/Catalogue.h"
#include "measure/RecordStore.h"
#include "platform/Ui.h"
#include "ui/ReportCommand.h"
#include "ui/panels/Panels.h"

namespace {

namespace fs = std::filesystem;

// Each test starts with a main window and 20 records of two series in the record set, so the
// report callback has something to write. The command raises its dialogs in a fixed order, and the
// scripted answers have to follow it: file name, summary question, then, with a certificate
// configured, the signing question and the password.
class ReportCommand : public vrxtest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(openMainWindow(WithMenuBar | TimerOff));
        LoggerInfo &logger = windowRecords().logger;
        logger.DeviceType = 2;
        getDeviceAttributes(logger, false);
        logger.DataSelection = 0x03;
        RecordStoreT &rs = windowRecords().RecordStore;
        for (int i = 0; i < 20; ++i) {
            // Time code 0 is 2010-01-01 00:00:00. The base of 315532800 seconds is 3652 days, so
            // record 0 falls on 2020-01-01 00:00:00 and record 19 nineteen minutes later.
            rs.TimeCodes[i] = 315532800u + 60u * static_cast<uint32_t>(i);
            rs.series(1)[i] = 20 + 0.1 * i;
            rs.series(2)[i] = 50;
        }
        rs.RecordCount = 20;
        // The end is exclusive: 20 takes in records 0 to 19.
        windowRecords().RangeEnd = 20;
    }
    static void report() {
        // The callback is called directly, as a click on the button would do. It is through with
        // all its dialogs when it returns, so the answers must be scripted before this call.
        cCreate_PDFCallBack(AppState.MainWindow, MAINWINDOW_REPORTBUTTON, EVENT_COMMIT, nullptr, 0,
                            0);
    }
};

TEST_F(ReportCommand, WritesTheReportAndOpensIt) {
    ReportLayout layout;
    ASSERT_TRUE(reportTemplateLayout(layout));
    // The layout read from the template panel has to agree with the built-in one; three members
    // stand as samples.
    EXPECT_EQ(layout.table.top, kReportLayout.table.top);
    EXPECT_EQ(layout.table.height, kReportLayout.table.height);
    EXPECT_EQ(layout.title.left, kReportLayout.title.left);

    const std::string file = home().file("out.pdf");
    user().file(file).no();  // no summary page
    report();
    EXPECT_TRUE(fs::exists(file));
    ASSERT_EQ(user().count("open"), 1u);
    EXPECT_EQ(user().last("open")->text, file);
    // The text recorded for the file dialog is the name it was opened with, SaveFile in the home
    // directory, not the out.pdf given as the answer.
    EXPECT_EQ(user().last("file")->text, home().file("SaveFile"));
}

TEST_F(ReportCommand, CancelWritesNothingAndAFailureOpensNothing) {
    user().cancelFile();
    report();
    EXPECT_EQ(user().count("open"), 0u);

    // The directory "gone" is not created, so the dialog succeeds and the failure comes only when
    // the report is written.
    const std::string file = home().file("gone/out.pdf");
    user().file(file).no();
    report();
    EXPECT_EQ(user().count("open"), 0u);
    const vrxtest::Popup *popup = user().last("message");
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->title, Txt("WARN6"));
    EXPECT_NE(popup->text.find(file), std::string::npos);
    EXPECT_FALSE(fs::exists(file));
}

// Runs pdfinfo and reads the page count from its output. Without a "Pages:" line, as when the tool
// is absent or the file cannot be read, the result is -1, which fails the comparison instead of
// throwing.
int pdfPages(const std::string &pdf) {
    std::string info;
    if (std::FILE *p = popen(("pdfinfo '" + pdf + "'").c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) info.append(buf, n);
        pclose(p);
    }
    const std::size_t at = info.find("Pages:");
    // "Pages:" has six characters; stoi skips the blanks after them and stops at the end of the
    // number.
    return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

TEST_F(ReportCommand, TheSummaryPageIsTheUsersChoiceUnlessTheSettingsAskForIt) {
    // Asked: the table's page, one a series, the excursions and the graph.
    const std::string file = home().file("summary.pdf");
    user().file(file).yes();
    report();
    ASSERT_EQ(user().count("confirm"), 1u);
    EXPECT_EQ(user().last("confirm")->title, "Summary page");
    // With the two series of the fixture that makes 1 + 2 + 1 + 1 = 5 pages.
    EXPECT_EQ(pdfPages(file), 5);
    user().file(file).no();
    report();
    EXPECT_EQ(pdfPages(file), 1);
    // [Report] Summary = 1: always, and no question.
    std::string ini = home().read("local.ini");
    // "[Report]" has eight characters, so the text goes in right behind the header. Its leading
    // newline puts the key on a line of its own, and the header's own newline then ends that line.
    ini.insert(ini.find("[Report]") + 8, "\nSummary = 1");
    home().write("local.ini", ini);
    // No answer to the summary question is scripted here. The confirm count below stays at 2, from
    // the two runs above.
    user().file(file);
    report();
    EXPECT_EQ(user().count("confirm"), 2u);
    EXPECT_EQ(pdfPages(file), 5);
}

std::string pdfsig(const std::string &pdf) {
    std::string out;
    // Error output is merged in, so that a failed expectation prints the tool's complaint too.
    if (std::FILE *p = popen(("pdfsig '" + pdf + "' 2>&1").c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

TEST_F(ReportCommand, SignsWithTheConfiguredCertificateAfterAskingItsPassword) {
    // The keys are made in the home directory, beside local.ini, because the setting below gives
    // signer.p12 without a directory.
    const vrxtest::TestCertificates keys = vrxtest::makeTestCertificates(home().path().string());
    ASSERT_TRUE(keys.made);
    std::string ini = home().read("local.ini");
    ini.insert(ini.find("[Report]") + 8,
               "\nCertificate = signer.p12\nReason = Released for shipment\n");
    home().write("local.ini", ini);

    // Signed: no summary, sign, the password.
    const std::string file = home().file("signed.pdf");
    user().file(file).no().yes().password(keys.password);
    report();
    ASSERT_EQ(user().count("password"), 1u);
    EXPECT_NE(user().last("password")->text.find("signer.p12"), std::string::npos);
    ASSERT_EQ(user().count("open"), 1u);
    const std::string sig = pdfsig(file);
    EXPECT_NE(sig.find("Signature is Valid."), std::string::npos) << sig;
    EXPECT_NE(sig.find("Common Name: Quality Manager"), std::string::npos) << sig;

    // A wrong password: told, nothing written, nothing opened.
    const std::string refused = home().file("refused.pdf");
    user().file(refused).no().yes().password("not-it");
    report();
    EXPECT_FALSE(fs::exists(refused));
    // Still the one from the signed report above; the counts run on through the whole test.
    EXPECT_EQ(user().count("open"), 1u);
    ASSERT_NE(user().last("message"), nullptr);
    EXPECT_NE(user().last("message")->text.find("wrong password"), std::string::npos);

    // Signing declined: the plain report.
    const std::string plain = home().file("plain.pdf");
    user().file(plain).no().no();
    report();
    EXPECT_EQ(user().count("open"), 2u);
    // The signed and the refused run asked once each, so declining to sign asks for no password.
    EXPECT_EQ(user().count("password"), 2u);
    EXPECT_EQ(pdfsig(plain).find("Signature #1"), std::string::npos);
}

}  // namespace
