// Entry points whose subsystem has not landed yet: each does nothing and returns 0 until
// its subsystem defines it (then its stub goes from core/Notifications.cpp and its
// declaration from here to the owner's header). The panels bind the callbacks already.
#pragma once

// locale
void localLoggerSetWindow();

// files
int cReportCallBack(int panel, int control, int event, void *data, int e1, int e2);
int cPrintGraphCallBack(int panel, int control, int event, void *data, int e1, int e2);
int cPrintWindowCallBack(int panel, int control, int event, void *data, int e1, int e2);
int cTablePrintCallBack(int panel, int control, int event, void *data, int e1, int e2);
void pngSaveFile(int panel);

// dialogs
int cSetLoggerCallBack(int panel, int control, int event, void *data, int e1, int e2);

// control callbacks
int alarmFlagCallBack(int panel, int control, int event, void *data, int e1, int e2);
int cOkLogCallBack(int panel, int control, int event, void *data, int e1, int e2);
int cCancelLogCallBack(int panel, int control, int event, void *data, int e1, int e2);
int cOkIdCallBack(int panel, int control, int event, void *data, int e1, int e2);
int cCancelIdCallBack(int panel, int control, int event, void *data, int e1, int e2);
int cOkClockCallBack(int panel, int control, int event, void *data, int e1, int e2);
int cCancelClockCallBack(int panel, int control, int event, void *data, int e1, int e2);
int cSleepModeCallBack(int panel, int control, int event, void *data, int e1, int e2);
int sSampleRateCallBack(int panel, int control, int event, void *data, int e1, int e2);
int sSamplePointsCallBack(int panel, int control, int event, void *data, int e1, int e2);
int sRealTimeCallBack(int panel, int control, int event, void *data, int e1, int e2);
int sRealDateCallBack(int panel, int control, int event, void *data, int e1, int e2);
int sUnitCallBack(int panel, int control, int event, void *data, int e1, int e2);
int sStopDateTimeCallBack(int panel, int control, int event, void *data, int e1, int e2);
int sStartModeCallBack(int panel, int control, int event, void *data, int e1, int e2);
int sStartDateTimeCallBack(int panel, int control, int event, void *data, int e1, int e2);
int sIdCallBack(int panel, int control, int event, void *data, int e1, int e2);
int sAlarmLimitCallBack(int panel, int control, int event, void *data, int e1, int e2);
int logSetSensorCallBack(int panel, int control, int event, void *data, int e1, int e2);
int cSaveFileCutCallBack(int panel, int control, int event, void *data, int e1, int e2);
int SaveCutTimeCallBack(int panel, int control, int event, void *data, int e1, int e2);

// panel callbacks
int pSetLoggerCallBack(int panel, int event, void *data, int e1, int e2);
int pSaveCutCallBack(int panel, int event, void *data, int e1, int e2);
