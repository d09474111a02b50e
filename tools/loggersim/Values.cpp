#include "Values.h"

#include <cmath>
#include <numbers>

namespace loggersim {

int sentinelCode(int divisor) {
    if (divisor >= 100) return -4900;
    if (divisor >= 10) return -490;
    return -49;
}

namespace {

std::uint64_t splitmix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// A uniform number in [0, 1) from a hash.
double unit(std::uint64_t h) { return static_cast<double>(h >> 11) * 0x1.0p-53; }

}  // namespace

int rawValue(int deviceType, int channel, long index, std::uint64_t seed) {
    if (deviceType < 1 || deviceType > kModelCount || channel < 1 || channel > 5) return 0;
    const ChannelCell cell = modelRow(deviceType).channels[channel - 1];
    if (cell.quantity == Quantity::None) return 0;
    const QuantityRange range = quantityRange(cell.quantity);

    // Three sine waves per channel: a slow swing, a medium one and a small ripple. Periods and
    // phases come from the seed, the channel and the quantity, so channels differ but stay smooth.
    const std::uint64_t base =
        splitmix(seed * 0x100000001B3ull + static_cast<std::uint64_t>(channel) * 131 +
                 static_cast<std::uint64_t>(cell.quantity));
    const double p1 = 400.0 + 800.0 * unit(splitmix(base + 1));
    const double p2 = 60.0 + 120.0 * unit(splitmix(base + 2));
    const double p3 = 9.0 + 14.0 * unit(splitmix(base + 3));
    const double twoPi = 2.0 * std::numbers::pi;
    const double i = static_cast<double>(index);
    const double wave = 0.6 * std::sin(twoPi * (i / p1 + unit(splitmix(base + 4)))) +
                        0.3 * std::sin(twoPi * (i / p2 + unit(splitmix(base + 5)))) +
                        0.1 * std::sin(twoPi * (i / p3 + unit(splitmix(base + 6))));
    // wave lies in [-1, 1]; keep a small margin inside the range.
    const double value = range.low + (range.high - range.low) * (0.5 + 0.47 * wave);
    return static_cast<int>(std::lround(value * cell.divisor));
}

}  // namespace loggersim
