// Limits per series, set once and used everywhere (the statistics, the report's summary, the
// graph): the [Limits] section of local.ini names a series by its language-independent key or
// by its column title in any language file (measure/SeriesNames.h) and gives its range in the
// unit of the record set, "low..high" with either end left out:
//   [Limits]
//   temperature = 2..8
//   Feuchte = ..65
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "measure/Statistics.h"

inline constexpr const char *kLimitsSection = "Limits";

// "2..8", "..65", "-5..": the limits; "" or ".." gives none. Nothing for any other text (a
// number missing its "..", a low limit above the high one, a value that is not a number).
std::optional<StatisticsLimits> parseLimitRange(std::string_view text);
// The limits as [Limits] writes them ("2..8", "..65"; "" for none), numbers in their shortest
// form with a decimal point.
std::string limitRangeText(const StatisticsLimits &limits);

// The series and their limits as [Limits] names them, in file order.
using SeriesLimitSettings = std::vector<std::pair<std::string, StatisticsLimits>>;
// [Limits] of the settings file at `iniPath`; entries that are no range are left out (their
// text in `rejected`, "Key = value", when asked).
SeriesLimitSettings readLimitSettings(const std::string &iniPath,
                                      std::vector<std::string> *rejected = nullptr);
// The limits of the series with this column title (letter case and surrounding blanks
// ignored); none when [Limits] does not name it.
StatisticsLimits limitsOf(const SeriesLimitSettings &settings, std::string_view title);
// The limits of one logger: [Limits] is every logger's default, a "[Limits GLOB]" section
// (GLOB a pattern of identifiers, "*" and "?" as in file names, letter case ignored:
// "[Limits FRIDGE*]") holds the entries that override it for the loggers it matches.
struct LoggerLimitSettings {
    SeriesLimitSettings own;       // the entries of the sections that match, in file order
    SeriesLimitSettings defaults;  // [Limits]
};
LoggerLimitSettings readLoggerLimitSettings(const std::string &iniPath, std::string_view identifier,
                                            std::vector<std::string> *rejected = nullptr);
// The limits of a series for that logger: its own entry for the series, else the default's.
StatisticsLimits limitsOf(const LoggerLimitSettings &settings, const StatisticsColumn &column);
// Whether the section name is "Limits GLOB" with a glob that matches the identifier.
bool limitSectionMatches(std::string_view section, std::string_view identifier);

// The limits of a series of a record set: the entry that names its key ("temperature"), else
// the first that names it otherwise (its title in any language file, with or without unit);
// none when no entry names it.
StatisticsLimits limitsOf(const SeriesLimitSettings &settings, const StatisticsColumn &column);
// The name of that entry as [Limits] writes it; empty when no entry names the series.
std::string limitEntryOf(const SeriesLimitSettings &settings, const StatisticsColumn &column);
// Sets (or, for no limits, removes) the series' entry in [Limits] of the settings file (or in
// the section named, "Limits FRIDGE*"), keeping every other line as it stands; the file is
// replaced through a temporary file. False when it cannot be read or written.
bool saveLimitSetting(const std::string &iniPath, std::string_view title,
                      const StatisticsLimits &limits);
bool saveLimitSetting(const std::string &iniPath, std::string_view section, std::string_view title,
                      const StatisticsLimits &limits);
// The same on the text of a settings file: the new text.
std::string withLimitSetting(std::string_view iniText, std::string_view title,
                             const StatisticsLimits &limits);
std::string withLimitSetting(std::string_view iniText, std::string_view section,
                             std::string_view title, const StatisticsLimits &limits);

// Where the limits of a series of one logger are set, to change them there: the matching
// "[Limits GLOB]" section that holds the entry in force for the series, else the first one that
// matches the identifier, else [Limits]. `entry` is the name to write: that section's entry for
// the series, else the name [Limits] gives it, else the column title. `limits` are those in
// force (the logger's own, else the default).
struct LimitPlace {
    std::string section;  // as the file names it: "Limits", "Limits FRIDGE*"
    std::string entry;
    StatisticsLimits limits;
};
LimitPlace limitPlaceOf(const std::string &iniPath, std::string_view identifier,
                        const StatisticsColumn &column);
