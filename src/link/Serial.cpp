#include "link/Serial.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/Vrx.h"
#include "link/Link.h"
#include "link/ReplyParser.h"
#include "link/Trace.h"
#include "locale/Local.h"
#include "platform/PortDiagnosis.h"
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

using SteadyClock = std::chrono::steady_clock;

std::chrono::milliseconds &probeTime() {
    static std::chrono::milliseconds t{1000};
    return t;
}

// Whether a logger answers on a port that just opened: the identify command goes out and the
// replies of the probe time are read for an identify reply. Lines of any other device (a GPS
// receiver's sentences, a modem's echo) are read and dropped, and nothing is left queued.
bool answersIdentify(int port) {
    static constexpr char kIdentify[] = "I\r";
    FlushInQ(port);
    const auto deadline = SteadyClock::now() + probeTime();
    SetComTime(port, std::chrono::duration<double>(probeTime()).count());
    traceLine(TraceDirection::Sent, kIdentify);
    if (ComWrt(port, kIdentify, 2) != 2) return false;
    bool answered = false;
    char line[kSerialQueueSize + 1];
    while (!answered && SteadyClock::now() < deadline && lineAlive(port)) {
        const int n = ComRdTerm(port, line, kSerialQueueSize, kCarriageReturn);
        if (n <= 0) break;  // nothing more within the time-out
        line[n] = '\0';
        traceLine(TraceDirection::Received, line);
        ReplyParser parser(line);
        const ReplyContext context;
        while (const auto reply = parser.next(context))
            if (reply->kind == ReplyKind::Identify) answered = true;
    }
    FlushInQ(port);
    return answered;
}

bool openAlive(int port) {
    return OpenComConfig(port, "", AppState.BaudRate, AppState.Parity, AppState.DataBits,
                         AppState.StopBits, kSerialQueueSize, kSerialQueueSize) >= 0 &&
           lineAlive(port);
}

// The hang-up watch of the window's tick: the port the program uses going dead is a device
// change of its own, looked at a second later unless a device change from the system came first.
struct HangUpWatch {
    bool lastAlive = false;
    bool pending = false;
    SteadyClock::time_point at;
};
HangUpWatch &hangUp() {
    static HangUpWatch w;
    return w;
}
// After every search or opening: what the line is now is no hang-up.
void rememberLine() {
    hangUp().lastAlive = lineAlive(AppState.PortNumber);
    hangUp().pending = false;
}

void searchPorts(int fallback);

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
    rememberLine();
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
        // The saved port is kept when a logger answers there; otherwise the search looks for one,
        // and comes back to this port when no port has a logger that answers.
        if (openAlive(AppState.PortNumber)) {
            if (answersIdentify(AppState.PortNumber)) {
                finishOpening(AppState.PortNumber);
            } else {
                const int saved = AppState.PortNumber;
                CloseCom(saved);
                searchPorts(saved);
            }
        }
    }
    if (!AppState.PortReady) comPortSearch();
    if (panel >= 0) DiscardPanel(panel);
    rememberLine();
}

void comPortSearch() { searchPorts(0); }

namespace {

// The search prefers a logger to any device: each port that opens and is alive is asked to
// identify itself, and the first that answers is kept. When none answers, the fallback port
// (the saved one) or else the first live port is used, as a sleeping logger may be there: it
// gets its identify command on every tick.
void searchPorts(int fallback) {
    setSearchSettings();
    int found = 0;
    int firstLive = 0;
    for (int port = 1; port <= kLastComPort && found == 0; ++port) {
        if (port == fallback || !openAlive(port)) continue;
        if (answersIdentify(port)) {
            found = port;
        } else {
            if (firstLive == 0) firstLive = port;
            CloseCom(port);
        }
    }
    if (found == 0)
        for (int port : {fallback, firstLive})
            if (port > 0 && openAlive(port)) {
                found = port;
                break;
            }
    if (found == 0) {
        AppState.PortNumber = kLastComPort + 1;
        rememberLine();
        char text[128];
        std::snprintf(text, sizeof text, "COM1 ~ COM%d  %s", kLastComPort, Txt("ERROR1"));
        MessagePopup(Txt("WARN1"), text + PortSearchDiagnosis());
        return;
    }
    AppState.PortNumber = found;
    finishOpening(found);
    rememberLine();
    const int panel = AppState.CommSetWindow;
    if (panel > 0 && PanelExists(panel)) {
        SetCtrlVal(panel, COMMSETWINDOW_PORTSELECTOR, AppState.PortNumber);
        SavePanelState(panel, "Vrx.ini", kCommSetState);
    }
}

}  // namespace

void setPortProbeTime(int milliseconds) { probeTime() = std::chrono::milliseconds(milliseconds); }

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
        rememberLine();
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

void checkPortHungUp() {
    HangUpWatch &w = hangUp();
    const bool alive = lineAlive(AppState.PortNumber);
    if (w.lastAlive && !alive) {
        w.pending = true;
        w.at = SteadyClock::now();
    }
    w.lastAlive = alive;
    // A second's grace: an unplugged adapter's removal, seen by udev or the device poll, is the
    // same change and runs the search (which clears this) instead.
    if (w.pending && SteadyClock::now() - w.at >= std::chrono::seconds(1)) {
        w.pending = false;
        RunWhenNoPopup(kDeviceChangeAction, deviceChanged);
    }
}
