// Real-time readings as the data table shows them; the per-model tables are in devices/LiveView.h.
// (A link stores each reading as a record of its record set: LoggerLink::storeLiveReading.)
#pragma once

#include <cstdint>

#include "measure/RecordSet.h"

// The value columns of the reading's table row: column (4 .. 9) and value, for the last reading
// stored in `set` (`raw` as received, `current` as shown). Derived quantities are computed afresh
// in °C and replace their `current` entries. Returns the count.
struct LiveCell {
    int column = 0;
    double value = 0.0;
};
int liveRowValues(RecordSet &set, const int32_t (&raw)[5], double (&current)[6],
                  LiveCell (&cells)[6]);
