#include "ui/WindowArchive.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "archive/Keeper.h"
#include "core/Vrx.h"
#include "platform/Rs232.h"
#include "platform/Ui.h"
#include "ui/WindowLink.h"
#include "ui/panels/Panels.h"

namespace {

// A result that comes within this long after the addition to the PC's file is shown at once;
// a later one (a server that is slow to answer) comes through the event loop.
constexpr int kPromptMs = 25;
// At the window's end the server is waited for this long at most.
constexpr int kFinishMs = 3000;

std::unique_ptr<archive::Keeper> gKeeper;

archive::Keeper &keeper() {
    if (!gKeeper) gKeeper = std::make_unique<archive::Keeper>();
    return *gKeeper;
}

// The port the window's logger is on, as the archive keeps where records came from.
std::string portName() {
    const int number = windowLink().port.PortNumber;
    const std::string device = ComPortDevicePath(number);
    return device.empty() ? "COM" + std::to_string(number) : device;
}

void showKept(const archive::Kept &kept) {
    // With a central server the line says whether the records reached it or wait in this PC's
    // file for vrx archive --sync: that is always said.
    if (kept.line.empty() || (kept.ok && !kept.central)) return;
    if (AppState.MainWindow <= 0) return;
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
    GetCtrlVal(AppState.MainWindow, MAINWINDOW_MESSAGELINE, shown);
    sendUserMessage((shown.empty() ? said : shown + "  " + said).c_str());
}

// One keep's outcome, shown once: at once when it came quickly, else from the event loop.
struct Pending {
    std::mutex m;
    bool arrived = false, shown = false;
    archive::Kept kept;
};

}  // namespace

void keepWindowRecords(bool complete) {
    const RecordSet &set = windowRecords();
    if (set.RecordStore.RecordCount <= 0) return;
    if (set.source != RecordSource::Download && set.source != RecordSource::RealTime) return;
    archive::KeepRequest request;
    request.complete = complete;
    request.origin = portName();
    request.programDir = ProjectDir();
    auto pending = std::make_shared<Pending>();
    QCoreApplication *app = QCoreApplication::instance();
    keeper().keep(set, request, [pending, app](const archive::KeepOutcome &outcome) {
        {
            const std::lock_guard<std::mutex> lock(pending->m);
            pending->arrived = true;
            pending->kept = outcome.kept;
        }
        if (!app) return;
        QMetaObject::invokeMethod(
            app,
            [pending] {
                archive::Kept kept;
                {
                    const std::lock_guard<std::mutex> lock(pending->m);
                    if (pending->shown) return;
                    pending->shown = true;
                    kept = pending->kept;
                }
                showKept(kept);
            },
            Qt::QueuedConnection);
    });
    // The PC's file has the records before the window goes on (a moment); the server's answer
    // is waited for only briefly.
    keeper().settle(kPromptMs);
    archive::Kept kept;
    {
        const std::lock_guard<std::mutex> lock(pending->m);
        if (!pending->arrived || pending->shown) return;
        pending->shown = true;
        kept = pending->kept;
    }
    showKept(kept);
}

void finishWindowArchiving() {
    if (!gKeeper) return;
    const std::string left = gKeeper->finish(kFinishMs);
    gKeeper.reset();
    if (!left.empty()) std::fprintf(stderr, "vrx: archive: %s\n", left.c_str());
}
