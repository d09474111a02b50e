// Main window commands: start and stop, end, exit, data table, identifier title, colours and
// the menu.
#include <cstdio>
#include <string>
#include <vector>

#include "core/Commands.h"
#include "core/Startup.h"
#include "core/Vrx.h"
#include "locale/Catalogue.h"
#include "locale/Local.h"
#include "platform/Ini.h"
#include "platform/Rs232.h"
#include "platform/Ui.h"
#include "time/Clock.h"
#include "ui/Charts.h"
#include "ui/CommSettings.h"
#include "ui/DataTable.h"
#include "ui/FileCommands.h"
#include "ui/LoggerSettings.h"
#include "ui/PrintCommands.h"
#include "ui/WindowArchive.h"
#include "ui/WindowLink.h"
#include "ui/panels/Panels.h"

namespace {

// A finished download counts as unsaved only while no real-time run is active, whereas unsaved
// real-time records always count. With DownloadUnsaved and RealTimeActive set and RealTimeUnsaved
// clear, the answer is false.
bool dataUnsaved() {
    const uint8_t f = windowLink().LinkFlags;
    return (f & RealTimeUnsaved) || ((f & DownloadUnsaved) && !(f & RealTimeActive));
}

// Each handle is tested twice, since a positive number may still belong to a panel that has
// already gone. The handles in AppState are not reset here, so PanelExists is what makes a second
// call harmless.
void discardDialogs() {
    if (AppState.CommSetWindow > 0 && PanelExists(AppState.CommSetWindow))
        DiscardPanel(AppState.CommSetWindow);
    if (AppState.LoggerSetWindow > 0 && PanelExists(AppState.LoggerSetWindow))
        DiscardPanel(AppState.LoggerSetWindow);
}

// True only after a language change whose quit went through; it stays set until
// clearRestartRequest.
bool restart = false;

// Returns false only when the user declines to lose unsaved records, and then nothing has been
// changed. Otherwise the running records are kept first, while the window and link are still in
// place, and only then are the dialogs discarded and the quit requested.
bool quitWithConfirmation() {
    if (dataUnsaved() && !ConfirmPopup(Txt("WARN3"), Txt("MSG17"))) return false;
    // A real-time run still going ends with the program: its records are kept in the archive.
    if (windowLink().LinkFlags & RealTimeActive) keepWindowRecords(true);
    discardDialogs();
    QuitUserInterface(0);
    return true;
}

// The language file local.ini names now ("" when it names none or cannot be read).
std::string savedLanguageFile(const std::string &settings) {
    IniText ini;
    if (!ini.readFile(settings)) return {};
    return ini.value("General", "Language File").value_or("");
}

}  // namespace

// One button with two roles, chosen by RealTimeActive: during a run it stops the run and archives
// its records, otherwise it starts a download. The menu calls it too, with panel and control 0, so
// it must not depend on those arguments.
int cStartCallBack(int, int, int event, void *, int, int) {
    if (event != EVENT_COMMIT) return 0;
    if (windowLink().LinkFlags & RealTimeActive) {
        SetCtrlAttribute(AppState.MainWindow, MAINWINDOW_STARTBUTTON, ATTR_LABEL_TEXT,
                         Txt("CMDStart"));
        SetCtrlAttribute(AppState.MainWindow, MAINWINDOW_LIVEINDICATOR, ATTR_VISIBLE, 0);
        windowLink().stopLiveMonitoring();
        sendUserMessage(Txt("MSG3"));
        keepWindowRecords(true);  // the run the user stopped goes into the archive
        return 0;
    }
    // Only unsaved real-time records bring up the question; an unsaved earlier download alone does
    // not.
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
        // The settings page may not exist, hence the handle test. With ClockLive off its two
        // fields are left as they are, while the main window's clock goes on.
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

// The stop is handed to the link as a queued command, unlike in cStartCallBack, which ends live
// monitoring by a direct call.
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

// Closing the window takes the same path as the Exit button, so unsaved records are asked about
// here as well.
int pMonitorCallBack(int, int event, void *, int, int) {
    if (event == EVENT_CLOSE) quitWithConfirmation();
    return 0;
}

int cDataTableCallBack(int, int, int event, void *, int, int) {
    if (event != EVENT_COMMIT) return 0;
    AppState.TableWindowOpen = true;
    // Starting at row 1 with a count of -1 clears the whole table, so rows from an earlier opening
    // do not linger under the new ones.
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
    // Only these two bits are cleared; the unsaved and real-time bits stay, so dataUnsaved gives
    // the same answer afterwards. The cast is there because ~ widens its operand to int.
    windowLink().LinkFlags &= static_cast<uint8_t>(~(Identified | StatusKnown));
    SetCtrlVal(AppState.MainWindow, MAINWINDOW_IDENTIFIERTEXT, "ID1=");
    SetCtrlVal(AppState.MainWindow, MAINWINDOW_SCHEDULETEXT, "");
    if (!windowLink().PortReady) windowLink().comPortSearch();
    return 0;
}

int colorCallBack(int panel, int control, int event, void *, int, int) {
    if (event != EVENT_VAL_CHANGED) return 0;
    // The control list is read from index 1 and the colours from 0: the control at index 3 sets
    // SeriesColour[2]. If its value cannot be read, the old colour stays.
    for (int i = 0; i < 6; ++i) {
        if (MAINWINDOW_SERIESCOLOUR[i + 1] != control) continue;
        int colour = 0;
        if (GetCtrlVal(panel, control, colour) == 0) AppState.SeriesColour[i] = colour;
    }
    updateMonitorCharts();
    return 0;
}

// The menu handlers that follow this pattern pass EVENT_COMMIT to the matching command's callback,
// so menu and button share the same checks and questions.
void MMenuOpenCallBack(int, int, void *, int) {
    cOpenFileCallBack(0, 0, EVENT_COMMIT, nullptr, 0, 0);
}
void MMenuSaveCallBack(int, int, void *, int) {
    cSaveFileCallBack(0, 0, EVENT_COMMIT, nullptr, 0, 0);
}
// During a real-time run this entry stops the run, as the start button does.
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

void MMenuLanguageCallBack(int menuBar, int menuItem, void *, int) {
    const std::string dir = ProjectDir();
    const std::vector<LanguageChoice> choices = languageChoices(dir);
    // The menu position is the index into the choices: the item two after the first picks
    // choices[2]. Both the list's length and the number of menu places limit it.
    const int k = menuItem - MAINMENUBAR_VIEW_LANGUAGE_FIRST;
    if (k < 0 || k >= static_cast<int>(choices.size()) || k >= kLanguageMenuItems) return;
    const LanguageChoice &choice = choices[static_cast<std::size_t>(k)];
    const std::string settings = dir + "/local.ini";
    // The file is written only when the choice differs from the saved one. A failed write ends the
    // command before the tick moves or a restart is offered.
    if (!IniNameEquals(savedLanguageFile(settings), choice.file) &&
        !setSettingsText(settings, "General", "Language File", choice.file)) {
        MessagePopup(Txt("WARN6"), settings.c_str());
        return;
    }
    markLanguageMenu(menuBar);
    if (IniNameEquals(choice.file, GeneralSettings.LanguageFile)) return;  // the one shown
    // The choice is already saved by now, so declining the restart does not undo it.
    if (!ConfirmPopup(Txt("LANG1"), fillIn(Txt("LANG2"), {choice.name}).c_str())) return;
    // If the user then refuses to drop unsaved records, the quit fails and no restart is
    // requested.
    restart = quitWithConfirmation();
}

// The tick follows the language saved in local.ini, which can differ from the one shown until a
// restart. Names beginning with a non-ASCII byte get no access key, as a single byte could be a
// fragment of a character.
void markLanguageMenu(int menuBar) {
    if (menuBar <= 0) return;
    const std::string dir = ProjectDir();
    const std::string saved = savedLanguageFile(dir + "/local.ini");
    const std::vector<LanguageChoice> choices = languageChoices(dir);
    for (int k = 0; k < kLanguageMenuItems && k < static_cast<int>(choices.size()); ++k) {
        const LanguageChoice &choice = choices[static_cast<std::size_t>(k)];
        const int item = MAINMENUBAR_VIEW_LANGUAGE_FIRST + k;
        // Each language's access key is the first letter of its own name.
        if (!choice.name.empty() && static_cast<unsigned char>(choice.name[0]) < 0x80)
            SetMenuBarAttribute(menuBar, item, ATTR_MENU_ACCESS_KEY, choice.name.substr(0, 1));
        // Written for each listed item, checked or not, so the previous tick disappears.
        SetMenuBarAttribute(menuBar, item, ATTR_MENU_CHECKED,
                            IniNameEquals(choice.file, saved) ? 1 : 0);
    }
}

bool restartRequested() { return restart; }
void clearRestartRequest() { restart = false; }
