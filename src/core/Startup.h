// Program start-up: the window program's whole life from runtime to exit code.
#pragma once

// MainWindow's six colour selectors, series 1 to 6.
inline constexpr int kSeriesColourControls[6] = {43, 38, 35, 32, 29, 26};
inline constexpr int kMainTimeDisplayCtrl = 2;
inline constexpr int kMainDateDisplayCtrl = 3;
inline constexpr int kTableDataTableCtrl = 2;
inline constexpr int kHiddenTableMenuItem = -4;

// How start-up opens the logger's port. By default the saved port, or a search of COM1 to COM30
// (comPortInit); the headless commands open the one port they were given. Null restores the
// default.
using StartupPortOpener = void (*)();
void setStartupPortOpener(StartupPortOpener opener);

// Loads the panels and runs start-up up to (not including) the event loop. Returns 0, or -1
// when the runtime, MainWindow, TableWindow or the menu bar cannot be loaded.
int startProgram(int &argc, char **argv);
// The window program: startProgram, the event loop, then the main window is discarded.
int runWindowProgram(int &argc, char **argv);
