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
    // With a central server the line says whether the records reached it or wait in this PC's
    // file for vrx archive --sync: that is always said.
    if (kept.line.empty() || (kept.ok && !kept.central)) return;
    // One line: of a part that comes in several lines (a server's error and its hint) the
    // first is said.
    std::string said;
    for (std::size_t at = 0; at < kept.line.size();) {
        std::size_t end = kept.line.find("; ", at);
        if (end == std::string::npos) end = kept.line.size();
        const std::string part = kept.line.substr(at, end - at);
        said += (said.empty() ? "" : "; ") + part.substr(0, part.find_first_of("\r\n"));
        at = end + 2;
    }
    // The download's or the run's own outcome stays readable in front of the archive's.
    std::string shown;
    if (AppState.MainWindow > 0) GetCtrlVal(AppState.MainWindow, MAINWINDOW_MESSAGELINE, shown);
    sendUserMessage((shown.empty() ? said : shown + "  " + said).c_str());
}
