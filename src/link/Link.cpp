#include "link/Link.h"

#include <chrono>
#include <initializer_list>
#include <string>
#include <string_view>

#include "core/DomainEvents.h"
#include "core/Vrx.h"
#include "link/Command.h"
#include "link/ReplyParser.h"
#include "link/Serial.h"
#include "link/Trace.h"
#include "locale/Catalogue.h"
#include "measure/RecordStore.h"
#include "platform/Rs232.h"

namespace {

bool flagSet(uint8_t flag) { return (AppState.LinkFlags & flag) != 0; }

using WatchClock = std::chrono::steady_clock;
struct DownloadWatch {
    bool running = false;
    WatchClock::time_point last;
    std::chrono::milliseconds stallLimit{10000};
};
DownloadWatch &watch() {
    static DownloadWatch w;
    return w;
}

// The language file's text with each "%d" replaced by the next number, in order; nothing else of
// it is read as a format.
std::string withNumbers(std::string_view text, std::initializer_list<long> numbers) {
    std::string out;
    auto next = numbers.begin();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 'd' && next != numbers.end()) {
            out += std::to_string(*next++);
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

bool downloadRunning() { return watch().running; }

void downloadProgressed() {
    DownloadWatch &w = watch();
    if (!w.running) return;
    w.last = WatchClock::now();
    if (AppState.RecordStore.ValueCount >= AppState.LoggedPoints) w.running = false;
}

void checkDownloadStalled() {
    const DownloadWatch &w = watch();
    if (w.running && WatchClock::now() - w.last >= w.stallLimit) interruptDownload();
}

void interruptDownload() {
    DownloadWatch &w = watch();
    if (!w.running) return;
    w.running = false;
    const RecordStoreT &rs = AppState.RecordStore;
    domainEvents().redrawRecords();
    if (rs.RecordCount > 0) AppState.LinkFlags |= DownloadUnsaved;
    // Nothing arrived: nothing to save either.
    if (rs.ValueCount == 0)
        sendUserMessage(Txt("MSG21"));
    else
        sendUserMessage(withNumbers(Txt("MSG19"), {rs.ValueCount, AppState.LoggedPoints}).c_str());
}

void setDownloadStallLimit(int milliseconds) {
    watch().stallLimit = std::chrono::milliseconds(milliseconds);
}

bool commandPending() {
    const PendingCommandSet &p = AppState.PendingCommands;
    return p.PendingDownload || p.PendingStop || p.PendingIdentifier || p.PendingClock ||
           p.PendingSetup || p.PendingAlarmCount != 0;
}

void linkInit() {
    AppState.LoggerUnit = 'M';
    AppState.DataSelection = 3;
}

void linkSequence() {
    if (!flagSet(Identified))
        linkEventHandler(LinkEventIdentify);
    else if (!flagSet(StatusKnown))
        linkEventHandler(LinkEventStatus);
    if (commandPending()) linkEventHandler(LinkEventPending);
}

void linkCountTick() {
    // The counter wraps at 256, and 256 is a multiple of 16, so the warnings keep their rhythm
    // across the wrap.
    ++AppState.TickCounter;
    if ((AppState.TickCounter & 0x0F) == 3) {
        if (!flagSet(Identified)) sendWarnMessage(Txt("WARN2"));
        if (flagSet(DownloadUnsaved) && !flagSet(RealTimeActive)) sendWarnMessage(Txt("WARN3"));
    }
}

void startDownload() {
    PendingCommandSet &pc = AppState.PendingCommands;
    if (comPortAlive()) {
        FlushInQ(AppState.PortNumber);
        InstallComCallback(AppState.PortNumber, LWRS_RXFLAG, 0, 13, comPortCharDetCallBack,
                           nullptr);
    }
    pc.PendingDownload = true;
    pc.PendingStop = false;
    AppState.LinkFlags &= static_cast<uint8_t>(~RealTimeUnsaved);
    clearLoggedData();
    sendUserMessage(Txt("WARN4"));
}

void linkEventHandler(int event) {
    PendingCommandSet &p = AppState.PendingCommands;
    switch (event) {
        case LinkEventIdentify:
            sendCommand('I');
            break;
        case LinkEventStatus:
            sendCommand('M');
            break;
        case LinkEventPending:
            // One command per event. Its flag is cleared as it is handed over, whether or not
            // it reaches the logger, and before sending: a pop-up the command raises (a refused
            // clock date) runs the event loop, and a tick in there must not send it again.
            // The download counts against the values the logger's status announced: it waits
            // until the status of the logger now on the port is known.
            if (p.PendingDownload && flagSet(StatusKnown)) {
                p.PendingDownload = false;
                watch().running = true;
                watch().last = WatchClock::now();
                sendCommand('D');
            } else if (p.PendingStop) {
                p.PendingStop = false;
                sendCommand('Q');
            } else if (p.PendingIdentifier) {
                p.PendingIdentifier = false;
                sendCommand('J');
            } else if (p.PendingClock) {
                p.PendingClock = false;
                sendCommand('C');
            } else if (p.PendingSetup) {
                p.PendingSetup = false;
                sendCommand('S');
            } else if (p.PendingAlarmCount > 0) {
                --p.PendingAlarmCount;
                sendCommand('A');
            }
            break;
        default:
            break;
    }
}

// The serial layer's entry for a line it has put into AppState.ReceiveLine; a full buffer is
// the longest line the parser takes.
static_assert(sizeof AppState.ReceiveLine - 1 == kReplyLineMax);
void analysisComPortData() {
    char *const line = AppState.ReceiveLine;
    line[sizeof AppState.ReceiveLine - 1] = '\0';  // the line never runs past its buffer
    traceLine(TraceDirection::Received, line);
    eiPaser(line);
}

void sendUserMessage(const char *text) { domainEvents().showMessage(text != nullptr ? text : ""); }

void sendWarnMessage(const char *text) { sendUserMessage(text); }
