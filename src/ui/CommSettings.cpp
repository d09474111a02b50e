/*
 * Runs the port settings dialog as a single panel whose handle in AppState.CommSetWindow marks it
 * as open. Opening recalls the stored choices into the controls, and OK reads them back and hands
 * them to the window's link. OK, Cancel and the close box each discard the panel and clear the
 * handle, but only OK and the close box store the choices first.
 */
#include "ui/CommSettings.h"

#include <cstdio>
#include <string>

#include "core/Vrx.h"
#include "locale/Local.h"
#include "platform/PortDiagnosis.h"
#include "platform/Rs232.h"
#include "platform/Ui.h"
#include "ui/WindowLink.h"
#include "ui/panels/Panels.h"

namespace {

// The state is saved before the discard because the control values go with the panel. The handle
// is cleared only if it still names this panel.
void saveAndDiscard(int panel) {
    SavePanelState(panel, "Vrx.ini", kCommSetState);
    DiscardPanel(panel);
    if (AppState.CommSetWindow == panel) AppState.CommSetWindow = 0;
}

// A control that cannot be read yields the fallback, so OK keeps the link's present setting for
// it.
int valueOf(int panel, int control, int fallback) {
    int v = fallback;
    return GetCtrlVal(panel, control, v) == 0 ? v : fallback;
}

}  // namespace

int cSettingCallBack(int, int, int event, void *, int, int) {
    if (event != EVENT_COMMIT) return 0;
    // One dialog at a time: a second opening shows the one that is there.
    if (AppState.CommSetWindow > 0 && PanelExists(AppState.CommSetWindow)) {
        DisplayPanel(AppState.CommSetWindow);
        return 0;
    }
    const int panel = LoadPanel(0, VRX_UIR, COMMSETWINDOW);
    if (panel < 0) return -1;
    AppState.CommSetWindow = panel;
    localCommSetWindow();
    // Recalled before the panel is displayed, so it appears with the stored choices already in
    // place.
    RecallPanelState(panel, "Vrx.ini", kCommSetState);
    DisplayPanel(panel);
    return 0;
}

int cOkCallBack(int panel, int, int event, void *, int, int) {
    if (event != EVENT_COMMIT) return 0;
    // Port and baud rate stay in locals and go to changeComPort as arguments, while the other
    // three settings are written straight into the link's port before that call.
    const int port = valueOf(panel, COMMSETWINDOW_PORTSELECTOR, windowLink().port.PortNumber);
    const int baud = valueOf(panel, COMMSETWINDOW_BAUDSELECTOR, windowLink().port.BaudRate);
    windowLink().port.DataBits =
        valueOf(panel, COMMSETWINDOW_DATABITSSELECTOR, windowLink().port.DataBits);
    windowLink().port.Parity =
        valueOf(panel, COMMSETWINDOW_PARITYSELECTOR, windowLink().port.Parity);
    windowLink().port.StopBits =
        valueOf(panel, COMMSETWINDOW_STOPBITSSELECTOR, windowLink().port.StopBits);
    switch (windowLink().changeComPort(port, baud)) {
        case PortChange::OpenFailed: {
            // Why, in plain words, when the system tells: group, holder, a vanished device.
            std::string text = Txt("ERROR1");
            const std::string path = ComPortDevicePath(port);
            const std::string reason = path.empty() ? std::string() : DiagnosePort(path);
            if (!reason.empty()) text += "\n" + reason;
            MessagePopup(Txt("WARN1"), text);
            break;
        }
        case PortChange::Reopened: {
            char text[96];
            std::snprintf(text, sizeof text, "COM%d %s", windowLink().port.PortNumber,
                          Txt("MSG15"));
            sendUserMessage(text);
            SetCtrlVal(AppState.MainWindow, MAINWINDOW_IDENTIFIERTEXT, "ID1=");
            break;
        }
        case PortChange::Unchanged:
        case PortChange::NotAnswering:
            break;
    }
    // Reached for every outcome, a failed open included, so the choices come back at the next
    // opening.
    saveAndDiscard(panel);
    return 0;
}

int cCancelCallBack(int panel, int, int event, void *, int, int) {
    if (event != EVENT_COMMIT) return 0;
    DiscardPanel(panel);
    if (AppState.CommSetWindow == panel) AppState.CommSetWindow = 0;
    return 0;
}

int pSettingCallBack(int panel, int event, void *, int, int) {
    // The close box applies nothing but keeps the choices for the next opening; the panel
    // itself goes, so openings do not pile up hidden dialogs.
    if (event == EVENT_CLOSE) saveAndDiscard(panel);
    return 0;
}

// Nothing to do on a change: cOkCallBack reads the selectors' values itself.
int sPortNoCallBack(int, int, int, void *, int, int) { return 0; }
int sBaudRateCallBack(int, int, int, void *, int, int) { return 0; }
int sDataBitsCallBack(int, int, int, void *, int, int) { return 0; }
int sParityCallBack(int, int, int, void *, int, int) { return 0; }
int sStopBitsCallBack(int, int, int, void *, int, int) { return 0; }
