// The measured values the simulated logger holds and streams: a smooth deterministic curve per
// channel, as raw integers in the channel's scaling.
#pragma once

#include <cstdint>

#include "ModelTable.h"

namespace loggersim {

// The no-value code of a channel with this divisor: -49 unscaled, -490 in tenths, -4900 in
// hundredths (and thousandths, the largest code the loggers use).
int sentinelCode(int divisor);

// Raw integer of channel (1 ... 5) of record (or reading) index for a model and seed. A channel
// the model does not have reads 0. The same arguments always give the same value.
int rawValue(int deviceType, int channel, long index, std::uint64_t seed);

}  // namespace loggersim
