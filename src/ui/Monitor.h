// Monitor panel layout of the main window.
#pragma once

// Lays the monitor out for the current model and channels.
void updatePanelMonitor();

// Dims the value displays and colour selectors of all six channel groups.
void disalbe_all_sCH1_sCH6();
