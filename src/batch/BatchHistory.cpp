// vrx history: what the archive holds. list: the downloads (of a logger, of a time range);
// export: one download written as the data file the window's save writes for its records;
// loggers: each logger with its last download and the days since; excursions: per logger, the
// runs of readings beyond a limit.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "archive/Archive.h"
#include "batch/BatchCommon.h"
#include "locale/Utf8.h"
#include "measure/SeriesNames.h"
#include "measure/Statistics.h"
#include "platform/Ini.h"
#include "platform/Ui.h"

namespace batch {

namespace {

// Like the other option takers here, returns an empty string when the value is accepted and the
// message for the user when it is not; on refusal the options stay as they were.
std::string takeDatabase(const std::string &value, BatchOptions &o) {
    if (value.empty()) return "--database needs sqlite:PATH, a file or a PostgreSQL connection";
    o.archive.database = value;
    return {};
}

std::string takeTime(const char *option, const std::string &value, BatchDateTime &t) {
    // Wrapping option in a string_view compares the characters; a bare == on the const char *
    // would compare addresses. The flag is true for --to alone, so rangeDateTime can tell the end
    // of a range from its start.
    if (!rangeDateTime(value, t, std::string_view(option) == "--to"))
        return std::string(option) + " '" + value + "': expected YYYY-MM-DD HH:MM:SS";
    return {};
}

std::string takeLimit(const char *option, const std::string &value, BatchOptions &o) {
    if (!realNumber(value, o.archive.limit))
        return std::string(option) + " '" + value + "': expected a number";
    // One limit field serves both options, and this flag tells which side it bounds: true means
    // readings above it are sought, false readings below it.
    o.archive.high = std::string(option) == "--high";
    // Counted because a second limit overwrites the first. With --high 8 --low 2 the fields hold 2
    // and high == false, but limits is 2, which lets checkHistory refuse the pair; --high given
    // twice is refused the same way.
    ++o.archive.limits;
    return {};
}

// Each row gives the option's name, whether it takes a value, and what stores it. takeLimit and
// takeTime need more than the value and the options, so lambdas pass them the option name and, for
// a time, the field to fill.
constexpr OptionRow kOptions[] = {
    {"--database", true, takeDatabase},
    kJsonOption,
    kSettingsOption,
    kQuietOption,
    kOutputOption,
    {"--download", true,
     [](const std::string &v, BatchOptions &o) -> std::string {
         // Numbers below 1 are refused since checkHistory reads a download of 0 as the option not
         // having been given.
         if (!wholeNumber(v, o.archive.download) || o.archive.download < 1)
             return "--download '" + v + "': expected a download number";
         return {};
     }},
    {"--logger", true,
     [](const std::string &v, BatchOptions &o) -> std::string {
         // An empty name is accepted and means the same as leaving --logger out: checkHistory sees
         // no logger, and loggerNamed sets no restriction.
         o.archive.logger = v;
         return {};
     }},
    {"--series", true,
     [](const std::string &v, BatchOptions &o) -> std::string {
         // An empty name has to be refused here: stored, it would look to checkHistory like a
         // missing --series.
         if (v.empty())
             return "--series needs a series name (a key such as temperature, or a column title)";
         o.archive.series = v;
         return {};
     }},
    {"--high", true,
     [](const std::string &v, BatchOptions &o) { return takeLimit("--high", v, o); }},
    {"--low", true, [](const std::string &v, BatchOptions &o) { return takeLimit("--low", v, o); }},
    {"--from", true,
     [](const std::string &v, BatchOptions &o) { return takeTime("--from", v, o.archive.from); }},
    {"--to", true,
     [](const std::string &v, BatchOptions &o) { return takeTime("--to", v, o.archive.to); }},
};

// Checks the options against each other once all are stored, and returns the first complaint or an
// empty string. The action is settled first, because the later tests decide by it which options
// belong and which are required. A new action needs an entry here as well as in runHistory.
std::string checkHistory(const BatchOptions &o) {
    const BatchArchiveEntries &a = o.archive;
    if (a.action.empty()) return "missing what to show: list, export, loggers or excursions";
    if (a.action != "list" && a.action != "export" && a.action != "loggers" &&
        a.action != "excursions")
        return "unknown history action '" + a.action + "' (list, export, loggers or excursions)";
    // The two actions that take a logger and a time range; loggers and export refuse all three
    // options.
    const bool listing = a.action == "list" || a.action == "excursions";
    if (!listing && (!a.logger.empty() || a.from.given || a.to.given))
        return "--logger, --from and --to belong to history list and excursions";
    if (a.action != "excursions" && (!a.series.empty() || a.limits > 0))
        return "--series, --high and --low belong to history excursions";
    if (a.action == "excursions" && a.series.empty()) return "missing --series NAME";
    // Exactly one limit is needed: 0 means none was given, 2 or more that one replaced another.
    if (a.action == "excursions" && a.limits != 1) return "give one of --high V and --low V";
    if (a.action != "export" && (a.download || !o.output.empty()))
        return "--download and --output belong to history export";
    if (a.action == "export" && !a.download) return "missing --download N";
    if (a.action == "export" && o.output.empty()) return "missing --output FILE";
    // Compared only when both ends were given, as the range may be open on either side.
    if (a.from.given && a.to.given && laterThan(a.from, a.to)) return "--from is later than --to";
    return {};
}

// Reads the date and time as local time of the PC, the counterpart of localText, so a range typed
// by the user and the PC times printed here follow the same clock.
int64_t utcOf(const BatchDateTime &t) {
    return archive::utcOfLocal(t.year, t.month, t.day, t.hour, t.minute, t.second);
}

// A UTC time as the PC's local date and time with its offset.
std::string localText(int64_t utc) {
    // The offset comes from localtime_r for this very moment, not for now. On a PC in Berlin a
    // time in July gets 7200 s and one in January 3600 s, whatever the season in which the command
    // runs.
    const time_t t = static_cast<time_t>(utc);
    struct tm f {};
    localtime_r(&t, &f);
    return archive::wallText(utc, static_cast<int>(f.tm_gmtoff));
}

// Names joined for a message: "a, b and c".
std::string namesText(const std::vector<std::string> &names) {
    std::string text;
    // The separator goes before each name but the first: " and " before the last, ", " before the
    // others. Two names give "a and b", one stands alone, and an empty list gives an empty text.
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + printable(names[i]);
    return text;
}

// The logger --logger names as the archive holds it: the identifier itself, else the one
// identifier that differs from it only in letter case, else the one logger that had that name
// before a rename. BatchUsage, naming the loggers the archive holds, when none (or several) do.
int loggerNamed(archive::Archive &db, const std::string &name, std::string &identifier) {
    // The archive holds text as UTF-8: bytes that are not are U+FFFD there.
    identifier = validUtf8(name);
    // No name was asked for: identifier is empty and the caller's query stays open to all loggers.
    // The archive is not read.
    if (name.empty()) return BatchOk;
    std::vector<archive::LoggerRow> rows;
    if (!db.loggers(rows)) {
        std::fprintf(stderr, "%s: %s\n", run().name.c_str(), db.error().c_str());
        return BatchInputError;
    }
    std::vector<std::string> known, alike, renamed;
    for (const archive::LoggerRow &r : rows) {
        // An exact match ends the search at once, whatever looser matches earlier rows have given.
        // With both "Cellar" and "cellar" held, each can still be named as it is written.
        if (r.identifier == identifier) return BatchOk;
        // The three lists take each identifier once, even if several rows carry it. Without that,
        // one logger on two rows would make alike.size() 2 and be reported as ambiguous.
        if (std::find(r.earlierNames.begin(), r.earlierNames.end(), identifier) !=
                r.earlierNames.end() &&
            std::find(renamed.begin(), renamed.end(), r.identifier) == renamed.end())
            renamed.push_back(r.identifier);
        if (std::find(known.begin(), known.end(), r.identifier) == known.end())
            known.push_back(r.identifier);
        if (IniNameEquals(r.identifier, identifier) &&
            std::find(alike.begin(), alike.end(), r.identifier) == alike.end())
            alike.push_back(r.identifier);
    }
    // Looser matches count only after all rows are seen, since a later row could still match
    // exactly or make the name ambiguous.
    if (alike.size() == 1) {
        identifier = alike.front();
        return BatchOk;
    }
    // A former name is tried only when no present identifier is alike, so a logger now bearing the
    // name wins over one that gave it up. If several loggers once had it, none is picked and the
    // list of held loggers is printed.
    if (alike.empty() && renamed.size() == 1) {
        identifier = renamed.front();
        return BatchOk;
    }
    if (alike.size() > 1)
        std::fprintf(stderr, "%s: --logger '%s' matches %s: name one as it is written\n",
                     run().name.c_str(), printable(name).c_str(), namesText(alike).c_str());
    else if (known.empty())
        std::fprintf(stderr, "%s: --logger '%s': the archive holds no logger yet\n",
                     run().name.c_str(), printable(name).c_str());
    else
        std::fprintf(stderr, "%s: --logger '%s' names no logger of the archive; it holds %s\n",
                     run().name.c_str(), printable(name).c_str(), namesText(known).c_str());
    return BatchUsage;
}

int listDownloads(archive::Archive &db, const BatchOptions &o) {
    archive::ListFilter filter;
    // loggerNamed has already printed the reason when the status is not BatchOk; the status is
    // passed on as the exit code.
    if (const int status = loggerNamed(db, o.archive.logger, filter.logger); status != BatchOk)
        return status;
    // An end that was not given keeps the filter's own default.
    if (o.archive.from.given) filter.from = utcOf(o.archive.from);
    if (o.archive.to.given) filter.to = utcOf(o.archive.to);
    std::vector<archive::DownloadRow> rows;
    if (!db.list(filter, rows)) {
        std::fprintf(stderr, "%s: %s\n", run().name.c_str(), db.error().c_str());
        return BatchInputError;
    }
    if (o.json) {
        // Made an array explicitly: a default json value is null, and a listing without rows has
        // to print [].
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        // The archiving time is shown in the PC's zone, the first and last record with the offset
        // stored for the download. Texts go in unaltered here, while the table passes names
        // through printable.
        for (const archive::DownloadRow &r : rows)
            list.push_back(
                {{"download", r.id},
                 {"logger", r.identifier},
                 {"model", r.model},
                 {"archived", localText(r.archivedAt)},
                 {"host", r.host},
                 {"program_version", r.programVersion},
                 {"source", r.source},
                 {"origin", r.origin},
                 {"first", archive::wallText(r.firstTime, r.utcOffset)},
                 {"last", archive::wallText(r.lastTime, r.utcOffset)},
                 {"interval", r.interval},
                 {"unit_system", r.unitSystem},
                 {"selection", r.selection},
                 {"records", r.records},
                 {"new_readings", r.newReadings},
                 {"complete", r.complete},
                 {"sha256", r.sha256},
                 {"downloaded_as", r.downloadedAs.empty() ? r.identifier : r.downloadedAs}});
        std::fputs(jsonText({{"downloads", list}}, true).c_str(), stdout);
        std::fputc('\n', stdout);
    } else {
        std::printf("%-6s %-23s %-14s %-25s %-25s %7s %s\n", "#", "logger", "model", "first record",
                    "last record", "records", "source");
        // The c_str() pointers refer to temporary strings, which live until the whole printf call
        // has ended; this also holds for the one built inside the conditional. Moving such a
        // pointer into a variable beforehand would leave it dangling.
        for (const archive::DownloadRow &r : rows)
            std::printf("%-6lld %-23s %-14s %-25s %-25s %7lld %s%s%s\n",
                        static_cast<long long>(r.id), printable(r.identifier).c_str(),
                        printable(r.model).c_str(),
                        archive::wallText(r.firstTime, r.utcOffset).c_str(),
                        archive::wallText(r.lastTime, r.utcOffset).c_str(),
                        static_cast<long long>(r.records), r.source.c_str(),
                        r.complete ? "" : " (interrupted)",
                        // Downloaded under a name the logger had before a rename.
                        r.downloadedAs.empty() || r.downloadedAs == r.identifier
                            ? ""
                            : (" (as " + printable(r.downloadedAs) + ")").c_str());
    }
    std::fflush(stdout);
    return BatchOk;
}

int listLoggers(archive::Archive &db, const BatchOptions &o) {
    std::vector<archive::LoggerRow> rows;
    if (!db.loggers(rows)) {
        std::fprintf(stderr, "%s: %s\n", run().name.c_str(), db.error().c_str());
        return BatchInputError;
    }
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    // Full spans of 86400 s, not calendar days: 200000 s give 2. A missing download, or one dated
    // ahead of the PC's clock, gives 0 rather than a negative count.
    auto daysSince = [now](int64_t t) { return t > 0 && now >= t ? (now - t) / 86400 : 0; };
    // A logger renamed before any download of it was archived has none.
    auto when = [](int64_t t) -> nlohmann::ordered_json {
        // The lambda's return type is spelled out because its two returns, null and a string, have
        // no common type to deduce.
        if (t == 0) return nullptr;
        return localText(t);
    };
    if (o.json) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const archive::LoggerRow &r : rows)
            list.push_back(
                {{"logger", r.identifier},
                 {"model", r.model},
                 {"firmware", r.firmware},
                 {"downloads", r.downloads},
                 {"last_download", when(r.lastDownload)},
                 {"days_since", r.downloads ? nlohmann::ordered_json(daysSince(r.lastDownload))
                                            : nlohmann::ordered_json(nullptr)},
                 {"last_record", when(r.lastRecord)},
                 {"earlier_names", r.earlierNames}});
        std::fputs(jsonText({{"loggers", list}}, true).c_str(), stdout);
        std::fputc('\n', stdout);
    } else {
        std::printf("%-23s %-14s %-9s %9s %-25s %-10s %s\n", "logger", "model", "firmware",
                    "downloads", "last download", "days since", "earlier names");
        for (const archive::LoggerRow &r : rows)
            std::printf("%-23s %-14s %-9s %9lld %-25s %-10lld %s\n",
                        printable(r.identifier).c_str(), printable(r.model).c_str(),
                        printable(r.firmware).c_str(), static_cast<long long>(r.downloads),
                        r.lastDownload ? localText(r.lastDownload).c_str() : "-",
                        static_cast<long long>(daysSince(r.lastDownload)),
                        namesText(r.earlierNames).c_str());
    }
    std::fflush(stdout);
    return BatchOk;
}

int listExcursions(archive::Archive &db, const BatchOptions &o) {
    // The series may be named by a title of any language file of the program directory.
    const FilePopups popups;
    loadSettings();
    archive::ExcursionQuery q;
    q.series = o.archive.series;
    q.limit = o.archive.limit;
    q.high = o.archive.high;
    if (const int status = loggerNamed(db, o.archive.logger, q.logger); status != BatchOk)
        return status;
    // A series the archive does not hold is a mistake, not an empty table.
    std::vector<std::pair<std::string, std::string>> held;
    // Asks for the series of the whole archive, not of the chosen logger. A series that only
    // another logger recorded therefore passes the check, and the result may be an empty table.
    if (!db.series(held)) {
        std::fprintf(stderr, "%s: %s\n", run().name.c_str(), db.error().c_str());
        return BatchInputError;
    }
    std::vector<std::string> known;
    bool named = false;
    for (const auto &[key, label] : held) {
        // Once a series has matched, seriesNamed is not called again. The loop itself runs on,
        // filling the list that the message below needs when nothing matches.
        named = named || seriesNamed(q.series, key, label);
        // The key alone if the label adds nothing, else both, since either may be typed: key
        // temperature with label Temp is offered as "temperature (Temp)".
        const std::string text = label.empty() || label == key ? key : key + " (" + label + ")";
        if (std::find(known.begin(), known.end(), text) == known.end()) known.push_back(text);
    }
    if (!named) {
        if (known.empty())
            std::fprintf(stderr, "%s: --series '%s': the archive holds no series yet\n",
                         run().name.c_str(), printable(q.series).c_str());
        else
            std::fprintf(stderr, "%s: --series '%s' names no series of the archive; it holds %s\n",
                         run().name.c_str(), printable(q.series).c_str(), namesText(known).c_str());
        return BatchUsage;
    }
    if (o.archive.from.given) q.from = utcOf(o.archive.from);
    if (o.archive.to.given) q.to = utcOf(o.archive.to);
    std::vector<archive::Excursion> rows;
    if (!db.excursions(q, rows)) {
        std::fprintf(stderr, "%s: %s\n", run().name.c_str(), db.error().c_str());
        return BatchInputError;
    }
    if (o.json) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const archive::Excursion &e : rows)
            list.push_back({{"logger", e.identifier},
                            {"model", e.model},
                            {"series", e.series},
                            {"start", localText(e.start)},
                            {"end", localText(e.end)},
                            {"open", e.open},
                            {"duration_s", e.seconds},
                            {"peak", e.peak},
                            {"readings", e.readings}});
        std::fputs(jsonText({{"excursions", list}}, true).c_str(), stdout);
        std::fputc('\n', stdout);
    } else {
        std::printf("%-23s %-12s %-25s %-25s %-16s %10s %8s\n", "logger", "series", "start", "end",
                    "duration", "peak", "readings");
        // Start and end are printed in the PC's zone, unlike the record times of the download
        // list, which keep their download's offset.
        for (const archive::Excursion &e : rows)
            std::printf("%-23s %-12s %-25s %-25s %-16s %10g %8lld\n",
                        printable(e.identifier).c_str(), printable(e.series).c_str(),
                        localText(e.start).c_str(), localText(e.end).c_str(),
                        durationText(static_cast<double>(e.seconds)).c_str(), e.peak,
                        static_cast<long long>(e.readings));
    }
    std::fflush(stdout);
    return BatchOk;
}

int exportDownload(archive::Archive &db, const BatchOptions &o) {
    const char *name = run().name.c_str();
    std::string reason;
    // Tested before anything is loaded, so an unusable output path is reported without reading the
    // archive.
    if (!outputWritable(o.output, reason)) {
        std::fprintf(stderr, "%s: %s\n", name, reason.c_str());
        return BatchOutputError;
    }
    const FilePopups popups;
    loadSettings();
    // A reference to the shared input record set, not a copy: restore fills it and saveDataFile
    // writes from it.
    RecordSet &set = inputRecords();
    if (!db.restore(o.archive.download, set)) {
        std::fprintf(stderr, "%s: %s\n", name, db.error().c_str());
        return BatchInputError;
    }
    if (saveDataFile(set, o.output.c_str()) != DataFileOk) {
        // Taken at once, as later library calls may change errno. When it is 0 the message ends
        // after the file name.
        const int error = errno;
        std::fprintf(stderr, "%s: cannot write %s%s%s\n", name, o.output.c_str(), error ? ": " : "",
                     error ? std::strerror(error) : "");
        return BatchOutputError;
    }
    // Goes to stderr like the errors; --quiet silences this line but not them.
    if (!o.quiet)
        std::fprintf(stderr, "%s: download %ld: %d records written to %s\n", name,
                     o.archive.download, set.RecordStore.RecordCount, o.output.c_str());
    return BatchOk;
}

int runHistory(const BatchOptions &o, char *) {
    const char *name = run().name.c_str();
    // --database takes precedence over the configured archive. Both ways report a failure through
    // where.error, which has to be checked before the location is opened.
    const archive::Location where = o.archive.database.empty()
                                        ? archive::configuredLocation(ProjectDir())
                                        : archive::locationOf(o.archive.database, ProjectDir());
    if (!where.error.empty()) {
        std::fprintf(stderr, "%s: %s\n", name, where.error.c_str());
        return BatchInputError;
    }
    archive::Archive db;
    if (!db.open(where, false)) {
        std::fprintf(stderr, "%s: %s\n", name, db.error().c_str());
        return BatchInputError;
    }
    if (o.archive.action == "list") return listDownloads(db, o);
    if (o.archive.action == "loggers") return listLoggers(db, o);
    if (o.archive.action == "excursions") return listExcursions(db, o);
    // Only export is left: the command's checkHistory refuses any action but the four.
    return exportDownload(db, o);
}

}  // namespace

// The archive read; no port.
constinit const CommandEntry kHistoryCommand{"history", BatchCommand::History, kOptions,
                                             false,     checkHistory,          runHistory};

}  // namespace batch
