// vrx verify: whether a data file holds the records a PDF report was made of. The report keeps
// the records' fingerprint in its document information (Keywords); the data file is read as the
// Open command reads it and its fingerprint computed the same way.
#include <cctype>
#include <cstdio>

#include "batch/BatchCommon.h"
#include "files/Fingerprint.h"
#include "files/PdfInfo.h"

namespace batch {

namespace {

std::string takeReport(const std::string &value, BatchOptions &o) {
    if (value.empty()) return "--report needs a file name";
    o.report = value;
    return {};
}

constexpr OptionRow kOptions[] = {
    {"-r,--report", true, takeReport}, kInputOption, kSettingsOption, kQuietOption};

std::string checkVerify(const BatchOptions &o) {
    if (o.report.empty()) return "missing --report FILE";
    if (o.input.empty()) return "missing --input FILE";
    return {};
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
    std::string error;
    const std::optional<std::string> keywords = pdfInfoEntry(o.report, "Keywords", error);
    if (!error.empty()) {
        std::fprintf(stderr, "%s: %s: %s\n", name, o.report.c_str(), error.c_str());
        return BatchInputError;
    }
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
    if (const int status = readInputDataFile(o.input); status != BatchOk) return status;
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
    return BatchOk;
}

}  // namespace

// A PDF report and a data file in, no port.
constinit const CommandEntry kVerifyCommand{"verify", BatchCommand::Verify, kOptions,
                                            false,    checkVerify,          runVerify};

}  // namespace batch
