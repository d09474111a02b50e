// The main window's own state: its panels, colours, cursor and dialog entries, and the window's
// logger link and record set. The domain, the links and the headless commands never read it.
#pragma once

#include <cstdint>

#include "link/LoggerLink.h"
#include "measure/RecordSet.h"

struct AppStateRecord {
    // Panel handles (negative: load failed; kept after discard).
    int MainWindow = 0;
    int MainMenuBar = 0;
    int TableWindow = 0;
    int CutWindow = 0;
    int CommSetWindow = 0;
    int LoggerSetWindow = 0;
    int TabPage1 = 0;
    int TabPage2 = 0;
    int TabPage3 = 0;
    int YAxisWindow = 0;

    // Entries of the logger settings dialog: channels a schedule logs, points and interval.
    int32_t LoggedChannels = 1;
    int32_t SetupPoints = 3;
    int32_t SetupInterval = 2;
    // The settings dialog's clock runs live.
    bool ClockLive = false;

    // Presentation and records.
    int32_t SeriesColour[6] = {};  // colours of series 1..6
    bool TableWindowOpen = false;
    // The record the main graph's cursor was last read at (cursor readout).
    int32_t CursorIndex = 0;
};

extern AppStateRecord AppState;

// The logger the window talks to, and the records it shows (downloads, readings, opened files).
LoggerLink &windowLink();
RecordSet &windowRecords();

// The state start-up leaves once the settings are read: no command pending, the default
// schedule (3 points every 2 s), the unit the settings name, the window's record memory placed
// and the default model (type 2, series 1 and 2). False when the record memory cannot be had.
bool initProgramState();

// Everything of the window back to how a fresh start finds it (tests): AppState, the window
// link's state and an empty window record set.
void resetWindowState();
