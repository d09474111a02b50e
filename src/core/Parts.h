// Entry points that subsystems call across their borders. Each is defined by the subsystem
// that owns it; the ones whose subsystem has not landed yet are defined as no-op
// notifications in core/Notifications.cpp (delete the stub when the real one lands).
#pragma once

// core: start-up and main window commands
int lpInit();
// Reads the selectors through MainWindow's handle, so that panel must be loaded first. lpInit
// calls it before updatePanelMonitor. A selector that cannot be read leaves its SeriesColour entry
// as it was.
void getDisplayControlSetting();

// link: transport, parser, sequencer
void comPortInit(bool restoreSettings);
void comPortSearch();
// The one call of this group with a result. It takes a text, where sendCommand takes a single
// character.
int txCommand(const char *command);
void analysisComPortData();
void eiPaser();
void sendCommand(char letter);
// startProgram calls this after lpInit, so the start-up port opener, or comPortInit when none is
// set, has already run by then.
void linkInit();
void linkEventHandler(int event);
void sendUserMessage(const char *text);
void sendWarnMessage(const char *text);

// devices: identification and profiles
void updateDeviceName();
// An overload without arguments. initProgramState calls the one that takes a LoggerInfo and a
// flag, then copies that info into the window's record set, so a change to this signature does not
// reach start-up.
void getDeviceAttributes();
void getFeatureNames();
// Start-up writes LoggerUnit as a letter too: 'I' when DefaultUnitImperial is set, 'M' otherwise.
void updateUnit(char unit);

// measure: record store, real-time readings
void clearLoggedData();
// With no argument and no result, this call and the two after it can work only on shared state. A
// caller has to have that state in place first and must look there for the effect.
void updateOneRecord();
void updatePoint();
void updateRealTimePoint();

// ui: monitor layout, charts, cursor readout, table, status
void updatePanelMonitor();
void updateMonitorCharts();
void xLabelString();
void updateCursorLocation();
void clrCursorLocation();
void updateTableTitle();
void updateTableEntry();
void updateId();
void updateSchedule();

// files: data files, report, images and printing
int cReportCallBack(int panel, int control, int event, void *data, int e1, int e2);
int cPrintGraphCallBack(int panel, int control, int event, void *data, int e1, int e2);
int cPrintWindowCallBack(int panel, int control, int event, void *data, int e1, int e2);
int cTablePrintCallBack(int panel, int control, int event, void *data, int e1, int e2);
// Takes just a panel handle, so unlike the print callbacks above it does not fit a control's
// callback slot. The menu reaches images through MMenuPrintPngCallBack, which has the menu
// signature.
void pngSaveFile(int panel);

// dialogs
int cSettingCallBack(int panel, int control, int event, void *data, int e1, int e2);
int cSetLoggerCallBack(int panel, int control, int event, void *data, int e1, int e2);

// Control callbacks (panel, control, event, data, eventData1, eventData2); return 0.
int cStartCallBack(int panel, int control, int event, void *data, int e1, int e2);
// The declarations from cStartCallBack to timeTickCallBack are repeated in core/Commands.h. Change
// a parameter list in both headers: C++ takes two different lists as overloads, so a call to the
// stale one still compiles and fails only when the program is linked.
int cEndCallBack(int panel, int control, int event, void *data, int e1, int e2);
int cExitCallBack(int panel, int control, int event, void *data, int e1, int e2);
int cDataTableCallBack(int panel, int control, int event, void *data, int e1, int e2);
int tTitle1CallBack(int panel, int control, int event, void *data, int e1, int e2);
int colorCallBack(int panel, int control, int event, void *data, int e1, int e2);
int timeTickCallBack(int panel, int control, int event, void *data, int e1, int e2);
int mDataChartCallBack(int panel, int control, int event, void *data, int e1, int e2);
int sChartOffsetCallBack(int panel, int control, int event, void *data, int e1, int e2);
int sChartGainCallBack(int panel, int control, int event, void *data, int e1, int e2);
int cSetYaxisCallBack(int panel, int control, int event, void *data, int e1, int e2);
int SetTopLeftYaxisAutoCallBack(int panel, int control, int event, void *data, int e1, int e2);
int SetYaxisOKCallBack(int panel, int control, int event, void *data, int e1, int e2);
int SetYaxisCancelCallBack(int panel, int control, int event, void *data, int e1, int e2);
int alarmFlagCallBack(int panel, int control, int event, void *data, int e1, int e2);
int cTableExitCallBack(int panel, int control, int event, void *data, int e1, int e2);
int cTableProcessCallBack(int panel, int control, int event, void *data, int e1, int e2);
int cOkCallBack(int panel, int control, int event, void *data, int e1, int e2);
int cCancelCallBack(int panel, int control, int event, void *data, int e1, int e2);
int sPortNoCallBack(int panel, int control, int event, void *data, int e1, int e2);
int sBaudRateCallBack(int panel, int control, int event, void *data, int e1, int e2);
int sParityCallBack(int panel, int control, int event, void *data, int e1, int e2);
int sDataBitsCallBack(int panel, int control, int event, void *data, int e1, int e2);
int sStopBitsCallBack(int panel, int control, int event, void *data, int e1, int e2);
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
// This callback and SaveCutTimeCallBack are defined in core/Notifications.cpp and return 0
// whatever the event, so a control bound to them does nothing. A real definition has to replace
// its stub in the same change, because two definitions of one signature do not link.
int cSaveFileCutCallBack(int panel, int control, int event, void *data, int e1, int e2);
int SaveCutTimeCallBack(int panel, int control, int event, void *data, int e1, int e2);

// Panel callbacks (panel, event, data, eventData1, eventData2); return 0.
int pMonitorCallBack(int panel, int event, void *data, int e1, int e2);
// Panel callbacks have no control argument, so the event comes second, not third. With five
// parameters against six, a panel callback cannot stand in for a control callback: the function
// pointer types differ.
int pTableCallBack(int panel, int event, void *data, int e1, int e2);
int pSettingCallBack(int panel, int event, void *data, int e1, int e2);
int pSetLoggerCallBack(int panel, int event, void *data, int e1, int e2);
// Another stub from core/Notifications.cpp: it ignores each panel event and returns 0.
int pSaveCutCallBack(int panel, int event, void *data, int e1, int e2);

// Menu callbacks (menu bar, item, data, panel).
void MMenuOpenCallBack(int menuBar, int menuItem, void *data, int panel);
// The menu bar and the panel are both plain ints at opposite ends of the list. Swapping them in a
// direct call compiles and hands over the wrong handle.
void MMenuSaveCallBack(int menuBar, int menuItem, void *data, int panel);
void MMenuDownloadCallBack(int menuBar, int menuItem, void *data, int panel);
void MMenuDataTableCallBack(int menuBar, int menuItem, void *data, int panel);
void MMenuCommPortCallBack(int menuBar, int menuItem, void *data, int panel);
void MMenuLogCallBack(int menuBar, int menuItem, void *data, int panel);
void MMenuPrintGraphCallBack(int menuBar, int menuItem, void *data, int panel);
void MMenuPrintWindowCallBack(int menuBar, int menuItem, void *data, int panel);
void MMenuPrintTableCallBack(int menuBar, int menuItem, void *data, int panel);
void MMenuPrintPngCallBack(int menuBar, int menuItem, void *data, int panel);
void MMenuExitCallBack(int menuBar, int menuItem, void *data, int panel);
// These menu callbacks are declared in core/Commands.h as well. MMenuLanguageCallBack is declared
// there and not here, so code that binds it needs that header.
void MMenuAboutCallBack(int menuBar, int menuItem, void *data, int panel);
