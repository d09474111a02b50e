// The history dialog (File menu): the downloads, real-time runs and data files the archive of
// local.ini keeps, of every logger or of one, each opened into the window as the Open command
// opens a data file (the graph, the table, the message and schedule lines).
#pragma once

#include <cstdint>

void MMenuHistoryCallBack(int menuBar, int menuItem, void *data, int panel);
int pHistoryCallBack(int panel, int event, void *data, int e1, int e2);
int HistoryLoggerCallBack(int panel, int control, int event, void *data, int e1, int e2);
// A double click on a row opens that download.
int HistoryTableCallBack(int panel, int control, int event, void *data, int e1, int e2);
int HistoryOpenCallBack(int panel, int control, int event, void *data, int e1, int e2);
int HistoryCloseCallBack(int panel, int control, int event, void *data, int e1, int e2);

// The open history dialog's panel (0 when it is not open).
int historyWindow();

// Download `id` of the archive into the window's records, shown as an opened data file: the
// logger on the port does not take it over, and nothing of it is unsaved. An archive that is
// missing or cannot be read, or an unknown download, raises a pop-up and leaves the records as
// they were. True when the download is shown.
bool openArchivedDownload(int64_t id);
