// The headless commands on the link: the port the command names opened with the logger's line
// settings, the reply handlers, the sequencer ticked by a timer with the main window's period and
// a watch timer that follows the line, the time limit and the identify and status replies
// before the command acts. Everything the commands read from or do to the program state and the
// link goes through here.
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "batch/BatchCommon.h"
#include "core/Vrx.h"
#include "devices/LoggerProgram.h"
#include "devices/LoggerSetup.h"
#include "devices/LoggerSetupView.h"
#include "devices/meter.h"
#include "files/DataFile.h"
#include "link/Command.h"
#include "link/Link.h"
#include "link/Serial.h"
#include "locale/Catalogue.h"
#include "measure/LiveReading.h"
#include "measure/RecordStore.h"
#include "platform/PortDiagnosis.h"
#include "platform/Rs232.h"
#include "time/Clock.h"

namespace batch {

namespace {

namespace fs = std::filesystem;

constexpr int kWatchMs = 20;
// The main window's timer period: the link sequencer ticks as often as in the window.
constexpr int kTickMs = 250;
// The COM number a port given as a device path is opened under (mapped for this run only).
constexpr int kDevicePort = 1;

struct Link {
    int port = kDevicePort;
    std::string device;  // the path the port resolves to
    bool opened = false;
    bool waiting = true;        // for the identify and status replies
    int64_t waitingSince = 0;   // start of the wait for the identify reply
    int64_t identifiedAt = -1;  // when the identify reply arrived
    const char *silentNote = "";
    LinkCommand *command = nullptr;
};

Link &link() {
    static Link l;
    return l;
}

// Set by SIGINT and SIGTERM; the command's watch acts on it.
volatile std::sig_atomic_t gInterrupted = 0;
extern "C" void onSignal(int) { gInterrupted = 1; }

// Opens COM `com` with the logger's line settings.
bool openPort(int com) {
    AppState.PortNumber = com;
    AppState.BaudRate = 38400;
    AppState.Parity = 0;
    AppState.DataBits = 8;
    AppState.StopBits = 1;
    AppState.PortReady = false;
    return openComPort();
}

// The device the port resolves to, or a reason.
bool resolvePort(const std::string &port, std::string &reason) {
    Link &l = link();
    const int com = batchComNumber(port);
    if (com > 0) {
        l.port = com;
        l.device = ComPortDevicePath(com);
        if (l.device.empty()) {
            reason = "cannot open " + port +
                     ": it names no device (no [Ports] entry in local.ini and no USB serial "
                     "device for it)";
            return false;
        }
    } else {
        // A bare name would be taken as one under /dev: a relative path is made absolute.
        std::error_code ec;
        l.port = kDevicePort;
        l.device = fs::absolute(port, ec).string();
        if (ec) l.device = port;
    }
    struct stat st {};
    if (stat(l.device.c_str(), &st) != 0) {
        // Said in the language file's words (the device is gone): texts not read yet are read
        // now.
        if (Txt("PORT7")[0] == '\0') loadSettings();
        reason = "cannot open " + port + ": " + DiagnosePort(l.device);
        return false;
    }
    if (com <= 0) SetComPortMapping(kDevicePort, l.device);
    return true;
}

std::string openFailure(const std::string &port) {
    const Link &l = link();
    std::string text = "cannot open " + port;
    if (l.device != port) text += " (" + l.device + ")";
    // In plain words: the device's group, the program holding it, ModemManager, a vanished
    // device.
    const std::string reason = DiagnosePort(l.device);
    if (!reason.empty()) return text + ": " + reason;
    return text + ": the port opened but its line is not usable";
}

// Replies acted on without a window: the state the window's handlers keep, nothing shown.
void identified() { acceptIdentify(); }
void statusArrived() {
    acceptStatus();
    limitLoggedPoints();
}
// Each stored record goes to the record store as in the window, unless the command counts it
// only.
void recordArrived() {
    LinkCommand &c = *link().command;
    if (!c.recordWanted()) return;
    updatePoint();
    c.recordStored();
}
void readingArrived() { link().command->readingArrived(); }

void step() {
    Run &r = run();
    Link &l = link();
    static bool inStep = false;
    if (r.result >= 0 || inStep) return;
    inStep = true;
    struct Leave {
        ~Leave() { inStep = false; }
    } leave;
    const int64_t now = nowMs();
    LinkCommand &c = *l.command;
    if (c.beforeChecks()) return;
    if (!(GetComLineStatus(l.port) & kComLineAlive)) {
        // Lines that arrived before the hang-up are still handled: they may complete the
        // command.
        QCoreApplication::processEvents();
        c.lineLost();
        return;
    }
    const bool identified = AppState.LinkFlags & Identified;
    if (c.timeLimited() && now >= static_cast<int64_t>(r.opt.timeout * 1000)) {
        char limit[32];
        std::snprintf(limit, sizeof limit, "%g s", r.opt.timeout);
        if (!identified)
            fail(BatchNoAnswer, "no answer from the logger on " + r.opt.port + " within " + limit);
        else
            fail(BatchTimeout, std::string("timed out after ") + limit + c.timeoutDetail());
        return;
    }
    if (!l.waiting) {
        c.watch(now);
    } else if (!identified) {
        if (now - l.waitingSince > kQuietMs)
            fail(BatchNoAnswer, "no answer from the logger on " + r.opt.port + l.silentNote);
    } else if (!(AppState.LinkFlags & StatusKnown)) {
        if (l.identifiedAt < 0) l.identifiedAt = now;
        if (now - l.identifiedAt > kQuietMs)
            fail(BatchNoAnswer,
                 "the logger on " + r.opt.port + " identified itself but sent no status");
    } else {
        l.waiting = false;
        c.ready();
    }
}

}  // namespace

void LinkCommand::lineLost() {
    fail(BatchLinkLost, "lost the connection to the logger on " + run().opt.port + " (hang-up)");
}

int runOnLink(const BatchOptions &o, char *program, LinkCommand &command) {
    Run &r = run();
    Link &l = link();
    l.command = &command;
    const char *name = r.name.c_str();
    std::string error;
    if (!o.output.empty() && !outputWritable(o.output, error)) {
        std::fprintf(stderr, "%s: %s\n", name, error.c_str());
        return BatchOutputError;
    }
    if (!resolvePort(o.port, error)) {
        std::fprintf(stderr, "%s: %s\n", name, error.c_str());
        return BatchPortError;
    }
    r.tty = isatty(STDERR_FILENO) != 0;

    // The program as the window starts it, without a window: settings and texts, the port, the
    // program state, the link.
    const Headless headless(program);
    l.opened = openPort(l.port);
    if (!initProgramState()) {
        std::fprintf(stderr, "%s: not enough memory for the record set\n", name);
        return BatchFailed;
    }
    linkInit();
    if (!l.opened) {
        std::fprintf(stderr, "%s: %s\n", name, openFailure(o.port).c_str());
        return BatchPortError;
    }
    ReplyHandlers handlers;
    handlers.identified = identified;
    handlers.statusArrived = statusArrived;
    handlers.recordArrived = recordArrived;
    handlers.readingArrived = readingArrived;
    if (command.catchesSignals()) {
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
    }
    setReplyHandlers(handlers);

    // The sequencer's tick, as the main window's timer gives it; a watch timer follows.
    QTimer tick;
    tick.setInterval(kTickMs);
    QObject::connect(&tick, &QTimer::timeout, [] {
        linkSequence();
        linkCountTick();
    });
    QTimer watch;
    watch.setInterval(kWatchMs);
    QObject::connect(&watch, &QTimer::timeout, [] { step(); });
    l.waitingSince = nowMs();
    tick.start();
    watch.start();
    QCoreApplication::exec();
    watch.stop();
    tick.stop();

    endBar();
    setReplyHandlers(ReplyHandlers{});
    CloseCom(l.port);
    return r.result >= 0 ? r.result : BatchFailed;
}

bool interrupted() { return gInterrupted != 0; }

void askAgain(const char *note) {
    Link &l = link();
    AppState.LinkFlags &= static_cast<uint8_t>(~(Identified | StatusKnown));
    l.silentNote = note;
    l.waiting = true;
    l.waitingSince = nowMs();
    l.identifiedAt = -1;
}

// ---- The logger's identity and status -------------------------------------------------------

LoggerStatus loggerStatus() {
    const AppStateRecord &s = AppState;
    LoggerStatus status;
    status.model = s.ModelCode;
    status.deviceType = s.DeviceType;
    status.identifier = s.LoggerIdentifier;
    status.version = s.VersionText;
    status.firmware = s.FirmwareVersion;
    status.unit = s.LoggerUnit;
    status.points = s.LoggedPoints;
    status.interval = s.SampleInterval;
    status.start = s.StartTimeCode;
    status.selection = s.DataSelection;
    status.channelMask = s.ChannelMask;
    status.channelCount = s.ChannelCount;
    return status;
}

std::vector<BoxMeaning> selectionBoxes() {
    const int type = AppState.DeviceType;
    const LoggerSetup &row = loggerSetup(type);
    const SetupLabels labels = setupLabels(type);
    std::vector<BoxMeaning> boxes;
    for (int n = 1; n <= 6; ++n) {
        const int bit = 1 << (n - 1);
        if ((row.boxesShown & ~labels.selectHidden & bit) == 0) continue;
        const std::string kept = "Channel " + std::to_string(n);
        std::string label = setupLabelText(labels.select[static_cast<size_t>(n - 1)], kept);
        if (label.empty()) label = kept;
        if (label == kNoChannelName) label = "no channel";  // a box beyond the model's channels
        boxes.push_back({n, label, (row.boxesFixed & bit) != 0});
    }
    return boxes;
}

// Boxes 1 and 3 by their labels (with the limit field's where the model gives one), boxes 2 and
// 4 as the low limits beside them.
std::vector<BoxMeaning> alarmBoxes() {
    const int type = AppState.DeviceType;
    const SetupLabels labels = setupLabels(type);
    std::vector<BoxMeaning> boxes;
    for (int n = 1; n <= 4; ++n) {
        if ((loggerSetup(type).alarms & (1 << (n - 1))) == 0) continue;
        const std::string limit =
            n <= 3 ? setupLabelText(labels.limit[static_cast<size_t>(n - 1)], "") : "";
        std::string label;
        if (n == 1 || n == 3) {
            label = setupLabelText(n == 1 ? labels.alarm1 : labels.alarm3,
                                   Txt(n == 1 ? "Sensor-1" : "Sensor-2"));
            if (!limit.empty()) label += " (" + limit + ")";
        } else {
            label = !limit.empty() ? limit : "low limit of alarm " + std::to_string(n - 1);
        }
        boxes.push_back({n, label, false});
    }
    return boxes;
}

void printStatus(bool boxes) {
    const LoggerStatus s = loggerStatus();
    const std::string start = timeText(s.start);
    const std::string unit = s.unit ? std::string(1, s.unit) : std::string();
    const std::vector<BoxMeaning> select = boxes ? selectionBoxes() : std::vector<BoxMeaning>{};
    const std::vector<BoxMeaning> alarm = boxes ? alarmBoxes() : std::vector<BoxMeaning>{};
    if (run().opt.json) {
        nlohmann::ordered_json o = {{"model", s.model},
                                    {"device_type", s.deviceType},
                                    {"identifier", s.identifier},
                                    {"version", s.version},
                                    {"unit", unit},
                                    {"points", s.points},
                                    {"interval", s.interval},
                                    {"start", start},
                                    {"selection", s.selection}};
        if (boxes) {
            auto array = [](const std::vector<BoxMeaning> &list, bool fixed) {
                nlohmann::ordered_json items = nlohmann::ordered_json::array();
                for (const BoxMeaning &b : list) {
                    nlohmann::ordered_json item = {{"box", b.box}, {"label", b.label}};
                    if (fixed) item["fixed"] = b.fixed;
                    items.push_back(std::move(item));
                }
                return items;
            };
            o["select"] = array(select, true);
            o["alarm"] = array(alarm, false);
        }
        std::printf("%s\n", jsonText(o).c_str());
    } else {
        std::printf("model: %s\n", printable(s.model).c_str());
        std::printf("device_type: %d\n", s.deviceType);
        std::printf("identifier: %s\n", printable(s.identifier).c_str());
        std::printf("version: %s\n", printable(s.version).c_str());
        std::printf("unit: %s\n", printable(unit).c_str());
        std::printf("points: %d\n", s.points);
        std::printf("interval: %d\n", s.interval);
        std::printf("start: %s\n", start.c_str());
        std::printf("selection: 0x%X\n", static_cast<unsigned>(s.selection));
        for (const BoxMeaning &b : select)
            std::printf("select %d: %s%s\n", b.box, printable(b.label).c_str(),
                        b.fixed ? " (fixed)" : "");
        for (const BoxMeaning &b : alarm)
            std::printf("alarm %d: %s\n", b.box, printable(b.label).c_str());
    }
    std::fflush(stdout);
}

// ---- Records and readings -------------------------------------------------------------------

RecordCounts recordCounts() {
    const RecordStoreT &rs = AppState.RecordStore;
    return {rs.ValueCount, rs.RecordCount, AppState.LoggedPoints};
}

void takeUnitOf(const std::string &input) {
    if (const char unit = dataFileUnitSystem(input.c_str())) AppState.LoggerUnit = unit;
}

int recordCount() { return AppState.RecordStore.RecordCount; }

uint32_t recordTime(int record) { return AppState.RecordStore.TimeCodes[record]; }

void beginDownload() { startDownload(); }

void clearRecords() { clearLoggedData(); }

bool saveRecords(const std::string &path, bool announce) {
    if (saveDataFile(path.c_str()) != DataFileOk) {
        const int error = errno;
        fail(BatchOutputError,
             "cannot write " + path + (error ? std::string(": ") + std::strerror(error) : ""));
        return false;
    }
    // As the window's save command: the record set counts as saved.
    AppState.LinkFlags &= static_cast<uint8_t>(~(DownloadUnsaved | RealTimeUnsaved));
    if (announce) sendUserMessage(Txt("MSG5"));
    return true;
}

int startLiveMonitoring(int interval, char unit) {
    const ModelProfile &profile = modelProfile(AppState.DeviceType);
    const bool imperial = AppState.LoggerUnit == 'I' || AppState.LoggerUnit == 'F';
    AppState.SetupPoints = profile.pointsMaximum;
    AppState.SetupInterval = interval > 0                  ? interval
                             : AppState.SampleInterval > 0 ? AppState.SampleInterval
                                                           : 2;
    AppState.StartModeChoice = 2;
    AppState.RequestedUnit = unit ? unit : imperial ? 'I' : 'M';
    AppState.SetupSelection =
        AppState.ChannelMask | (profile.airVelocity ? AppState.DataSelection & 0x3F00 : 0);
    AppState.SetupStart = 2;
    beginLiveMonitoring();
    return AppState.SetupInterval;
}

void stopLiveMonitoring() {
    if (AppState.LinkFlags & RealTimeActive) ::stopLiveMonitoring();
}

bool stopPending() { return AppState.PendingCommands.PendingStop; }

std::string storeReading() {
    const std::string time = TimeStr();
    uint32_t timeCode = 0;
    rtc2CRtcWCheck(dateStr(), time.c_str(), timeCode);
    if (!storeLiveReading(timeCode)) return {};
    const int i = AppState.RecordStore.RecordCount - 1;
    return timeText(AppState.RecordStore.TimeCodes[i]) + "," + dataFileRecordValues(i);
}

bool liveEnded() {
    if (!liveEndReached() || !(AppState.LinkFlags & RealTimeActive)) return false;
    endLiveMonitoring();
    return true;
}

// ---- Setup ----------------------------------------------------------------------------------

void withdrawCommands() {
    PendingCommandSet &p = AppState.PendingCommands;
    p.PendingIdentifier = p.PendingClock = p.PendingSetup = false;
    p.PendingAlarmCount = 0;
}

bool commandsPending() { return commandPending(); }

SentSettings sentSettings() {
    const AppStateRecord &s = AppState;
    return {s.NewIdentifier, s.SetupInterval, s.RequestedUnit, s.SetupSelection,
            static_cast<uint32_t>(s.SetupStart)};
}

int selectionAsReported(int selection) {
    const int reported = AppState.DataSelection;
    AppState.DataSelection = selection;
    acceptStatus();
    const int masked = AppState.DataSelection;
    AppState.DataSelection = reported;
    return masked;
}

// ---- Probing a port -------------------------------------------------------------------------

bool beginProbing() {
    if (!initProgramState()) return false;
    linkInit();
    ReplyHandlers handlers;
    handlers.identified = acceptIdentify;
    setReplyHandlers(handlers);
    return true;
}

void endProbing() { setReplyHandlers(ReplyHandlers{}); }

// The identify command goes out each tick; nothing else does.
Probe probePort(int com, const std::string &path) {
    Probe p;
    p.done = true;
    AppState.LinkFlags &= static_cast<uint8_t>(~(Identified | StatusKnown));
    if (!openPort(com)) {
        const std::string why = DiagnosePort(path);
        p.reason = why.empty() ? "the port cannot be opened" : why;
        CloseCom(com);
        return p;
    }
    QEventLoop loop;
    QElapsedTimer since;
    since.start();
    qint64 lastSent = -kTickMs;
    QTimer watch;
    watch.setInterval(kWatchMs);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if ((AppState.LinkFlags & Identified) || since.elapsed() > kQuietMs ||
            !(GetComLineStatus(com) & kComLineAlive)) {
            loop.quit();
            return;
        }
        if (since.elapsed() - lastSent >= kTickMs) {
            lastSent = since.elapsed();
            linkEventHandler(LinkEventIdentify);
        }
    });
    watch.start();
    loop.exec();
    watch.stop();
    if (AppState.LinkFlags & Identified) {
        p.answered = true;
        p.model = printable(AppState.ModelCode);
        p.identifier = printable(AppState.LoggerIdentifier);
        p.deviceType = AppState.DeviceType;
    } else if (!(GetComLineStatus(com) & kComLineAlive)) {
        p.reason = "the line hung up";
    } else {
        p.reason = "no answer within " + std::to_string(kQuietMs / 1000) + " s";
    }
    CloseCom(com);
    AppState.LinkFlags &= static_cast<uint8_t>(~(Identified | StatusKnown));
    return p;
}

}  // namespace batch
