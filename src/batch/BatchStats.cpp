// vrx stats: a data file read as the Open command reads it and the numbers of the window's
// statistics dialog printed for each series, as "key: value" lines or one JSON object.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "batch/BatchCommon.h"
#include "files/DataFile.h"
#include "locale/Catalogue.h"
#include "measure/Statistics.h"
#include "time/Clock.h"

namespace batch {

namespace {

// Reads one data file, picks the records between two optional times and prints figures for each
// series to standard output, as text or as JSON. The option table fills a BatchOptions, checkStats
// tests it before any file is needed, and runStats turns the times into codes, loads the file and
// narrows it to a half-open range of record indexes. Both printers take that same range, and look
// record times up again by index, so the loaded records must stay in place until printing ends.
std::string takeRange(const char *option, const std::string &value, BatchDateTime &t) {
    // Compares text, not pointers; the flag is true only for the upper end of the range.
    if (!rangeDateTime(value, t, std::string_view(option) == "--to"))
        return std::string(option) + " '" + value + "': expected YYYY-MM-DD HH:MM:SS";
    return {};
}

constexpr OptionRow kOptions[] = {
    kInputOption,
    kDateFormatOption,
    kJsonOption,
    kSettingsOption,
    kQuietOption,
    {"--from", true,
     [](const std::string &v, BatchOptions &o) { return takeRange("--from", v, o.stats.from); }},
    {"--to", true,
     [](const std::string &v, BatchOptions &o) { return takeRange("--to", v, o.stats.to); }},
    kHighOption,
    kLowOption,
};

// An empty string means the options are accepted. The order of the two times is tested only when
// both were given, since either may stand alone.
std::string checkStats(const BatchOptions &o) {
    if (o.input.empty()) return "missing --input FILE";
    if (o.stats.from.given && o.stats.to.given && laterThan(o.stats.from, o.stats.to))
        return "--from is later than --to";
    return {};
}

// A time code from the command line's date and time; false for a date the calendar lacks.
bool timeCode(const BatchDateTime &t, uint32_t &code) {
    // The month is tested before monthLength is asked about it. These checks precede the year
    // limits, so 30 February is refused in any year, even one that would be clamped below.
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > monthLength(t.year, t.month) ||
        t.hour > 23 || t.minute > 59 || t.second > 59)
        return false;
    // Years outside the clock's span are clamped, not refused, so a very early or very late bound
    // still works as an open end.
    if (t.year < kClockEpochYear) {
        code = 0;
        return true;
    }
    if (t.year > kClockLastYear) {
        code = kClockLastCode;
        return true;
    }
    // The day number is lowered by one before scaling: a count of 2 at 01:02:03 gives 86400 + 3723
    // = 90123.
    const int64_t days = bRtc2Days(t.year, t.month, t.day) - 1;
    code = static_cast<uint32_t>(days * 86400 + t.hour * 3600 + t.minute * 60 + t.second);
    return true;
}

// The range runs from first up to but not including end; when it is empty, dashes replace the
// times and no record is looked up.
void printText(const std::vector<StatisticsColumn> &columns, int first, int end) {
    std::printf("records: %d\n", end - first);
    std::printf("first: %s\n", end > first ? timeText(recordTime(first)).c_str() : "-");
    std::printf("last: %s\n", end > first ? timeText(recordTime(end - 1)).c_str() : "-");
    for (const StatisticsColumn &c : columns) {
        const SeriesStatistics &s = c.stats;
        // The unit after the title, unless the title names it already ("HCHO(ppm)").
        const bool unit = !c.unit.empty() && c.title.find(c.unit) == std::string::npos;
        std::printf("\n%s%s%s%s\n", c.title.c_str(), unit ? " (" : "", unit ? c.unit.c_str() : "",
                    unit ? ")" : "");
        std::printf("  count: %d\n", s.count);
        if (s.count > 0) {
            std::printf("  min: %s at %s\n", numberText(s.min).c_str(),
                        timeText(recordTime(s.minRecord)).c_str());
            std::printf("  max: %s at %s\n", numberText(s.max).c_str(),
                        timeText(recordTime(s.maxRecord)).c_str());
            std::printf("  mean: %.3f\n", s.mean);
            std::printf("  stddev: %.3f\n", s.stddev);
        }
        // These three are optional values, and their lines are left out when unset, whereas the
        // JSON form keeps the keys with null.
        if (s.mkt) std::printf("  mkt: %.2f\n", *s.mkt);
        if (s.above) std::printf("  above: %s\n", durationText(*s.above).c_str());
        if (s.below) std::printf("  below: %s\n", durationText(*s.below).c_str());
    }
}

void printJson(const std::vector<StatisticsColumn> &columns, int first, int end) {
    using Json = nlohmann::ordered_json;
    auto number = [](const std::optional<double> &v) { return v ? Json(*v) : Json(nullptr); };
    // The test comes before the lookup because an empty range makes end - 1 an index outside it.
    auto time = [end, first](int record) {
        return end > first ? Json(timeText(recordTime(record))) : Json(nullptr);
    };
    Json series = Json::array();
    for (const StatisticsColumn &c : columns) {
        const SeriesStatistics &s = c.stats;
        // With no values counted, the four figures become null, so a reader can't take them for
        // real zeros.
        const bool any = s.count > 0;
        series.push_back({{"name", c.title},
                          {"unit", c.unit},
                          {"count", s.count},
                          {"min", any ? Json(s.min) : Json(nullptr)},
                          {"max", any ? Json(s.max) : Json(nullptr)},
                          {"mean", any ? Json(s.mean) : Json(nullptr)},
                          {"stddev", any ? Json(s.stddev) : Json(nullptr)},
                          {"mkt", number(s.mkt)},
                          {"above", number(s.above)},
                          {"below", number(s.below)}});
    }
    const Json out = {{"records", end - first},
                      {"first", time(first)},
                      {"last", time(end - 1)},
                      {"series", series}};
    std::printf("%s\n", jsonText(out).c_str());
}

int runStats(const BatchOptions &o, char *) {
    const char *name = run().name.c_str();
    const BatchStatsEntries &st = o.stats;
    // Without options these defaults let every 32-bit time code through.
    uint32_t from = 0, to = UINT32_MAX;
    if ((st.from.given && !timeCode(st.from, from)) || (st.to.given && !timeCode(st.to, to))) {
        std::fprintf(stderr, "%s: --from or --to names a date the calendar lacks\n", name);
        return BatchUsage;
    }
    const FilePopups popups;
    int status = readInputDataFile(o.input, o.dateOrder);
    if (status != BatchOk) return status;
    std::vector<StatisticsColumn> columns = statisticsColumns(inputRecords());
    const std::vector<std::string> &titles = inputNotes().titles;
    // Stops at the shorter list; columns beyond the file's titles keep the ones they had.
    for (std::size_t k = 0; k < columns.size() && k < titles.size(); ++k)
        columns[k].title = titles[k];
    if ((status = applyLimits(o, columns)) != BatchOk) return status;
    // The records of the range: time codes rise through a record set.
    const int records = recordCount();
    // Both bounds are inclusive: codes 10, 20, 20, 30 with both bounds at 20 give first 1 and end
    // 3, two records. The scans rely on rising codes, and a lower bound past the last record
    // leaves an empty range.
    int first = 0;
    while (first < records && recordTime(first) < from) ++first;
    int end = first;
    while (end < records && recordTime(end) <= to) ++end;
    computeStatistics(inputRecords(), columns, first, end, GeneralSettings.ActivationEnergy);
    // Goes to standard error to keep the output parseable, and counts the whole file, not the
    // chosen range.
    if (!o.quiet) std::fprintf(stderr, "%s: %d records of %s\n", name, records, o.input.c_str());
    if (o.json)
        printJson(columns, first, end);
    else
        printText(columns, first, end);
    std::fflush(stdout);
    return status;
}

}  // namespace

// A data file in, its statistics on standard output; no port.
constinit const CommandEntry kStatsCommand{"stats", BatchCommand::Stats, kOptions,
                                           false,   checkStats,          runStats};

}  // namespace batch
