// What the record store, the devices, the data files and the settings tell whoever shows them:
// the main window (ui/WindowEvents.h) or a headless command (batch/BatchCommon.cpp, pop-ups on
// standard error). The domain calls these and knows nothing of panels.
//
// Until an implementation is installed the events go nowhere (unit tests, fuzzers).
#pragma once

class DomainEvents {
public:
    virtual ~DomainEvents() = default;

    // The message line: progress and outcome of a download, a file read or a save.
    virtual void showMessage(const char *text) = 0;
    // The record set changed as a whole (download complete, file read): redraw its charts.
    virtual void redrawRecords() = 0;
    // The model or its channels changed: lay the monitor out for them.
    virtual void refreshPanelLayout() = 0;
    // A message pop-up (a settings or language file that cannot be used).
    virtual void showPopup(const char *title, const char *text) = 0;
    // The schedule line of the main window; after a file read it names the file.
    virtual void showScheduleText(const char *text) = 0;
};

// The installed implementation (a silent one while none is installed).
DomainEvents &domainEvents();
// Installs `events` (not owned; it must outlive its installation). Null: silent again.
void setDomainEvents(DomainEvents *events);
