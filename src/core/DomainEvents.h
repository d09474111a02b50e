// What the record store, the devices, the data files and the settings tell whoever shows them:
// the main window, or a headless command on standard error. The domain calls these and knows
// nothing of panels; the window's implementation is in ui/WindowEvents.h.
//
// Until an implementation is installed the events go nowhere (unit tests, fuzzers).
#pragma once

#include <cstdio>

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

// Events for a program without a window: messages, pop-ups and the schedule line become lines
// on a stream ("title: text" for pop-ups); redraws and layouts have nothing to do.
class StreamEvents : public DomainEvents {
public:
    explicit StreamEvents(std::FILE *stream) : stream_(stream) {}
    void showMessage(const char *text) override;
    void redrawRecords() override {}
    void refreshPanelLayout() override {}
    void showPopup(const char *title, const char *text) override;
    void showScheduleText(const char *text) override;

private:
    std::FILE *stream_;
};
