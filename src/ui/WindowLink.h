// The main window as the listener of its logger's link: the identifier and schedule lines, the
// monitor layout, real-time readings, the port search's pop-up and device changes.
#pragma once

#include "link/LoggerLink.h"

inline constexpr int kCommSetState = 1;  // slot of the communication settings in Vrx.ini

class WindowLinkListener : public LinkListener {
public:
    void identified(LoggerLink &link) override;
    void statusKnown(LoggerLink &link) override;
    void readingArrived(LoggerLink &link) override;
    // A download of the window that ends, complete or interrupted, goes into the archive.
    void downloadComplete(LoggerLink &link) override;
    void downloadInterrupted(LoggerLink &link) override;
    void identityLost(LoggerLink &link) override;
    void portChosen(LoggerLink &link) override;
    void portSearchFailed(LoggerLink &link, const std::string &text) override;
};

// Installs the window as the window link's listener.
void useWindowLinkListener();

// The window's link as start-up leaves it: metric unit, series 1 and 2 selected.
void linkInit();

// Opens the port saved in the communication settings (restoreSettings) or searches COM1 ..
// COM30; a port the search settles on is saved as the dialog's choice.
void comPortInit(bool restoreSettings);

// The records the window shows take the identity of the logger on the port, unless they are the
// records of an opened data file.
void followLogger(const LoggerLink &link);

// The device-change message: the window link looks at its port once no pop-up is open.
int usbMsgCallback(int panel, int message, unsigned int *wParam, unsigned int *lParam,
                   void *callbackData);
// The window's tick: its port hanging up counts as a device change.
void checkPortHungUp();

// The message line.
void sendUserMessage(const char *text);
void sendWarnMessage(const char *text);
