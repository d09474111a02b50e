/*
 * Computes the statistics of a record set's series and finds their excursions beyond limits.
 * statisticsColumns describes the columns, the caller may then set limits in them, and
 * computeStatistics fills in the results over a range of records. Both calculations take values as
 * shown, through shownAt, so they agree on what exceeds a limit. ExcursionFinder can also be fed
 * directly, one reading at a time in order of time, and hands over its runs in finish().
 */
#include "measure/Statistics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "devices/SeriesKind.h"
#include "devices/meter.h"
#include "files/DataFile.h"
#include "locale/Catalogue.h"
#include "measure/ShownValue.h"

namespace {

constexpr double kZeroCelsius = 273.15;

// 77 °F becomes 25 + 273.15 = 298.15 K.
double toKelvin(double value, TemperatureScale scale) {
    return scale == TemperatureScale::Fahrenheit ? (value - 32.0) / 1.8 + kZeroCelsius
                                                 : value + kZeroCelsius;
}

double fromKelvin(double kelvin, TemperatureScale scale) {
    return scale == TemperatureScale::Fahrenheit ? (kelvin - kZeroCelsius) * 1.8 + 32.0
                                                 : kelvin - kZeroCelsius;
}

// The text between the last parentheses of a name ("Humidity (%RH)" gives "%RH").
std::string unitInParentheses(const char *name) {
    if (!name) return {};
    const char *open = std::strrchr(name, '(');
    if (!open) return {};
    const char *close = std::strchr(open, ')');
    if (!close) return {};
    return std::string(open + 1, close);
}

}  // namespace

bool isStatisticsGap(double value) { return !std::isfinite(value) || value == kNoValue; }

std::optional<double> meanKineticKelvin(const std::vector<double> &kelvin,
                                        double activationEnergy) {
    if (kelvin.empty() || !(activationEnergy > 0.0) || !std::isfinite(activationEnergy))
        return std::nullopt;
    // exp(-E/T) underflows for cold series and large E: sum exp(E/Tmax - E/T) instead, whose
    // largest term is 1, and add E/Tmax back after the logarithm.
    double hottest = 0.0;
    for (double t : kelvin) {
        // Written as a negation so that a NaN fails too. One such reading leaves the whole series
        // without a result.
        if (!(t > 0.0)) return std::nullopt;
        hottest = std::max(hottest, t);
    }
    const double shift = activationEnergy / hottest;
    double sum = 0.0;
    for (double t : kelvin) sum += std::exp(shift - activationEnergy / t);
    // Two readings of 300 K with an energy of 10000 give a shift of 33.33 and a sum of 2, so
    // lnMean is ln(1) - 33.33 and the result is 300 again. The energy is divided by kelvin
    // directly, so it must be given in kelvin, already divided by the gas constant.
    const double lnMean = std::log(sum / static_cast<double>(kelvin.size())) - shift;
    return -activationEnergy / lnMean;
}

// Ends the newest run, so a run must be open. `back` is the record that ended it, or -1 when no
// reading did.
void ExcursionFinder::close(int64_t end, int back, bool ongoing) {
    Excursion &run = out_.back();
    run.end = end;
    run.back = back;
    run.ongoing = ongoing;
    running_ = false;
}

void ExcursionFinder::add(int64_t time, double value, int64_t interval, int record) {
    // The readings stopped in between: the run ended with its last reading's interval.
    if (running_ && lastInterval_ > 0 && time - lastTime_ > lastInterval_)
        close(beyondEnd_, -1, false);
    any_ = true;
    lastTime_ = time;
    lastInterval_ = interval;
    // A gap has already updated lastTime_, so it neither ends a run nor counts as a hole in time;
    // it adds no reading and no seconds.
    if (isStatisticsGap(value)) return;
    // A value equal to a limit is still within it.
    const bool high = limits_.high && value > *limits_.high;
    const bool low = limits_.low && value < *limits_.low;
    // A jump from above the high limit to below the low one closes the first run here, and the
    // same record opens the next one below.
    if (running_ && !(out_.back().high ? high : low)) close(time, record, false);
    if (!high && !low) return;
    if (!running_) {
        out_.emplace_back();
        Excursion &run = out_.back();
        run.high = high;
        run.first = record;
        run.start = time;
        run.peak = value;
        run.peakRecord = record;
        running_ = true;
    }
    Excursion &run = out_.back();
    run.last = record;
    ++run.readings;
    // Counts only readings beyond the limit, so with gaps inside a run this is less than end -
    // start.
    run.seconds += static_cast<double>(interval);
    if (high ? value > run.peak : value < run.peak) {
        run.peak = value;
        run.peakRecord = record;
    }
    // Where the run ends if no later reading closes it; gaps do not move it.
    beyondEnd_ = time + interval;
}

// Makes the time before `time` count as covered by gaps. With an interval of 60 and a last reading
// at 600, a call with 900 sets lastTime_ to 840, so the next add at 900 sees a step of 60 and
// leaves the run open. The maximum keeps lastTime_ from moving back.
void ExcursionFinder::gapsBefore(int64_t time) {
    if (any_ && lastInterval_ > 0) lastTime_ = std::max(lastTime_, time - lastInterval_);
}

// A run still open is handed over as ongoing, ending with its last reading's interval. The finder
// keeps its limits and can then take another series.
std::vector<Excursion> ExcursionFinder::finish() {
    if (running_) close(beyondEnd_, -1, true);
    any_ = false;
    std::vector<Excursion> found = std::move(out_);
    out_.clear();
    return found;
}

// Rounds to whole seconds: 90061 gives "1 d 1:01:01" and -5 gives "-0:00:05". Days appear from
// 86400 seconds on.
std::string durationText(double seconds) {
    long long s = std::llround(seconds);
    const char *sign = s < 0 ? "-" : "";
    s = std::llabs(s);
    char text[64];
    if (s >= 86400)
        std::snprintf(text, sizeof text, "%s%lld d %lld:%02lld:%02lld", sign, s / 86400,
                      s / 3600 % 24, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%s%lld:%02lld:%02lld", sign, s / 3600, s / 60 % 60,
                      s % 60);
    return text;
}

namespace {

// A record's value as shown (its scale, then its decimals).
double shownAt(const SeriesStatisticsInput &in, int i) {
    // The gap test comes before the scaling, which would turn a -49 into -49000 and hide the code.
    const double raw = in.values[i];
    return isStatisticsGap(raw) ? raw : shownValue(raw * in.scale, in.decimals);
}

// Without time codes the records are spaced evenly from 0. The index is widened first, so the
// product does not overflow an int.
int64_t timeAt(const SeriesStatisticsInput &in, int i) {
    return in.timeCodes ? static_cast<int64_t>(in.timeCodes[i])
                        : static_cast<int64_t>(i) * std::max(in.sampleInterval, 0);
}

}  // namespace

std::vector<Excursion> seriesExcursions(const SeriesStatisticsInput &in) {
    if (!in.values || in.end <= in.first || (!in.limits.high && !in.limits.low)) return {};
    ExcursionFinder finder(in.limits);
    // With an interval of 0 the finder skips its check for holes in time and each excursion lasts
    // 0 seconds.
    const int64_t interval = std::max(in.sampleInterval, 0);
    for (int i = in.first; i < in.end; ++i) finder.add(timeAt(in, i), shownAt(in, i), interval, i);
    return finder.finish();
}

SeriesStatistics seriesStatistics(const SeriesStatisticsInput &in) {
    SeriesStatistics s;
    if (!in.values || in.end <= in.first) {
        // A limit that is set reports 0 seconds even without records; one that is not set leaves
        // its field untouched.
        if (in.limits.high) s.above = 0.0;
        if (in.limits.low) s.below = 0.0;
        return s;
    }
    const bool temperature = in.temperature != TemperatureScale::None;
    std::vector<double> kelvin;
    if (temperature) kelvin.reserve(static_cast<std::size_t>(in.end - in.first));
    // Welford's running mean and sum of squared deviations: no loss with large offsets.
    double mean = 0.0, m2 = 0.0;
    for (int i = in.first; i < in.end; ++i) {
        const double v = shownAt(in, i);
        if (isStatisticsGap(v)) continue;
        ++s.count;
        // The strict comparison keeps the earliest record among equal extremes.
        if (s.count == 1 || v < s.min) {
            s.min = v;
            s.minRecord = i;
        }
        if (s.count == 1 || v > s.max) {
            s.max = v;
            s.maxRecord = i;
        }
        // delta uses the old mean and the m2 line the new one, so the order matters. For 2 and 4:
        // delta is 2, the mean becomes 3, m2 becomes 2 * 1 = 2, and the deviation is sqrt(2 / 1) =
        // 1.41.
        const double delta = v - mean;
        mean += delta / s.count;
        m2 += delta * (v - mean);
        if (temperature) kelvin.push_back(toKelvin(v, in.temperature));
    }
    if (s.count > 0) {
        s.mean = mean;
        s.stddev = s.count > 1 ? std::sqrt(m2 / (s.count - 1)) : 0.0;
    }
    if (temperature)
        if (auto k = meanKineticKelvin(kelvin, in.activationEnergy))
            s.mkt = fromKelvin(*k, in.temperature);
    if (in.limits.high || in.limits.low) {
        double above = 0.0, below = 0.0;
        for (const Excursion &e : seriesExcursions(in)) (e.high ? above : below) += e.seconds;
        if (in.limits.high) s.above = above;
        if (in.limits.low) s.below = below;
    }
    return s;
}

std::vector<StatisticsColumn> statisticsColumns(const RecordSet &set) {
    const LoggerInfo &logger = set.logger;
    const int type = logger.DeviceType;
    const ModelProfile &profile = modelProfile(type);
    const bool imperial = unitVariant(logger.LoggerUnit) == UnitVariant::Imperial;
    std::vector<StatisticsColumn> columns;
    for (const DataFileColumn &c : dataFileColumns(set)) {
        StatisticsColumn col;
        col.series = c.series;
        col.title = c.title;
        col.key = c.key;
        col.decimals = c.decimals;
        switch (seriesTemperature(type, c.series)) {
            case SeriesTemperature::InUnit:
                col.temperature =
                    imperial ? TemperatureScale::Fahrenheit : TemperatureScale::Celsius;
                break;
            case SeriesTemperature::Celsius:
                col.temperature = TemperatureScale::Celsius;
                break;
            case SeriesTemperature::None:
                break;
        }
        if (col.temperature != TemperatureScale::None) {
            col.unit = col.temperature == TemperatureScale::Fahrenheit ? "°F" : "°C";
        } else if (c.series <= 5 && profile.sensor[c.series - 1] > 0) {
            // The unit of this series depends on the selection, not on the sensor's text.
            if (profile.airVelocity && c.series == 3) {
                const char *q = airVelocityQualifier(logger.DataSelection);
                col.unit = q ? q : "";
            } else {
                col.unit = unitInParentheses(
                    sensorText(profile.sensor[c.series - 1],
                               imperial ? UnitVariant::Imperial : UnitVariant::Metric));
            }
        } else {
            // Columns without a sensor entry, series 6 among them, take the unit from their title.
            col.unit = unitInParentheses(c.title.c_str());
        }
        columns.push_back(std::move(col));
    }
    return columns;
}

int recordInterval(const RecordSet &set) {
    if (set.logger.SampleInterval > 0) return set.logger.SampleInterval;
    const RecordStoreT &rs = set.RecordStore;
    if (!rs.TimeCodes) return 0;
    // The smallest forward step is taken because pauses only make steps longer: 0, 60, 120, 300
    // gives 60. Without a forward step the result is 0.
    uint32_t step = 0;
    for (int i = 1; i < rs.recordsIn(0); ++i)
        if (rs.TimeCodes[i] > rs.TimeCodes[i - 1] &&
            (step == 0 || rs.TimeCodes[i] - rs.TimeCodes[i - 1] < step))
            step = rs.TimeCodes[i] - rs.TimeCodes[i - 1];
    return static_cast<int>(step);
}

void computeStatistics(const RecordSet &set, std::vector<StatisticsColumn> &columns, int first,
                       int end, double activationEnergy) {
    const RecordStoreT &rs = set.RecordStore;
    const bool thousandths = modelProfile(set.logger.DeviceType).series5Thousandths;
    const int interval = recordInterval(set);
    for (StatisticsColumn &c : columns) {
        SeriesStatisticsInput in;
        in.values = rs.series(c.series);
        in.timeCodes = rs.TimeCodes;
        const int records = rs.placed() ? rs.recordsIn(c.series) : 0;
        // `first` is clamped before `end`, which uses it as its lower bound, so the range can be
        // empty but not reversed: 10 to 500 over 100 records becomes 10 to 100.
        in.first = std::clamp(first, 0, records);
        in.end = std::clamp(end, in.first, records);
        in.decimals = c.decimals;
        // These models keep series 5 in thousandths of the shown value, so 1.234 is judged as
        // 1234, limits included.
        in.scale = thousandths && c.series == 5 ? 1000.0 : 1.0;
        in.temperature = c.temperature;
        in.activationEnergy = activationEnergy;
        in.sampleInterval = interval;
        in.limits = c.limits;
        c.stats = seriesStatistics(in);
        c.excursions = seriesExcursions(in);
    }
}
