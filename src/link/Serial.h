// Serial transport: opening the logger's port, searching COM1..COM30, receiving reply lines,
// sending command texts and reacting to device changes.
#pragma once

#include "core/Parts.h"

// CommSetWindow controls read and written by the port logic.
inline constexpr int COMMSET_STOPBITS = 2;
inline constexpr int COMMSET_PARITY = 3;
inline constexpr int COMMSET_DATABITS = 4;
inline constexpr int COMMSET_PORT = 5;
inline constexpr int COMMSET_BAUD = 6;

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
