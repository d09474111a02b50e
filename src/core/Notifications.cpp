// No-op stubs of the entry points declared in core/Notifications.h.
#include "core/Notifications.h"

// locale
void localLoggerSetWindow() {}

// files
int cReportCallBack(int, int, int, void *, int, int) { return 0; }
int cPrintGraphCallBack(int, int, int, void *, int, int) { return 0; }
int cPrintWindowCallBack(int, int, int, void *, int, int) { return 0; }
int cTablePrintCallBack(int, int, int, void *, int, int) { return 0; }
void pngSaveFile(int) {}

// dialogs
int cSetLoggerCallBack(int, int, int, void *, int, int) { return 0; }

// control callbacks
int alarmFlagCallBack(int, int, int, void *, int, int) { return 0; }
int cOkLogCallBack(int, int, int, void *, int, int) { return 0; }
int cCancelLogCallBack(int, int, int, void *, int, int) { return 0; }
int cOkIdCallBack(int, int, int, void *, int, int) { return 0; }
int cCancelIdCallBack(int, int, int, void *, int, int) { return 0; }
int cOkClockCallBack(int, int, int, void *, int, int) { return 0; }
int cCancelClockCallBack(int, int, int, void *, int, int) { return 0; }
int cSleepModeCallBack(int, int, int, void *, int, int) { return 0; }
int sSampleRateCallBack(int, int, int, void *, int, int) { return 0; }
int sSamplePointsCallBack(int, int, int, void *, int, int) { return 0; }
int sRealTimeCallBack(int, int, int, void *, int, int) { return 0; }
int sRealDateCallBack(int, int, int, void *, int, int) { return 0; }
int sUnitCallBack(int, int, int, void *, int, int) { return 0; }
int sStopDateTimeCallBack(int, int, int, void *, int, int) { return 0; }
int sStartModeCallBack(int, int, int, void *, int, int) { return 0; }
int sStartDateTimeCallBack(int, int, int, void *, int, int) { return 0; }
int sIdCallBack(int, int, int, void *, int, int) { return 0; }
int sAlarmLimitCallBack(int, int, int, void *, int, int) { return 0; }
int logSetSensorCallBack(int, int, int, void *, int, int) { return 0; }
int cSaveFileCutCallBack(int, int, int, void *, int, int) { return 0; }
int SaveCutTimeCallBack(int, int, int, void *, int, int) { return 0; }

// panel callbacks
int pSetLoggerCallBack(int, int, void *, int, int) { return 0; }
int pSaveCutCallBack(int, int, void *, int, int) { return 0; }
