// The save and open commands of the main window: the file dialogs around the data file writer
// and reader (files/DataFile.h) and what their outcome shows.
#pragma once

// Both act on the commit event only and return 0.
int cSaveFileCallBack(int panel, int control, int event, void *data, int e1, int e2);
int cOpenFileCallBack(int panel, int control, int event, void *data, int e1, int e2);
