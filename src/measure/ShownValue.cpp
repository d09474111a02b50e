/*
 * Rounds values to the decimals they are printed with and finds those decimals in a printf format.
 * The two fit together: the -1 of formatDecimals for a missing conversion makes shownValue return
 * its value unchanged.
 */
#include "measure/ShownValue.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "measure/RecordSet.h"

double shownValue(double value, int decimals) {
    if (decimals < 0 || decimals > 15 || !std::isfinite(value) || value == kNoValue) return value;
    static constexpr double kPowers[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                           1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    // With one decimal, 25.00001 scales to 250.0001, rounds to 250 and comes back as 25.0.
    const double p = kPowers[decimals];
    const double scaled = value * p;
    // Far from a half, the nearest whole number over the power is the printed text read back
    // (both are exact and the division rounds once). Near a half, printf decides.
    if (std::fabs(scaled) < 1e15 && std::fabs(std::fabs(scaled - std::trunc(scaled)) - 0.5) > 1e-6)
        return std::nearbyint(scaled) / p;
    // Holds the largest double: 309 digits, sign, point and 15 decimals.
    char text[400];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return std::strtod(text, nullptr);
}

int formatDecimals(const char *format, int n) {
    if (!format) return -1;
    int seen = 0;
    for (const char *p = format; *p; ++p) {
        if (*p != '%') continue;
        if (p[1] == '%') {
            ++p;
            continue;
        }
        const char *q = p + 1;
        int precision = -1;
        while (*q && (*q == '-' || *q == '+' || *q == ' ' || *q == '#' || *q == '0')) ++q;
        while (*q >= '0' && *q <= '9') ++q;
        if (*q == '.') {
            precision = 0;
            for (++q; *q >= '0' && *q <= '9'; ++q) precision = precision * 10 + (*q - '0');
        }
        while (*q == 'l' || *q == 'h' || *q == 'L') ++q;
        if (*q == 'f' || *q == 'F') {
            if (seen == n) return precision < 0 ? 6 : precision;
            ++seen;
        }
        // The loop's ++p steps past the conversion letter; at the end of the string p stays one
        // short, so that ++p lands on the terminator.
        p = *q ? q : q - 1;
    }
    return -1;
}
