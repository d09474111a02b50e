/*
 * Computes four climate quantities from one temperature and humidity pair in single precision. The
 * closed formulas depend on their inputs alone, while the wet-bulb search reads and moves the
 * estimate its caller keeps, so successive records start close to their answer. WBGT runs that
 * search first and weights its result.
 */
#include "measure/Features.h"

#include <cmath>

#include "measure/RecordSet.h"

namespace {

constexpr float kNoValueF = static_cast<float>(kNoValue);

// Both inputs below -48: the record carries no reading.
bool noReading(const ClimateInputs &in) {
    return in.AirTemperature < -48.0f && in.RelativeHumidity < -48.0f;
}

// Saturation vapour pressure over water, hPa.
double saturationPressure(double t) { return std::exp((21.4 * t + 494.41) / (t + 273.15)); }

}  // namespace

float dewPoint(const ClimateInputs &in) {
    const double t = in.AirTemperature;
    const double rh = in.RelativeHumidity;
    // No reading, or a humidity whose logarithm does not exist: the no-value code, never NaN.
    if (noReading(in) || rh <= 0.0) return kNoValueF;
    // At 20 °C and 50 %, gamma is -0.693 + 1.340 = 0.647 and the dew point about 9.25 °C.
    const float gamma = static_cast<float>(std::log(rh / 100.0) + 17.27 * t / (237.7 + t));
    const float dew = static_cast<float>(237.7 * gamma / (17.27 - gamma));
    return std::isfinite(dew) ? dew : kNoValueF;
}

float heatIndex(const ClimateInputs &in) {
    if (noReading(in)) return kNoValueF;
    // The polynomial works in °F: 30 °C becomes 86, which at 70 % gives about 95.1 °F, returned as
    // 35.0 °C.
    const double f = static_cast<float>(in.AirTemperature * 1.8 + 32.0);
    const double r = in.RelativeHumidity;
    // Each partial sum is kept in single precision.
    float h = static_cast<float>(2.04901523 * f - 42.379 + 10.14333127 * r - 0.22475541 * f * r);
    h = static_cast<float>(h - 0.00683783 * f * f - 0.05481717 * r * r + 0.00122874 * f * f * r);
    h = static_cast<float>(0.00085282 * f * r * r + h - 0.00000199 * f * f * r * r);
    return static_cast<float>((h - 32.0) / 1.8);
}

float wetBulb(const ClimateInputs &in, WetBulbSearch &search) {
    if (noReading(in)) return kNoValueF;
    const double t = in.AirTemperature;
    const double e = static_cast<float>(saturationPressure(t) * in.RelativeHumidity / 100.0);
    // A reference, so each step moves the caller's estimate. The search stops at the first point
    // within the tolerance, so the result can depend slightly on where it started.
    double &x = search.estimate;
    double tc = 0.0;
    int i = 1;
    for (;; ++i) {
        tc = t + (saturationPressure(x) - e) / -0.63994;
        const double d = tc - x;
        if (d > 5.0)
            x += 0.1;
        else if (d > 2.0)
            x += 0.01;
        else if (d > 0.2)
            x += 0.001;
        else if (d < -5.0)
            x -= 0.1;
        else if (d < -2.0)
            x -= 0.01;
        else if (d < -0.2)
            x -= 0.001;
        else
            break;  // within ±0.2, or not a number
        // Bounds a search that does not settle; it then reports 6001 evaluations and returns the
        // last value.
        if (i > 6000) break;
    }
    search.evaluations = i;
    return static_cast<float>(tc);
}

WbgtResult wbgt(const ClimateInputs &in, WetBulbSearch &search) {
    if (noReading(in)) return {kNoValueF, kNoValueF};
    WbgtResult r;
    r.wetBulb = wetBulb(in, search);
    r.wbgt = static_cast<float>(0.7 * r.wetBulb + 0.3 * in.AirTemperature);
    return r;
}
