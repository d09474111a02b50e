// The link's sequencer, its command queue, the download watch and real-time monitoring.
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/DomainEvents.h"
#include "devices/LiveView.h"
#include "devices/meter.h"
#include "link/LoggerLink.h"
#include "link/Trace.h"
#include "locale/Catalogue.h"
#include "measure/RecordStore.h"
#include "platform/Rs232.h"

namespace {

using WatchClock = std::chrono::steady_clock;

constexpr int kLiveValueLimit = 32000;

// The order in which queued commands leave: D, Q, J, C, S, A (the variant's order).
constexpr std::size_t kAlarmIndex = 5;

}  // namespace

void LinkListener::message(LoggerLink & /*link*/, const char *text) {
    domainEvents().showMessage(text != nullptr ? text : "");
}

LoggerLink::LoggerLink(RecordSet &records, LinkListener *listener)
    : records_(records), listener_(listener) {
    getDeviceAttributes(info_, false);
}

LoggerLink::~LoggerLink() {
    closePort();
    if (transport_ != nullptr) transport_->setReceiver(nullptr);
}

void LoggerLink::resetState() {
    port = PortSettings{};
    PortReady = false;
    LinkFlags = 0;
    ReceiveLine[0] = '\0';
    TickCounter = 0;
    LastKeyword = 0;
    StartModeChoice = 0;
    SetupKiloPoints = 0;
    for (int32_t &v : RawChannelValues) v = 0;
    for (double &v : CurrentValues) v = 0.0;
    info_ = LoggerInfo{};
    getDeviceAttributes(info_, false);
    pending_.clear();
    downloadRunning_ = false;
    stallLimit_ = std::chrono::milliseconds(10000);
    hangUp_ = HangUpWatch{};
    stopUnanswered_ = false;
    downloadSent_ = false;
}

bool LoggerLink::stopPending() const {
    if (queued<StopCommand>()) return true;
    return stopUnanswered_ && std::chrono::steady_clock::now() - stopSentAt_ < kStopAnswerLimit;
}

void LoggerLink::message(const char *text) {
    if (listener_ != nullptr)
        listener_->message(*this, text);
    else
        domainEvents().showMessage(text != nullptr ? text : "");
}

// ---- Queue ----------------------------------------------------------------------------------

void LoggerLink::queue(const PendingCommand &command) {
    if (command.index() != kAlarmIndex)
        std::erase_if(pending_,
                      [&](const PendingCommand &c) { return c.index() == command.index(); });
    pending_.push_back(command);
}

int LoggerLink::pendingAlarms() const {
    int n = 0;
    for (const PendingCommand &c : pending_)
        if (const auto *a = std::get_if<AlarmCommand>(&c)) n += a->repeats;
    return n;
}

// ---- Sequencer ------------------------------------------------------------------------------

void LoggerLink::linkSequence() {
    if (!(LinkFlags & Identified))
        linkEventHandler(LinkEventIdentify);
    else if (!(LinkFlags & StatusKnown))
        linkEventHandler(LinkEventStatus);
    if (commandPending()) linkEventHandler(LinkEventPending);
}

void LoggerLink::linkCountTick() {
    // The counter wraps at 256, and 256 is a multiple of 16, so the warnings keep their rhythm
    // across the wrap.
    ++TickCounter;
    if ((TickCounter & 0x0F) == 3) {
        if (!(LinkFlags & Identified)) message(Txt("WARN2"));
        if ((LinkFlags & DownloadUnsaved) && !(LinkFlags & RealTimeActive)) message(Txt("WARN3"));
    }
}

void LoggerLink::startDownload() {
    if (comPortAlive()) {
        stopStreaming();
        if (transport_ != nullptr) {
            transport_->flushInput();
        } else {
            FlushInQ(port.PortNumber);
            InstallComCallback(port.PortNumber, LWRS_RXFLAG, 0, 13, comPortCharDetCallBack, this);
        }
    }
    downloadSent_ = false;
    queue(DownloadCommand{});
    cancel<StopCommand>();
    LinkFlags &= static_cast<uint8_t>(~RealTimeUnsaved);
    records_.clear();
    message(Txt("WARN4"));
}

void LoggerLink::linkEventHandler(int event) {
    switch (event) {
        case LinkEventIdentify:
            sendCommand('I');
            break;
        case LinkEventStatus:
            sendCommand('M');
            break;
        case LinkEventPending: {
            // One command per event, the first in D, Q, J, C, S, A order. It leaves the queue as
            // it is handed over, whether or not it reaches the logger, and before sending: a
            // pop-up the command raises (a refused clock date) runs the event loop, and a tick in
            // there must not send it again. The download counts against the values the logger's
            // status announced: it waits until the status of the logger now on the port is known.
            auto next = pending_.end();
            for (auto it = pending_.begin(); it != pending_.end(); ++it) {
                if (std::holds_alternative<DownloadCommand>(*it) && !(LinkFlags & StatusKnown))
                    continue;
                // A new schedule (a monitoring run) goes out once the logger has stopped the last.
                if (std::holds_alternative<SetupCommand>(*it) && stopPending()) continue;
                if (next == pending_.end() || it->index() < next->index()) next = it;
            }
            if (next == pending_.end()) break;
            PendingCommand command = *next;
            if (auto *alarm = std::get_if<AlarmCommand>(&*next); alarm && alarm->repeats > 1) {
                --alarm->repeats;
            } else {
                pending_.erase(next);
            }
            if (std::holds_alternative<DownloadCommand>(command)) {
                // The records of this download are the logger's as its status describes them.
                records_.identify(info_, RecordSource::Download);
                downloadRunning_ = true;
                downloadSent_ = true;
                lastRecord_ = WatchClock::now();
            }
            sendCommand(command);
            // A logger that holds nothing sends nothing: said at once, not after the stall.
            if (downloadRunning_ && info_.LoggedPoints <= 0) interruptDownload();
            break;
        }
        default:
            break;
    }
}

// ---- Download watch -------------------------------------------------------------------------

void LoggerLink::checkDownloadStalled() {
    if (downloadRunning_ && WatchClock::now() - lastRecord_ >= stallLimit_) interruptDownload();
}

void LoggerLink::interruptDownload() {
    if (!downloadRunning_) return;
    downloadRunning_ = false;
    const RecordStoreT &rs = records_.RecordStore;
    domainEvents().redrawRecords();
    if (rs.RecordCount > 0) LinkFlags |= DownloadUnsaved;
    // Nothing arrived: nothing to save either.
    if (rs.ValueCount == 0)
        message(Txt("MSG21"));
    else
        message(textWithNumbers(Txt("MSG19"), {rs.ValueCount, info_.LoggedPoints}).c_str());
    if (listener_ != nullptr) listener_->downloadInterrupted(*this);
}

// ---- Real-time monitoring -------------------------------------------------------------------

void LoggerLink::beginLiveMonitoring(const SetupCommand &setup) {
    info_.DataSelection = info_.ChannelMask;
    info_.SampleInterval = setup.interval;
    info_.LoggerUnit = setup.unit;
    LinkFlags |= RealTimeActive;
    records_.clear();
    records_.identify(info_, RecordSource::RealTime);
    SetupKiloPoints = setupKiloPoints(setup.points, setup.start);
    queue(setup);
}

bool LoggerLink::storeLiveReading(uint32_t timeCode) {
    RecordStoreT &rs = records_.RecordStore;
    uint32_t *slot = rs.placed() ? rs.timeCodeAt(rs.RecordCount) : nullptr;
    if (!slot) return false;
    *slot = timeCode;
    updateOneRecord(records_, RawChannelValues, CurrentValues);
    return true;
}

void LoggerLink::liveCounterText(char *text, std::size_t capacity) const {
    if (!text || capacity == 0) return;
    const LoggerInfo &shown = records_.logger;
    const LiveView &view = liveView(shown.DeviceType);
    int used = std::snprintf(text, capacity, "%4d (", records_.RecordStore.RecordCount);
    auto append = [&](const char *part) {
        if (used < 0 || static_cast<std::size_t>(used) >= capacity) return;
        const int n =
            std::snprintf(text + used, capacity - static_cast<std::size_t>(used), "%s", part);
        if (n > 0) used += n;
    };
    for (int k = 0; k < view.counterChannels; ++k) {
        if (!(shown.DataSelection & (1 << k))) continue;
        append(shown.ChannelName[k] ? shown.ChannelName[k] : "");
        append(" ");
    }
    append(")  ");
    append(Txt("Records"));
    append(".");
}

bool LoggerLink::liveEndReached() const {
    const int values = records_.RecordStore.ValueCount;
    return values >= kLiveValueLimit || values >= (SetupKiloPoints - 1) * 1000;
}

void LoggerLink::endLiveMonitoring() {
    LinkFlags &= static_cast<uint8_t>(~RealTimeActive);
    cancel<DownloadCommand>();
    queue(StopCommand{});
}

void LoggerLink::stopLiveMonitoring() {
    endLiveMonitoring();
    LinkFlags |= RealTimeUnsaved;
}
