// The logger settings dialog (LoggerSetWindow): the clock, sleep mode and identifier page
// (TabPage1), the alarms and data selection page (TabPage2) and the schedule page (TabPage3),
// adapted to the connected model on every opening. The entries become the logger's commands
// through devices/LoggerProgram.h; the link sequencer sends them on the following ticks.
// Callbacks take (panel, control, event, data, e1, e2), the panel's (panel, event, data, e1,
// e2); all return 0 (the opening -1 when the panel cannot be loaded).
#pragma once

// Dialog-state slots of the pages and the dialog in Vrx.ini.
inline constexpr int kClockPageState = 2;
inline constexpr int kAlarmPageState = 4;
inline constexpr int kSchedulePageState = 5;
inline constexpr int kLoggerSetState = 6;

int cSetLoggerCallBack(int panel, int control, int event, void *data, int e1, int e2);
int pSetLoggerCallBack(int panel, int event, void *data, int e1, int e2);

// Adapts TabPage2 and TabPage3 to the connected model.
void updatePanelLogSetting();
// Enables the selection boxes (and the unit choice) by the model's rule and counts the logged
// channels.
void updateLogSetSensorShow();
// Ticks and enables the alarm boxes and limit fields by the model's rule.
void updateAlarmCheckShow();
// The start mode into StartModeChoice; the date and time fields only for the scheduled start.
void sStartModeAction();
// Mode 0: the stop time from the points; mode 1: the points from the stop time.
void getStopDateTime(int mode);

// TabPage3 and TabPage2.
int cOkLogCallBack(int panel, int control, int event, void *data, int e1, int e2);
int cCancelLogCallBack(int panel, int control, int event, void *data, int e1, int e2);
int sSampleRateCallBack(int panel, int control, int event, void *data, int e1, int e2);
int sSamplePointsCallBack(int panel, int control, int event, void *data, int e1, int e2);
int sUnitCallBack(int panel, int control, int event, void *data, int e1, int e2);
int sStopDateTimeCallBack(int panel, int control, int event, void *data, int e1, int e2);
int sStartModeCallBack(int panel, int control, int event, void *data, int e1, int e2);
int sStartDateTimeCallBack(int panel, int control, int event, void *data, int e1, int e2);
int sAlarmLimitCallBack(int panel, int control, int event, void *data, int e1, int e2);
int alarmFlagCallBack(int panel, int control, int event, void *data, int e1, int e2);
int logSetSensorCallBack(int panel, int control, int event, void *data, int e1, int e2);

// TabPage1.
int cOkIdCallBack(int panel, int control, int event, void *data, int e1, int e2);
int cCancelIdCallBack(int panel, int control, int event, void *data, int e1, int e2);
int cOkClockCallBack(int panel, int control, int event, void *data, int e1, int e2);
int cCancelClockCallBack(int panel, int control, int event, void *data, int e1, int e2);
int cSleepModeCallBack(int panel, int control, int event, void *data, int e1, int e2);
int sRealTimeCallBack(int panel, int control, int event, void *data, int e1, int e2);
int sRealDateCallBack(int panel, int control, int event, void *data, int e1, int e2);
int sIdCallBack(int panel, int control, int event, void *data, int e1, int e2);
