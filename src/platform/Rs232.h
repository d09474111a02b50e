// Serial ports addressed by COM number (1..30), on Qt SerialPort.
//
// COM n maps to a device path: a [Ports] entry of local.ini ("COM7 = /dev/ttyUSB0") wins,
// otherwise COM n is the n-th USB serial device in a stable order (/dev/serial/by-id/*, then
// /dev/ttyUSB*, /dev/ttyACM*). Received bytes go into an input queue that never drops data.
#pragma once

#include <string>
#include <string_view>
#include <vector>

inline constexpr int kMaxComPorts = 30;

// Device path COM n resolves to now ("" when none).
std::string ComPortDevicePath(int port);
// The device paths of COM1 .. COM30 at once (index = COM number; index 0 unused).
std::vector<std::string> ComPortDevicePaths();
// Overrides the [Ports] mapping (tests, headless commands). An empty path removes it.
void SetComPortMapping(int port, std::string_view devicePath);
// Rereads the [Ports] section of local.ini in the program directory.
void LoadComPortMapping();
// True when COM n is given its device by [Ports] (or SetComPortMapping), not by the USB order.
bool ComPortMapped(int port);

// Returns 0 on success, negative when the port cannot be opened.
int OpenComConfig(int port, std::string_view deviceName, long baud, int parity, int dataBits,
                  int stopBits, int inQSize, int outQSize);
int CloseCom(int port);
// Line status bits; 0x20 set while the port is open and has reported no error or hang-up.
inline constexpr int kComLineAlive = 0x20;
int GetComLineStatus(int port);
int SetComTime(int port, double seconds);
int FlushInQ(int port);
int FlushOutQ(int port);
int GetInQLen(int port);
// Empties the input and goes on reading (and dropping) what arrives until nothing has come for
// `quietMs`, or for at most `maxMs`; nothing of it reaches the port's callback. Returns the
// bytes dropped, negative on error.
int DrainInQ(int port, int quietMs, int maxMs);
// Reads up to count bytes, stopping after the terminator (consumed, not stored). Waits up to
// the port's time-out for more bytes. Returns the count stored, negative on error.
int ComRdTerm(int port, char *buffer, int count, int terminator);
int ComWrt(int port, const char *buffer, int count);
// True when a read can complete at once: the queue holds the terminator, a piece of `count`
// bytes, or a line whose rest has not come within the time-out.
bool ComLineWaiting(int port, int count, int terminator);

enum : int {
    LWRS_RXFLAG = 2,     // call back when the event character arrives
    LWRS_TIMEOUT = 0x8,  // (delivered with the above) bytes waited longer than the time-out
};
using ComCallbackPtr = void (*)(int port, int eventMask, void *callbackData);
int InstallComCallback(int port, int eventMask, int notifyCount, int eventCharacter,
                       ComCallbackPtr cb, void *callbackData);

// Device change: cb(panel, 0x0219, 7, 0, data) whenever a serial device appears or vanishes.
inline constexpr int WM_DEVICECHANGE_MSG = 0x0219;
inline constexpr int DBT_DEVNODES_CHANGED_PARAM = 7;
using WinMsgCallbackPtr = int (*)(int panel, int message, unsigned int *wParam,
                                  unsigned int *lParam, void *callbackData);
int InstallWinMsgCallback(int panel, int message, WinMsgCallbackPtr cb, int mode,
                          void *callbackData, int *postingHandle);
