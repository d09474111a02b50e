// The save and open commands of the main window: the file dialogs around the data file writer
// and reader (files/DataFile.h) and what their outcome shows.
#pragma once

// Both act on the commit event only and return 0.
int cSaveFileCallBack(int panel, int control, int event, void *data, int e1, int e2);
int cOpenFileCallBack(int panel, int control, int event, void *data, int e1, int e2);

// Reads a data file as the Open command does: a file that cannot be read or is not a data file
// raises the WARN6 pop-up and leaves the record set as it was. When the file's dates fit more
// than one date order, none of them the settings' Date Format, the user chooses one of those
// (the file is then read in it) or cancels: the window then shows what it showed before and
// the result is DataFileBadDates. Returns the reader's result.
int openDataFile(const char *path);
