// Serial transport: opening the logger's port, searching COM1..COM30, receiving reply lines,
// sending command texts and reacting to device changes.
#pragma once

// Opens the saved port (restoreSettings) or searches COM1 .. COM30. The saved port is kept when a
// logger answers there; otherwise the search runs and comes back to it when no logger answers.
void comPortInit(bool restoreSettings);
// Searches COM1 .. COM30 for a port where a logger answers the identify command within the probe
// time; when none answers, settles on the first port that opens and is alive.
void comPortSearch();
// How long a search waits for a port's identify reply (1 s).
void setPortProbeTime(int milliseconds);
// The window's tick: the program's own port going dead (a hang-up that no device change
// reported) counts as a device change a second later.
void checkPortHungUp();
// Sends a command text on the logger's port; -1 when the line is not alive.
int txCommand(const char *command);

inline constexpr int kCommSetState = 1;       // slot of the dialog in Vrx.ini
inline constexpr int kSerialQueueSize = 127;  // input and output queue sizes
inline constexpr int kLastComPort = 30;

// Opens port PortNumber with the settings in AppState: the four steps of every opening.
// Returns true when the port opened, is alive and has its receive callback.
bool openComPort();
// The line-alive test on the current port.
bool comPortAlive();

// Moves the logger's line to `port` at `baud` (the communication settings' OK), with AppState's
// parity, data bits and stop bits.
enum class PortChange {
    Unchanged,     // same port and baud rate: nothing was touched
    OpenFailed,    // the port cannot be opened: the previous port and rate are in use again
    NotAnswering,  // it opened but its line is not alive: the port search ran
    Reopened,      // in use and answering; the logger is identified again on the next ticks
};
PortChange changeComPort(int port, long baud);

void comPortCharDetCallBack(int port, int eventMask, void *callbackData);
int usbMsgCallback(int panel, int message, unsigned int *wParam, unsigned int *lParam,
                   void *callbackData);
