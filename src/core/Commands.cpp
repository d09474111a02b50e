// Main window commands: start and stop, end, exit, data table, identifier title, colours and
// the menu.
#include <cstdio>
#include <string>

#include "core/Startup.h"
#include "core/Vrx.h"
#include "locale/Local.h"
#include "platform/Rs232.h"
#include "platform/Ui.h"
#include "time/Clock.h"
#include "ui/Charts.h"
#include "ui/CommSettings.h"
#include "ui/DataTable.h"
#include "ui/FileCommands.h"
#include "ui/LoggerSettings.h"
#include "ui/PrintCommands.h"
#include "ui/WindowLink.h"
#include "ui/panels/Panels.h"

namespace {

bool dataUnsaved() {
    const uint8_t f = windowLink().LinkFlags;
    return (f & RealTimeUnsaved) || ((f & DownloadUnsaved) && !(f & RealTimeActive));
}

void discardDialogs() {
    if (AppState.CommSetWindow > 0 && PanelExists(AppState.CommSetWindow))
        DiscardPanel(AppState.CommSetWindow);
    if (AppState.LoggerSetWindow > 0 && PanelExists(AppState.LoggerSetWindow))
        DiscardPanel(AppState.LoggerSetWindow);
}

void quitWithConfirmation() {
    if (dataUnsaved() && !ConfirmPopup(Txt("WARN3"), Txt("MSG17"))) return;
    discardDialogs();
    QuitUserInterface(0);
}

}  // namespace

int cStartCallBack(int, int, int event, void *, int, int) {
    if (event != EVENT_COMMIT) return 0;
    if (windowLink().LinkFlags & RealTimeActive) {
        SetCtrlAttribute(AppState.MainWindow, MAINWINDOW_STARTBUTTON, ATTR_LABEL_TEXT,
                         Txt("CMDStart"));
        SetCtrlAttribute(AppState.MainWindow, MAINWINDOW_LIVEINDICATOR, ATTR_VISIBLE, 0);
        windowLink().stopLiveMonitoring();
        sendUserMessage(Txt("MSG3"));
        return 0;
    }
    if ((windowLink().LinkFlags & RealTimeUnsaved) && !ConfirmPopup(Txt("WARN3"), Txt("ERROR3")))
        return 0;
    windowLink().startDownload();
    return 0;
}

int timeTickCallBack(int, int, int event, void *, int, int) {
    if (event == EVENT_TIMER_TICK) {
        const std::string time = TimeStr();
        SetCtrlVal(AppState.MainWindow, MAINWINDOW_DATEDISPLAY, dateStr());
        SetCtrlVal(AppState.MainWindow, MAINWINDOW_TIMEDISPLAY, time);
        if (AppState.TabPage1 > 0 && AppState.ClockLive) {
            SetCtrlVal(AppState.TabPage1, TABPAGE1_CLOCKDATEFIELD, dateStr());
            SetCtrlVal(AppState.TabPage1, TABPAGE1_CLOCKTIMEFIELD, time);
        }
        windowLink().linkSequence();
        windowLink().checkDownloadStalled();
        checkPortHungUp();
        if (windowLink().LinkFlags & RealTimeActive)
            SetCtrlVal(AppState.MainWindow, MAINWINDOW_LIVEINDICATOR, 0);
    }
    // Every call counts, whatever the event.
    windowLink().linkCountTick();
    return 0;
}

int cEndCallBack(int, int, int event, void *, int, int) {
    if (event != EVENT_COMMIT) return 0;
    windowLink().queue(StopCommand{});
    updateMonitorCharts();
    sendUserMessage(Txt("WARN5"));
    return 0;
}

int cExitCallBack(int, int, int event, void *, int, int) {
    if (event == EVENT_COMMIT) quitWithConfirmation();
    return 0;
}

int pMonitorCallBack(int, int event, void *, int, int) {
    if (event == EVENT_CLOSE) quitWithConfirmation();
    return 0;
}

int cDataTableCallBack(int, int, int event, void *, int, int) {
    if (event != EVENT_COMMIT) return 0;
    AppState.TableWindowOpen = true;
    DeleteTableRows(AppState.TableWindow, TABLEWINDOW_DATATABLE, 1, -1);
    localTableWindow();
    updateTableTitle();
    updateTableEntry();
    DisplayPanel(AppState.TableWindow);
    return 0;
}

int tTitle1CallBack(int, int control, int event, void *, int eventData1, int) {
    // The title answers a click; the Get ID button its press by mouse or Space (a commit) and
    // Enter, as buttons do.
    const bool button = control == MAINWINDOW_GETIDBUTTON;
    const bool act = button
                         ? event == EVENT_COMMIT || (event == EVENT_KEYPRESS && eventData1 == 0x0D)
                         : event == EVENT_LEFT_CLICK;
    if (!act) return 0;
    windowLink().LinkFlags &= static_cast<uint8_t>(~(Identified | StatusKnown));
    SetCtrlVal(AppState.MainWindow, MAINWINDOW_IDENTIFIERTEXT, "ID1=");
    SetCtrlVal(AppState.MainWindow, MAINWINDOW_SCHEDULETEXT, "");
    if (!windowLink().PortReady) windowLink().comPortSearch();
    return 0;
}

int colorCallBack(int panel, int control, int event, void *, int, int) {
    if (event != EVENT_VAL_CHANGED) return 0;
    for (int i = 0; i < 6; ++i) {
        if (MAINWINDOW_SERIESCOLOUR[i + 1] != control) continue;
        int colour = 0;
        if (GetCtrlVal(panel, control, colour) == 0) AppState.SeriesColour[i] = colour;
    }
    updateMonitorCharts();
    return 0;
}

void MMenuOpenCallBack(int, int, void *, int) {
    cOpenFileCallBack(0, 0, EVENT_COMMIT, nullptr, 0, 0);
}
void MMenuSaveCallBack(int, int, void *, int) {
    cSaveFileCallBack(0, 0, EVENT_COMMIT, nullptr, 0, 0);
}
void MMenuDownloadCallBack(int, int, void *, int) {
    cStartCallBack(0, 0, EVENT_COMMIT, nullptr, 0, 0);
}
void MMenuDataTableCallBack(int, int, void *, int) {
    cDataTableCallBack(0, 0, EVENT_COMMIT, nullptr, 0, 0);
}
void MMenuCommPortCallBack(int, int, void *, int) {
    cSettingCallBack(0, 0, EVENT_COMMIT, nullptr, 0, 0);
}
void MMenuLogCallBack(int, int, void *, int) {
    cSetLoggerCallBack(0, 0, EVENT_COMMIT, nullptr, 0, 0);
}
void MMenuPrintGraphCallBack(int, int, void *, int) {
    cPrintGraphCallBack(0, 0, EVENT_COMMIT, nullptr, 0, 0);
}
void MMenuPrintWindowCallBack(int, int, void *, int) {
    cPrintWindowCallBack(0, 0, EVENT_COMMIT, nullptr, 0, 0);
}
void MMenuPrintTableCallBack(int, int, void *, int) {
    cTablePrintCallBack(0, 0, EVENT_COMMIT, nullptr, 0, 0);
}
void MMenuPrintPngCallBack(int, int, void *, int panel) { pngSaveFile(panel); }
// Exit of the menu (Ctrl+Q) asks about unsaved records as the Exit button does.
void MMenuExitCallBack(int, int, void *, int) { quitWithConfirmation(); }
void MMenuAboutCallBack(int, int, void *, int) { MessagePopup("Version", "  Varnex V3.4"); }
