// Image export and printing: a window saved as a PNG image, the main window printed as a graph
// or as a window, and the data table printed in pages of 70 rows.
#pragma once

// Asks for a file and saves the whole panel (its displayed bitmap) there as a PNG image with
// the logger's identifier as its title and the PC's date as its creation time. Returns 0 when
// the user cancels, otherwise the result of Png_SavePanelControlToFile (platform/Png.h); a
// failure is reported with a pop-up.
int pngSaveFile(int panel);

// The main window printed in landscape, fitted to the page; a failure is reported with a
// pop-up, a cancelled print dialog is not. Commit event only.
int cPrintGraphCallBack(int panel, int control, int event, void *data, int e1, int e2);
// The main window printed in landscape at its screen size; any failure, a cancelled print
// dialog included, is reported with a pop-up. Commit event only.
int cPrintWindowCallBack(int panel, int control, int event, void *data, int e1, int e2);
// Opens the table window when it is closed, asks for the rows and prints them in portrait in
// pages of 70 rows, all in one printout, with the print dialog before the first page. Commit
// event only.
int cTablePrintCallBack(int panel, int control, int event, void *data, int e1, int e2);

// The rows the table printout covers for the user's answer, read as first row, one separator
// character and last row (both 1 when they cannot be read). 1 and 1 mean every record; with a
// separator other than '-' only the first row is asked for; a last row beyond the records is
// lowered to the record count, a first row below 1 raised to 1. Pages start at first,
// first + 70, ... as long as they start at or before last; the first page is always printed.
struct TablePrintRows {
    int first = 1;
    int last = 1;
};
TablePrintRows tablePrintRows(const char *answer, int recordCount);
inline constexpr int kTablePrintPageRows = 70;
