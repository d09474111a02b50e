// The record set in memory: clearing it, turning one set of raw channel values into a record,
// and the download of the logger's stored records.
#pragma once

#include "core/Parts.h"

// Points TimeCodes and Series1 .. Series6 into AppState.SampleBuffer, in this order.
void placeRecordSeries();

// True when raw is one of the logger's no-value codes (-4900, -490, -49).
bool isSentinel(int raw);
