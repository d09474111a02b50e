// vrx report: a data file read as the Open command reads it and the PDF report written as the
// window's report command writes it (the template's layout is the same); no viewer.
#include <termios.h>
#include <unistd.h>

#include <openssl/crypto.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>

#include "batch/BatchCommon.h"
#include "files/DataFile.h"
#include "files/Report.h"
#include "platform/Ui.h"

namespace batch {

namespace {

// Can only turn the summary on; runReport joins it with the setting from the current report
// options.
std::string takeSummary(const std::string &, BatchOptions &o) {
    o.summary = true;
    return {};
}

// Only an empty name is refused here. The file is first opened in openSigningKey, when the command
// runs.
std::string takeSign(const std::string &value, BatchOptions &o) {
    if (value.empty()) return "--sign needs a PKCS#12 file (.p12, .pfx)";
    o.sign.certificate = value;
    return {};
}
std::string takeReason(const std::string &value, BatchOptions &o) {
    o.sign.reason = value;
    return {};
}
std::string takeSignerName(const std::string &value, BatchOptions &o) {
    o.sign.signerName = value;
    return {};
}
std::string takePasswordFile(const std::string &value, BatchOptions &o) {
    if (value.empty()) return "--password-file needs a file name";
    o.sign.passwordFile = value;
    return {};
}

constexpr OptionRow kOptions[] = {kInputOption,
                                  kDateFormatOption,
                                  kOutputOption,
                                  kSettingsOption,
                                  kQuietOption,
                                  kHighOption,
                                  kLowOption,
                                  {"--summary", false, takeSummary},
                                  {"--sign", true, takeSign},
                                  {"--reason", true, takeReason},
                                  {"--signer-name", true, takeSignerName},
                                  {"--password-file", true, takePasswordFile}};

std::string checkReport(const BatchOptions &o) {
    if (o.input.empty()) return "missing --input FILE";
    if (o.output.empty()) return "missing --output FILE";
    // The options that only serve a signature are refused without --sign, so that nobody takes an
    // unsigned report for a signed one. Empty text counts as not given.
    if (o.sign.certificate.empty()) {
        if (!o.sign.passwordFile.empty()) return "--password-file goes with --sign";
        if (!o.sign.reason.empty()) return "--reason goes with --sign";
        if (!o.sign.signerName.empty()) return "--signer-name goes with --sign";
    }
    return {};
}

// A password wiped from memory when it goes.
struct Secret {
    std::string text;
    ~Secret() {
        // OPENSSL_cleanse is used because a compiler may drop an ordinary memset on memory that is
        // about to be freed.
        if (!text.empty()) OPENSSL_cleanse(text.data(), text.size());
    }
};

// The key's password asked on the terminal, without echo. False when standard input is no
// terminal.
bool askPassword(const std::string &certificate, Secret &password) {
    if (!isatty(STDIN_FILENO)) return false;
    termios saved{};
    // If the terminal's settings cannot be read, echo is left alone and nothing is restored
    // afterwards; the question is asked all the same.
    const bool echoOff = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (echoOff) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // TCSAFLUSH also throws away what was typed before the question, so that keys pressed
        // early do not become part of the password.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    // The question goes to stderr, which keeps it out of redirected standard output.
    std::fprintf(stderr, "Password for %s: ", certificate.c_str());
    std::fflush(stderr);
    // `c` is an int so that EOF differs from every byte value. The line's end is read but not
    // stored, and an empty line gives an empty password.
    for (int c; (c = std::fgetc(stdin)) != EOF && c != '\n';) password.text += static_cast<char>(c);
    if (echoOff) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    // With echo off the user's Enter did not move the cursor, so the line is ended here.
    std::fputc('\n', stderr);
    return true;
}

// The signing key of --sign opened with its password: that of --password-file, else of
// VRX_SIGN_PASSWORD, else none when the file needs none, else asked on the terminal. Nothing,
// with `status` the exit status after the message, when it cannot be opened.
std::unique_ptr<SigningIdentity> openSigningKey(const BatchOptions &o, int &status) {
    const char *name = run().name.c_str();
    const std::string &file = o.sign.certificate;
    std::string error;
    Secret password;
    // The status for every failure below but one: a password that is needed and cannot be asked
    // for is a usage error. It is set on success too, so the caller may look at it only when the
    // result is null.
    status = BatchInputError;
    if (!o.sign.passwordFile.empty()) {
        std::ifstream in(o.sign.passwordFile, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "%s: --password-file %s: %s\n", name, o.sign.passwordFile.c_str(),
                         std::strerror(errno));
            return nullptr;
        }
        // Only the first line counts. getline drops the line feed, and the next line drops the
        // carriage return of a file with Windows line ends: "abc\r\n" gives "abc".
        std::getline(in, password.text);
        if (!password.text.empty() && password.text.back() == '\r') password.text.pop_back();
    } else if (const char *env = std::getenv("VRX_SIGN_PASSWORD")) {
        // A variable that is set but empty also comes here: the empty password is tried and the
        // terminal is not asked.
        password.text = env;
    } else {
        // Reports a fault with the file itself through `error`, which must be looked at before the
        // answer is used.
        const bool needed = SigningIdentity::needsPassword(file, error);
        if (!error.empty()) {
            std::fprintf(stderr, "%s: %s\n", name, error.c_str());
            return nullptr;
        }
        if (needed && !askPassword(file, password)) {
            std::fprintf(stderr,
                         "%s: %s needs its password: give --password-file FILE or set "
                         "VRX_SIGN_PASSWORD (no terminal to ask on)\n",
                         name, file.c_str());
            status = BatchUsage;
            return nullptr;
        }
    }
    // For a file that needs no password the text is still empty here. A failed load leaves the
    // pointer null, and the caller then returns the status set at the top.
    std::unique_ptr<SigningIdentity> identity = SigningIdentity::load(file, password.text, error);
    if (!identity) std::fprintf(stderr, "%s: %s: nothing written\n", name, error.c_str());
    return identity;
}

int runReport(const BatchOptions &o, char *) {
    const char *name = run().name.c_str();
    std::string reason;
    // Comes before any other step, so that the report cannot replace the data it is made from.
    if (outputIsInput(o.output, o.input)) {
        std::fprintf(stderr, "%s: --output %s is the input file: nothing written\n", name,
                     o.output.c_str());
        return BatchUsage;
    }
    if (!outputWritable(o.output, reason)) {
        std::fprintf(stderr, "%s: %s\n", name, reason.c_str());
        return BatchOutputError;
    }
    // The key first: a wrong password or an expired certificate ends the command before any
    // work, and nothing is written.
    std::unique_ptr<SigningIdentity> identity;
    SignatureRequest signature;
    if (!o.sign.certificate.empty()) {
        int refused = BatchOk;
        identity = openSigningKey(o, refused);
        if (!identity) return refused;
        // Holds only a plain pointer to the key, so `identity` must live until the report is
        // written; both last to the end of this function. The time of signing is taken here,
        // before the data file is read.
        signature = {identity.get(), o.sign.signerName, o.sign.reason, std::time(nullptr)};
    }
    const FilePopups popups;
    // Loads the file into the record set that inputRecords() gives; every later step works on that
    // set, and only when the status is BatchOk.
    int status = readInputDataFile(o.input, o.dateOrder);
    const std::string home = ProjectDir();
    if (status == BatchOk) {
        if (!o.quiet)
            std::fprintf(stderr, "%s: %d records of %s\n", name, recordCount(), o.input.c_str());
        ReportOptions options = currentReportOptions(inputRecords(), home);
        // The summary appears when either the current report options or the command line asks for
        // it.
        options.summary = options.summary || o.summary;
        // The limits of [Limits] and the command line, by the file's column titles.
        std::vector<StatisticsColumn> columns = statisticsColumns(inputRecords());
        const std::vector<std::string> titles = dataFileTitles(o.input.c_str());
        // Titles are matched to columns by position, up to the end of the shorter list; a column
        // beyond it keeps the title it had. This has to come before applyLimits, which goes by the
        // titles.
        for (std::size_t k = 0; k < columns.size() && k < titles.size(); ++k)
            columns[k].title = titles[k];
        // Returns before the writing, so a limit that cannot be applied leaves no report behind.
        if (const int limits = applyLimits(o, columns); limits != BatchOk) return limits;
        // The limits the options came with are dropped and rebuilt from the columns, keyed by
        // series. A column with neither a low nor a high limit gets no entry.
        options.limits.clear();
        for (const StatisticsColumn &c : columns)
            if (c.limits.low || c.limits.high) options.limits[c.series] = c.limits;
        // Points to the local request, which outlives the call that writes the report.
        if (identity) options.signature = &signature;
        const ReportOutcome r = writeRecordSetReport(inputRecords(), o.output, options);
        if (!r.ok) {
            std::fprintf(stderr, "%s: cannot write %s: %s\n", name, o.output.c_str(),
                         r.error.c_str());
            status = BatchOutputError;
        } else if (!o.quiet) {
            // The signer shown is the one from --signer-name, else the certificate's common name.
            // The text built for it is a temporary that lives until the fprintf call has ended, so
            // c_str() may be passed on here but not kept.
            std::fprintf(stderr, "%s: %d pages written to %s%s\n", name, r.pages, o.output.c_str(),
                         identity ? (", signed by " + printable(signature.signerName.empty()
                                                                    ? identity->commonName()
                                                                    : signature.signerName))
                                        .c_str()
                                  : "");
        }
    }
    return status;
}

}  // namespace

// A data file in, a PDF out; no port.
constinit const CommandEntry kReportCommand{"report", BatchCommand::Report, kOptions,
                                            false,    checkReport,          runReport};

}  // namespace batch
