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
    double scale = 1.0;                   // the values are shown as value × scale ...
    int decimals = -1;                    // ... with these decimals, and taken so (-1: as kept)
    TemperatureScale temperature = TemperatureScale::None;
    double activationEnergy = kDefaultActivationEnergy;  // ΔH/R in kelvin
    int sampleInterval = 0;                              // seconds each record stands for
    StatisticsLimits limits;
};

// True for a value that is a gap: the no-value code -49.0, or not a finite number.
bool isStatisticsGap(double value);

// An excursion: a run of readings of one series beyond one of its limits. The one rule, used
// by the statistics, the report, the archive's history and the window alike: each reading
// stands for its interval; a run begins at its first reading beyond the limit and ends at the
// first reading back within it (or beyond the other one); a gap (no value) neither ends nor
// extends it; where the readings stop (a hole in their times longer than the interval, or
// their end) the run ends at its last reading plus one interval. Time beyond = readings beyond
// × interval. A value exactly at a limit is within.
struct Excursion {
    bool high = true;         // above the high limit; false: below the low one
    int first = 0, last = 0;  // its first and its last record beyond the limit
    int back = -1;            // the first record back within the limit; -1: none
    int64_t start = 0;        // time of its first reading beyond
    int64_t end = 0;          // time of the reading back within, else the last one + interval
    bool ongoing = false;     // still beyond at the last record read
    int readings = 0;         // readings beyond the limit
    double seconds = 0.0;     // readings × interval
    double peak = 0.0;        // the highest (lowest) value of the run
    int peakRecord = 0;
    bool open() const { return ongoing; }
};

// The excursion rule fed one record at a time, in time order.
class ExcursionFinder {
public:
    explicit ExcursionFinder(const StatisticsLimits &limits) : limits_(limits) {}
    // A record at `time` standing for `interval` seconds (0: for no time), `record` its number
    // in the caller's series. A gap value is a record without a reading.
    void add(int64_t time, double value, int64_t interval, int record = -1);
    // Records without a value stood between the last record and one at `time` (where only
    // the readings are kept): no hole.
    void gapsBefore(int64_t time);
    // The excursions found, the last one open when the records ended beyond the limit.
    std::vector<Excursion> finish();

private:
    void close(int64_t end, int back, bool ongoing);
    StatisticsLimits limits_;
    std::vector<Excursion> out_;
    bool running_ = false;
    bool any_ = false;
    int64_t lastTime_ = 0;      // the last record's time ...
    int64_t lastInterval_ = 0;  // ... and interval
    int64_t beyondEnd_ = 0;     // the run's last reading + its interval
};

// Seconds as text: "h:mm:ss", from 24 h on "d d h:mm:ss" ("1 d 8:30:00").
std::string durationText(double seconds);

// The statistics of one series. Time above (below) a limit: the seconds of its excursions
// (seriesExcursions): readings strictly above (below) it × the interval. Gaps count nothing.
SeriesStatistics seriesStatistics(const SeriesStatisticsInput &in);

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
    int decimals = -1;  // the digits after the point its data file column is written with
    TemperatureScale temperature = TemperatureScale::None;
    StatisticsLimits limits;
    SeriesStatistics stats;
    std::vector<Excursion> excursions;  // filled by computeStatistics when a limit is given
};

// The series of a record set (its model, selection, unit) in the data file's column order, with
// titles and units; no statistics yet.
std::vector<StatisticsColumn> statisticsColumns(const RecordSet &set);

// The seconds each record of the set stands for: its sample interval, else the shortest step
// between two records' times (0 when there is none).
int recordInterval(const RecordSet &set);

// Fills the statistics of each column for records first .. end - 1 of the record set (kept
// within the records each series holds) with the given ΔH/R, the values taken as shown.
void computeStatistics(const RecordSet &set, std::vector<StatisticsColumn> &columns, int first,
                       int end, double activationEnergy);
