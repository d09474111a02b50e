// The headless commands on a link of their own: the port the command names opened with the
// logger's line settings, the command as the link's listener, the sequencer ticked by a timer
// with the main window's period and a watch timer that follows the line, the time limit and the
// identify and status replies before the command acts. The command's link and record set live
// here; nothing of the window's state is read.
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "batch/BatchCommon.h"
#include "core/DomainEvents.h"
#include "devices/LoggerProgram.h"
#include "devices/LoggerSetup.h"
#include "devices/LoggerSetupView.h"
#include "devices/meter.h"
#include "files/DataFile.h"
#include "link/LoggerLink.h"
#include "link/StreamTransport.h"
#include "locale/Catalogue.h"
#include "measure/LiveReading.h"
#include "measure/RecordStore.h"
#include "platform/PortDiagnosis.h"
#include "platform/Rs232.h"
#include "platform/StreamLine.h"
#include "time/Clock.h"

namespace batch {

namespace {

namespace fs = std::filesystem;

constexpr int kWatchMs = 20;
// The main window's timer period: the link sequencer ticks as often as in the window.
constexpr int kTickMs = 250;

// The link's news for the command running.
class CommandListener : public LinkListener {
public:
    void recordStored(LoggerLink &) override;
    void downloadComplete(LoggerLink &) override;
    void readingArrived(LoggerLink &) override;
};

struct Link {
    RecordSet records;
    CommandListener listener;
    LoggerLink logger{records, &listener};
    SentSettings sent;   // what the setup commands queued carry
    std::string device;  // the path the port resolves to (a device or tcp://HOST:PORT)
    std::unique_ptr<StreamTransport> line;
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
extern "C" void onSignal(int signal) { gInterrupted = signal; }

LoggerLink &logger() { return link().logger; }
LoggerInfo &info() { return link().logger.info(); }

// Opens the device the command's port resolved to with the logger's line settings.
bool openLine() {
    Link &l = link();
    l.logger.port = PortSettings{};
    l.logger.PortReady = false;
    l.line = std::make_unique<StreamTransport>(l.device, l.logger.port);
    l.logger.setTransport(l.line.get());
    return l.logger.openTransport();
}

void closeLine() {
    Link &l = link();
    l.logger.closePort();
    l.logger.setTransport(nullptr);
    l.line.reset();
}

// Opens COM `com` with the logger's line settings (a port search's probe).
bool openPort(int com) {
    LoggerLink &l = logger();
    l.port = PortSettings{};
    l.port.PortNumber = com;
    l.PortReady = false;
    return l.openComPort();
}

// The link as a fresh start leaves it: nothing known of the logger (type 2, series 1 and 2,
// metric), nothing queued, the record set empty. False when the record memory cannot be had.
bool freshLink() {
    Link &l = link();
    if (!l.records.placed()) return false;
    l.logger.resetState();
    l.records.clear();
    l.sent = SentSettings{};
    return true;
}

// The device the port resolves to, or a reason.
bool resolvePort(const std::string &port, std::string &reason) {
    Link &l = link();
    const int com = batchComNumber(port);
    if (StreamLine::isTcp(port)) {
        l.device = port;
    } else if (com > 0) {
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
        l.device = fs::absolute(port, ec).string();
        if (ec) l.device = port;
    }
    // A serial device server is reached when the connection opens.
    if (StreamLine::isTcp(l.device)) return true;
    struct stat st {};
    if (stat(l.device.c_str(), &st) != 0) {
        // Said in the language file's words (the device is gone): texts not read yet are read
        // now.
        if (Txt("PORT7")[0] == '\0') loadSettings();
        reason = "cannot open " + port + ": " + DiagnosePort(l.device);
        return false;
    }
    return true;
}

std::string openFailure(const std::string &port) {
    const Link &l = link();
    std::string text = "cannot open " + port;
    if (l.device != port) text += " (" + l.device + ")";
    if (StreamLine::isTcp(l.device))
        return text + ": " +
               (l.line && !l.line->error().empty() ? l.line->error()
                                                   : "the connection is not usable");
    // In plain words: the device's group, the program holding it, ModemManager, a vanished
    // device.
    const std::string reason = DiagnosePort(l.device);
    if (!reason.empty()) return text + ": " + reason;
    return text + ": the port opened but its line is not usable";
}

}  // namespace

void CommandListener::recordStored(LoggerLink &) {
    if (LinkCommand *c = link().command) c->recordStored();
}
void CommandListener::downloadComplete(LoggerLink &) {
    if (LinkCommand *c = link().command) c->downloadComplete();
}
void CommandListener::readingArrived(LoggerLink &) {
    if (LinkCommand *c = link().command) c->readingArrived();
}

namespace {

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
    if (!l.logger.comPortAlive()) {
        // Lines that arrived before the hang-up are still handled: they may complete the
        // command.
        QCoreApplication::processEvents();
        c.lineLost();
        return;
    }
    const bool identified = l.logger.LinkFlags & Identified;
    if (c.timeLimited() && now >= static_cast<int64_t>(r.opt.timeout * 1000)) {
        char limit[32];
        std::snprintf(limit, sizeof limit, "%g s", r.opt.timeout);
        if (!identified)
            fail(BatchNoAnswer, "no answer from the logger on " + r.opt.port + " within " + limit);
        else {
            // The records of a download cut short are kept, marked interrupted.
            if (r.opt.command == BatchCommand::Download) archiveDownload(false);
            fail(BatchTimeout, std::string("timed out after ") + limit + c.timeoutDetail());
        }
        return;
    }
    if (!l.waiting) {
        c.watch(now);
    } else if (!identified) {
        if (now - l.waitingSince > kQuietMs)
            fail(BatchNoAnswer, "no answer from the logger on " + r.opt.port + l.silentNote);
    } else if (!(l.logger.LinkFlags & StatusKnown)) {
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
    if (!freshLink()) {
        std::fprintf(stderr, "%s: not enough memory for the record set\n", name);
        return BatchFailed;
    }
    l.opened = openLine();
    if (!l.opened) {
        std::fprintf(stderr, "%s: %s\n", name, openFailure(o.port).c_str());
        closeLine();
        return BatchPortError;
    }
    if (command.catchesSignals()) {
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
    }

    // The sequencer's tick, as the main window's timer gives it; a watch timer follows.
    QTimer tick;
    tick.setInterval(kTickMs);
    QObject::connect(&tick, &QTimer::timeout, [] {
        logger().linkSequence();
        logger().linkCountTick();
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
    l.command = nullptr;
    closeLine();
    return r.result >= 0 ? r.result : BatchFailed;
}

bool interrupted() { return gInterrupted != 0; }
int interruptingSignal() { return gInterrupted; }

void askAgain(const char *note) {
    Link &l = link();
    l.logger.LinkFlags &= static_cast<uint8_t>(~(Identified | StatusKnown));
    l.silentNote = note;
    l.waiting = true;
    l.waitingSince = nowMs();
    l.identifiedAt = -1;
}

// ---- The logger's identity and status -------------------------------------------------------

LoggerStatus loggerStatus() {
    const LoggerInfo &s = info();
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
    const int type = info().DeviceType;
    const LoggerSetup &row = loggerSetup(type);
    const SetupLabels labels = setupLabels(type);
    std::vector<BoxMeaning> boxes;
    for (int n = 1; n <= 6; ++n) {
        const int bit = 1 << (n - 1);
        if ((row.boxesShown & ~labels.selectHidden & bit) == 0) continue;
        const std::string kept = "Channel " + std::to_string(n);
        std::string label = setupLabelText(info(), labels.select[static_cast<size_t>(n - 1)], kept);
        if (label.empty()) label = kept;
        if (label == kNoChannelName) label = "no channel";  // a box beyond the model's channels
        boxes.push_back({n, label, (row.boxesFixed & bit) != 0});
    }
    return boxes;
}

// Boxes 1 and 3 by their labels (with the limit field's where the model gives one), boxes 2 and
// 4 as the low limits beside them.
std::vector<BoxMeaning> alarmBoxes() {
    const int type = info().DeviceType;
    const SetupLabels labels = setupLabels(type);
    std::vector<BoxMeaning> boxes;
    for (int n = 1; n <= 4; ++n) {
        if ((loggerSetup(type).alarms & (1 << (n - 1))) == 0) continue;
        const std::string limit =
            n <= 3 ? setupLabelText(info(), labels.limit[static_cast<size_t>(n - 1)], "") : "";
        std::string label;
        if (n == 1 || n == 3) {
            label = setupLabelText(info(), n == 1 ? labels.alarm1 : labels.alarm3,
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
    const RecordStoreT &rs = link().records.RecordStore;
    return {rs.ValueCount, rs.RecordCount, info().LoggedPoints};
}

void beginDownload() { logger().startDownload(); }

void stopLogger() {
    logger().cancel<DownloadCommand>();
    logger().sendCommand('Q');
}

void clearRecords() { link().records.clear(); }

bool saveRecords(const std::string &path, bool announce) {
    if (saveDataFile(link().records, path.c_str()) != DataFileOk) {
        const int error = errno;
        fail(BatchOutputError,
             "cannot write " + path + (error ? std::string(": ") + std::strerror(error) : ""));
        return false;
    }
    // As the window's save command: the record set counts as saved.
    logger().LinkFlags &= static_cast<uint8_t>(~(DownloadUnsaved | RealTimeUnsaved));
    if (announce) domainEvents().showMessage(Txt("MSG5"));
    return true;
}

void archiveDownload(bool complete) {
    if (link().records.RecordStore.RecordCount <= 0) return;
    archiveRecords(link().records, complete, run().opt.port);
}

namespace {

SetupCommand liveSetup(int interval, char unit) {
    const LoggerInfo &s = info();
    const ModelProfile &profile = modelProfile(s.DeviceType);
    SetupCommand setup;
    setup.points = profile.pointsMaximum;
    setup.interval = interval > 0 ? interval : s.SampleInterval > 0 ? s.SampleInterval : 2;
    setup.unit = unit ? unit : imperialUnit(s.LoggerUnit) ? 'I' : 'M';
    setup.selection = s.ChannelMask | (profile.airVelocity ? s.DataSelection & 0x3F00 : 0);
    setup.start = 2;
    setup.startMode = 2;
    return setup;
}

}  // namespace

LiveSchedule liveSchedule(int interval, char unit) {
    const SetupCommand setup = liveSetup(interval, unit);
    return {setup.interval, setup.points};
}

int startLiveMonitoring(int interval, char unit) {
    const SetupCommand setup = liveSetup(interval, unit);
    logger().StartModeChoice = 2;
    logger().beginLiveMonitoring(setup);
    return setup.interval;
}

void queueReportedSchedule(const LoggerStatus &status) {
    // The status tells the values held, not how many the logger was set to take: it logs up
    // to its whole memory again, as 'vrx setup' programs it without --points.
    SetupCommand command;
    command.points = modelProfile(status.deviceType).pointsMaximum;
    command.interval = status.interval;
    command.unit = imperialUnit(status.unit) ? 'I' : 'M';
    command.selection = status.selection;
    command.start = 1;
    command.startMode = 1;
    logger().StartModeChoice = command.startMode;
    logger().queue(command);
}

void stopLiveMonitoring() {
    if (logger().LinkFlags & RealTimeActive) logger().stopLiveMonitoring();
}

bool stopPending() { return logger().queued<StopCommand>(); }

std::string storeReading() {
    const std::string time = TimeStr();
    uint32_t timeCode = 0;
    rtc2CRtcWCheck(dateStr(), time.c_str(), timeCode);
    if (!logger().storeLiveReading(timeCode)) return {};
    const RecordSet &set = link().records;
    const int i = set.RecordStore.RecordCount - 1;
    return timeText(set.RecordStore.TimeCodes[i]) + "," + dataFileRecordValues(set, i);
}

const RecordSet &linkRecords() { return link().records; }

bool liveEnded() {
    if (!logger().liveEndReached() || !(logger().LinkFlags & RealTimeActive)) return false;
    logger().endLiveMonitoring();
    return true;
}

// ---- Setup ----------------------------------------------------------------------------------

bool queueIdentifier(const std::string &identifier, int sleep) {
    IdentifierCommand command;
    if (!acceptIdentifier(identifier, sleep, command)) return false;
    logger().queue(command);
    link().sent.identifier = command.identifier;
    return true;
}

void queueClock(const std::string &date, const std::string &time) {
    logger().queue(acceptClock(date, time));
}

bool queueSchedule(const ScheduleEntries &entries) {
    SetupCommand command;
    if (!acceptSchedule(info(), entries, command)) return false;
    logger().StartModeChoice = command.startMode;
    logger().queue(command);
    SentSettings &sent = link().sent;
    sent.interval = command.interval;
    sent.unit = command.unit;
    sent.selection = command.selection;
    sent.start = static_cast<uint32_t>(command.start);
    return true;
}

int queueAlarms(const AlarmEntries &entries) {
    AlarmCommand command;
    const int commands = acceptAlarms(info(), entries, command);
    if (commands > 0) logger().queue(command);
    return commands;
}

void withdrawCommands() {
    LoggerLink &l = logger();
    l.cancel<IdentifierCommand>();
    l.cancel<ClockCommand>();
    l.cancel<SetupCommand>();
    l.cancel<AlarmCommand>();
}

bool commandsPending() { return logger().commandPending(); }

SentSettings sentSettings() { return link().sent; }

int selectionAsReported(int selection) {
    LoggerInfo reported = info();
    reported.DataSelection = selection;
    acceptStatus(reported);
    return reported.DataSelection;
}

// ---- Probing a port -------------------------------------------------------------------------

bool beginProbing() { return freshLink(); }

void endProbing() {}

// The identify command goes out each tick; nothing else does.
Probe probePort(int com, const std::string &path) {
    Probe p;
    p.done = true;
    LoggerLink &l = logger();
    l.setTransport(nullptr);
    l.LinkFlags &= static_cast<uint8_t>(~(Identified | StatusKnown));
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
        if ((l.LinkFlags & Identified) || since.elapsed() > kQuietMs ||
            !(GetComLineStatus(com) & kComLineAlive)) {
            loop.quit();
            return;
        }
        if (since.elapsed() - lastSent >= kTickMs) {
            lastSent = since.elapsed();
            l.linkEventHandler(LinkEventIdentify);
        }
    });
    watch.start();
    loop.exec();
    watch.stop();
    if (l.LinkFlags & Identified) {
        p.answered = true;
        p.model = printable(l.info().ModelCode);
        p.identifier = printable(l.info().LoggerIdentifier);
        p.deviceType = l.info().DeviceType;
    } else if (!(GetComLineStatus(com) & kComLineAlive)) {
        p.reason = "the line hung up";
    } else {
        p.reason = "no answer within " + std::to_string(kQuietMs / 1000) + " s";
    }
    CloseCom(com);
    l.PortReady = false;
    l.LinkFlags &= static_cast<uint8_t>(~(Identified | StatusKnown));
    return p;
}

}  // namespace batch
