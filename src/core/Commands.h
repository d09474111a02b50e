// Main window commands: start and stop, end, exit, data table, identifier title, colours and
// the menu. Control callbacks take (panel, control, event, data, eventData1, eventData2), panel
// callbacks (panel, event, data, eventData1, eventData2), menu callbacks (menu bar, item, data,
// panel); all return 0.
#pragma once

// The main window's timer: the date and time displays, the clock fields of the logger settings,
// and the link sequencer's tick.
int timeTickCallBack(int panel, int control, int event, void *data, int e1, int e2);
int cStartCallBack(int panel, int control, int event, void *data, int e1, int e2);
int cEndCallBack(int panel, int control, int event, void *data, int e1, int e2);
int cExitCallBack(int panel, int control, int event, void *data, int e1, int e2);
int cDataTableCallBack(int panel, int control, int event, void *data, int e1, int e2);
int tTitle1CallBack(int panel, int control, int event, void *data, int e1, int e2);
int colorCallBack(int panel, int control, int event, void *data, int e1, int e2);
int pMonitorCallBack(int panel, int event, void *data, int e1, int e2);

void MMenuOpenCallBack(int menuBar, int menuItem, void *data, int panel);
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
void MMenuAboutCallBack(int menuBar, int menuItem, void *data, int panel);
// View > Language: the chosen language file saved as the settings' Language File; the program
// restarts in it when the user agrees.
void MMenuLanguageCallBack(int menuBar, int menuItem, void *data, int panel);
// Ticks the language file the settings name in View > Language.
void markLanguageMenu(int menuBar);
// The user asked for a restart (in another language) and the window has closed for it.
bool restartRequested();
void clearRestartRequest();
