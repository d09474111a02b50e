/*
 * Takes the window program from its command line to its exit code. runWindowProgram calls
 * startProgram, which brings up the runtime and loads the panels before lpInit reads their
 * controls; it then shows the window, opens a named file and runs the event loop. After the loop
 * the main panel is discarded and, if a restart was requested, the process replaces itself. The
 * steps share the panel handles in AppState.
 */
#include "core/Startup.h"

#include <cstdio>
#include <cstdlib>

#include <unistd.h>
#include <string>
#include <string_view>

#include "core/Commands.h"
#include "core/Vrx.h"
#include "devices/meter.h"
#include "locale/Local.h"
#include "platform/Rs232.h"
#include "platform/Ui.h"
#include "time/Clock.h"
#include "ui/FileCommands.h"
#include "ui/Monitor.h"
#include "ui/WindowArchive.h"
#include "ui/WindowEvents.h"
#include "ui/WindowLink.h"
#include "ui/panels/Panels.h"

namespace {
StartupPortOpener gPortOpener = nullptr;
}  // namespace

void setStartupPortOpener(StartupPortOpener opener) { gPortOpener = opener; }

void getDisplayControlSetting() {
    for (int i = 0; i < 6; ++i) {
        int colour = 0;
        // Selectors count from 1 and colours from 0: SERIESCOLOUR[1] fills SeriesColour[0].
        if (GetCtrlVal(AppState.MainWindow, MAINWINDOW_SERIESCOLOUR[i + 1], colour) == 0)
            AppState.SeriesColour[i] = colour;
    }
}

int lpInit() {
    localInit();
    localized();
    localMainWindow();
    if (gPortOpener)
        gPortOpener();
    else
        comPortInit(true);

    // Without record memory start-up stops here, before the colours are read and the monitor is
    // laid out.
    if (!initProgramState()) return -1;
    getDisplayControlSetting();
    updatePanelMonitor();
    return 0;
}

// For "vrx -x a b" it reports -x and returns a; b is not looked at. A file name that begins with
// '-' needs a path in front, such as ./-a.
std::string windowFileArgument(int argc, const char *const *argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a.empty()) continue;
        if (a[0] == '-') {
            std::fprintf(stderr, "vrx: ignoring the unknown option '%s'\n", argv[i]);
            continue;
        }
        return std::string(a);
    }
    return {};
}

int startProgram(int &argc, char **argv) {
    if (!InitUserInterface(argc, argv)) return -1;
    RegisterVrxResources();
    useWindowEvents();
    useWindowLinkListener();
    AppState.MainWindow = LoadPanel(0, VRX_UIR, MAINWINDOW);
    if (AppState.MainWindow < 0) return -1;
    AppState.TableWindow = LoadPanel(0, VRX_UIR, TABLEWINDOW);
    if (AppState.TableWindow < 0) return -1;
    AppState.MainMenuBar = LoadMenuBar(AppState.MainWindow, VRX_UIR, MAINMENUBAR);
    if (AppState.MainMenuBar < 0) return -1;
    AppState.CutWindow = LoadPanel(0, VRX_UIR, CUTWINDOW);

    lpInit();

    SetCtrlVal(AppState.MainWindow, MAINWINDOW_DATEDISPLAY, dateStr());
    SetCtrlVal(AppState.MainWindow, MAINWINDOW_TIMEDISPLAY, TimeStr());
    // Without device-change detection the program still runs: the port is searched on demand.
    InstallWinMsgCallback(AppState.MainWindow, WM_DEVICECHANGE_MSG, usbMsgCallback, 1001, nullptr,
                          nullptr);
    linkInit();
    HideBuiltInCtrlMenuItem(AppState.TableWindow, TABLEWINDOW_DATATABLE, kHiddenTableMenuItem);
    return 0;
}

int runWindowProgram(int &argc, char **argv) {
    // Copied before startProgram, which may change argc and argv; the restart needs the name after
    // the event loop.
    const std::string program = argc > 0 ? argv[0] : "vrx";
    if (startProgram(argc, argv) < 0) return -1;
    DisplayPanel(AppState.MainWindow);
    // What Qt left of the command line: a data file to open, as the Open command opens it.
    const std::string file = windowFileArgument(argc, argv);
    if (!file.empty()) openDataFile(file.c_str());
    RunUserInterface();
    finishWindowArchiving();
    DiscardPanel(AppState.MainWindow);
    if (restartRequested()) {
        // Another language was chosen: the program starts again in it, without the file it
        // may have been given (the records on screen were the user's to save).
        windowLink().closePort();
        char *const args[] = {const_cast<char *>(program.c_str()), nullptr};
        ::execv("/proc/self/exe", args);
        std::perror("vrx: restart");
    }
    return 0;
}
