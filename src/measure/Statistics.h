// Statistics of the record set: per series the number of values, the extremes with their
// records, the mean and the standard deviation, the mean kinetic temperature of temperature
// series, and the time spent above a high and below a low limit. The statistics dialog and
// "vrx stats" both use it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "measure/RecordSet.h"

// ΔH/R of the mean kinetic temperature when the settings name none, in kelvin.
inline constexpr double kDefaultActivationEnergy = 10000.0;

// The scale a temperature series is kept in.
enum class TemperatureScale : uint8_t { None, Celsius, Fahrenheit };

struct StatisticsLimits {
    std::optional<double> high;  // time above: values greater than this
    std::optional<double> low;   // time below: values less than this
};

struct SeriesStatistics {
    int count = 0;  // values, no-value codes and non-numbers left out
    double min = 0.0, max = 0.0;
    int minRecord = -1, maxRecord = -1;  // first record holding the extreme (-1: no value)
    double mean = 0.0;
    double stddev = 0.0;          // sample standard deviation (n - 1); 0 for one value
    std::optional<double> mkt;    // temperature series only, in the series' own scale
    std::optional<double> above;  // seconds; only when a high limit is given
    std::optional<double> below;  // seconds; only when a low limit is given
};

// Everything a series' statistics need besides its values.
struct SeriesStatisticsInput {
    const double *values = nullptr;       // values[first .. end - 1] are read
    const uint32_t *timeCodes = nullptr;  // the records' time codes (seconds)
    int first = 0, end = 0;               // records first .. end - 1
    double scale = 1.0;                   // the values are shown as value × scale
    TemperatureScale temperature = TemperatureScale::None;
    double activationEnergy = kDefaultActivationEnergy;  // ΔH/R in kelvin
    int sampleInterval = 0;  // seconds a record stands for when no later one tells
    StatisticsLimits limits;
};

// True for a value that is a gap: the no-value code -49.0, or not a finite number.
bool isStatisticsGap(double value);

// The statistics of one series. Time above (below) a limit: every value strictly above (below)
// it counts the time from its record to the next record of the series (the next record's time
// code minus its own); the last record of the range, and a record whose next time code is not
// later than its own, count the sample interval. Gaps count nothing.
SeriesStatistics seriesStatistics(const SeriesStatisticsInput &in);

// An excursion: a run of values of one series beyond one of its limits. A gap (no value) within
// the run splits nothing and counts no time; the run ends at the first value back within the
// limit (or beyond the other one).
struct Excursion {
    bool high = true;         // above the high limit; false: below the low one
    int first = 0, last = 0;  // its first and its last record beyond the limit
    int back = -1;            // the first record back within the limit; -1: still open
    double seconds = 0.0;     // time beyond the limit, counted as time above/below counts it
    double peak = 0.0;        // the highest (lowest) value of the run
    int peakRecord = 0;
    bool open() const { return back < 0; }
};

// The excursions of one series, in time order; their seconds add up to the series' time above
// and below.
std::vector<Excursion> seriesExcursions(const SeriesStatisticsInput &in);

// Mean kinetic temperature in kelvin of temperatures in kelvin: ΔH/R divided by
// -ln(mean of exp(-ΔH/R / T)). Nothing for no values, a temperature at or below 0 K or an
// activation energy that is not positive.
std::optional<double> meanKineticKelvin(const std::vector<double> &kelvin, double activationEnergy);

// One series of the record set as the statistics show it.
struct StatisticsColumn {
    int series = 0;     // 1 .. 6
    std::string title;  // the data file's column title
    std::string key;    // the series' language-independent key ("temperature")
    std::string unit;   // "°C", "%RH", … ("" when the quantity has none)
    TemperatureScale temperature = TemperatureScale::None;
    StatisticsLimits limits;
    SeriesStatistics stats;
    std::vector<Excursion> excursions;  // filled by computeStatistics when a limit is given
};

// The series of a record set (its model, selection, unit) in the data file's column order, with
// titles and units; no statistics yet.
std::vector<StatisticsColumn> statisticsColumns(const RecordSet &set);

// Fills the statistics of each column for records first .. end - 1 of the record set (kept
// within the records each series holds) with the given ΔH/R.
void computeStatistics(const RecordSet &set, std::vector<StatisticsColumn> &columns, int first,
                       int end, double activationEnergy);
