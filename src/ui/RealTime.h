// Real-time monitoring in the main window: each reading shown at once in the message line, the
// value displays, the main graph and the data table, in pages of 1000 records.
#pragma once

// One "v" reply while RealTimeActive is set (the reply parser has filled RawChannelValues):
// stored as the next record stamped with the PC's clock, counted, shown, and the end check.
void updateRealTimePoint();
