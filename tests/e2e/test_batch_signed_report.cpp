// vrx report --sign and vrx verify of a signed report, with a throw-away CA and signer made
// with openssl: pdfsig and vrx verify find the signature valid and name the signer; one byte
// changed in either signed part, or an update appended after signing, is reported by both; a
// wrong password, an expired certificate, a key without a certificate and a missing password
// end the command with a clear error and no PDF.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "BatchTestUtil.h"
#include "TestCertificates.h"
#include "TestEnv.h"
#include "batch/Batch.h"

namespace {

namespace fs = std::filesystem;
// VRX_SOURCE_DIR comes from the build, so the data files are found whatever directory the test is
// started in.
const fs::path kData = fs::path(VRX_SOURCE_DIR) / "tests" / "data";
// Built from kData, so it must stay below it: constants in one file are initialised from top to
// bottom.
const std::string kFridge = (kData / "audit" / "fridge_excursions.csv").string();

// Standard error is merged into the text, so a pdfsig that is missing or fails shows up in the
// messages of the failed checks. The exit status is dropped; callers judge by the text alone, and
// an empty result fails their checks. The path goes to the shell in single quotes and must not
// contain one itself.
std::string pdfsig(const std::string &pdf) {
    std::string out;
    if (std::FILE *p = popen(("pdfsig '" + pdf + "' 2>&1").c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

bool has(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

// The certificates are made once and shared by the suite, so tests must not alter them; what a
// test may change, such as password files and PDFs, goes under home().
class BatchSignedReport : public vrxtest::DomainTest {
protected:
    static void SetUpTestSuite() {
        // The process id keeps test programs that run at the same time out of each other's keys.
        keysDir() = fs::temp_directory_path() / ("vrx-sign-" + std::to_string(getpid()));
        fs::create_directories(keysDir());
        // A failure is not reported here but kept in made, which SetUp asserts before each test.
        keys() = vrxtest::makeTestCertificates(keysDir().string());
    }
    static void TearDownTestSuite() { fs::remove_all(keysDir()); }
    // Returned by reference so that SetUpTestSuite can assign the path; it is empty until then.
    static fs::path &keysDir() {
        static fs::path dir;
        return dir;
    }
    static vrxtest::TestCertificates &keys() {
        static vrxtest::TestCertificates k;
        return k;
    }
    void SetUp() override {
        DomainTest::SetUp();
        ASSERT_TRUE(keys().made) << "openssl could not make the test certificates";
        for (const char *name : {"local.ini", "Language.ini"})
            fs::copy_file(kData / "datafiles" / name, home().path() / name,
                          fs::copy_options::overwrite_existing);
        // The newline ends the line and is not part of the password: signing with this file has to
        // succeed all the same.
        home().write("password", keys().password + "\n");
    }
    batchtest::ProgramRun vrx(std::vector<std::string> args) {
        args.push_back("--settings");
        args.push_back(home().path().string());
        return batchtest::runVrx(args, home().path().string(), 60);
    }
    // A signed report of the fridge file.
    std::string signedReport(const std::string &name, std::vector<std::string> extra = {}) {
        const std::string pdf = home().file(name);
        std::vector<std::string> args = {"report",
                                         "--input",
                                         kFridge,
                                         "--output",
                                         pdf,
                                         "--sign",
                                         keys().signer,
                                         "--password-file",
                                         home().file("password")};
        args.insert(args.end(), extra.begin(), extra.end());
        const batchtest::ProgramRun run = vrx(args);
        // An EXPECT, since ASSERT macros cannot be used in a function that returns a value. After
        // a failure the path is still returned and the caller goes on.
        EXPECT_EQ(run.status, BatchOk) << run.err;
        return pdf;
    }
};

TEST_F(BatchSignedReport, PdfsigAndVerifyFindTheSignatureValidAndNameTheSigner) {
    const std::string pdf = signedReport("signed.pdf", {"--reason", "Released for the audit"});
    const std::string sig = pdfsig(pdf);
    EXPECT_TRUE(has(sig, "Signature Validation: Signature is Valid.")) << sig;
    EXPECT_TRUE(has(sig, "Signer Certificate Common Name: Quality Manager")) << sig;
    EXPECT_TRUE(has(sig, "Signature Type: ETSI.CAdES.detached")) << sig;
    EXPECT_TRUE(has(sig, "Signing Hash Algorithm: SHA-256")) << sig;
    // The capital T matters: for a file with bytes beyond the signed range pdfsig writes "Not
    // total document signed", which this text does not match.
    EXPECT_TRUE(has(sig, "Total document signed")) << sig;

    // With the company's CA: valid, trusted, and the records are the file's.
    batchtest::ProgramRun run =
        vrx({"verify", "--report", pdf, "--ca", keys().ca, "--input", kFridge});
    EXPECT_EQ(run.status, BatchOk) << run.err;
    // One string across the line ends also checks that the lines follow each other in this order.
    // It stops after "time: " because the signing time differs with each run.
    EXPECT_TRUE(has(run.out,
                    "signature: valid\nsigner: Quality Manager\n"
                    "reason: Released for the audit\ntime: "))
        << run.out;
    EXPECT_TRUE(has(run.out, "issuer: O = Test Cold Chain, CN = Test Cold Chain CA\n"));
    EXPECT_TRUE(has(run.out, "trusted: yes\n"));
    EXPECT_TRUE(has(run.out, "  " + kFridge + "\n")) << "the fingerprint line";

    // Without it the certificate chains to nothing the system trusts: 11, and why.
    run = vrx({"verify", "--report", pdf});
    // Integrity and trust are judged apart: the signature is still reported valid, yet the command
    // fails for want of a trusted CA.
    EXPECT_EQ(run.status, BatchNotVerified);
    EXPECT_TRUE(has(run.out, "signature: valid\n"));
    EXPECT_TRUE(has(run.out, "trusted: no ("));
    EXPECT_TRUE(has(run.err, "does not chain to a trusted CA")) << run.err;
    EXPECT_TRUE(has(run.err, "--ca FILE"));

    // The name given and the password from the environment; the summary carries the block.
    ::setenv("VRX_SIGN_PASSWORD", keys().password.c_str(), 1);
    const std::string named = home().file("named.pdf");
    // There is no --password-file here, so the password can only come from the environment.
    run = vrx({"report", "--summary", "--input", kFridge, "--output", named, "--sign",
               keys().signer, "--signer-name", "Jürgen Öhlmann (QA)"});
    ::unsetenv("VRX_SIGN_PASSWORD");
    // Checked only after the variable is unset: a failed ASSERT leaves the test at once, and the
    // password would otherwise stay set for the tests that follow.
    ASSERT_EQ(run.status, BatchOk) << run.err;
    EXPECT_TRUE(has(run.err, "signed by Jürgen Öhlmann (QA)")) << run.err;
    run = vrx({"verify", "--report", named, "--ca", keys().ca});
    EXPECT_EQ(run.status, BatchOk) << run.err;
    // The umlauts must survive the way into the PDF and back out again.
    EXPECT_TRUE(has(run.out, "signer: Jürgen Öhlmann (QA)\n")) << run.out;
    EXPECT_TRUE(has(pdfsig(named), "Signature is Valid."));
}

TEST_F(BatchSignedReport, AChangedByteOrAnAppendedUpdateIsReported) {
    const std::string pdf = signedReport("signed.pdf", {"--reason", "Released"});
    const std::string bytes = batchtest::readText(pdf);
    const std::size_t contents = bytes.rfind("/Contents <");
    ASSERT_NE(contents, std::string::npos);
    struct Case {
        const char *what;
        std::string changed;
        const char *pdfsigSays;
        const char *verifySays;
    };
    std::string inStream = bytes, inReason = bytes;
    // The marker is 7 bytes long, so +20 lands on the 14th byte of the stream's data. Flipping one
    // bit always gives a different byte and keeps the file's length, so all offsets still hold.
    inStream[bytes.find("stream\n") + 20] ^= 0x01;  // a page's compressed content
    // The +1 steps over the bracket to the R. This relies on the reason passed to signedReport
    // above being exactly "Released".
    inReason[bytes.rfind("(Released)") + 1] = 'r';  // after the signature, in its dictionary
    // The first two cases alter signed bytes, so the digest no longer matches. The third leaves
    // them alone and only adds to the end, hence the different message from each tool.
    const std::vector<Case> cases = {
        {"a byte of a page", inStream, "Digest Mismatch", "changed after signing"},
        {"a byte of the reason", inReason, "Digest Mismatch", "changed after signing"},
        {"an update appended", bytes + "1 0 obj\n<< /Title (Edited) >>\nendobj\n",
         "Not total document signed", "bytes were added after signing"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        home().write("changed.pdf", c.changed);
        const std::string sig = pdfsig(home().file("changed.pdf"));
        EXPECT_TRUE(has(sig, c.pdfsigSays)) << sig;
        // The CA is given so that trust is no ground for refusal; without it the status would be
        // the same even for an unchanged file.
        const batchtest::ProgramRun run =
            vrx({"verify", "--report", home().file("changed.pdf"), "--ca", keys().ca});
        EXPECT_EQ(run.status, BatchNotVerified) << run.err;
        EXPECT_TRUE(has(run.out, "signature: invalid\n")) << run.out;
        EXPECT_TRUE(has(run.err, c.verifySays)) << run.err;
    }
}

TEST_F(BatchSignedReport, KeysThatCannotSignEndWithAClearErrorAndNoPdf) {
    home().write("wrong", "not-it\n");
    struct Case {
        const char *what;
        std::string key;
        std::string passwordFile;
        int status;
        const char *says;
    };
    // Apart from the wrong and the missing password file, the cases give the right password, so
    // the refusal comes from the key file itself.
    std::vector<Case> cases = {
        {"a wrong password", keys().signer, home().file("wrong"), BatchInputError,
         "wrong password for"},
        {"an expired certificate", keys().expired, home().file("password"), BatchInputError,
         "expired on 2021-01-01"},
        {"a key without a certificate", keys().keyOnly, home().file("password"), BatchInputError,
         "holds a key but no certificate"},
        {"no PKCS#12 file", kFridge, home().file("password"), BatchInputError, "no PKCS#12 file"},
        {"a missing password file", keys().signer, home().file("none"), BatchInputError,
         "--password-file"},
    };
    // With no terminal on standard input there is nothing to ask the password on (from a
    // terminal the program would ask).
    if (!isatty(STDIN_FILENO))
        cases.push_back(
            {"no password at all", keys().signer, "", BatchUsage, "needs its password"});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string pdf = home().file("refused.pdf");
        std::vector<std::string> args = {"report", "--input", kFridge, "--output",
                                         pdf,      "--sign",  c.key};
        // An empty name means the option is left out, not passed empty. That case also needs
        // VRX_SIGN_PASSWORD to be unset.
        if (!c.passwordFile.empty()) {
            args.push_back("--password-file");
            args.push_back(c.passwordFile);
        }
        const batchtest::ProgramRun run = vrx(args);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_TRUE(has(run.err, c.says)) << run.err;
        EXPECT_FALSE(fs::exists(pdf));
    }
    // Catches a PDF left behind under some other name than the one asked for.
    for (const fs::directory_entry &e : fs::directory_iterator(home().path()))
        EXPECT_NE(e.path().extension(), ".pdf") << e.path();

    // The signing options belong to --sign.
    const batchtest::ProgramRun run = vrx(
        {"report", "--input", kFridge, "--output", home().file("x.pdf"), "--reason", "Released"});
    // The command line is otherwise complete, so the refusal can only be about --reason.
    EXPECT_EQ(run.status, BatchUsage);
    EXPECT_TRUE(has(run.err, "--reason goes with --sign")) << run.err;
}

}  // namespace
