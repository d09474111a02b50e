#include "link/Serial.h"

#include <cstdio>
#include <cstring>

#include "core/Vrx.h"
#include "link/Link.h"
#include "locale/Local.h"
#include "platform/Rs232.h"
#include "platform/Ui.h"
#include "ui/panels/Panels.h"

namespace {

constexpr int kCarriageReturn = 13;

bool lineAlive(int port) { return (GetComLineStatus(port) & kComLineAlive) != 0; }

// Finishes an opening on a port that opened and answers.
void finishOpening(int port) {
    SetComTime(port, 1.0);
    FlushInQ(port);
    FlushOutQ(port);
    InstallComCallback(port, LWRS_RXFLAG, 0, kCarriageReturn, comPortCharDetCallBack, nullptr);
    AppState.PortReady = true;
}

void setSearchSettings() {
    AppState.BaudRate = 38400;
    AppState.Parity = 0;
    AppState.DataBits = 8;
    AppState.StopBits = 1;
    AppState.PortReady = false;
}

}  // namespace

bool comPortAlive() { return lineAlive(AppState.PortNumber); }

bool openComPort() {
    const int port = AppState.PortNumber;
    if (OpenComConfig(port, "", AppState.BaudRate, AppState.Parity, AppState.DataBits,
                      AppState.StopBits, kSerialQueueSize, kSerialQueueSize) < 0)
        return false;
    if (!lineAlive(port)) return false;
    finishOpening(port);
    return true;
}

PortChange changeComPort(int port, long baud) {
    const int oldPort = AppState.PortNumber;
    const long oldBaud = AppState.BaudRate;
    if (port == oldPort && baud == oldBaud) return PortChange::Unchanged;
    if (OpenComConfig(port, "", baud, AppState.Parity, AppState.DataBits, AppState.StopBits,
                      kSerialQueueSize, kSerialQueueSize) < 0) {
        // Opening closes the port first: at a new rate on the same port the line is gone, so
        // it is opened again as it was; when even that fails, the port counts as not ready.
        if (port == oldPort && !openComPort()) AppState.PortReady = false;
        return PortChange::OpenFailed;
    }
    if (port != oldPort) CloseCom(oldPort);
    AppState.PortNumber = port;
    AppState.BaudRate = static_cast<int>(baud);
    if (!lineAlive(port)) {
        comPortSearch();
        return PortChange::NotAnswering;
    }
    finishOpening(port);
    AppState.LinkFlags &= static_cast<uint8_t>(~(Identified | StatusKnown));
    return PortChange::Reopened;
}

void comPortInit(bool restoreSettings) {
    setSearchSettings();
    AppState.CommSetWindow = LoadPanel(0, VRX_UIR, COMMSETWINDOW);
    const int panel = AppState.CommSetWindow;
    if (panel >= 0) {
        if (restoreSettings) RecallPanelState(panel, "Vrx.ini", kCommSetState);
        int v = 0;
        if (GetCtrlVal(panel, COMMSETWINDOW_PORTSELECTOR, v) == 0) AppState.PortNumber = v;
        if (GetCtrlVal(panel, COMMSETWINDOW_BAUDSELECTOR, v) == 0) AppState.BaudRate = v;
        if (GetCtrlVal(panel, COMMSETWINDOW_DATABITSSELECTOR, v) == 0) AppState.DataBits = v;
        if (GetCtrlVal(panel, COMMSETWINDOW_PARITYSELECTOR, v) == 0) AppState.Parity = v;
        if (GetCtrlVal(panel, COMMSETWINDOW_STOPBITSSELECTOR, v) == 0) AppState.StopBits = v;
        openComPort();
    }
    if (!AppState.PortReady) comPortSearch();
    if (panel >= 0) DiscardPanel(panel);
}

void comPortSearch() {
    setSearchSettings();
    int port = 1;
    for (; port <= kLastComPort; ++port) {
        AppState.PortNumber = port;
        if (OpenComConfig(port, "", AppState.BaudRate, AppState.Parity, AppState.DataBits,
                          AppState.StopBits, kSerialQueueSize, kSerialQueueSize) < 0)
            continue;
        if (!lineAlive(port)) continue;
        finishOpening(port);
        break;
    }
    if (port > kLastComPort) {
        AppState.PortNumber = kLastComPort + 1;
        char text[128];
        std::snprintf(text, sizeof text, "COM1 ~ COM%d  %s", kLastComPort, Txt("ERROR1"));
        MessagePopup(Txt("WARN1"), text);
        return;
    }
    const int panel = AppState.CommSetWindow;
    if (panel > 0 && PanelExists(panel)) {
        SetCtrlVal(panel, COMMSETWINDOW_PORTSELECTOR, AppState.PortNumber);
        SavePanelState(panel, "Vrx.ini", kCommSetState);
    }
}

void comPortCharDetCallBack(int port, int /*eventMask*/, void * /*callbackData*/) {
    // Every complete line waiting in the queue is handled in this one call. A partial line is
    // left for later unless it has waited the time-out, so the event loop never stalls on it.
    for (;;) {
        int waiting = GetInQLen(port);
        if (waiting <= 0) return;
        if (!ComLineWaiting(port, kSerialQueueSize, kCarriageReturn)) return;
        int n = ComRdTerm(port, AppState.ReceiveLine, kSerialQueueSize, kCarriageReturn);
        if (n < 0) return;
        if (n > 0) {
            AppState.ReceiveLine[n] = '\0';
            analysisComPortData();
        }
    }
}

int txCommand(const char *command) {
    if (!command) return -1;
    const int length = static_cast<int>(std::strlen(command));
    if (!lineAlive(AppState.PortNumber)) {
        AppState.PortReady = false;
        return -1;
    }
    return ComWrt(AppState.PortNumber, command, length);
}

namespace {

// After a device change the logger on the port may be another one (or the same one back): it
// identifies itself again before anything else goes to it. Not while it is sending records or
// readings: then it is evidently the one that was asked.
void identifyAgain() {
    if (downloadRunning() || (AppState.LinkFlags & RealTimeActive)) return;
    AppState.LinkFlags &= static_cast<uint8_t>(~(Identified | StatusKnown));
    if (AppState.MainWindow > 0) SetCtrlVal(AppState.MainWindow, MAINWINDOW_IDENTIFIERTEXT, "ID1=");
}

constexpr int kDeviceChangeAction = 1;

void deviceChanged() {
    if (lineAlive(AppState.PortNumber)) {
        identifyAgain();
        sendUserMessage(Txt("MSG15"));
        return;
    }
    // The logger went with its port: a download it was sending is announced as interrupted,
    // and that stays on the message line whatever the search finds.
    const bool interrupted = downloadRunning();
    interruptDownload();
    comPortSearch();
    const bool alive = lineAlive(AppState.PortNumber);
    if (alive) identifyAgain();
    if (!interrupted) sendUserMessage(alive ? Txt("MSG15") : Txt("WARN2"));
}

}  // namespace

// The pointers are the shape every device message callback has.
// NOLINTNEXTLINE(readability-non-const-parameter)
int usbMsgCallback(int /*panel*/, int message, unsigned int *wParam, unsigned int * /*lParam*/,
                   void * /*callbackData*/) {
    if (message != WM_DEVICECHANGE_MSG || !wParam || *wParam != DBT_DEVNODES_CHANGED_PARAM)
        return 0;
    // Never a search (and its pop-up) inside an open pop-up: the change is looked at once it has
    // closed, once however many changes came meanwhile.
    RunWhenNoPopup(kDeviceChangeAction, deviceChanged);
    return 0;
}
