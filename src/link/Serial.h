// Serial transport: opening the logger's port, searching COM1..COM30, receiving reply lines,
// sending command texts and reacting to device changes.
#pragma once

// Opens the saved port (restoreSettings) or searches COM1 .. COM30.
void comPortInit(bool restoreSettings);
void comPortSearch();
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

void comPortCharDetCallBack(int port, int eventMask, void *callbackData);
int usbMsgCallback(int panel, int message, unsigned int *wParam, unsigned int *lParam,
                   void *callbackData);
