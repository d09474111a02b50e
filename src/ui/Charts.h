// The main graph: curves of the record set per model, axis colours and time scaling, and the
// Y-axis range dialog.
#pragma once

// Redraws the main graph from the record set.
void updateMonitorCharts();
// The bottom axis: time labels or record numbers.
void xLabelString();

// View > Limits: each series' limits of [Limits] as dashed lines on its axis, the time beyond
// them shaded (red above, blue below). Checked at the start; unchecking hides them.
bool graphLimitsShown();
void MMenuLimitsCallBack(int menuBar, int menuItem, void *data, int panel);

// Graph, chart offset and gain, and the Y-axis dialog's controls.
int mDataChartCallBack(int panel, int control, int event, void *data, int e1, int e2);
int sChartOffsetCallBack(int panel, int control, int event, void *data, int e1, int e2);
int sChartGainCallBack(int panel, int control, int event, void *data, int e1, int e2);
int cSetYaxisCallBack(int panel, int control, int event, void *data, int e1, int e2);
int SetTopLeftYaxisAutoCallBack(int panel, int control, int event, void *data, int e1, int e2);
int SetYaxisOKCallBack(int panel, int control, int event, void *data, int e1, int e2);
int SetYaxisCancelCallBack(int panel, int control, int event, void *data, int e1, int e2);
int pYaxisCallBack(int panel, int event, void *data, int e1, int e2);

// Remembered Y-axis settings (for the program run).
struct YAxisSettings {
    int LeftAuto = 1;
    int RightAuto = 1;
    float LeftMin = 0.0f, LeftMax = 0.0f;
    float RightMin = 0.0f, RightMax = 0.0f;
};
extern YAxisSettings YAxisSetting;

void update2ndChart();
void updateFeaturesChart();

// Seconds from 1900-01-01 00:00 to 2010-01-01 00:00: the time axis offset of record 0.
inline constexpr double kSeconds1900To2010 = 3471292800.0;
