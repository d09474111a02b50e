// Real-time monitoring in the main window: each reading shown at once in the message line, the
// value displays, the main graph and the data table, in pages of 1000 records.
#pragma once

#include "devices/LoggerCommand.h"

// Starts monitoring in the window as start mode 2 of the logger settings' OK does, with the
// schedule the logger gets (LoggerLink::beginLiveMonitoring): the graph emptied, the start button
// labelled to stop, the live indicator shown, the axes and headings in the requested unit, the
// monitor laid out. The setup command leaves on the next tick.
void startRealTimeMonitoring(const SetupCommand &setup);

// One "v" reply while RealTimeActive is set (the reply parser has filled RawChannelValues):
// stored as the next record stamped with the PC's clock, counted, shown, and the end check.
void updateRealTimePoint();
