#include "ui/WindowArchive.h"

#include <string>

#include "archive/Archive.h"
#include "core/Vrx.h"
#include "platform/Rs232.h"
#include "platform/Ui.h"
#include "ui/WindowLink.h"
#include "ui/panels/Panels.h"

namespace {

// The port the window's logger is on, as the archive keeps where records came from.
std::string portName() {
    const int number = windowLink().port.PortNumber;
    const std::string device = ComPortDevicePath(number);
    return device.empty() ? "COM" + std::to_string(number) : device;
}

}  // namespace

void keepWindowRecords(bool complete) {
    const RecordSet &set = windowRecords();
    if (set.RecordStore.RecordCount <= 0) return;
    if (set.source != RecordSource::Download && set.source != RecordSource::RealTime) return;
    const archive::Kept kept = archive::keep(set, complete, portName(), ProjectDir());
    if (kept.ok || kept.line.empty()) return;
    // The download's or the run's own outcome stays readable in front of the archive's.
    std::string shown;
    if (AppState.MainWindow > 0) GetCtrlVal(AppState.MainWindow, MAINWINDOW_MESSAGELINE, shown);
    sendUserMessage((shown.empty() ? kept.line : shown + "  " + kept.line).c_str());
}
