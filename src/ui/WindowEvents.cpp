/*
 * Shows the domain's notifications in the main window, as control texts, redraws or pop-ups, once
 * useWindowEvents has registered its one static object; null texts become empty ones.
 */
#include "ui/WindowEvents.h"

#include "core/Vrx.h"
#include "platform/Ui.h"
#include "ui/Charts.h"
#include "ui/Monitor.h"
#include "ui/WindowLink.h"
#include "ui/panels/Panels.h"

void WindowEvents::showMessage(const char *text) {
    SetCtrlVal(AppState.MainWindow, MAINWINDOW_MESSAGELINE, text ? text : "");
}

void WindowEvents::redrawRecords() { updateMonitorCharts(); }

void WindowEvents::refreshPanelLayout() { updatePanelMonitor(); }

void WindowEvents::showPopup(const char *title, const char *text) {
    MessagePopup(title ? title : "", text ? text : "");
}

void WindowEvents::showScheduleText(const char *text) {
    // Without a main window there is no line to write, so the text is dropped.
    if (AppState.MainWindow > 0)
        SetCtrlVal(AppState.MainWindow, MAINWINDOW_SCHEDULETEXT, text ? text : "");
}

void useWindowEvents() {
    static WindowEvents events;
    setDomainEvents(&events);
}
