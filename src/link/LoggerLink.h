// One logger's link: its port, the sequencer that decides what goes to the logger on each tick,
// the queue of commands waiting, the receive buffer, the download and hang-up watches, and what
// the logger said about itself. It parses the reply lines, makes its own state changes (identify,
// status, download progress and end) and tells its listener what happened. Its owner (the main
// window, a headless command, the collector) ticks it. Several links can live in one process,
// each on its own port.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "devices/LoggerCommand.h"
#include "devices/LoggerInfo.h"
#include "link/Transport.h"
#include "measure/RecordSet.h"

class LoggerLink;

// LinkFlags bits.
enum : uint8_t {
    Identified = 0x01,
    StatusKnown = 0x02,
    DownloadUnsaved = 0x04,
    RealTimeUnsaved = 0x08,
    RealTimeActive = 0x20,
};

// What the link tells whoever owns it. Every call comes after the link's own state change.
class LinkListener {
public:
    virtual ~LinkListener() = default;
    // The identify reply arrived: info() holds the identifier, model and version.
    virtual void identified(LoggerLink & /*link*/) {}
    // The status reply arrived and was accepted (unit, selection, points, interval, start).
    virtual void statusKnown(LoggerLink & /*link*/) {}
    // A downloaded record was stored (or refused, beyond the announced values).
    virtual void recordStored(LoggerLink & /*link*/) {}
    // Every announced value has arrived.
    virtual void downloadComplete(LoggerLink & /*link*/) {}
    // The download stopped early (stall, or the port gone); what arrived stays.
    virtual void downloadInterrupted(LoggerLink & /*link*/) {}
    // A real-time reading arrived: rawValues() holds its channel values.
    virtual void readingArrived(LoggerLink & /*link*/) {}
    // The logger's prompt after a command.
    virtual void commandAcknowledged(LoggerLink & /*link*/) {}
    // The line went dead: a command found it so, or a device change took the port away.
    virtual void lineLost(LoggerLink & /*link*/) {}
    // After a device change the logger on the port is asked to identify itself again.
    virtual void identityLost(LoggerLink & /*link*/) {}
    // A port search settled on a port (port().PortNumber).
    virtual void portChosen(LoggerLink & /*link*/) {}
    // The port search found no port that opens: `text` says so for a person.
    virtual void portSearchFailed(LoggerLink & /*link*/, const std::string & /*text*/) {}
    // The message line: progress and outcome of a download, warnings of the sequencer. By default
    // the domain's events (the window's message line, or a headless command's standard error).
    virtual void message(LoggerLink &link, const char *text);
};

// The serial settings of a link's port.
struct PortSettings {
    int32_t PortNumber = 1;
    int32_t BaudRate = 38400;
    int32_t Parity = 0;
    int32_t DataBits = 8;
    int32_t StopBits = 1;
};

// Sequencer events (linkEventHandler); only the timer tick raises them.
enum : int {
    LinkEventIdentify = 'n',
    LinkEventStatus = 's',
    LinkEventPending = 'k',
};

// A command waiting for the sequencer: D and Q carry nothing, the others their fields.
struct DownloadCommand {};
struct StopCommand {};
using PendingCommand = std::variant<DownloadCommand, StopCommand, IdentifierCommand, ClockCommand,
                                    SetupCommand, AlarmCommand>;

// Moves the logger's line to another port or rate (the communication settings' OK).
enum class PortChange {
    Unchanged,     // same port and baud rate: nothing was touched
    OpenFailed,    // the port cannot be opened: the previous port and rate are in use again
    NotAnswering,  // it opened but its line is not alive: the port search ran
    Reopened,      // in use and answering; the logger is identified again on the next ticks
};

class LoggerLink {
public:
    // `records` receives the downloads and readings; it must outlive the link.
    explicit LoggerLink(RecordSet &records, LinkListener *listener = nullptr);
    ~LoggerLink();
    LoggerLink(const LoggerLink &) = delete;
    LoggerLink &operator=(const LoggerLink &) = delete;

    void setListener(LinkListener *listener) { listener_ = listener; }
    LinkListener *listener() const { return listener_; }
    // Back to how a new link starts: nothing known of the logger, nothing queued, no watch
    // running, the port settings the defaults (the port itself is left as it is).
    void resetState();
    // Where commands go and replies come from: null for the serial port of PortNumber (the
    // window's port search), else a line of the owner's (a device path, a TCP connection, a
    // fake line). The link takes the line's received lines; it does not own the line.
    void setTransport(Transport *transport);
    Transport *transport() const { return transport_; }
    // Opens the transport as an opened port is taken into use: the line quiet, nothing of an
    // earlier dump left. False (with the transport's error()) when it does not open.
    bool openTransport();

    // ---- Sequencer (Link.cpp) ------------------------------------------------------------
    // What one timer tick sends: identify, status, then at most one queued command.
    void linkSequence();
    void linkEventHandler(int event);
    // Counts a tick and repeats the warnings (no logger, unsaved records) every 16th.
    void linkCountTick();
    // The download as the start button gives it: the port's input emptied, the record set
    // cleared, the download command queued for the next tick.
    void startDownload();

    // Queues a command. D, Q, J, C and S wait once each (queued again: the new fields); alarm
    // commands go out as often as the command says. Commands leave one a tick, in the order
    // D, Q, J, C, S, A; the download waits until the logger's status is known.
    void queue(const PendingCommand &command);
    // Takes a queued command of that kind off the queue.
    template <class Command>
    void cancel() {
        std::erase_if(pending_,
                      [](const PendingCommand &c) { return std::holds_alternative<Command>(c); });
    }
    template <class Command>
    bool queued() const {
        for (const PendingCommand &c : pending_)
            if (std::holds_alternative<Command>(c)) return true;
        return false;
    }
    bool commandPending() const { return !pending_.empty(); }
    // Alarm commands still to go.
    int pendingAlarms() const;

    // The download watch: a download runs from its command until every announced value has
    // arrived; one that stops early is announced with the values that arrived.
    bool downloadRunning() const { return downloadRunning_; }
    void checkDownloadStalled();
    void interruptDownload();
    void setDownloadStallLimit(int milliseconds) {
        stallLimit_ = std::chrono::milliseconds(milliseconds);
    }

    // Real-time monitoring as start mode 2 of the logger settings does: `setup` is the schedule
    // the logger gets (its interval and unit become the logger's, the model's channels the
    // selection); the record set is emptied and the setup command queued.
    void beginLiveMonitoring(const SetupCommand &setup);
    // Stores the reading of rawValues() as the next record, stamped `timeCode`; false when the
    // record set is full.
    bool storeLiveReading(uint32_t timeCode);
    // The reading counter of the message line (cut to `capacity`).
    void liveCounterText(char *text, std::size_t capacity) const;
    // Monitoring has all it was set up for: 32,000 values, or the programmed points rounded up
    // to a whole thousand.
    bool liveEndReached() const;
    // Ends monitoring as the end check does: the stop command queued, no download pending.
    void endLiveMonitoring();
    // Ends monitoring as the user's stop does: as endLiveMonitoring, the readings unsaved.
    void stopLiveMonitoring();
    // A stop is queued, or was sent and the logger has not answered it with its prompt yet (for
    // at most kStopAnswerLimit): readings may still be on their way, and a new run waits.
    bool stopPending() const;
    static constexpr std::chrono::milliseconds kStopAnswerLimit{2000};

    // A downloaded record (rawValues()) stored in the record set, with the progress on the
    // message line; once the announced values have arrived the charts are redrawn and the set is
    // marked unsaved.
    void updatePoint();

    // ---- Commands and replies (Command.cpp) ----------------------------------------------
    // Composes and sends a command (a bare letter for I, M, D, Q).
    void sendCommand(char letter);
    void sendCommand(const PendingCommand &command);
    // A received reply line: traced, parsed and acted on.
    void analysisComPortData(std::string_view line);
    // Parses one reply line and acts on each reply in line order. The name is the one the reply
    // parser has always had, typo included.
    void eiPaser(std::string_view line);

    // ---- Port (Serial.cpp) ---------------------------------------------------------------
    // Opens the saved port (`saved`, from the communication settings) or searches COM1 .. COM30.
    // The saved port is kept when a logger answers there.
    void comPortInit(const PortSettings *saved);
    // Searches COM1 .. COM30 for a port where a logger answers the identify command; when none
    // answers, settles on the first port that opens and is alive.
    void comPortSearch();
    // Opens PortNumber with the link's settings; true when it opened, is alive and receives.
    bool openComPort();
    bool comPortAlive();
    PortChange changeComPort(int port, long baud);
    // A device was plugged in or out: the line is looked at, the port searched when it is gone.
    void deviceChanged();
    // The program's own port going dead (a hang-up no device change reported) counts as a
    // device change a second later; `runChange` is how the owner runs one.
    void checkPortHungUp(void (*runChange)(LoggerLink &));
    // Sends a command text on the line; -1 when the line is not alive.
    int txCommand(const char *command);
    // Closes the port (when it is open).
    void closePort();
    // A line still streaming (bytes within kStreamingCheckMs) is stopped and drained: Q, then
    // what arrives is dropped until it has been quiet for kQuietLineMs, the input emptied. Done
    // on every opening and before every download; true when the line was streaming.
    bool stopStreaming();
    static constexpr int kStreamingCheckMs = 100;
    static constexpr int kQuietLineMs = 300;
    static constexpr int kDrainLimitMs = 5000;

    // ---- State -----------------------------------------------------------------------------
    LoggerInfo &info() { return info_; }
    const LoggerInfo &info() const { return info_; }
    RecordSet &records() { return records_; }
    const RecordSet &records() const { return records_; }
    const int32_t (&rawValues() const)[5] { return RawChannelValues; }

    PortSettings port;
    bool PortReady = false;
    uint8_t LinkFlags = 0;
    char ReceiveLine[128] = {};
    uint8_t TickCounter = 0;
    int LastKeyword = 0;
    // The start mode last chosen for this logger (2: real-time monitoring keeps the selection
    // of the models that keep it).
    uint8_t StartModeChoice = 0;
    // The last setup command sent (real-time monitoring counts against its points).
    int32_t SetupKiloPoints = 0;
    // The channel values of the last record or reading, as received and as shown.
    int32_t RawChannelValues[5] = {};
    double CurrentValues[6] = {};

private:
    friend class LinkTestAccess;
    struct HangUpWatch {
        bool lastAlive = false;
        bool pending = false;
        std::chrono::steady_clock::time_point at;
    };

    void message(const char *text);
    void storeChannels(const struct ChannelReply &channels);
    void actOnReply(const struct Reply &reply);
    void finishOpening(int port);
    bool openAlive(int port);
    void rememberLine();
    void searchPorts(int fallback);
    void setSearchSettings();
    void identifyAgain();

    RecordSet &records_;
    LinkListener *listener_ = nullptr;
    Transport *transport_ = nullptr;
    LoggerInfo info_;
    std::vector<PendingCommand> pending_;
    bool downloadRunning_ = false;
    std::chrono::steady_clock::time_point lastRecord_;
    std::chrono::milliseconds stallLimit_{10000};
    HangUpWatch hangUp_;
    bool stopUnanswered_ = false;
    // The download command has left since the last download was asked for: only then are "d"
    // lines records (before it, they are what is left of an earlier dump).
    bool downloadSent_ = false;
    std::chrono::steady_clock::time_point stopSentAt_;
};

// The serial layer's receive callback: every complete line waiting on the port goes to the link
// given as the callback data.
void comPortCharDetCallBack(int port, int eventMask, void *callbackData);

// How long a port search waits for a port's identify reply (1 s), for every link.
void setPortProbeTime(int milliseconds);

// Whether a logger answers on an open port: the identify command goes out and the replies of
// the probe time are read for an identify reply; nothing is left queued.
bool answersIdentify(int port);

// The port of a link when the search found none: one past COM30.
inline constexpr int kSerialQueueSize = 127;  // input and output queue sizes
inline constexpr int kLastComPort = 30;
