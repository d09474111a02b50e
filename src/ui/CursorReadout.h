// The cursor readout: the date, time and values of the record under the main graph's cursor in
// the main window's value displays, each value in its model's format (devices/RecordView.h).
#pragma once

// Blanks the six value displays (a single blank each). The chart redraw calls it first.
void clrCursorLocation();
// Reads the cursor (its record number, AppState.CursorIndex), shows that record, then refreshes
// the data table. Does nothing while real-time monitoring runs. The cursor index is kept within
// the records, and a series within its capacity; with no records the displays stay as they are.
void updateCursorLocation();
