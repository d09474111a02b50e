// The logger's line protocol on one link: composing the commands and acting on the reply lines.
//
// Commands are one-letter lines ending in a carriage return, fields separated by one blank. A
// reply line is parsed into typed replies (link/ReplyParser.h); the link stores their fields and
// tells its listener.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>

#include "core/DomainEvents.h"
#include "devices/meter.h"
#include "link/LoggerLink.h"
#include "link/ReplyParser.h"
#include "link/Trace.h"
#include "locale/Catalogue.h"
#include "measure/RecordStore.h"
#include "platform/Rs232.h"
#include "time/Clock.h"

namespace {

// Copies a text field that may lack its terminator.
template <std::size_t N>
void copyField(char (&to)[N], const char *from, std::size_t fromCap) {
    // At most N - 1 characters are taken so the terminator fits: an 8-byte field filled to the end
    // gives 7 characters in an 8-byte copy.
    const std::size_t n = strnlen(from, fromCap < N ? fromCap : N - 1);
    std::memcpy(to, from, n);
    to[n] = '\0';
}

}  // namespace

// Hands a finished command line to the link. It returns -1 for a null command or a dead port, else
// the result of the write; the callers take a negative result as not sent.
int LoggerLink::txCommand(const char *command) {
    if (!command) return -1;
    if (!comPortAlive()) {
        // The listener hears of a loss once: PortReady is cleared before the call, so a command
        // sent from inside lineLost cannot announce it again.
        if (PortReady && listener_ != nullptr) {
            PortReady = false;
            listener_->lineLost(*this);
        }
        PortReady = false;
        return -1;
    }
    // A transport that is set takes the place of the serial port.
    if (transport_ != nullptr) return transport_->write(command);
    return ComWrt(port.PortNumber, command, static_cast<int>(std::strlen(command)));
}

// Sends one of the four commands without fields; any other letter is ignored without a trace
// entry.
void LoggerLink::sendCommand(char letter) {
    switch (letter) {
        case 'I':
        case 'M':
        case 'D':
        case 'Q': {
            char text[4];
            std::snprintf(text, sizeof text, "%c\r", letter);
            const int result = txCommand(text);
            traceLine(result < 0 ? TraceDirection::Dropped : TraceDirection::Sent, text);
            // Only a stop that really left is waited for. The flag stays up until actOnReply sees
            // the next prompt.
            if (letter == 'Q' && result >= 0) {
                stopUnanswered_ = true;
                stopSentAt_ = std::chrono::steady_clock::now();
            }
            break;
        }
        default:
            break;
    }
}

// Composes the line for whichever command the variant holds. Download and stop go through the
// letter overload, so a stop is also marked as unanswered there.
void LoggerLink::sendCommand(const PendingCommand &command) {
    char text[96];
    if (std::holds_alternative<DownloadCommand>(command)) {
        sendCommand('D');
        return;
    }
    if (std::holds_alternative<StopCommand>(command)) {
        sendCommand('Q');
        return;
    }
    if (const auto *j = std::get_if<IdentifierCommand>(&command)) {
        // The field may fill its array without a terminator, which %s needs, so a terminated copy
        // is printed.
        char identifier[sizeof j->identifier];
        copyField(identifier, j->identifier, sizeof j->identifier);
        std::snprintf(text, sizeof text, "J %s %d\r", identifier, static_cast<int>(j->sleep));
    } else if (const auto *c = std::get_if<ClockCommand>(&command)) {
        char date[sizeof c->date];
        char time[sizeof c->time];
        copyField(date, c->date, sizeof c->date);
        copyField(time, c->time, sizeof c->time);
        uint32_t code = 0;
        // Date and time travel as one packed code. When they cannot be converted the user gets a
        // popup and nothing is sent or traced.
        if (rtc2CRtcWCheck(date, time, code) != ClockOk) {
            domainEvents().showPopup(Txt("MSG16"), Txt("WARN9"));
            return;
        }
        // The code is printed as a signed number, so one with its top bit set goes out negative:
        // 0x80000000 becomes -2147483648.
        std::snprintf(text, sizeof text, "C %d\r", static_cast<int32_t>(code));
    } else if (const auto *s = std::get_if<SetupCommand>(&command)) {
        // The member is set before sending, so it holds the new value even when the command is
        // then dropped.
        SetupKiloPoints = setupKiloPoints(s->points, s->start);
        std::snprintf(text, sizeof text, "S %d %c %d %d %d\r", s->interval, s->unit, s->start,
                      SetupKiloPoints, s->selection);
    } else if (const auto *a = std::get_if<AlarmCommand>(&command)) {
        std::snprintf(text, sizeof text, "A %d %d %d %d %d\r", a->enable, a->limits[0],
                      a->limits[1], a->limits[2], a->limits[3]);
    } else {
        // A variant holding none of these commands sends nothing.
        return;
    }
    const int result = txCommand(text);
    traceLine(result < 0 ? TraceDirection::Dropped : TraceDirection::Sent, text);
}

// ---- Replies ----------------------------------------------------------------------------------

void LoggerLink::updatePoint() {
    // Stores the values last put into RawChannelValues as one record; storeChannels must have run
    // before. A refused record shows the count of refusals instead of the progress.
    const PointOutcome outcome = storeDownloadedRecord(records_, RawChannelValues, CurrentValues);
    const RecordStoreT &rs = records_.RecordStore;
    if (outcome == PointOutcome::Refused) {
        message(textWithNumbers(Txt("MSG20"), {records_.RefusedRecords}).c_str());
    } else {
        char text[48];
        std::snprintf(text, sizeof text, ">>> %d/%d", rs.ValueCount, rs.RecordCount);
        message(text);
    }
    // Called for every outcome, a refused record included.
    if (listener_ != nullptr) listener_->recordStored(*this);
    if (outcome == PointOutcome::Completed) {
        domainEvents().redrawRecords();
        LinkFlags |= DownloadUnsaved;
        message(Txt("MSG3"));
    }
    // A refused record also renews the time, since it shows the logger is still sending. The end
    // of the download is judged against LoggedPoints, apart from the outcome above.
    if (downloadRunning_) {
        lastRecord_ = std::chrono::steady_clock::now();
        if (records_.complete(info_.LoggedPoints)) {
            // Cleared before the callback, so a download the listener starts from there is not
            // switched off afterwards.
            downloadRunning_ = false;
            if (listener_ != nullptr) listener_->downloadComplete(*this);
        }
    }
}

void LoggerLink::storeChannels(const ChannelReply &channels) {
    // Channels missing from the reply keep their previous value: with present = 5 (binary 101),
    // channels 0 and 2 are replaced and channel 1 stays.
    for (int i = 0; i < kReplyChannels; ++i)
        if (channels.present & (1u << i)) RawChannelValues[i] = channels.values[i];
}

// Applies one parsed reply. The fields are stored before the listener is told, so its callback can
// read the new state from the link.
void LoggerLink::actOnReply(const Reply &reply) {
    LoggerInfo &s = info_;
    switch (reply.kind) {
        case ReplyKind::Identify:
            copyToken(s.LoggerIdentifier, reply.identify.identifier);
            copyToken(s.ModelCode, reply.identify.modelCode);
            copyToken(s.VersionText, reply.identify.version);
            LinkFlags |= Identified;
            // Runs after the model code has been copied, because it is passed that field.
            chkDeviceMode(s, s.ModelCode, StartModeChoice == 2);
            if (listener_ != nullptr) listener_->identified(*this);
            break;
        case ReplyKind::Status:
            // The reported count goes into both fields before acceptStatus and limitLoggedPoints
            // get the struct. updatePoint later measures the download against LoggedPoints as it
            // stands after them.
            s.AnnouncedPoints = reply.status.loggedPoints;
            s.LoggedPoints = reply.status.loggedPoints;
            s.SampleInterval = reply.status.sampleInterval;
            s.LoggerUnit = reply.status.unit;
            s.StartTimeCode = reply.status.startTimeCode;
            s.DataSelection = reply.status.dataSelection;
            LinkFlags |= StatusKnown;
            acceptStatus(s);
            limitLoggedPoints(s);
            if (listener_ != nullptr) listener_->statusKnown(*this);
            break;
        case ReplyKind::Record:
            // Before the download command left, a "d" line is what is left of an earlier dump.
            if (!downloadSent_) break;
            // updatePoint takes its values from RawChannelValues, so they have to be stored first.
            storeChannels(reply.channels);
            updatePoint();
            break;
        case ReplyKind::Reading:
            if (!(LinkFlags & RealTimeActive)) {
                // This stop goes through sendCommand like any other, so it too waits for a prompt.
                sendCommand('Q');  // a logger left streaming: stop it
            } else if (!stopPending()) {
                storeChannels(reply.channels);
                if (listener_ != nullptr) listener_->readingArrived(*this);
            }
            // else: a reading of the run just stopped, still on its way: not one of the new run
            break;
        case ReplyKind::Prompt:
            // Cleared before the callback, so that a stop the listener sends from there keeps its
            // own flag.
            stopUnanswered_ = false;
            if (listener_ != nullptr) listener_->commandAcknowledged(*this);
            break;
        case ReplyKind::Other:
            break;  // go on with the next token
    }
}

void LoggerLink::eiPaser(std::string_view line) {
    // One line can hold several replies; they are acted on in order until the parser has none
    // left.
    ReplyParser parser(line);
    // The context is read afresh for every reply: acting on one may change what the next holds.
    for (;;) {
        // For example, a status reply changes DataSelection, and the next reply on the same line
        // is then read with the new selection.
        const ReplyContext context{info_.DataSelection, info_.ChannelMask,
                                   (LinkFlags & RealTimeActive) != 0};
        const std::optional<Reply> reply = parser.next(context);
        if (!reply) break;
        // Set before acting, so code called from actOnReply already sees the kind of the current
        // reply.
        LastKeyword = static_cast<int>(reply->kind);
        actOnReply(*reply);
    }
}

// A full receive buffer is the longest line the parser takes.
static_assert(sizeof LoggerLink::ReceiveLine - 1 == kReplyLineMax);

// Entry for a received line: cuts it to the longest the parser takes, traces it and parses it. The
// buffer has one byte more than that limit for the terminator.
void LoggerLink::analysisComPortData(std::string_view line) {
    if (line.size() > kReplyLineMax) line = line.substr(0, kReplyLineMax);
    char text[kReplyLineMax + 1];
    std::memcpy(text, line.data(), line.size());
    text[line.size()] = '\0';
    traceLine(TraceDirection::Received, text);
    // The parser gets the text only up to the first zero byte: a 10-byte line with a zero at index
    // 4 is parsed as its first 4 characters.
    eiPaser(std::string_view(text, strnlen(text, line.size())));
}
