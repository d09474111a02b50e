// The data table window: its column headings, titles and formats for the model, and its rows
// from the record store.
#pragma once

#include <cstddef>

// Heads data table columns 4, 5 and 6 with the unit texts of the current model (unitHeadings
// in devices/meter.h); columns without a heading keep their own.
void updateUnit(char unit);

// The visible column count, the titles that vary and the column formats for the current model
// and DataSelection (devices/RecordView.h).
void updateTableTitle();
// Refills the table from the record store while TableWindowOpen is set: exactly RecordCount
// rows; record number, date, time, then each value column of the model whose selection bit is
// set, each written as one range. Every other value column is emptied.
void updateTableEntry();
// The value buffer (1 .. 6) of the next packed derived quantity: next 0 starts by ChannelMask
// (0x01: buffer 2, 0x03: 3, 0x07: 4, any other mask keeps the last choice), next 1 advances
// (at most buffer 6). Returns the chosen buffer.
int getNextTablePointer(int next);

// Date and time texts of record i (0-based) as the last refresh built them, for the time-range
// cut dialog; "" beyond them.
const char *tableDateText(int record);
const char *tableTimeText(int record);

// The table window: its panel (a key press of VAL_SAVE_IMAGE_KEY saves it as an image, closing
// hides it and ends the refreshes), its close button, and its further button (no action).
int pTableCallBack(int panel, int event, void *data, int e1, int e2);
int cTableExitCallBack(int panel, int control, int event, void *data, int e1, int e2);
int cTableProcessCallBack(int panel, int control, int event, void *data, int e1, int e2);
