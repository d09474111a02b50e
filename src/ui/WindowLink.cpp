/*
 * Turns what the logger link reports into updates of the main window, of the shown records'
 * identity and of the archive. The listener is installed on the window's link, linkInit gives that
 * link its first unit and selection, and comPortInit hands it the port settings. Device changes
 * come in by system message or by a port that hung up, and both wait for open pop-ups before the
 * link looks at its port.
 */
#include "ui/WindowLink.h"

#include "core/DomainEvents.h"
#include "core/Vrx.h"
#include "locale/Catalogue.h"
#include "platform/Rs232.h"
#include "platform/Ui.h"
#include "ui/RealTime.h"
#include "ui/Status.h"
#include "ui/WindowArchive.h"
#include "ui/panels/Panels.h"

namespace {

// Shared by both sources of device changes, so that they count as the same pending action.
constexpr int kDeviceChangeAction = 1;

void deviceChanged() { windowLink().deviceChanged(); }

void runDeviceChange(LoggerLink & /*link*/) { RunWhenNoPopup(kDeviceChangeAction, deviceChanged); }

}  // namespace

void followLogger(const LoggerLink &link) {
    RecordSet &shown = windowRecords();
    // An opened file keeps the identity it was read with; a file set without records has none
    // worth keeping and is overwritten.
    if (shown.source == RecordSource::DataFile && shown.RecordStore.RecordCount > 0) return;
    shown.logger = link.info();
}

void WindowLinkListener::identified(LoggerLink &link) {
    windowLoggerIdentified(link.info());
    // Reads windowLink() and not the link passed in, so this listener fits the window's own link
    // only.
    updateId();
    followLogger(link);
    updateDeviceName();
}

void WindowLinkListener::statusKnown(LoggerLink &link) {
    followLogger(link);
    updateSchedule();
}

void WindowLinkListener::readingArrived(LoggerLink & /*link*/) { updateRealTimePoint(); }

void WindowLinkListener::downloadComplete(LoggerLink & /*link*/) { keepWindowRecords(true); }

void WindowLinkListener::downloadInterrupted(LoggerLink & /*link*/) { keepWindowRecords(false); }

void WindowLinkListener::identityLost(LoggerLink & /*link*/) {
    if (AppState.MainWindow > 0) SetCtrlVal(AppState.MainWindow, MAINWINDOW_IDENTIFIERTEXT, "ID1=");
}

void WindowLinkListener::portChosen(LoggerLink &link) {
    const int panel = AppState.CommSetWindow;
    // comPortInit does not clear the handle when it discards the panel, so a positive number alone
    // does not prove that the panel is there.
    if (panel > 0 && PanelExists(panel)) {
        SetCtrlVal(panel, COMMSETWINDOW_PORTSELECTOR, link.port.PortNumber);
        SavePanelState(panel, "Vrx.ini", kCommSetState);
    }
}

void WindowLinkListener::portSearchFailed(LoggerLink & /*link*/, const std::string &text) {
    MessagePopup(Txt("WARN1"), text);
}

void useWindowLinkListener() {
    static WindowLinkListener listener;
    windowLink().setListener(&listener);
}

void linkInit() {
    windowLink().info().LoggerUnit = 'M';
    // 3 is bits 0 and 1, the first two channels in buildChannelList.
    windowLink().info().DataSelection = 3;
    followLogger(windowLink());
}

void comPortInit(bool restoreSettings) {
    LoggerLink &link = windowLink();
    AppState.CommSetWindow = LoadPanel(0, VRX_UIR, COMMSETWINDOW);
    const int panel = AppState.CommSetWindow;
    if (panel >= 0) {
        if (restoreSettings) RecallPanelState(panel, "Vrx.ini", kCommSetState);
        PortSettings saved;
        int v = 0;
        // A control that cannot be read leaves that field at the default PortSettings gives it.
        if (GetCtrlVal(panel, COMMSETWINDOW_PORTSELECTOR, v) == 0) saved.PortNumber = v;
        if (GetCtrlVal(panel, COMMSETWINDOW_BAUDSELECTOR, v) == 0) saved.BaudRate = v;
        if (GetCtrlVal(panel, COMMSETWINDOW_DATABITSSELECTOR, v) == 0) saved.DataBits = v;
        if (GetCtrlVal(panel, COMMSETWINDOW_PARITYSELECTOR, v) == 0) saved.Parity = v;
        if (GetCtrlVal(panel, COMMSETWINDOW_STOPBITSSELECTOR, v) == 0) saved.StopBits = v;
        // Must come before DiscardPanel: a port chosen during this call is written to the panel
        // and saved by portChosen, which needs the panel to exist.
        link.comPortInit(&saved);
        DiscardPanel(panel);
    } else {
        link.comPortInit(nullptr);
    }
}

// The pointers are the shape every device message callback has.
// NOLINTNEXTLINE(readability-non-const-parameter)
int usbMsgCallback(int /*panel*/, int message, unsigned int *wParam, unsigned int * /*lParam*/,
                   void * /*callbackData*/) {
    // wParam is read only after the message and the pointer have been checked.
    if (message != WM_DEVICECHANGE_MSG || !wParam || *wParam != DBT_DEVNODES_CHANGED_PARAM)
        return 0;
    // Never a search (and its pop-up) inside an open pop-up: the change is looked at once it has
    // closed, once however many changes came meanwhile.
    RunWhenNoPopup(kDeviceChangeAction, deviceChanged);
    return 0;
}

void checkPortHungUp() { windowLink().checkPortHungUp(runDeviceChange); }

// Goes through the domain's events, so the text lands on the message line when WindowEvents is
// installed.
void sendUserMessage(const char *text) { domainEvents().showMessage(text != nullptr ? text : ""); }

void sendWarnMessage(const char *text) { sendUserMessage(text); }
