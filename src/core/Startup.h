// Program start-up: the window program's whole life from runtime to exit code.
#pragma once

#include <string>

// The data table's built-in menu item that start-up hides.
inline constexpr int kHiddenTableMenuItem = -4;

// Settings, texts, port, record memory and the first model profile of the program.
int lpInit();
// SeriesColour from MainWindow's colour selectors.
void getDisplayControlSetting();

// How start-up opens the logger's port. By default the saved port, or a search of COM1 to COM30
// (comPortInit); the headless commands open the one port they were given. Null restores the
// default.
using StartupPortOpener = void (*)();
void setStartupPortOpener(StartupPortOpener opener);

// Loads the panels and runs start-up up to (not including) the event loop. Returns 0, or -1
// when the runtime, MainWindow, TableWindow or the menu bar cannot be loaded.
int startProgram(int &argc, char **argv);
// The data file named on the window's command line once Qt has taken its own options: the first
// argument that is no option ("" for none). Other options are reported on standard error.
std::string windowFileArgument(int argc, const char *const *argv);
// The window program: startProgram, the data file of the command line opened, the event loop,
// then the main window is discarded.
int runWindowProgram(int &argc, char **argv);
