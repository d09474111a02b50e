#include "ui/WindowArchive.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "archive/Keeper.h"
#include "core/Vrx.h"
#include "platform/Rs232.h"
#include "platform/Ui.h"
#include "ui/WindowLink.h"
#include "ui/panels/Panels.h"

namespace {

// At the window's end the server is waited for this long at most.
constexpr int kFinishMs = 3000;

std::unique_ptr<archive::Keeper> gKeeper;

// At the process's end, before the texts and settings it reads are gone: what was handed over
// is added to the PC's file (a moment), the server is not waited for. A window that ends as it
// should has finished the keeper already.
void endAtExit() {
    if (!gKeeper) return;
    gKeeper->finish(0);
    gKeeper.reset();
}

archive::Keeper &keeper() {
    if (!gKeeper) {
        gKeeper = std::make_unique<archive::Keeper>();
        static const bool registered = std::atexit(endAtExit) == 0;
        static_cast<void>(registered);
    }
    return *gKeeper;
}

// What became of the records, shown on the window's thread (nothing once the application is
// gone).
void tellWindow(const archive::KeepOutcome &outcome);

// The port the window's logger is on, as the archive keeps where records came from.
std::string portName() {
    const int number = windowLink().port.PortNumber;
    const std::string device = ComPortDevicePath(number);
    return device.empty() ? "COM" + std::to_string(number) : device;
}

// The rename sent to the window's logger, until it identifies itself again.
bool gRenameNoted = false;
archive::Rename gRename;

std::string identifierOf(const LoggerInfo &info) {
    return {info.LoggerIdentifier, strnlen(info.LoggerIdentifier, sizeof info.LoggerIdentifier)};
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

void tellWindow(const archive::KeepOutcome &outcome) {
    QCoreApplication *app = QCoreApplication::instance();
    if (app == nullptr) return;
    QMetaObject::invokeMethod(
        app, [kept = outcome.kept] { showKept(kept); }, Qt::QueuedConnection);
}

}  // namespace

void keepWindowRecords(bool complete) {
    const RecordSet &set = windowRecords();
    if (set.RecordStore.RecordCount <= 0) return;
    if (set.source != RecordSource::Download && set.source != RecordSource::RealTime) return;
    archive::KeepRequest request;
    request.complete = complete;
    request.origin = portName();
    request.programDir = ProjectDir();
    // The keeper takes a copy and writes it on its own threads; the window goes on at once and
    // the outcome, when there is one to tell, reaches the message line through the event loop.
    keeper().keep(set, request, tellWindow);
}

bool settleWindowArchiving(int ms) { return !gKeeper || gKeeper->settle(ms); }

void finishWindowArchiving() {
    if (!gKeeper) return;
    const std::string left = gKeeper->finish(kFinishMs);
    gKeeper.reset();
    if (!left.empty()) std::fprintf(stderr, "vrx: archive: %s\n", left.c_str());
}

void noteWindowRename(const LoggerInfo &before, const std::string &to) {
    gRenameNoted = false;
    const std::string from = identifierOf(before);
    if (from == to || before.DeviceType <= 0) return;
    gRename = {};
    gRename.deviceType = before.DeviceType;
    gRename.model =
        std::string(before.ModelCode, strnlen(before.ModelCode, sizeof before.ModelCode));
    gRename.from = from;
    gRename.to = to;
    gRenameNoted = true;
}

void windowLoggerIdentified(const LoggerInfo &info) {
    if (!gRenameNoted) return;
    const std::string now = identifierOf(info);
    if (now == gRename.from && info.DeviceType == gRename.deviceType) return;  // not taken yet
    gRenameNoted = false;
    // Another logger on the port, or one that took another name: nothing to record.
    if (now != gRename.to || info.DeviceType != gRename.deviceType) return;
    // The keeper writes it on its own threads; what it did reaches the message line through the
    // event loop, as a keep's outcome does.
    keeper().rename(gRename, ProjectDir(), tellWindow);
}
