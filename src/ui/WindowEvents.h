// The domain's events on the main window's panels: the message line, the charts, the monitor
// layout, message pop-ups and the schedule line.
#pragma once

#include "core/DomainEvents.h"

class WindowEvents : public DomainEvents {
public:
    void showMessage(const char *text) override;
    void redrawRecords() override;
    void refreshPanelLayout() override;
    void showPopup(const char *title, const char *text) override;
    void showScheduleText(const char *text) override;
};

// Installs the window's events for the rest of the program run.
void useWindowEvents();
