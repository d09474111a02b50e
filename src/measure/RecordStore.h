// The record set in memory: clearing it, turning one set of raw channel values into a record,
// and the download of the logger's stored records.
#pragma once

// Empties the record set: time codes and Series1 zeroed, no records, no values.
void clearLoggedData();
// Converts AppState.RawChannelValues into the next record by the model's rules (values that
// would not fit are counted but not stored).
void updateOneRecord();
// A downloaded record: its time code, updateOneRecord, and the progress on the message line;
// once the announced values have arrived the charts are redrawn and the set is marked unsaved.
void updatePoint();

// Points TimeCodes and Series1 .. Series6 into AppState.SampleBuffer, in this order.
void placeRecordSeries();

// True when raw is one of the logger's no-value codes (-4900, -490, -49).
bool isSentinel(int raw);
