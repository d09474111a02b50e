/*
 * Reads, looks up and rewrites the limits of measured series in an ini file. Entries are parsed
 * from "low..high" text into lists in file order, and a lookup goes through such a list by key
 * first and by other names second. A logger's matching sections are consulted before the general
 * section. Writing works on the file's text rather than on parsed data, so unrelated lines and
 * comments survive, and the result replaces the file by a rename.
 */
#include "measure/Limits.h"

#include <fnmatch.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "measure/SeriesNames.h"
#include "platform/Ini.h"

namespace {

// Returns a view into the caller's text, which must outlive it. A carriage return is dropped at
// the end only, where a CRLF line leaves one.
std::string_view trimmed(std::string_view t) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r'))
        t.remove_suffix(1);
    return t;
}

// A finite number, the whole text; an empty text is none.
bool number(std::string_view t, std::optional<double> &out) {
    t = trimmed(t);
    // An empty text succeeds with `out` unset, which is how an open end such as the low one of
    // "..65" is told from a malformed number, which returns false.
    out.reset();
    if (t.empty()) return true;
    // std::from_chars takes no leading plus sign, so it is removed here. The parser ignores the
    // locale: the decimal sign is a point, and "2,5" is refused because the parse stops at the
    // comma.
    if (t.front() == '+') t.remove_prefix(1);
    double v = 0.0;
    const auto [stop, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc() || stop != t.data() + t.size() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

std::string numberText(double v) {
    // The shortest form that reads back as the same double takes at most 24 characters, so 32 are
    // enough.
    char text[32];
    const auto [stop, ec] = std::to_chars(text, text + sizeof text, v);
    return ec == std::errc() ? std::string(text, stop) : std::string();
}

// A "[Section]" line's name, or nothing for any other line.
std::optional<std::string_view> sectionName(std::string_view line) {
    line = trimmed(line);
    if (line.size() < 2 || line.front() != '[') return std::nullopt;
    const std::size_t close = line.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    // What follows the bracket is ignored: "[ Limits ] ; note" gives "Limits".
    return trimmed(line.substr(1, close - 1));
}

}  // namespace

std::optional<StatisticsLimits> parseLimitRange(std::string_view text) {
    text = trimmed(text);
    StatisticsLimits limits;
    if (text.empty()) return limits;
    // Splitting at the first ".." comes before any number is parsed. "-5.." becomes "-5" and "",
    // hence a low limit alone, while a plain "5" has no ".." and is refused.
    const std::size_t dots = text.find("..");
    if (dots == std::string_view::npos) return std::nullopt;
    if (!number(text.substr(0, dots), limits.low) || !number(text.substr(dots + 2), limits.high))
        return std::nullopt;
    // Equal ends pass: "5..5" is a range of one value.
    if (limits.low && limits.high && *limits.low > *limits.high) return std::nullopt;
    return limits;
}

std::string limitRangeText(const StatisticsLimits &limits) {
    if (!limits.low && !limits.high) return {};
    return (limits.low ? numberText(*limits.low) : "") + ".." +
           (limits.high ? numberText(*limits.high) : "");
}

SeriesLimitSettings readLimitSettings(const std::string &iniPath,
                                      std::vector<std::string> *rejected) {
    SeriesLimitSettings out;
    IniText ini;
    if (!ini.readFile(iniPath)) return out;
    for (const auto &[key, value] : ini.items(kLimitsSection)) {
        if (auto limits = parseLimitRange(value)) {
            if (limits->low || limits->high) out.emplace_back(key, *limits);
        } else if (rejected) {
            rejected->push_back(key + " = " + value);
        }
    }
    return out;
}

namespace {

// Appends to `out`, so calls for several sections build one list in file order. An entry without
// limits, such as "temperature = ..", is neither stored nor rejected; in a logger's own section it
// therefore leaves the default in force.
void readSection(const IniText &ini, const std::string &section, SeriesLimitSettings &out,
                 std::vector<std::string> *rejected) {
    for (const auto &[key, value] : ini.items(section)) {
        if (auto limits = parseLimitRange(value)) {
            if (limits->low || limits->high) out.emplace_back(key, *limits);
        } else if (rejected) {
            rejected->push_back(key + " = " + value);
        }
    }
}

}  // namespace

bool limitSectionMatches(std::string_view section, std::string_view identifier) {
    section = trimmed(section);
    constexpr std::string_view word = kLimitsSection;
    // At least one character must follow the word and its blank, so plain "Limits" is no logger
    // section, and neither is "LimitsFRIDGE". The size test also keeps the index below in range.
    if (section.size() <= word.size() + 1 || !IniNameEquals(section.substr(0, word.size()), word) ||
        (section[word.size()] != ' ' && section[word.size()] != '\t'))
        return false;
    const std::string glob(trimmed(section.substr(word.size() + 1)));
    const std::string id(trimmed(identifier));
    // fnmatch returns 0 for a match. Both arguments are copied into strings because it needs
    // terminated text, which a view does not promise.
    return !glob.empty() && fnmatch(glob.c_str(), id.c_str(), FNM_CASEFOLD) == 0;
}

LoggerLimitSettings readLoggerLimitSettings(const std::string &iniPath, std::string_view identifier,
                                            std::vector<std::string> *rejected) {
    LoggerLimitSettings out;
    IniText ini;
    if (!ini.readFile(iniPath)) return out;
    readSection(ini, kLimitsSection, out.defaults, rejected);
    for (const std::string &section : ini.sectionNames())
        if (limitSectionMatches(section, identifier)) readSection(ini, section, out.own, rejected);
    return out;
}

StatisticsLimits limitsOf(const LoggerLimitSettings &settings, const StatisticsColumn &column) {
    // The own entry replaces the default as a whole; the ends are not merged. With "..65" here and
    // "2..8" as default, the series has no low limit.
    if (!limitEntryOf(settings.own, column).empty()) return limitsOf(settings.own, column);
    return limitsOf(settings.defaults, column);
}

StatisticsLimits limitsOf(const SeriesLimitSettings &settings, std::string_view title) {
    for (const auto &[series, limits] : settings)
        if (IniNameEquals(series, title)) return limits;
    return {};
}

namespace {

// Two passes, so that an entry naming the key wins even when one naming the title stands earlier
// in the file. Within a pass the first entry wins. The pointer refers into `settings` and is valid
// only while that list is unchanged.
const SeriesLimitSettings::value_type *entryOf(const SeriesLimitSettings &settings,
                                               const StatisticsColumn &column) {
    if (!column.key.empty())
        for (const auto &entry : settings)
            if (IniNameEquals(entry.first, column.key)) return &entry;
    for (const auto &entry : settings)
        if (seriesNamed(entry.first, column.key, column.title)) return &entry;
    return nullptr;
}

}  // namespace

StatisticsLimits limitsOf(const SeriesLimitSettings &settings, const StatisticsColumn &column) {
    const auto *entry = entryOf(settings, column);
    return entry ? entry->second : StatisticsLimits{};
}

std::string limitEntryOf(const SeriesLimitSettings &settings, const StatisticsColumn &column) {
    const auto *entry = entryOf(settings, column);
    return entry ? entry->first : std::string();
}

std::string withLimitSetting(std::string_view text, std::string_view title,
                             const StatisticsLimits &limits) {
    return withLimitSetting(text, kLimitsSection, title, limits);
}

// Copies the text line by line and changes only the entry for `title`. An empty range leaves
// `entry` empty, which turns the same pass into a removal. A last line without a line feed gains
// one.
std::string withLimitSetting(std::string_view text, std::string_view section,
                             std::string_view title, const StatisticsLimits &limits) {
    const std::string range = limitRangeText(limits);
    const std::string entry = range.empty() ? std::string() : std::string(title) + " = " + range;
    // One CRLF anywhere makes the added lines end in CRLF; copied lines keep their own ending.
    const std::string eol = text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
    std::vector<std::string_view> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(
            text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        at = end == std::string_view::npos ? text.size() : end + 1;
    }
    std::string out;
    bool inSection = false, sectionSeen = false, done = false;
    std::size_t lastItem = 0;  // where in `out` an entry of the section would go
    // Each line as it stands (a CR kept), with its line feed.
    auto put = [&](std::string_view line) {
        out.append(line);
        out += '\n';
    };
    for (std::string_view line : lines) {
        std::string_view body = line;
        if (!body.empty() && body.back() == '\r') body.remove_suffix(1);
        if (auto name = sectionName(body)) {
            // The section ends here without having held the entry, so it goes in after the
            // section's last item. `lastItem` is an offset into `out`, still valid because text
            // has only been appended since it was set.
            if (inSection && !done && !entry.empty()) {
                out.insert(lastItem, entry + eol);
                done = true;
            }
            inSection = IniNameEquals(*name, section);
            sectionSeen = sectionSeen || inSection;
            put(line);
            if (inSection) lastItem = out.size();
            continue;
        }
        if (inSection) {
            const std::string_view t = trimmed(body);
            const std::size_t eq = t.find('=');
            if (!t.empty() && t.front() != ';' && t.front() != '#' &&
                eq != std::string_view::npos && IniNameEquals(t.substr(0, eq), title)) {
                // The first matching line is replaced where it stands. Later ones are dropped, so
                // a duplicate cannot keep an old range; with an empty `entry` all of them go.
                if (!done && !entry.empty()) out += entry + eol;
                done = true;
                lastItem = out.size();
                continue;
            }
            put(line);
            // After the last entry, not after comments that lead into the next section.
            if (!t.empty() && t.front() != ';' && t.front() != '#') lastItem = out.size();
            continue;
        }
        put(line);
    }
    if (!done && !entry.empty()) {
        // The text may end inside the section, which no following header closed. If the section
        // never appeared, it is appended after a blank line with the entry as its only item.
        if (inSection) {
            out.insert(lastItem, entry + eol);
        } else if (!sectionSeen) {
            if (!out.empty() && out.back() != '\n') out += eol;
            out += eol + "[" + std::string(trimmed(section)) + "]" + eol + entry + eol;
        }
    }
    return out;
}

bool saveLimitSetting(const std::string &iniPath, std::string_view title,
                      const StatisticsLimits &limits) {
    return saveLimitSetting(iniPath, kLimitsSection, title, limits);
}

bool saveLimitSetting(const std::string &iniPath, std::string_view section, std::string_view title,
                      const StatisticsLimits &limits) {
    // The file must already exist: a missing one returns false and is not created. Binary mode
    // keeps the line endings as they are.
    std::ifstream in(iniPath, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    in.close();
    const std::string out = withLimitSetting(text.str(), section, title, limits);
    const std::string temp = iniPath + ".new";
    std::FILE *f = std::fopen(temp.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // fclose runs first, whatever fwrite returned, because buffered data may fail only when it is
    // flushed. The rename comes last, so until the new text is completely written the settings
    // file keeps its old content. The temporary file lies beside it, as rename does not cross file
    // systems.
    if (std::fclose(f) != 0 || !written || std::rename(temp.c_str(), iniPath.c_str()) != 0) {
        unlink(temp.c_str());
        return false;
    }
    return true;
}

LimitPlace limitPlaceOf(const std::string &iniPath, std::string_view identifier,
                        const StatisticsColumn &column) {
    LimitPlace place;
    place.section = kLimitsSection;
    IniText ini;
    SeriesLimitSettings defaults;
    if (ini.readFile(iniPath)) readSection(ini, kLimitsSection, defaults, nullptr);
    // The sections of the logger, in file order, with their entries.
    std::vector<std::pair<std::string, SeriesLimitSettings>> own;
    // Sections are kept apart here, unlike in readLoggerLimitSettings, because the caller needs to
    // know which one to change. `own` is complete before `holder` points into it; growing it later
    // would invalidate that pointer.
    for (const std::string &section : ini.sectionNames())
        if (limitSectionMatches(section, identifier))
            readSection(ini, section, own.emplace_back(section, SeriesLimitSettings{}).second,
                        nullptr);
    // The entry in force is the one limitsOf finds in all of them together: one that names
    // the key in any section before one that names a title.
    const std::pair<std::string, SeriesLimitSettings> *holder = nullptr;
    if (!column.key.empty())
        for (const auto &section : own)
            for (const auto &entry : section.second)
                if (!holder && IniNameEquals(entry.first, column.key)) holder = &section;
    // Reached with no holder when no section names the key; the first section with another name
    // for the series then holds it.
    for (const auto &section : own)
        if (!holder && !limitEntryOf(section.second, column).empty()) holder = &section;
    if (holder) {
        place.section = holder->first;
        place.entry = limitEntryOf(holder->second, column);
        place.limits = limitsOf(holder->second, column);
        return place;
    }
    // No own entry exists, so a matching section is proposed for a new one while the limits shown
    // are still the default's. With an empty "[Limits FRIDGE*]" and a default "temperature =
    // 2..8", the place is that section, the entry "temperature" and the limits 2 to 8.
    if (!own.empty()) place.section = own.front().first;
    place.entry = limitEntryOf(defaults, column);
    place.limits = limitsOf(defaults, column);
    if (place.entry.empty()) place.entry = column.title;
    return place;
}
