// Turning one set of raw channel values into a record of a record set, by the rules of the
// set's model, and the download of the logger's stored records into a set.
#pragma once

#include <cstdint>

#include "measure/RecordSet.h"

// Converts `raw` (the reply's channel values) into the next record of `set` by the rules of its
// model, selection and unit; `current` gets the values as shown (derived quantities included).
// Values that would not fit are counted but not stored.
void updateOneRecord(RecordSet &set, const int32_t (&raw)[5], double (&current)[6]);

// What a downloaded record did to the set.
enum class PointOutcome {
    Refused,    // every announced value had arrived: nothing written, RefusedRecords counted
    Stored,     // stored; more values are announced
    Completed,  // stored, and with it every announced value has arrived
};
// A downloaded record: its time code (the first time plus the interval per record), then
// updateOneRecord. The announced values are the set's logger.LoggedPoints.
PointOutcome storeDownloadedRecord(RecordSet &set, const int32_t (&raw)[5], double (&current)[6]);

// True when raw is one of the logger's no-value codes (-4900, -490, -49).
bool isSentinel(int raw);
