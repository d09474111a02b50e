// Real-time readings as the record store keeps them: each "v" reply becomes one record stamped
// with the PC's clock. What the window (or a headless command) shows of it is its own business;
// the per-model tables are in devices/LiveView.h.
#pragma once

#include <cstddef>
#include <cstdint>

// Starts monitoring on the PC's side as start mode 2 of the logger settings does, once the setup
// fields (SetupInterval, RequestedUnit, ...) are filled: the model's channels are the selection,
// the interval and unit those of the setup, RealTimeActive set, the record set emptied, and the
// setup command queued for the next tick.
void beginLiveMonitoring();

// Stores the reading in AppState.RawChannelValues as the next record (updateOneRecord), with
// `timeCode` as its time code. Nothing is written past the record store's capacities: a full
// record set takes no more readings (returns false).
bool storeLiveReading(uint32_t timeCode);

// The reading counter of the message line: the record number in four places, the names of the
// selected channels (the model's first four or five) each followed by a blank in parentheses,
// then the catalogue text "Records" and a full stop. Cut to the capacity (80 in the window).
void liveCounterText(char *text, std::size_t capacity);

// Monitoring has all it was set up for: 32,000 values, or the programmed points rounded up to a
// whole thousand ((SetupKiloPoints - 1) × 1000).
bool liveEndReached();

// Ends monitoring as the end check does: RealTimeActive cleared, the download no longer
// pending, the stop command queued for the next tick.
void endLiveMonitoring();

// Ends monitoring as the user's start/stop command does: as endLiveMonitoring, and the readings
// count as not saved.
void stopLiveMonitoring();

// The value columns of the reading's table row: column (4 .. 9) and value. Derived quantities
// are computed afresh in °C and replace their CurrentValues entries. Returns the count.
struct LiveCell {
    int column = 0;
    double value = 0.0;
};
int liveRowValues(LiveCell (&cells)[6]);
