// The headless commands' shared texts, messages and exit status, the program started without a
// window, and the data file that report and stats read.
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QString>
#include <QtGlobal>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "batch/BatchCommon.h"
#include "core/DomainEvents.h"
#include "files/DataFile.h"
#include "locale/Catalogue.h"
#include "measure/Limits.h"
#include "measure/SeriesNames.h"
#include "time/Clock.h"

namespace batch {

namespace fs = std::filesystem;

// ---- Texts ----------------------------------------------------------------------------------

std::string timeText(uint32_t code) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    cRtc2BRtc(code, year, month, day, hour, minute, second);
    char text[40];
    // Zero-padded fields with the largest unit first, so texts with four-digit years sort in time
    // order.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour,
                  minute, second);
    return text;
}

// Replaces one byte by one, so the length stays the same: "a\tb" becomes "a?b". The cast matters
// where char is signed: without it the bytes of a UTF-8 letter would be negative, count as below
// 0x20 and turn into question marks.
std::string printable(std::string_view text) {
    std::string out;
    for (const char c : text) out += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
    return out;
}

std::string numberText(double value) {
    if (!std::isfinite(value)) return "null";
    char text[40];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

namespace {

using Json = nlohmann::ordered_json;

// Floats take numberText's ten digits instead of the library's own shortest form. The replace
// handler matters for text from outside: with the default one, dump throws on bytes that are not
// valid UTF-8.
std::string scalarText(const Json &value) {
    if (value.is_number_float()) return numberText(value.get<double>());
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Recursive, with depth 0 for the outermost value. With elementLines, an array directly inside
// that value gets one line per element: {"a": [1, 2]} puts 1 and 2 on lines of their own.
// Outermost and deeper arrays stay on one line, and so does an empty one, which remains [].
void writeJson(std::string &out, const Json &value, bool elementLines, int depth) {
    if (value.is_object()) {
        out += '{';
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (it != value.begin()) out += ", ";
            // The key is wrapped as a JSON value so that it gets the same quoting and escaping as
            // any string.
            out += scalarText(Json(it.key()));
            out += ": ";
            writeJson(out, it.value(), elementLines, depth + 1);
        }
        out += '}';
    } else if (value.is_array()) {
        const bool lines = elementLines && depth == 1 && !value.empty();
        out += '[';
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (lines)
                out += it == value.begin() ? "\n  " : ",\n  ";
            else if (it != value.begin())
                out += ", ";
            writeJson(out, *it, elementLines, depth + 1);
        }
        out += lines ? "\n]" : "]";
    } else {
        out += scalarText(value);
    }
}

}  // namespace

// Without elementLines the result is a single line, since line breaks inside strings are escaped;
// vrx collect relies on this for its one line per event. No line end is appended.
std::string jsonText(const nlohmann::ordered_json &value, bool elementLines) {
    std::string out;
    writeJson(out, value, elementLines, 0);
    return out;
}

// ---- The run: messages and exit status ------------------------------------------------------

Run &run() {
    // Built on the first call and kept until the program ends, so a pointer such as name.c_str()
    // stays good as long as the name is not assigned again.
    static Run r;
    return r;
}

// Counted on the steady clock, so setting the PC's time during a run does not make it jump.
int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 run().started)
        .count();
}

// The bar stands on a line without a line end, so it must be closed before other text. Clearing
// the flag makes a second call do nothing.
void endBar() {
    Run &r = run();
    if (r.barShown) {
        std::fputc('\n', stderr);
        r.barShown = false;
    }
}

void printLine(const std::string &text) {
    endBar();
    std::fprintf(stderr, "%s: %s\n", run().name.c_str(), text.c_str());
    std::fflush(stderr);
}

// The first code wins: a negative result means that none is set yet, and later calls change
// nothing. exit() only asks the event loop to end, so control comes back here and the caller still
// has to return by itself.
void finish(int code) {
    Run &r = run();
    if (r.result >= 0) return;
    r.result = code;
    QCoreApplication::exit(code);
}

// The result is tested before printing as well, so an error that merely follows from the first one
// is not told. The line has to come before finish(), which sets the result.
void fail(int code, const std::string &reason) {
    if (run().result >= 0) return;
    printLine(reason);
    finish(code);
}

// Only looks: the file is neither opened nor created. The reason is filled in just when the answer
// is false.
bool outputWritable(const std::string &path, std::string &reason) {
    struct stat st {};
    std::string target = path;
    // lstat sees the link itself, where stat would already follow it to its target.
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        const fs::path p(path);
        const fs::path linkDir = p.has_parent_path() ? p.parent_path() : fs::path(".");
        struct stat dir {};
        // In a sticky, world-writable folder such as /tmp (mode 1777) anyone can plant a link. One
        // owned by this user or by the folder's owner is followed; with user 1000 running and a
        // root-owned /tmp, a link of user 1001 is refused.
        if (stat(linkDir.c_str(), &dir) == 0 && (dir.st_mode & S_ISVTX) &&
            (dir.st_mode & S_IWOTH) && st.st_uid != geteuid() && st.st_uid != dir.st_uid) {
            reason = "refusing to write through the symbolic link " + path + ": it belongs to " +
                     "another user and lies in the world-writable folder " + linkDir.string();
            return false;
        }
        target = writeTarget(path);  // what is written (it may not exist yet)
    }
    // A target that does not exist yet passes this test; an existing directory, device or pipe is
    // refused.
    if (stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        reason =
            "cannot write " + path + ": it is " + fileKindName(st.st_mode) + ", not a regular file";
        return false;
    }
    // Taken from the target, not from the path given: behind a link, the folder that matters is
    // the one the link leads to. A bare file name has no parent, so the current folder is tested.
    const fs::path p(target);
    const fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
    if (stat(dir.c_str(), &st) != 0) {
        reason = "cannot write " + path + ": the folder " + dir.string() + " does not exist";
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        reason = "cannot write " + path + ": " + dir.string() + " is not a folder";
        return false;
    }
    if (access(dir.c_str(), W_OK | X_OK) != 0) {
        reason = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// Compares device and inode instead of the names, so "a.txt" and "./a.txt", a symbolic link or a
// hard link all count as the same file. An output that does not exist yet cannot be the input, and
// the answer is false.
bool outputIsInput(const std::string &output, const std::string &input) {
    struct stat out {};
    struct stat in {};
    return !output.empty() && !input.empty() && stat(output.c_str(), &out) == 0 &&
           stat(input.c_str(), &in) == 0 && out.st_dev == in.st_dev && out.st_ino == in.st_ino;
}

// ---- The program without a window -----------------------------------------------------------

namespace {

// Qt's own diagnostics (fonts, the offscreen platform) are not for a script's log.
void quietQtMessages(QtMsgType type, const QMessageLogContext &, const QString &text) {
    // VRX_QT_MESSAGES lets every message through as soon as it is set, even to an empty value.
    if (type == QtCriticalMsg || type == QtFatalMsg || std::getenv("VRX_QT_MESSAGES"))
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

// The domain's pop-ups go to standard error like the runtime's (one line, "title: text"); the
// message line has no place here, the progress is shown instead.
class LinkEvents : public DomainEvents {
public:
    explicit LinkEvents(BatchUser &user) : user_(user) {}
    void showMessage(const char *) override {}
    void redrawRecords() override {}
    void refreshPanelLayout() override {}
    void showPopup(const char *title, const char *text) override {
        std::string heading = title ? title : "";
        // A pop-up that refuses an option of vrx setup names it: "vrx setup: --id: Identifier:
        // ...".
        const std::string &context = run().popupContext;
        if (!context.empty()) heading = run().name + ": " + context + ": " + heading;
        user_.message(heading, text ? text : "");
    }
    void showScheduleText(const char *) override {}

private:
    BatchUser &user_;
};

// What the data file reader and the report say.
class FileEvents : public DomainEvents {
public:
    void showMessage(const char *) override {}
    void redrawRecords() override {}
    void refreshPanelLayout() override {}
    void showPopup(const char *title, const char *text) override {
        // Writes to standard error directly, needing no BatchUser, so that FilePopups works
        // without a Headless.
        std::fprintf(stderr, "%s: %s: %s\n", run().name.c_str(), title ? title : "",
                     text ? text : "");
    }
    void showScheduleText(const char *) override {}
};

}  // namespace

// The order of the members counts: events keeps a reference to user, so user is built before it
// and destroyed after it.
struct Headless::Runtime {
    // argc is a reference because QCoreApplication keeps referring to it; a by-value parameter
    // would be gone once the constructor returns.
    Runtime(int &argc, char **argv) : app(argc, argv), user(stderr), events(user) {}
    QCoreApplication app;
    BatchUser user;
    LinkEvents events;
};

Headless::Headless(char *program) {
    // Installed before the application object exists, so that messages from its construction are
    // filtered too.
    qInstallMessageHandler(quietQtMessages);
    // Static, because QCoreApplication needs argc and argv for its whole life. Only the program
    // name is passed, so Qt never sees the command's own options.
    static int qtArgc = 1;
    static char *qtArgv[] = {program, nullptr};
    runtime_ = std::make_unique<Runtime>(qtArgc, qtArgv);
    // The user and the events are registered before the settings load, so that a pop-up raised
    // while loading already has somewhere to go.
    SetUser(&runtime_->user);
    setDomainEvents(&runtime_->events);
    loadSettings();
}

Headless::~Headless() {
    // This body runs before runtime_ is destroyed, so the registered pointers are withdrawn while
    // their objects still exist.
    setDomainEvents(nullptr);
    SetUser(nullptr);
}

// Runs once for Headless and again for each data file read, so whatever is added here must bear
// repeating.
void loadSettings() {
    localInit();
    const std::string home = ProjectDir();
    readGeneralSettings(home);
    loadTextCatalogue(home);
}

FilePopups::FilePopups() : events_(std::make_unique<FileEvents>()) {
    setDomainEvents(events_.get());
}

// Leaves no events registered instead of restoring earlier ones: a FilePopups inside the life of a
// Headless would end that one's pop-ups as well.
FilePopups::~FilePopups() { setDomainEvents(nullptr); }

namespace {

// "SERIES=VALUE" of --high and --low.
std::string takeLimit(const char *option, const std::string &value,
                      std::vector<BatchStatsEntries::Limit> &limits) {
    // The last equals sign separates, so a title may contain one: "A=B=5" is series "A=B" with
    // limit 5. "=5" names no series and is refused.
    const size_t eq = value.rfind('=');
    BatchStatsEntries::Limit limit;
    if (eq == std::string::npos || eq == 0 || !realNumber(value.substr(eq + 1), limit.value))
        return std::string(option) + " '" + value + "': expected SERIES=VALUE";
    limit.series = value.substr(0, eq);
    limits.push_back(limit);
    return {};
}

bool sameTitle(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // The lengths are equal here, so b[i] stays in range. tolower is only defined for unsigned
    // char values and EOF, hence the casts.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The column a --high or --low names: its title, else its number from 1, else its key or its
// title in another language file (with or without unit); -1 when none.
int columnOf(const std::vector<StatisticsColumn> &columns, const std::string &series) {
    // One pass per kind of name, so that a better match in a later column beats a weaker one in an
    // earlier column: with titles "Temp" and "1", the series "1" is the second column, not column
    // number 1.
    for (std::size_t k = 0; k < columns.size(); ++k)
        if (sameTitle(columns[k].title, series)) return static_cast<int>(k);
    long n = 0;
    // Numbers count from 1, the result from 0: "2" gives 1. A number outside the columns is not an
    // error yet but goes on to the keys.
    if (wholeNumber(series, n) && n >= 1 && n <= static_cast<long>(columns.size()))
        return static_cast<int>(n - 1);
    for (std::size_t k = 0; k < columns.size(); ++k)
        if (sameTitle(columns[k].key, series)) return static_cast<int>(k);
    for (std::size_t k = 0; k < columns.size(); ++k)
        if (seriesNamed(series, columns[k].key, columns[k].title)) return static_cast<int>(k);
    return -1;
}

}  // namespace

// Only parsed and stored here; the series is matched to a column in applyLimits, once the file's
// columns are known.
std::string takeHigh(const std::string &value, BatchOptions &o) {
    return takeLimit("--high", value, o.stats.high);
}

std::string takeLow(const std::string &value, BatchOptions &o) {
    return takeLimit("--low", value, o.stats.low);
}

// Needs a data file already read, since the logger's identifier chooses the limits in the
// settings. An unknown series does not stop the loop, so one run tells all the wrong names.
int applyLimits(const BatchOptions &o, std::vector<StatisticsColumn> &columns) {
    const char *name = run().name.c_str();
    std::vector<std::string> rejected;
    const LoggerInfo &logger = inputRecords().logger;
    // strnlen, because an identifier that fills its whole array has no terminating zero.
    const LoggerLimitSettings settings = readLoggerLimitSettings(
        GeneralSettings.SettingsPath,
        std::string_view(logger.LoggerIdentifier,
                         strnlen(logger.LoggerIdentifier, sizeof logger.LoggerIdentifier)),
        &rejected);
    for (const std::string &entry : rejected)
        std::fprintf(stderr, "%s: [Limits] %s: expected LOW..HIGH; left out\n", name,
                     entry.c_str());
    // The settings come first and the command line then replaces single sides: 2..8 with --high
    // T=10 becomes 2..10. Of repeated options for one side, the last wins.
    for (StatisticsColumn &c : columns) c.limits = limitsOf(settings, c);
    int status = BatchOk;
    for (const bool high : {true, false})
        for (const BatchStatsEntries::Limit &limit : high ? o.stats.high : o.stats.low) {
            const int k = columnOf(columns, limit.series);
            if (k < 0) {
                std::fprintf(stderr, "%s: %s: the file holds no series '%s'\n", name,
                             high ? "--high" : "--low", limit.series.c_str());
                status = BatchUsage;
                continue;
            }
            (high ? columns[k].limits.high : columns[k].limits.low) = limit.value;
        }
    return status;
}

// One set for the whole program: the next file read goes into the same set, so a command taking
// several files must finish with each before reading the next, as runArchive does.
RecordSet &inputRecords() {
    static RecordSet set;
    return set;
}

DataFileNotes &inputNotes() {
    static DataFileNotes notes;
    return notes;
}

int recordCount() { return inputRecords().RecordStore.RecordCount; }

// The index is used without a range check; callers must keep it within the stored records.
uint32_t recordTime(int record) { return inputRecords().RecordStore.TimeCodes[record]; }

// Tells its own errors on standard error, so callers only pass the status on.
int readInputDataFile(const std::string &input, int dateOrder) {
    const char *name = run().name.c_str();
    loadSettings();
    // The order the command line names is the one the dates are read in first.
    if (dateOrder >= 0) GeneralSettings.DateOrder = static_cast<DateOrderCode>(dateOrder);
    RecordSet &set = inputRecords();
    if (!set.placed()) {
        std::fprintf(stderr, "%s: not enough memory for the record set\n", name);
        return BatchFailed;
    }
    // A file that names no unit system is in the settings' default one.
    set.logger.LoggerUnit = GeneralSettings.DefaultUnitImperial ? 'I' : 'M';
    DataFileNotes &dates = inputNotes();
    // The notes outlive the call, so those of the previous file are cleared first.
    dates = DataFileNotes{};
    const int read = readDataFile(set, input.c_str(), &dates);
    // Taken after the override above: with --date-format, the messages name that order as the Date
    // Format.
    const char *settings = dateOrderName(GeneralSettings.DateOrder);
    if (read == DataFileBadDates) {
        // A report or figures with made-up times would be worse than none.
        if (dates.ambiguous) {
            // Joined as in a sentence: two orders give "A and B", three give "A, B and C".
            std::string orders;
            for (std::size_t k = 0; k < dates.fitting.size(); ++k)
                orders += std::string(k == 0                          ? ""
                                      : k + 1 == dates.fitting.size() ? " and "
                                                                      : ", ") +
                          dateOrderName(dates.fitting[k]);
            std::fprintf(stderr,
                         "%s: %s: the dates fit more than one date order, none of them the "
                         "Date Format %s: they fit %s (--date-format names one)\n",
                         name, input.c_str(), settings, orders.c_str());
        } else
            std::fprintf(stderr, "%s: %s: row %lld: the date and time \"%s\" fit no date order\n",
                         name, input.c_str(), dates.firstBadRow, dates.firstBadText.c_str());
        return BatchInputError;
    }
    if (read != DataFileOk) {
        // Any other failure is worded from errno; if that is zero, ENOENT stands in, as
        // strerror(0) would describe a success.
        std::string why;
        if (read == DataFileNotDataFile)
            why = "not a data file of this program (its first line names no model)";
        else if (read == DataFileNotRegular)
            why = "it is " + dates.kind + ", not a data file";
        else if (read == DataFileTooLarge)
            why = "larger than " + std::to_string(kDataFileMaxBytes / (1024 * 1024)) +
                  " MB: no data file of this program is that large";
        else
            why = std::strerror(errno ? errno : ENOENT);
        std::fprintf(stderr, "%s: %s: %s\n", name, input.c_str(), why.c_str());
        return BatchInputError;
    }
    // From here on the file counts as read: these are remarks, and the status stays BatchOk.
    if (dates.otherOrder)
        std::fprintf(stderr, "%s: %s: the dates are %s, not the Date Format %s: read as %s\n", name,
                     input.c_str(), dateOrderName(dates.order), settings,
                     dateOrderName(dates.order));
    if (dates.missingRows > 0)
        std::fprintf(stderr, "%s: %s: %d rows missing below row %d: taken as gaps\n", name,
                     input.c_str(), dates.missingRows, set.RecordStore.RecordCount);
    if (dates.rowsNotRead > 0)
        std::fprintf(stderr,
                     "%s: %s: %lld rows not read (their row numbers lie outside 1 .. %d, the "
                     "logger's memory)\n",
                     name, input.c_str(), dates.rowsNotRead, dataFileRecordCapacity(set.logger));
    return BatchOk;
}

}  // namespace batch

// ---- The non-interactive user ---------------------------------------------------------------

void BatchUser::say(std::string_view title, std::string_view text) {
    // Without a stream the texts are dropped, but the answers given below stay the same.
    if (!stream_) return;
    // One line per pop-up: line breaks and other control characters become blanks.
    std::string line(title);
    line += ": ";
    line += text;
    for (char &c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    line += '\n';
    std::fputs(line.c_str(), stream_);
    std::fflush(stream_);
}

void BatchUser::message(std::string_view title, std::string_view text) { say(title, text); }

// Nobody is there to ask: the question is shown and answered with no, so a caller must treat no as
// the ordinary case.
bool BatchUser::confirm(std::string_view title, std::string_view text) {
    say(title, text);
    return false;
}

// The caller's string is left as it was.
bool BatchUser::prompt(std::string_view title, std::string_view text, std::string &) {
    say(title, text);
    return false;
}

// The starting folder is shown in place of the dialog, and the empty path returned means no file
// was chosen.
std::string BatchUser::selectFile(std::string_view directory, std::string_view, std::string_view,
                                  std::string_view title, bool) {
    say(title, directory);
    return {};
}

bool BatchUser::printDialog(std::string_view what) {
    say("Print", what);
    return false;
}

bool BatchUser::openDocument(std::string_view path) {
    say("Open", path);
    return false;
}
