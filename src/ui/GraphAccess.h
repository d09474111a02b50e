// The main graph as assistive technology (a screen reader) hears it: its description sums up
// the record set it shows, its value is the record under the cursor.
#pragma once

// The description: how many records, the first and last time, and each series shown (its
// label with the unit, and its range). With no records the value is emptied too.
void describeMainGraph();
// The value: record i (from 0) of `records`, its date and time and the values as the main
// window's displays show them.
void speakCursorRecord(int i, int records);
