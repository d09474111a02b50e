// vrx verify: whether a PDF report is as it was signed, and whether a data file holds the
// records it was made of. The signature (when the report has one) is checked over its byte range
// with its embedded certificate and that certificate's chain against the system's trust store.
// The report keeps the records' fingerprint in its document information (Keywords); the data
// file is read as the Open command reads it and its fingerprint computed the same way.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "batch/BatchCommon.h"
#include "files/Fingerprint.h"
#include "files/PdfInfo.h"
#include "files/PdfSignature.h"

namespace batch {

namespace {

std::string takeReport(const std::string &value, BatchOptions &o) {
    if (value.empty()) return "--report needs a file name";
    o.report = value;
    return {};
}

std::string takeCa(const std::string &value, BatchOptions &o) {
    if (value.empty()) return "--ca needs a file name";
    o.sign.ca = value;
    return {};
}

constexpr OptionRow kOptions[] = {{"-r,--report", true, takeReport},
                                  kInputOption,
                                  kDateFormatOption,
                                  {"--ca", true, takeCa},
                                  kSettingsOption,
                                  kQuietOption};

std::string checkVerify(const BatchOptions &o) {
    if (o.report.empty()) return "missing --report FILE";
    return {};
}

// The report's signature as "key: value" lines on standard output; BatchOk when it holds and its
// certificate is trusted, else BatchNotVerified after the reason on standard error.
int checkSignature(const BatchOptions &o, const PdfSignatureCheck &sig) {
    const char *name = run().name.c_str();
    std::printf("signature: %s\n", sig.intact ? "valid" : "invalid");
    std::printf("signer: %s\n", printable(sig.signer).c_str());
    if (!sig.reason.empty()) std::printf("reason: %s\n", printable(sig.reason).c_str());
    if (!sig.time.empty()) std::printf("time: %s\n", printable(sig.time).c_str());
    if (!sig.subject.empty()) {
        std::printf("certificate: %s\n", printable(sig.subject).c_str());
        std::printf("issuer: %s\n", printable(sig.issuer).c_str());
    }
    if (sig.intact)
        std::printf("trusted: %s\n",
                    sig.trusted ? "yes" : ("no (" + printable(sig.trustNote) + ")").c_str());
    std::fflush(stdout);
    if (!sig.intact) {
        std::fprintf(stderr, "%s: the signature of %s is not valid: %s\n", name, o.report.c_str(),
                     sig.problem.c_str());
        return BatchNotVerified;
    }
    if (!sig.trusted) {
        std::fprintf(stderr,
                     "%s: the signature of %s holds, but its certificate does not chain to a "
                     "trusted CA (%s)%s\n",
                     name, o.report.c_str(), sig.trustNote.c_str(),
                     o.sign.ca.empty() ? "; name the company's CA with --ca FILE" : "");
        return BatchNotVerified;
    }
    if (!o.quiet)
        std::fprintf(stderr, "%s: %s is signed by %s and unchanged since\n", name, o.report.c_str(),
                     printable(sig.signer).c_str());
    return BatchOk;
}

bool isFingerprint(const std::string &text) {
    if (text.size() != 64) return false;
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

std::string lowerCase(std::string text) {
    for (char &c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

int runVerify(const BatchOptions &o, char *) {
    const char *name = run().name.c_str();
    std::string pdf;
    // A report that is no regular file (a FIFO, /dev/zero) or larger than any report is refused
    // before it is read.
    if (std::string error; !readPdfFile(o.report, pdf, error)) {
        std::fprintf(stderr, "%s: %s: %s\n", name, o.report.c_str(), error.c_str());
        return BatchInputError;
    }
    if (!o.sign.ca.empty() && !std::ifstream(o.sign.ca)) {
        std::fprintf(stderr, "%s: --ca %s: %s\n", name, o.sign.ca.c_str(), std::strerror(errno));
        return BatchInputError;
    }
    int status = BatchOk;
    const PdfSignatureCheck sig = checkPdfSignature(pdf, o.sign.ca);
    if (sig.found) {
        status = checkSignature(o, sig);
    } else if (o.input.empty()) {
        // An unsigned report can only be checked against its records.
        std::fprintf(stderr,
                     "%s: missing --input FILE: %s is not signed, only its records can be "
                     "checked\n",
                     name, o.report.c_str());
        return BatchUsage;
    }
    if (o.input.empty()) return status;
    const std::optional<std::string> keywords = pdfInfoEntryOf(pdf, "Keywords");
    // The fingerprint is the one word of 64 hex digits among the keywords.
    std::string expected;
    if (keywords)
        for (std::size_t at = 0; at < keywords->size();) {
            const std::size_t end = keywords->find_first_of(" ,;\t", at);
            const std::string word = keywords->substr(at, end - at);
            if (isFingerprint(word)) expected = lowerCase(word);
            at = end == std::string::npos ? keywords->size() : end + 1;
        }
    if (expected.empty()) {
        std::fprintf(stderr,
                     "%s: %s carries no records' fingerprint (no report of this program, or "
                     "one made before reports had one)\n",
                     name, o.report.c_str());
        return BatchNotVerified;
    }
    const FilePopups popups;
    if (const int read = readInputDataFile(o.input, o.dateOrder); read != BatchOk) return read;
    const std::string actual = recordsFingerprint(inputRecords());
    if (actual != expected) {
        std::fprintf(stderr,
                     "%s: the records of %s are not those of %s (other records, a changed value, "
                     "or rows added, removed or reordered): fingerprint %s, the report's %s\n",
                     name, o.input.c_str(), o.report.c_str(), actual.c_str(), expected.c_str());
        return BatchNotVerified;
    }
    if (!o.quiet)
        std::fprintf(stderr, "%s: %d records of %s are those of %s\n", name, recordCount(),
                     o.input.c_str(), o.report.c_str());
    std::printf("%s  %s\n", actual.c_str(), o.input.c_str());
    std::fflush(stdout);
    return status;
}

}  // namespace

// A PDF report (and a data file) in, no port.
constinit const CommandEntry kVerifyCommand{"verify", BatchCommand::Verify, kOptions,
                                            false,    checkVerify,          runVerify};

}  // namespace batch
