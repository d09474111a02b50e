// The statistics dialog (View menu): per series of the record set, or of the records between
// the graph's cursors, the count, extremes, mean, standard deviation, mean kinetic temperature
// and the time above and below the limits entered, as selectable text that Copy puts on the
// clipboard.
#pragma once

#include <string>

void MMenuStatisticsCallBack(int menuBar, int menuItem, void *data, int panel);
int pStatisticsCallBack(int panel, int event, void *data, int e1, int e2);
int StatisticsRangeCallBack(int panel, int control, int event, void *data, int e1, int e2);
int StatisticsSeriesCallBack(int panel, int control, int event, void *data, int e1, int e2);
int StatisticsLimitCallBack(int panel, int control, int event, void *data, int e1, int e2);
int StatisticsCopyCallBack(int panel, int control, int event, void *data, int e1, int e2);
int StatisticsCloseCallBack(int panel, int control, int event, void *data, int e1, int e2);

// The open statistics dialog's panel (0 when it is not open).
int statisticsWindow();

// The dialog's text for the record set now (first and end: the records; the limits entered).
std::string statisticsText(int first, int end);
