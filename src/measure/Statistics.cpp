#include "measure/Statistics.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "devices/SeriesKind.h"
#include "devices/meter.h"
#include "files/DataFile.h"
#include "locale/Catalogue.h"

namespace {

constexpr double kZeroCelsius = 273.15;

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
        if (!(t > 0.0)) return std::nullopt;
        hottest = std::max(hottest, t);
    }
    const double shift = activationEnergy / hottest;
    double sum = 0.0;
    for (double t : kelvin) sum += std::exp(shift - activationEnergy / t);
    const double lnMean = std::log(sum / static_cast<double>(kelvin.size())) - shift;
    return -activationEnergy / lnMean;
}

SeriesStatistics seriesStatistics(const SeriesStatisticsInput &in) {
    SeriesStatistics s;
    if (!in.values || in.end <= in.first) {
        if (in.limits.high) s.above = 0.0;
        if (in.limits.low) s.below = 0.0;
        return s;
    }
    const bool temperature = in.temperature != TemperatureScale::None;
    std::vector<double> kelvin;
    if (temperature) kelvin.reserve(static_cast<std::size_t>(in.end - in.first));
    double above = 0.0, below = 0.0;
    // Welford's running mean and sum of squared deviations: no loss with large offsets.
    double mean = 0.0, m2 = 0.0;
    for (int i = in.first; i < in.end; ++i) {
        if (isStatisticsGap(in.values[i])) continue;
        const double v = in.values[i] * in.scale;
        ++s.count;
        if (s.count == 1 || v < s.min) {
            s.min = v;
            s.minRecord = i;
        }
        if (s.count == 1 || v > s.max) {
            s.max = v;
            s.maxRecord = i;
        }
        const double delta = v - mean;
        mean += delta / s.count;
        m2 += delta * (v - mean);
        if (temperature) kelvin.push_back(toKelvin(v, in.temperature));

        const bool high = in.limits.high && v > *in.limits.high;
        const bool low = in.limits.low && v < *in.limits.low;
        if (high || low) {
            double span = in.sampleInterval > 0 ? in.sampleInterval : 0;
            if (in.timeCodes && i + 1 < in.end && in.timeCodes[i + 1] > in.timeCodes[i])
                span = static_cast<double>(in.timeCodes[i + 1] - in.timeCodes[i]);
            if (high) above += span;
            if (low) below += span;
        }
    }
    if (s.count > 0) {
        s.mean = mean;
        s.stddev = s.count > 1 ? std::sqrt(m2 / (s.count - 1)) : 0.0;
    }
    if (temperature)
        if (auto k = meanKineticKelvin(kelvin, in.activationEnergy))
            s.mkt = fromKelvin(*k, in.temperature);
    if (in.limits.high) s.above = above;
    if (in.limits.low) s.below = below;
    return s;
}

std::vector<Excursion> seriesExcursions(const SeriesStatisticsInput &in) {
    std::vector<Excursion> out;
    if (!in.values || in.end <= in.first || (!in.limits.high && !in.limits.low)) return out;
    Excursion *run = nullptr;  // the run under way
    for (int i = in.first; i < in.end; ++i) {
        if (isStatisticsGap(in.values[i])) continue;
        const double v = in.values[i] * in.scale;
        const bool high = in.limits.high && v > *in.limits.high;
        const bool low = in.limits.low && v < *in.limits.low;
        if (run && !(run->high ? high : low)) {
            run->back = i;
            run = nullptr;
        }
        if (!high && !low) continue;
        if (!run) {
            out.push_back({});
            run = &out.back();
            run->high = high;
            run->first = i;
            run->peak = v;
            run->peakRecord = i;
        }
        run->last = i;
        if (high ? v > run->peak : v < run->peak) {
            run->peak = v;
            run->peakRecord = i;
        }
        double span = in.sampleInterval > 0 ? in.sampleInterval : 0;
        if (in.timeCodes && i + 1 < in.end && in.timeCodes[i + 1] > in.timeCodes[i])
            span = static_cast<double>(in.timeCodes[i + 1] - in.timeCodes[i]);
        run->seconds += span;
    }
    return out;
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
            if (profile.airVelocity && c.series == 3) {
                const char *q = airVelocityQualifier(logger.DataSelection);
                col.unit = q ? q : "";
            } else {
                col.unit = unitInParentheses(
                    sensorText(profile.sensor[c.series - 1],
                               imperial ? UnitVariant::Imperial : UnitVariant::Metric));
            }
        } else {
            col.unit = unitInParentheses(c.title.c_str());
        }
        columns.push_back(std::move(col));
    }
    return columns;
}

void computeStatistics(const RecordSet &set, std::vector<StatisticsColumn> &columns, int first,
                       int end, double activationEnergy) {
    const RecordStoreT &rs = set.RecordStore;
    const bool thousandths = modelProfile(set.logger.DeviceType).series5Thousandths;
    for (StatisticsColumn &c : columns) {
        SeriesStatisticsInput in;
        in.values = rs.series(c.series);
        in.timeCodes = rs.TimeCodes;
        const int records = rs.placed() ? rs.recordsIn(c.series) : 0;
        in.first = std::clamp(first, 0, records);
        in.end = std::clamp(end, in.first, records);
        in.scale = thousandths && c.series == 5 ? 1000.0 : 1.0;
        in.temperature = c.temperature;
        in.activationEnergy = activationEnergy;
        in.sampleInterval = set.logger.SampleInterval;
        in.limits = c.limits;
        c.stats = seriesStatistics(in);
        c.excursions = seriesExcursions(in);
    }
}
