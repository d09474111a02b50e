// The headless commands: no window and no widget. A QCoreApplication runs the serial layer; the
// program reads its settings and texts, opens the port it was given and sets up its state as
// the window's start-up does; a timer with the main window's period ticks the link sequencer.
// A watch timer follows the link state, starts the download the way the start button does, or
// accepts the logger settings the way the settings dialog's OK buttons do, shows the progress,
// and ends the event loop with the command's exit status. What the domain reports goes to
// standard error (pop-ups) or nowhere (the message line).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <QtGlobal>

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "batch/Batch.h"
#include "core/DomainEvents.h"
#include "core/Vrx.h"
#include "devices/LoggerProgram.h"
#include "devices/LoggerSetup.h"
#include "devices/LoggerSetupView.h"
#include "devices/meter.h"
#include "files/DataFile.h"
#include "files/Report.h"
#include "link/Command.h"
#include "link/Link.h"
#include "link/Serial.h"
#include "locale/Catalogue.h"
#include "measure/LiveReading.h"
#include "measure/RecordStore.h"
#include "measure/Statistics.h"
#include "platform/PortDiagnosis.h"
#include "platform/Rs232.h"
#include "time/Clock.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWatchMs = 20;
// The main window's timer period: the link sequencer ticks as often as in the window.
constexpr int kTickMs = 250;
constexpr qint64 kQuietMs = static_cast<qint64>(kBatchQuietSeconds * 1000);
constexpr int kBarWidth = 30;
// The COM number a port given as a device path is opened under (mapped for this run only).
constexpr int kDevicePort = 1;

enum class Phase { Waiting, Downloading, Monitoring, Stopping, Sending, Done };

// Set by SIGINT and SIGTERM; the watch timer acts on it.
volatile std::sig_atomic_t gInterrupted = 0;
extern "C" void interrupted(int) { gInterrupted = 1; }

struct Run {
    BatchOptions opt;
    const char *name = "vrx";  // "vrx info" / "vrx download" in messages
    int port = kDevicePort;
    std::string device;  // the path the port resolves to
    bool opened = false;
    QElapsedTimer clock;
    Phase phase = Phase::Waiting;
    qint64 waitingSince = 0;   // start of the wait for the identify reply
    qint64 identifiedAt = -1;  // when the identify reply arrived
    qint64 downloadSince = 0;  // when the start command was given
    qint64 lastRecordAt = -1;  // when the last stored record arrived
    bool complete = false;     // the announced values have all arrived
    long extraRecords = 0;     // records that came after the download was complete
    int result = -1;
    // Monitoring.
    long readings = 0;          // readings stored and printed
    qint64 monitorSince = 0;    // when the setup command was queued
    qint64 lastReadingAt = -1;  // when the last reading arrived
    qint64 stopSentAt = -1;     // when the stop command went out
    int stopResult = BatchOk;   // the exit status once the stop has gone out
    const char *stopReason = "";
    // Setup.
    bool readingBack = false;  // the settings have gone out; identify and status once more
    std::string popupContext;  // names the option a pop-up refuses ("--start-at")
    // Progress display.
    bool tty = false;
    bool barShown = false;  // a bar line without its line break is on the terminal
    int lastPercent = -1;
    qint64 lastDrawAt = -1;
};

Run &run() {
    static Run r;
    return r;
}

qint64 nowMs() { return run().clock.elapsed(); }

// ---- Messages on stderr ------------------------------------------------------------------

void endBar() {
    Run &r = run();
    if (r.barShown) {
        std::fputc('\n', stderr);
        r.barShown = false;
    }
}

void printLine(const std::string &text) {
    endBar();
    std::fprintf(stderr, "%s: %s\n", run().name, text.c_str());
    std::fflush(stderr);
}

void finish(int code) {
    Run &r = run();
    if (r.result >= 0) return;
    r.result = code;
    r.phase = Phase::Done;
    QCoreApplication::exit(code);
}

void fail(int code, const std::string &reason) {
    if (run().result >= 0) return;
    printLine(reason);
    finish(code);
}

// The records the logger announced: its values divided by the values one record carries (known
// once a record has arrived); 0 while unknown.
int expectedRecords() {
    const RecordStoreT &rs = AppState.RecordStore;
    if (rs.RecordCount <= 0 || rs.ValueCount <= 0) return 0;
    const int perRecord = rs.ValueCount / rs.RecordCount;
    if (perRecord <= 0) return 0;
    return (AppState.LoggedPoints + perRecord - 1) / perRecord;
}

std::string received() {
    const RecordStoreT &rs = AppState.RecordStore;
    char text[128];
    std::snprintf(text, sizeof text, "%d of %d values (%d record%s)", rs.ValueCount,
                  AppState.LoggedPoints, rs.RecordCount, rs.RecordCount == 1 ? "" : "s");
    return text;
}

void showProgress(bool last) {
    Run &r = run();
    if (r.opt.quiet) return;
    const RecordStoreT &rs = AppState.RecordStore;
    const int total = AppState.LoggedPoints;
    int percent = total > 0 ? static_cast<int>(std::min<long long>(
                                  100, static_cast<long long>(rs.ValueCount) * 100 / total))
                            : 100;
    if (last && r.complete) percent = 100;
    const qint64 now = nowMs();
    if (r.tty) {
        // Redrawn in place, at most five times a second while the percentage stands.
        if (!last && percent == r.lastPercent && now - r.lastDrawAt < 200) return;
    } else {
        // Into a log: one line at each new tenth, and the last state.
        const bool newTenth = r.lastPercent < 0 || percent / 10 != r.lastPercent / 10;
        if (!newTenth && !(last && percent != r.lastPercent)) return;
    }
    r.lastPercent = percent;
    r.lastDrawAt = now;

    char bar[kBarWidth + 1];
    const int filled = percent * kBarWidth / 100;
    for (int i = 0; i < kBarWidth; ++i) bar[i] = i < filled ? '#' : '.';
    bar[kBarWidth] = '\0';
    const int expected = expectedRecords();
    char records[48];
    if (expected > 0)
        std::snprintf(records, sizeof records, "%d/%d records", rs.RecordCount, expected);
    else
        std::snprintf(records, sizeof records, "%d records", rs.RecordCount);
    if (r.tty) {
        std::fprintf(stderr, "\rdownload [%s] %3d%%  %s   ", bar, percent, records);
        r.barShown = true;
        if (last) endBar();
    } else {
        std::fprintf(stderr, "download [%s] %3d%%  %s\n", bar, percent, records);
    }
    std::fflush(stderr);
}

// ---- Hooks into the program -------------------------------------------------------------

// Start-up opens the one port the command names, with the logger's line settings.
void openGivenPort() {
    Run &r = run();
    AppState.PortNumber = r.port;
    AppState.BaudRate = 38400;
    AppState.Parity = 0;
    AppState.DataBits = 8;
    AppState.StopBits = 1;
    AppState.PortReady = false;
    r.opened = openComPort();
}

// Each stored record goes to the record store as in the window. Once the announced values are
// all there the record set is what gets saved; records the logger sends beyond them are
// counted, not stored, so the file does not depend on when the save runs.
void recordArrived() {
    Run &r = run();
    if (r.phase == Phase::Downloading && r.complete) {
        ++r.extraRecords;
        return;
    }
    updatePoint();
    if (r.phase == Phase::Downloading) {
        r.lastRecordAt = nowMs();
        if (AppState.RecordStore.ValueCount >= AppState.LoggedPoints) r.complete = true;
    }
}

// Replies acted on without a window: the state the window's handlers keep, nothing shown.
void identified() { acceptIdentify(); }
void statusArrived() {
    acceptStatus();
    limitLoggedPoints();
}
void readingArrived() {}  // no real-time monitoring here

// The domain's pop-ups go to standard error like the runtime's (one line, "title: text"); the
// message line has no place here, the progress is shown instead.
class BatchEvents : public DomainEvents {
public:
    explicit BatchEvents(BatchUser &user) : user_(user) {}
    void showMessage(const char *) override {}
    void redrawRecords() override {}
    void refreshPanelLayout() override {}
    void showPopup(const char *title, const char *text) override {
        std::string heading = title ? title : "";
        // A pop-up that refuses an option of vrx setup names it: "vrx setup: --id: Identifier:
        // ...".
        const std::string &context = run().popupContext;
        if (!context.empty()) heading = std::string(run().name) + ": " + context + ": " + heading;
        user_.message(heading, text ? text : "");
    }
    void showScheduleText(const char *) override {}

private:
    BatchUser &user_;
};

// ---- The commands -----------------------------------------------------------------------

std::string printable(const char *text) {
    std::string out;
    for (const char *p = text; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        out += c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
    }
    return out;
}

// Length of the well-formed UTF-8 sequence at p (2 .. 4 bytes), or 0.
int utf8Sequence(const unsigned char *p) {
    int n = 0;
    if (p[0] >= 0xC2 && p[0] <= 0xDF)
        n = 2;
    else if (p[0] >= 0xE0 && p[0] <= 0xEF)
        n = 3;
    else if (p[0] >= 0xF0 && p[0] <= 0xF4)
        n = 4;
    for (int k = 1; k < n; ++k)
        if ((p[k] & 0xC0) != 0x80) return 0;  // also stops at the terminator
    // Overlong forms, surrogates and code points beyond U+10FFFF.
    if ((p[0] == 0xE0 && p[1] < 0xA0) || (p[0] == 0xED && p[1] >= 0xA0) ||
        (p[0] == 0xF0 && p[1] < 0x90) || (p[0] == 0xF4 && p[1] >= 0x90))
        return 0;
    return n;
}

// A JSON string: the language file's UTF-8 texts as they are; control characters and bytes
// that are no UTF-8 (an identifier's) escaped one by one.
std::string jsonText(const char *text) {
    std::string out = "\"";
    for (const char *p = text; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        const int sequence =
            c >= 0x80 ? utf8Sequence(reinterpret_cast<const unsigned char *>(p)) : 0;
        if (sequence > 0) {
            out.append(p, static_cast<size_t>(sequence));
            p += sequence - 1;
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Date and time of a logger time code, "YYYY-MM-DD HH:MM:SS".
std::string timeText(uint32_t code) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
    cRtc2BRtc(code, y, mo, d, h, mi, sec);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, h, mi, sec);
    return text;
}

// What a box of the logger settings means for the connected model.
struct BoxMeaning {
    int box;
    std::string label;
    bool fixed;
};

// The selection boxes the logger settings show, with their labels.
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

// The alarm boxes the model offers: boxes 1 and 3 by their labels (with the limit field's where
// the model gives one), boxes 2 and 4 as the low limits beside them.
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

// The status as "key: value" lines or one JSON object; `boxes` adds what the logger settings'
// boxes mean.
void printInfo(bool boxes) {
    const Run &r = run();
    const std::string start = timeText(AppState.StartTimeCode);
    const char unit[2] = {AppState.LoggerUnit, '\0'};
    const std::vector<BoxMeaning> select = boxes ? selectionBoxes() : std::vector<BoxMeaning>{};
    const std::vector<BoxMeaning> alarm = boxes ? alarmBoxes() : std::vector<BoxMeaning>{};
    if (r.opt.json) {
        auto array = [](const std::vector<BoxMeaning> &list, bool fixed) {
            std::string text = "[";
            for (const BoxMeaning &b : list) {
                if (text.size() > 1) text += ", ";
                text += "{\"box\": " + std::to_string(b.box) +
                        ", \"label\": " + jsonText(b.label.c_str());
                if (fixed) text += std::string(", \"fixed\": ") + (b.fixed ? "true" : "false");
                text += "}";
            }
            return text + "]";
        };
        std::string boxText;
        if (boxes)
            boxText =
                ", \"select\": " + array(select, true) + ", \"alarm\": " + array(alarm, false);
        std::printf(
            "{\"model\": %s, \"device_type\": %d, \"identifier\": %s, \"version\": %s, "
            "\"unit\": %s, \"points\": %d, \"interval\": %d, \"start\": \"%s\", "
            "\"selection\": %d%s}\n",
            jsonText(AppState.ModelCode).c_str(), static_cast<int>(AppState.DeviceType),
            jsonText(AppState.LoggerIdentifier).c_str(), jsonText(AppState.VersionText).c_str(),
            jsonText(unit).c_str(), AppState.LoggedPoints, AppState.SampleInterval, start.c_str(),
            AppState.DataSelection, boxText.c_str());
    } else {
        std::printf("model: %s\n", printable(AppState.ModelCode).c_str());
        std::printf("device_type: %d\n", static_cast<int>(AppState.DeviceType));
        std::printf("identifier: %s\n", printable(AppState.LoggerIdentifier).c_str());
        std::printf("version: %s\n", printable(AppState.VersionText).c_str());
        std::printf("unit: %s\n", printable(unit).c_str());
        std::printf("points: %d\n", AppState.LoggedPoints);
        std::printf("interval: %d\n", AppState.SampleInterval);
        std::printf("start: %s\n", start.c_str());
        std::printf("selection: 0x%X\n", static_cast<unsigned>(AppState.DataSelection));
        for (const BoxMeaning &b : select)
            std::printf("select %d: %s%s\n", b.box, printable(b.label.c_str()).c_str(),
                        b.fixed ? " (fixed)" : "");
        for (const BoxMeaning &b : alarm)
            std::printf("alarm %d: %s\n", b.box, printable(b.label.c_str()).c_str());
    }
    std::fflush(stdout);
}

void saveRecords() {
    Run &r = run();
    const int result = saveDataFile(r.opt.output.c_str());
    if (result != DataFileOk) {
        const int error = errno;
        fail(BatchOutputError, "cannot write " + r.opt.output +
                                   (error ? std::string(": ") + std::strerror(error) : ""));
        return;
    }
    // As the window's save command: the record set counts as saved.
    AppState.LinkFlags &= static_cast<uint8_t>(~(DownloadUnsaved | RealTimeUnsaved));
    sendUserMessage(Txt("MSG5"));
    if (!r.opt.quiet) {
        const RecordStoreT &rs = AppState.RecordStore;
        char text[160];
        std::snprintf(text, sizeof text, "%d records (%d values) of %s %s written to ",
                      rs.RecordCount, rs.ValueCount, printable(AppState.ModelCode).c_str(),
                      printable(AppState.LoggerIdentifier).c_str());
        printLine(text + r.opt.output);
        if (r.extraRecords > 0)
            printLine("note: the logger sent " + std::to_string(r.extraRecords) +
                      " more record(s) than it announced; they are not in the file");
    }
    finish(BatchOk);
}

// ---- Monitoring -----------------------------------------------------------------------------

void monitorProgress(bool last) {
    Run &r = run();
    if (r.opt.quiet) return;
    const qint64 now = nowMs();
    if (r.tty) {
        if (!last && now - r.lastDrawAt < 200) return;
        std::fprintf(stderr, "\rmonitor: %ld reading%s   ", r.readings, r.readings == 1 ? "" : "s");
        r.barShown = true;
        if (last) endBar();
    } else {
        if (!last && r.readings % 1000 != 0) return;
        std::fprintf(stderr, "monitor: %ld reading%s\n", r.readings, r.readings == 1 ? "" : "s");
    }
    r.lastDrawAt = now;
    std::fflush(stderr);
}

// Saves what monitoring received (with --output) and ends with `result`.
void finishMonitoring(int result, const std::string &reason) {
    Run &r = run();
    if (r.result >= 0) return;
    monitorProgress(true);
    if (!r.opt.output.empty()) {
        if (saveDataFile(r.opt.output.c_str()) != DataFileOk) {
            const int error = errno;
            fail(BatchOutputError, "cannot write " + r.opt.output +
                                       (error ? std::string(": ") + std::strerror(error) : ""));
            return;
        }
        AppState.LinkFlags &= static_cast<uint8_t>(~(DownloadUnsaved | RealTimeUnsaved));
    }
    if (result != BatchOk) {
        printLine(reason);
    } else if (!r.opt.quiet) {
        std::string text = std::to_string(r.readings) + " reading" + (r.readings == 1 ? "" : "s");
        if (!r.opt.output.empty()) text += " saved to " + r.opt.output;
        if (!reason.empty()) text += " (" + reason + ")";
        printLine(text);
    }
    if (result != BatchOk && !r.opt.output.empty() && !r.opt.quiet)
        printLine(std::to_string(r.readings) + " reading(s) saved to " + r.opt.output);
    finish(result);
}

// Stops monitoring as the start button does: the stop command goes out on the next tick.
void requestStop(int result, const char *reason) {
    Run &r = run();
    if (r.phase != Phase::Monitoring) return;
    if (AppState.LinkFlags & RealTimeActive) stopLiveMonitoring();
    r.phase = Phase::Stopping;
    r.stopResult = result;
    r.stopReason = reason;
}

// A "v" reply while monitoring: stored as the window stores it, printed at once.
void monitorReading() {
    Run &r = run();
    const std::string time = TimeStr();
    uint32_t timeCode = 0;
    rtc2CRtcWCheck(dateStr(), time.c_str(), timeCode);
    if (!storeLiveReading(timeCode)) {
        requestStop(BatchOk, "the record set is full");
        return;
    }
    const int i = AppState.RecordStore.RecordCount - 1;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
    cRtc2BRtc(AppState.RecordStore.TimeCodes[i], y, mo, d, h, mi, sec);
    std::printf("%04d-%02d-%02d %02d:%02d:%02d,%s\n", y, mo, d, h, mi, sec,
                dataFileRecordValues(i).c_str());
    std::fflush(stdout);
    ++r.readings;
    r.lastReadingAt = nowMs();
    monitorProgress(false);
    if (liveEndReached() && (AppState.LinkFlags & RealTimeActive)) {
        endLiveMonitoring();
        requestStop(BatchOk, "the logger sent all the points it was set up for");
    } else if (r.opt.count > 0 && r.readings >= r.opt.count) {
        requestStop(BatchOk, "");
    }
}

// Start mode 2 as the logger settings dialog's OK gives it: the setup command with the
// interval, the unit, the model's points maximum and every channel; monitoring starts at once.
void startMonitoring() {
    Run &r = run();
    const ModelProfile &profile = modelProfile(AppState.DeviceType);
    const bool imperial = AppState.LoggerUnit == 'I' || AppState.LoggerUnit == 'F';
    AppState.SetupPoints = profile.pointsMaximum;
    AppState.SetupInterval = r.opt.interval > 0            ? r.opt.interval
                             : AppState.SampleInterval > 0 ? AppState.SampleInterval
                                                           : 2;
    AppState.StartModeChoice = 2;
    AppState.RequestedUnit = r.opt.unit ? r.opt.unit : imperial ? 'I' : 'M';
    AppState.SetupSelection =
        AppState.ChannelMask | (profile.airVelocity ? AppState.DataSelection & 0x3F00 : 0);
    AppState.SetupStart = 2;

    beginLiveMonitoring();
    r.phase = Phase::Monitoring;
    r.monitorSince = nowMs();
    if (!r.opt.quiet)
        printLine("monitoring " + printable(AppState.ModelCode) + " " +
                  printable(AppState.LoggerIdentifier) + " every " +
                  std::to_string(AppState.SetupInterval) + " s" +
                  (r.opt.count > 0 ? ", " + std::to_string(r.opt.count) + " readings" : "") +
                  " (Ctrl-C stops)");
}

// ---- Setup ----------------------------------------------------------------------------------

// A refused setting: nothing goes to the logger (what was accepted so far is withdrawn before
// the next tick), the reason on standard error unless a pop-up gave it, exit status 2.
void refuse(const std::string &reason) {
    PendingCommandSet &p = AppState.PendingCommands;
    p.PendingIdentifier = p.PendingClock = p.PendingSetup = false;
    p.PendingAlarmCount = 0;
    run().popupContext.clear();
    if (!reason.empty()) printLine(reason);
    finish(BatchUsage);
}

std::string modelName() { return printable(AppState.ModelCode); }

// A date and time of the command line as the dialog's date and time texts: the date in the
// settings' date order.
struct DialogTime {
    std::string date, time;
};
DialogTime dialogTime(const BatchDateTime &t) {
    char monthFirst[32];
    std::snprintf(monthFirst, sizeof monthFirst, "%02d-%02d-%04d", t.month, t.day, t.year);
    char date[kDateTextCap];
    arrangeDateText(monthFirst, GeneralSettings.DateOrder, date);
    char time[16];
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return {date, time};
}

BatchDateTime pcClock() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {true,          local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
            local.tm_hour, local.tm_min,         local.tm_sec};
}

std::string boxList(int boxes) {
    std::string text;
    for (int n = 1; n <= 6; ++n)
        if (boxes & (1 << (n - 1))) text += (text.empty() ? "" : ", ") + std::to_string(n);
    return text;
}

std::string selectionLabel(int n) {
    for (const BoxMeaning &b : selectionBoxes())
        if (b.box == n) return b.label;
    return "Channel " + std::to_string(n);
}

// Why the dialog would not send these ticks as they are, or "": the boxes that need others (the
// derived quantities both channels, box 4 of some models box 3), and a box whose tick changes
// nothing the logger logs. Only for the models whose selection follows the boxes.
std::string boxesRefused(int ticked) {
    const int type = AppState.DeviceType;
    const LoggerSetup &row = loggerSetup(type);
    if (row.selection == LoggerSetup::ChannelMask) return {};
    const int all = ticked | row.boxesFixed;
    auto selection = [type](int boxes) {
        return setupSelection(type, boxes, AppState.ChannelMask, AppState.FirmwareVersion, 0);
    };
    for (int n = 1; n <= 6; ++n) {
        const int bit = 1 << (n - 1);
        if ((ticked & bit) == 0 || (row.boxesFixed & bit) != 0) continue;
        const std::string box = "box " + std::to_string(n) + " (" + selectionLabel(n) + ")";
        switch (boxRule(type)) {
            case BoxRule::BothChannels:
                if (n >= 3 && (all & 0x03) != 0x03)
                    return "--select: " + box + " needs boxes 1 and 2";
                break;
            case BoxRule::Box4FollowsBox3:
                if (n == 4 && (all & 0x04) == 0) return "--select: " + box + " needs box 3";
                break;
            case BoxRule::UnitChoice:
            case BoxRule::Free:
                break;
        }
        if (selection(all) == selection(all & ~bit))
            return "--select: " + box + " adds nothing to what the " + modelName() +
                   " with firmware " + printable(AppState.VersionText) + " logs";
    }
    return {};
}

// The ticks that give the logger's present selection, preferring those the dialog would send
// and then the most boxes; boxes 1 and 2 when none does.
int presentBoxes(int shown, int unitChoice) {
    const int type = AppState.DeviceType;
    int best = -1;
    for (int ticked = shown;; ticked = (ticked - 1) & shown) {
        const int selection = setupSelection(type, ticked, AppState.ChannelMask,
                                             AppState.FirmwareVersion, unitChoice);
        if (selection == AppState.DataSelection && boxesRefused(ticked).empty() &&
            (best < 0 || std::popcount(static_cast<unsigned>(ticked)) >
                             std::popcount(static_cast<unsigned>(best))))
            best = ticked;
        if (ticked == 0) break;
    }
    return best >= 0 ? best : 0x03 & shown;
}

// The schedule page's entries from the options and the dialog's opening values; false when a
// setting is refused (the reason already given).
bool scheduleEntries(const BatchSetupEntries &e, ScheduleEntries &s) {
    Run &r = run();
    const int type = AppState.DeviceType;
    const ModelProfile &profile = modelProfile(type);
    const LoggerSetup &row = loggerSetup(type);
    const int32_t maximum = profile.pointsMaximum;

    s.interval = e.interval >= 0 ? e.interval : AppState.SampleInterval;
    s.unit = e.unit ? e.unit : AppState.LoggerUnit == 'I' || AppState.LoggerUnit == 'F' ? 'I' : 'M';
    s.startMode = e.startAt.given ? kScheduledStart : e.startMode > 0 ? e.startMode : 1;
    const StartModeItems modes = startModeItems(type, AppState.FirmwareVersion);
    if (std::none_of(modes.items.begin(), modes.items.begin() + modes.count,
                     [&s](const StartModeItem &item) { return item.value == s.startMode; })) {
        refuse("--start-mode: the " + modelName() + " with firmware " +
               printable(AppState.VersionText) + " has no start mode " +
               std::to_string(s.startMode));
        return false;
    }

    if (e.unitChoice != 0 && !profile.airVelocity) {
        refuse("--unit-choice: the " + modelName() + " has no air velocity channel");
        return false;
    }
    s.unitChoice = e.unitChoice != 0                        ? e.unitChoice
                   : (AppState.DataSelection & 0x3F00) != 0 ? AppState.DataSelection & 0x3F00
                                                            : 0x100;
    const int shown = row.boxesShown & ~setupLabels(type).selectHidden;
    if (e.ticked >= 0) {
        if (const int missing = e.ticked & ~shown; missing != 0) {
            refuse("--select: the " + modelName() + " shows no selection box " + boxList(missing) +
                   " (see 'vrx info')");
            return false;
        }
        if (const std::string why = boxesRefused(e.ticked); !why.empty()) {
            refuse(why);
            return false;
        }
        s.ticked = e.ticked;
    } else {
        s.ticked = presentBoxes(shown, s.unitChoice);
    }
    if (e.unitChoice != 0 && ((s.ticked | row.boxesFixed) & 0x04) == 0) {
        refuse("--unit-choice needs selection box 3 (" + selectionLabel(3) + ")");
        return false;
    }

    if (e.pointsGiven && (e.points < 1 || e.points > maximum)) {
        refuse("--points: the " + modelName() + " takes 1 to " + std::to_string(maximum) +
               " points, not " + std::to_string(e.points));
        return false;
    }
    s.points = e.pointsGiven ? static_cast<int32_t>(e.points) : maximum;

    if (e.startAt.given) {
        const DialogTime start = dialogTime(e.startAt);
        s.startDate = start.date;
        s.startTime = start.time;
    }
    if (e.stopAt.given) {
        // As the dialog computes the points from the stop: the start checked, then the stop.
        const DialogTime stop = dialogTime(e.stopAt);
        uint32_t startCode = 0, stopCode = 0;
        r.popupContext = "--start-at";
        if (!scheduleStartCode(s.startDate, s.startTime, startCode)) {
            refuse("");
            return false;
        }
        r.popupContext = "--stop-at";
        if (!scheduleStartCode(stop.date, stop.time, stopCode)) {
            refuse("");
            return false;
        }
        r.popupContext.clear();
        const int logged = loggedChannels(type, AppState.ChannelCount, s.ticked);
        const PointsForStop points =
            pointsForStop(startCode, stopCode, s.interval, logged, maximum);
        switch (points.result) {
            case PointsForStop::TooMany: {
                r.popupContext = "--stop-at";
                char text[160];
                std::snprintf(text, sizeof text, "%s: %lld", Txt("WARN8"),
                              static_cast<long long>(points.points));
                domainEvents().showPopup(Txt("ERROR2"), text);
                refuse("");
                return false;
            }
            case PointsForStop::Ok:
                s.points = static_cast<int32_t>(points.points);
                break;
            case PointsForStop::NoChange:
                if (!r.opt.quiet)
                    printLine(
                        "note: the stop is not after the start (or the interval is 0); "
                        "the points stay " +
                        std::to_string(s.points));
                break;
        }
    }
    return true;
}

// The alarm page's entries; false when refused.
bool alarmEntries(const BatchSetupEntries &e, AlarmEntries &a) {
    const int type = AppState.DeviceType;
    const int offered = loggerSetup(type).alarms;
    const char *option = e.alarmTicked != 0 ? "--alarm" : "--no-alarms";
    if (offered == 0) {
        refuse(std::string(option) + ": the " + modelName() + " has no alarms");
        return false;
    }
    if (const int missing = e.alarmTicked & ~offered; missing != 0) {
        refuse("--alarm: the " + modelName() + " offers no alarm box " + boxList(missing) +
               " (see 'vrx info')");
        return false;
    }
    const bool firstAlwaysOn = alarmRule(type) == AlarmRule::FirstAlwaysOn;
    if (firstAlwaysOn && e.alarmTicked == 0) {
        refuse("--no-alarms: the " + modelName() +
               " keeps alarm 1 on; set its limit with --alarm 1=VALUE");
        return false;
    }
    a.ticked = e.alarmTicked | (firstAlwaysOn ? 0x01 : 0);
    const std::array<LimitFieldSetting, 4> fields = limitFieldSettings(type);
    for (size_t k = 0; k < 4; ++k) {
        const LimitFieldSetting &field = fields[k];
        if ((e.alarmTicked & (1 << k)) == 0) {
            a.limits[k] = std::isnan(field.value) ? 0.0 : field.value;
            continue;
        }
        const double limit = e.limits[k];
        const bool belowMin = !std::isnan(field.min) && limit < field.min;
        const bool aboveMax = !std::isnan(field.max) && limit > field.max;
        if (belowMin || aboveMax) {
            char text[200];
            std::snprintf(text, sizeof text, "--alarm %zu: the limit goes %s %g on the %s, not %g",
                          k + 1, belowMin ? "down to" : "up to", belowMin ? field.min : field.max,
                          modelName().c_str(), limit);
            refuse(text);
            return false;
        }
        a.limits[k] = limit;
    }
    return true;
}

// The settings dialog's OK buttons with the command line's entries: the entries checked, then
// accepted by the functions the dialog calls; the sequencer sends the commands on the next
// ticks in its own order.
void applySetup() {
    Run &r = run();
    const BatchSetupEntries &e = r.opt.setup;
    const int type = AppState.DeviceType;
    if (modelProfile(type).noLoggerSetup) {
        refuse("the " + modelName() + " cannot be set up from this program");
        return;
    }
    ScheduleEntries schedule;
    if (e.schedule && !scheduleEntries(e, schedule)) return;
    AlarmEntries alarms;
    if (e.alarms && !alarmEntries(e, alarms)) return;
    if (e.sleep >= 0 && !sleepModeShown(type)) {
        refuse("--sleep: the " + modelName() + " has no sleep mode");
        return;
    }
    DialogTime clock;
    if (e.clock) {
        // The clock command checks its texts only when it is composed; checked here first, so
        // that a refused clock stops everything.
        clock = dialogTime(e.clockAt.given ? e.clockAt : pcClock());
        uint32_t code = 0;
        if (rtc2CRtcWCheck(clock.date.c_str(), clock.time.c_str(), code) != ClockOk) {
            r.popupContext = "--clock";
            domainEvents().showPopup(Txt("MSG16"), Txt("WARN9"));
            refuse("");
            return;
        }
    }

    std::vector<std::string> sending;
    if (e.identifierGiven || e.sleep >= 0) {
        r.popupContext = "--id";
        const std::string identifier = e.identifierGiven ? e.identifier : AppState.LoggerIdentifier;
        if (!acceptIdentifier(identifier, e.sleep > 0 ? 1 : 0)) {
            refuse("");
            return;
        }
        sending.emplace_back(e.sleep >= 0 ? "identifier and sleep mode" : "identifier");
    }
    if (e.clock) {
        acceptClock(clock.date, clock.time);
        sending.push_back("clock " + clock.date + " " + clock.time);
    }
    if (e.schedule) {
        r.popupContext = "--start-at";
        if (!acceptSchedule(schedule)) {
            refuse("");
            return;
        }
        sending.emplace_back("schedule");
    }
    r.popupContext.clear();
    if (e.alarms) {
        const int commands = acceptAlarms(alarms);
        sending.push_back(commands > 1 ? "alarms (" + std::to_string(commands) + " commands)"
                                       : "alarms");
    }
    if (!r.opt.quiet) {
        std::string text;
        for (size_t k = 0; k < sending.size(); ++k)
            text += (k == 0 ? "" : k + 1 == sending.size() ? " and " : ", ") + sending[k];
        printLine("setting up " + modelName() + " " + printable(AppState.LoggerIdentifier) + ": " +
                  text);
    }
    r.phase = Phase::Sending;
}

// The selection as the logger would report it: the status update's own masking applied to it.
int selectionAsReported(int selection) {
    const int reported = AppState.DataSelection;
    AppState.DataSelection = selection;
    acceptStatus();
    const int masked = AppState.DataSelection;
    AppState.DataSelection = reported;
    return masked;
}

bool imperial(char unit) { return unit == 'I' || unit == 'F'; }
std::string unitText(char unit) {
    return std::string(imperial(unit) ? "imperial" : "metric") + " (" + unit + ")";
}

// The read-back: what the logger now reports, compared with what was sent (the fields it
// reports, of the commands that went out).
void checkSetup() {
    const Run &r = run();
    const BatchSetupEntries &e = r.opt.setup;
    printInfo(false);
    std::vector<std::string> differ;
    auto compare = [&differ](const char *field, const std::string &sent,
                             const std::string &reported) {
        if (sent != reported)
            differ.push_back(std::string(field) + ": sent " + sent + ", logger reports " +
                             reported);
    };
    const AppStateRecord &s = AppState;
    if (e.identifierGiven) compare("identifier", s.NewIdentifier, printable(s.LoggerIdentifier));
    if (e.schedule) {
        compare("interval", std::to_string(s.SetupInterval), std::to_string(s.SampleInterval));
        if (imperial(s.RequestedUnit) != imperial(s.LoggerUnit))
            differ.push_back("unit: sent " + unitText(s.RequestedUnit) + ", logger reports " +
                             unitText(s.LoggerUnit));
        char sent[16], reported[16];
        std::snprintf(sent, sizeof sent, "0x%X",
                      static_cast<unsigned>(selectionAsReported(s.SetupSelection)));
        std::snprintf(reported, sizeof reported, "0x%X", static_cast<unsigned>(s.DataSelection));
        compare("selection", sent, reported);
    }
    if (e.startAt.given)
        compare("start", timeText(static_cast<uint32_t>(s.SetupStart)), timeText(s.StartTimeCode));
    for (const std::string &line : differ) printLine(line);
    if (!differ.empty()) {
        finish(BatchSetupMismatch);
        return;
    }
    if (!r.opt.quiet) printLine("the logger reports the settings sent");
    finish(BatchOk);
}

// The logger has identified itself and reported its status.
void ready() {
    Run &r = run();
    if (r.opt.command == BatchCommand::Setup) {
        if (r.readingBack)
            checkSetup();
        else
            applySetup();
        return;
    }
    if (r.opt.command == BatchCommand::Monitor) {
        startMonitoring();
        return;
    }
    if (r.opt.command == BatchCommand::Info) {
        printInfo(true);
        finish(BatchOk);
        return;
    }
    if (AppState.LoggedPoints <= 0) {
        clearLoggedData();
        if (!r.opt.quiet) printLine("the logger holds no records");
        r.complete = true;
        saveRecords();
        return;
    }
    // As the start button: clears the record set and queues the download command.
    r.phase = Phase::Downloading;
    r.downloadSince = nowMs();
    startDownload();
    showProgress(false);
}

void step() {
    Run &r = run();
    static bool inStep = false;
    if (r.result >= 0 || inStep) return;
    inStep = true;
    struct Leave {
        ~Leave() { inStep = false; }
    } leave;
    const qint64 now = nowMs();
    const bool monitoring = r.phase == Phase::Monitoring || r.phase == Phase::Stopping;
    if (gInterrupted) {
        if (r.phase == Phase::Monitoring) {
            requestStop(BatchOk, "interrupted");
        } else if (!monitoring) {
            fail(BatchFailed, "interrupted");
            return;
        }
    }
    const bool downloading = r.phase == Phase::Downloading;
    auto saveWhenComplete = [&r] {
        if (r.phase != Phase::Downloading || !r.complete) return false;
        showProgress(true);
        saveRecords();
        return true;
    };
    if (saveWhenComplete()) return;
    if (downloading) showProgress(false);
    if (!(GetComLineStatus(r.port) & kComLineAlive)) {
        // Lines that arrived before the hang-up are still handled: they may complete it.
        QCoreApplication::processEvents();
        if (saveWhenComplete()) return;
        if (monitoring) {
            finishMonitoring(BatchLinkLost, "lost the connection to the logger on " + r.opt.port +
                                                " (hang-up) after " + std::to_string(r.readings) +
                                                " reading(s)");
            return;
        }
        fail(BatchLinkLost, "lost the connection to the logger on " + r.opt.port +
                                (downloading ? " (hang-up) after " + received() : " (hang-up)"));
        return;
    }
    const bool identified = AppState.LinkFlags & Identified;
    if (!monitoring && now >= static_cast<qint64>(r.opt.timeout * 1000)) {
        char limit[32];
        std::snprintf(limit, sizeof limit, "%g s", r.opt.timeout);
        if (!identified)
            fail(BatchNoAnswer, "no answer from the logger on " + r.opt.port + " within " + limit);
        else
            fail(BatchTimeout, std::string("timed out after ") + limit +
                                   (downloading ? ": received " + received()
                                                : " before the logger reported its status"));
        return;
    }
    switch (r.phase) {
        case Phase::Waiting:
            if (!identified) {
                if (now - r.waitingSince > kQuietMs)
                    fail(BatchNoAnswer, "no answer from the logger on " + r.opt.port +
                                            (r.readingBack ? " after the settings were sent" : ""));
            } else if (!(AppState.LinkFlags & StatusKnown)) {
                if (r.identifiedAt < 0) r.identifiedAt = now;
                if (now - r.identifiedAt > kQuietMs)
                    fail(BatchNoAnswer,
                         "the logger on " + r.opt.port + " identified itself but sent no status");
            } else {
                ready();
            }
            break;
        case Phase::Downloading: {
            const qint64 last = std::max(r.lastRecordAt, r.downloadSince);
            if (now - last > kQuietMs)
                fail(BatchIncomplete,
                     "the logger sent fewer values than it announced: " + received() +
                         ", then nothing for " + std::to_string(kQuietMs / 1000) + " s");
            break;
        }
        case Phase::Monitoring: {
            // A logger that stops sending readings: what came is saved.
            const qint64 last = std::max(r.lastReadingAt, r.monitorSince);
            const qint64 allowed = AppState.SampleInterval * 1000LL * 2 + kQuietMs;
            if (now - last > allowed)
                finishMonitoring(BatchIncomplete, "the logger stopped sending readings after " +
                                                      std::to_string(r.readings) + " reading(s)");
            break;
        }
        case Phase::Sending:
            // The sequencer hands the queued commands out one a tick; once the last has gone the
            // logger is identified and asked for its status again.
            if (!commandPending()) {
                AppState.LinkFlags &= static_cast<uint8_t>(~(Identified | StatusKnown));
                r.readingBack = true;
                r.phase = Phase::Waiting;
                r.waitingSince = now;
                r.identifiedAt = -1;
            }
            break;
        case Phase::Stopping:
            // The stop command leaves on the next tick; a moment later the line has it.
            if (AppState.PendingCommands.PendingStop) break;
            if (r.stopSentAt < 0) r.stopSentAt = now;
            if (now - r.stopSentAt > 300) finishMonitoring(r.stopResult, r.stopReason);
            break;
        case Phase::Done:
            break;
    }
}

// Qt's own diagnostics (fonts, the offscreen platform) are not for a script's log.
void quietQtMessages(QtMsgType type, const QMessageLogContext &, const QString &text) {
    if (type == QtCriticalMsg || type == QtFatalMsg || std::getenv("VRX_QT_MESSAGES"))
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

// Checks before the logger is asked anything: a download whose file cannot be written would
// otherwise only fail after all records came.
bool outputWritable(const std::string &path, std::string &reason) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        reason = "cannot write " + path + ": it is a directory";
        return false;
    }
    const fs::path p(path);
    const fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
    if (stat(dir.c_str(), &st) != 0) {
        reason = "cannot write " + path + ": the folder " + dir.string() + " does not exist";
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        reason = "cannot write " + path + ": " + dir.string() + " is not a folder";
        return false;
    }
    if (access(dir.c_str(), W_OK | X_OK) != 0) {
        reason = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// The device the port resolves to, or a reason.
bool resolvePort(Run &r, std::string &reason) {
    const int com = batchComNumber(r.opt.port);
    if (com > 0) {
        r.port = com;
        r.device = ComPortDevicePath(com);
        if (r.device.empty()) {
            reason = "cannot open " + r.opt.port +
                     ": it names no device (no [Ports] entry in local.ini and no USB serial "
                     "device for it)";
            return false;
        }
    } else {
        // A bare name would be taken as one under /dev: a relative path is made absolute.
        std::error_code ec;
        r.port = kDevicePort;
        r.device = fs::absolute(r.opt.port, ec).string();
        if (ec) r.device = r.opt.port;
    }
    struct stat st {};
    if (stat(r.device.c_str(), &st) != 0) {
        // Said in the language file's words (the device is gone): texts not read yet are read
        // now.
        if (Txt("PORT7")[0] == '\0') {
            localInit();
            const std::string home = ProjectDir();
            readGeneralSettings(home);
            loadTextCatalogue(home);
        }
        reason = "cannot open " + r.opt.port + ": " + DiagnosePort(r.device);
        return false;
    }
    if (com <= 0) SetComPortMapping(kDevicePort, r.device);
    return true;
}

std::string openFailure(const Run &r) {
    std::string text = "cannot open " + r.opt.port;
    if (r.device != r.opt.port) text += " (" + r.device + ")";
    // In plain words: the device's group, the program holding it, ModemManager, a vanished
    // device.
    const std::string reason = DiagnosePort(r.device);
    if (!reason.empty()) return text + ": " + reason;
    return text + ": the port opened but its line is not usable";
}

}  // namespace

std::string batchJsonText(const std::string &text) { return jsonText(text.c_str()); }

namespace {

// What the data file reader and the report say: pop-ups as lines on standard error; the
// progress of the reading is left out.
class ReportEvents : public DomainEvents {
public:
    explicit ReportEvents(const char *name = "vrx report") : name_(name) {}
    void showMessage(const char *) override {}
    void redrawRecords() override {}
    void refreshPanelLayout() override {}
    void showPopup(const char *title, const char *text) override {
        std::fprintf(stderr, "%s: %s: %s\n", name_, title ? title : "", text ? text : "");
    }
    void showScheduleText(const char *) override {}

private:
    const char *name_;
};

// The settings, the texts and the record set of a command that reads a data file as the Open
// command reads it: BatchOk, or the exit status after its message on standard error.
int readInputDataFile(const char *name, const std::string &input) {
    localInit();
    const std::string home = ProjectDir();
    readGeneralSettings(home);
    loadTextCatalogue(home);
    if (!initProgramState()) {
        std::fprintf(stderr, "%s: not enough memory for the record set\n", name);
        return BatchFailed;
    }
    if (const int read = readDataFile(input.c_str()); read != DataFileOk) {
        const char *why = read == DataFileNotDataFile
                              ? "not a data file of this program (its first line names no model)"
                              : std::strerror(errno ? errno : ENOENT);
        std::fprintf(stderr, "%s: %s: %s\n", name, input.c_str(), why);
        return BatchInputError;
    }
    return BatchOk;
}

// vrx report: the data file read as the Open command reads it, the report written as the
// report command writes it (the template's layout is the same), no viewer.
int runReport(const BatchOptions &o) {
    std::string reason;
    if (!outputWritable(o.output, reason)) {
        std::fprintf(stderr, "vrx report: %s\n", reason.c_str());
        return BatchOutputError;
    }
    ReportEvents events;
    setDomainEvents(&events);
    int status = readInputDataFile("vrx report", o.input);
    const std::string home = ProjectDir();
    if (status == BatchOk) {
        if (!o.quiet)
            std::fprintf(stderr, "vrx report: %d records of %s\n", AppState.RecordStore.RecordCount,
                         o.input.c_str());
        const ReportOutcome r = writeRecordSetReport(o.output, currentReportOptions(home), home);
        if (!r.ok) {
            std::fprintf(stderr, "vrx report: cannot write %s: %s\n", o.output.c_str(),
                         r.error.c_str());
            status = BatchOutputError;
        } else if (!o.quiet) {
            std::fprintf(stderr, "vrx report: %d pages written to %s\n", r.pages, o.output.c_str());
        }
    }
    setDomainEvents(nullptr);
    return status;
}

// ---- vrx stats -------------------------------------------------------------------------------

// A time code from the command line's date and time; false for a date the calendar lacks.
bool statsTimeCode(const BatchDateTime &t, uint32_t &code) {
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > monthLength(t.year, t.month) ||
        t.hour > 23 || t.minute > 59 || t.second > 59)
        return false;
    if (t.year < kClockEpochYear) {
        code = 0;
        return true;
    }
    if (t.year > kClockLastYear) {
        code = kClockLastCode;
        return true;
    }
    const int64_t days = bRtc2Days(t.year, t.month, t.day) - 1;
    code = static_cast<uint32_t>(days * 86400 + t.hour * 3600 + t.minute * 60 + t.second);
    return true;
}

std::string statsTimeText(uint32_t code) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    cRtc2BRtc(code, year, month, day, hour, minute, second);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour,
                  minute, second);
    return text;
}

std::string jsonText(const std::string &text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u == 0x7F) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", u);
            out += esc;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string jsonNumber(double v) {
    if (!std::isfinite(v)) return "null";
    char text[40];
    std::snprintf(text, sizeof text, "%.10g", v);
    return text;
}

std::string jsonNumber(const std::optional<double> &v) { return v ? jsonNumber(*v) : "null"; }

bool sameTitle(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The column a --high or --low names: its title, else its number from 1; -1 when none.
int statsColumnOf(const std::vector<StatisticsColumn> &columns, const std::string &series) {
    for (std::size_t k = 0; k < columns.size(); ++k)
        if (sameTitle(columns[k].title, series)) return static_cast<int>(k);
    char *end = nullptr;
    errno = 0;
    const long n = std::strtol(series.c_str(), &end, 10);
    if (!series.empty() && !errno && end && !*end && n >= 1 &&
        n <= static_cast<long>(columns.size()))
        return static_cast<int>(n - 1);
    return -1;
}

void printStatsText(const std::vector<StatisticsColumn> &columns, int first, int end) {
    const RecordStoreT &rs = AppState.RecordStore;
    std::printf("records: %d\n", end - first);
    std::printf("first: %s\n", end > first ? statsTimeText(rs.TimeCodes[first]).c_str() : "-");
    std::printf("last: %s\n", end > first ? statsTimeText(rs.TimeCodes[end - 1]).c_str() : "-");
    for (const StatisticsColumn &c : columns) {
        const SeriesStatistics &s = c.stats;
        // The unit after the title, unless the title names it already ("HCHO(ppm)").
        const bool unit = !c.unit.empty() && c.title.find(c.unit) == std::string::npos;
        std::printf("\n%s%s%s%s\n", c.title.c_str(), unit ? " (" : "", unit ? c.unit.c_str() : "",
                    unit ? ")" : "");
        std::printf("  count: %d\n", s.count);
        if (s.count > 0) {
            std::printf("  min: %s at %s\n", jsonNumber(s.min).c_str(),
                        statsTimeText(rs.TimeCodes[s.minRecord]).c_str());
            std::printf("  max: %s at %s\n", jsonNumber(s.max).c_str(),
                        statsTimeText(rs.TimeCodes[s.maxRecord]).c_str());
            std::printf("  mean: %.3f\n", s.mean);
            std::printf("  stddev: %.3f\n", s.stddev);
        }
        if (s.mkt) std::printf("  mkt: %.2f\n", *s.mkt);
        if (s.above) std::printf("  above: %.0f s\n", *s.above);
        if (s.below) std::printf("  below: %.0f s\n", *s.below);
    }
}

void printStatsJson(const std::vector<StatisticsColumn> &columns, int first, int end) {
    const RecordStoreT &rs = AppState.RecordStore;
    std::string out = "{\"records\": " + std::to_string(end - first);
    out += ", \"first\": ";
    out += end > first ? jsonText(statsTimeText(rs.TimeCodes[first])) : "null";
    out += ", \"last\": ";
    out += end > first ? jsonText(statsTimeText(rs.TimeCodes[end - 1])) : "null";
    out += ", \"series\": [";
    for (std::size_t k = 0; k < columns.size(); ++k) {
        const StatisticsColumn &c = columns[k];
        const SeriesStatistics &s = c.stats;
        const bool any = s.count > 0;
        if (k) out += ", ";
        out += "{\"name\": " + jsonText(c.title) + ", \"unit\": " + jsonText(c.unit);
        out += ", \"count\": " + std::to_string(s.count);
        out += ", \"min\": " + (any ? jsonNumber(s.min) : "null");
        out += ", \"max\": " + (any ? jsonNumber(s.max) : "null");
        out += ", \"mean\": " + (any ? jsonNumber(s.mean) : "null");
        out += ", \"stddev\": " + (any ? jsonNumber(s.stddev) : "null");
        out += ", \"mkt\": " + jsonNumber(s.mkt);
        out += ", \"above\": " + jsonNumber(s.above);
        out += ", \"below\": " + jsonNumber(s.below) + "}";
    }
    out += "]}\n";
    std::fputs(out.c_str(), stdout);
}

// vrx stats: the data file read as the Open command reads it, the statistics dialog's numbers
// on standard output.
int runStats(const BatchOptions &o) {
    const BatchStatsEntries &st = o.stats;
    uint32_t from = 0, to = UINT32_MAX;
    if ((st.from.given && !statsTimeCode(st.from, from)) ||
        (st.to.given && !statsTimeCode(st.to, to))) {
        std::fprintf(stderr, "vrx stats: --from or --to names a date the calendar lacks\n");
        return BatchUsage;
    }
    ReportEvents events("vrx stats");
    setDomainEvents(&events);
    int status = readInputDataFile("vrx stats", o.input);
    if (status == BatchOk) {
        // Temperatures are in the unit the file was written in.
        if (const char unit = dataFileUnitSystem(o.input.c_str())) AppState.LoggerUnit = unit;
        std::vector<StatisticsColumn> columns = statisticsColumns();
        const std::vector<std::string> titles = dataFileTitles(o.input.c_str());
        for (std::size_t k = 0; k < columns.size() && k < titles.size(); ++k)
            columns[k].title = titles[k];
        for (const bool high : {true, false})
            for (const BatchStatsEntries::Limit &limit : high ? st.high : st.low) {
                const int k = statsColumnOf(columns, limit.series);
                if (k < 0) {
                    std::fprintf(stderr, "vrx stats: %s: the file holds no series '%s'\n",
                                 high ? "--high" : "--low", limit.series.c_str());
                    status = BatchUsage;
                    continue;
                }
                (high ? columns[k].limits.high : columns[k].limits.low) = limit.value;
            }
        if (status == BatchOk) {
            // The records of the range: time codes rise through a record set.
            const RecordStoreT &rs = AppState.RecordStore;
            const int records = rs.RecordCount;
            int first = 0;
            while (first < records && rs.TimeCodes[first] < from) ++first;
            int end = first;
            while (end < records && rs.TimeCodes[end] <= to) ++end;
            computeStatistics(columns, first, end, GeneralSettings.ActivationEnergy);
            if (!o.quiet)
                std::fprintf(stderr, "vrx stats: %d records of %s\n", records, o.input.c_str());
            if (o.json)
                printStatsJson(columns, first, end);
            else
                printStatsText(columns, first, end);
            std::fflush(stdout);
        }
    }
    setDomainEvents(nullptr);
    return status;
}

}  // namespace

int runBatchProgram(int argc, char **argv) {
    Run &r = run();
    r.clock.start();
    std::string error;
    if (!parseBatchArguments(argc, argv, r.opt, error)) {
        std::fprintf(stderr, "vrx: %s\nTry 'vrx --help'.\n", error.c_str());
        return BatchUsage;
    }
    switch (r.opt.command) {
        case BatchCommand::Help:
            std::fputs(batchHelpText(r.opt.helpTopic).c_str(), stdout);
            return BatchOk;
        case BatchCommand::Version:
            // A first start of an installed program, whatever it does, seeds the program
            // directory.
            ProjectDir();
            std::fputs(batchVersionText().c_str(), stdout);
            return BatchOk;
        case BatchCommand::Info:
            r.name = "vrx info";
            break;
        case BatchCommand::Download:
            r.name = "vrx download";
            break;
        case BatchCommand::Monitor:
            r.name = "vrx monitor";
            break;
        case BatchCommand::Setup:
            r.name = "vrx setup";
            break;
        case BatchCommand::Report:
            r.name = "vrx report";
            break;
        case BatchCommand::Ports:
            r.name = "vrx ports";
            break;
        case BatchCommand::Stats:
            r.name = "vrx stats";
            break;
        case BatchCommand::None:
            return BatchUsage;
    }

    if (!r.opt.settings.empty()) {
        std::error_code ec;
        if (!fs::is_directory(r.opt.settings, ec)) {
            std::fprintf(stderr, "%s: --settings %s: not a directory\n", r.name,
                         r.opt.settings.c_str());
            return BatchUsage;
        }
        ::setenv("VRX_HOME", fs::absolute(r.opt.settings, ec).c_str(), 1);
    }
    if (r.opt.command == BatchCommand::Report) return runReport(r.opt);
    if (r.opt.command == BatchCommand::Ports) return runPorts(r.opt, argv[0]);
    if (r.opt.command == BatchCommand::Stats) return runStats(r.opt);
    if (!r.opt.output.empty() && !outputWritable(r.opt.output, error)) {
        std::fprintf(stderr, "%s: %s\n", r.name, error.c_str());
        return BatchOutputError;
    }
    if (!resolvePort(r, error)) {
        std::fprintf(stderr, "%s: %s\n", r.name, error.c_str());
        return BatchPortError;
    }
    r.tty = isatty(STDERR_FILENO) != 0;

    // The program as the window starts it, without a window: settings and texts, the port,
    // the program state, the link.
    qInstallMessageHandler(quietQtMessages);
    static int qtArgc = 1;
    static char *qtArgv[] = {argv[0], nullptr};
    QCoreApplication app(qtArgc, qtArgv);
    static BatchUser user(stderr);
    SetUser(&user);
    BatchEvents events(user);
    setDomainEvents(&events);
    localInit();
    const std::string home = ProjectDir();
    readGeneralSettings(home);
    loadTextCatalogue(home);
    openGivenPort();
    if (!initProgramState()) {
        std::fprintf(stderr, "%s: not enough memory for the record set\n", r.name);
        setDomainEvents(nullptr);
        SetUser(nullptr);
        return BatchFailed;
    }
    linkInit();
    if (!r.opened) {
        std::fprintf(stderr, "%s: %s\n", r.name, openFailure(r).c_str());
        setDomainEvents(nullptr);
        SetUser(nullptr);
        return BatchPortError;
    }
    ReplyHandlers handlers;
    handlers.identified = identified;
    handlers.statusArrived = statusArrived;
    handlers.recordArrived = recordArrived;
    handlers.readingArrived =
        r.opt.command == BatchCommand::Monitor ? monitorReading : readingArrived;
    if (r.opt.command == BatchCommand::Monitor) {
        std::signal(SIGINT, interrupted);
        std::signal(SIGTERM, interrupted);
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
    r.waitingSince = nowMs();
    tick.start();
    watch.start();
    QCoreApplication::exec();
    watch.stop();
    tick.stop();

    endBar();
    setReplyHandlers(ReplyHandlers{});
    CloseCom(r.port);
    setDomainEvents(nullptr);
    SetUser(nullptr);
    return r.result >= 0 ? r.result : BatchFailed;
}
