// Monitor panel layout of the main window (updatePanelMonitor is in core/Parts.h).
#pragma once

// Dims the value displays and colour selectors of all six channel groups.
void disalbe_all_sCH1_sCH6();
