#include "link/Command.h"

#include <cstdio>
#include <cstring>
#include <optional>

#include "core/Vrx.h"
#include "link/Link.h"
#include "link/ReplyParser.h"
#include "link/Trace.h"
#include "locale/Catalogue.h"
#include "platform/Ui.h"
#include "time/Clock.h"

namespace {

CommandSink commandSink = nullptr;
ReplyHandlers handlers;

void call(void (*handler)()) {
    if (handler != nullptr) handler();
}

void send(const char *text) {
    const int result = commandSink != nullptr ? commandSink(text) : txCommand(text);
    traceLine(result < 0 ? TraceDirection::Dropped : TraceDirection::Sent, text);
}

// Copies a text field of AppState that may lack its terminator.
template <std::size_t N>
void copyField(char (&to)[N], const char *from, std::size_t fromCap) {
    const std::size_t n = strnlen(from, fromCap < N ? fromCap : N - 1);
    std::memcpy(to, from, n);
    to[n] = '\0';
}

}  // namespace

int32_t setupKiloPoints(int32_t setupPoints, int32_t setupStart) {
    int32_t kilo = setupPoints / 1000;
    if (setupPoints % 1000 != 0) ++kilo;
    if (setupStart == 2) ++kilo;
    return kilo;
}

void sendCommand(char letter) {
    AppStateRecord &s = AppState;
    char text[96];
    switch (letter) {
        case 'I':
        case 'M':
        case 'D':
        case 'Q':
            std::snprintf(text, sizeof text, "%c\r", letter);
            break;
        case 'J': {
            char identifier[sizeof s.NewIdentifier];
            copyField(identifier, s.NewIdentifier, sizeof s.NewIdentifier);
            std::snprintf(text, sizeof text, "J %s %d\r", identifier,
                          static_cast<int>(s.SleepSelection));
            break;
        }
        case 'C': {
            char date[sizeof s.ClockDateText];
            char time[sizeof s.ClockTimeText];
            copyField(date, s.ClockDateText, sizeof s.ClockDateText);
            copyField(time, s.ClockTimeText, sizeof s.ClockTimeText);
            if (rtc2CRtcWCheck(date, time, s.WorkTimeCode) != ClockOk) {
                MessagePopup(Txt("MSG16"), Txt("WARN9"));
                return;
            }
            std::snprintf(text, sizeof text, "C %d\r", static_cast<int32_t>(s.WorkTimeCode));
            break;
        }
        case 'S':
            s.SetupKiloPoints = setupKiloPoints(s.SetupPoints, s.SetupStart);
            std::snprintf(text, sizeof text, "S %d %c %d %d %d\r", s.SetupInterval, s.RequestedUnit,
                          s.SetupStart, s.SetupKiloPoints, s.SetupSelection);
            break;
        case 'A':
            std::snprintf(text, sizeof text, "A %d %d %d %d %d\r", s.AlarmEnable, s.AlarmLimit1,
                          s.AlarmLimit2, s.AlarmLimit3, s.AlarmLimit4);
            break;
        default:
            return;
    }
    send(text);
}

void setCommandSink(CommandSink sink) { commandSink = sink; }

void setReplyHandlers(const ReplyHandlers &replacement) { handlers = replacement; }

// ---- Replies ----------------------------------------------------------------------------------

namespace {

ReplyContext replyContext() {
    const AppStateRecord &s = AppState;
    return {s.DataSelection, s.ChannelMask, (s.LinkFlags & RealTimeActive) != 0};
}

void storeChannels(const ChannelReply &channels) {
    for (int i = 0; i < kReplyChannels; ++i)
        if (channels.present & (1u << i)) AppState.RawChannelValues[i] = channels.values[i];
}

void actOnReply(const Reply &reply) {
    AppStateRecord &s = AppState;
    switch (reply.kind) {
        case ReplyKind::Identify:
            copyToken(s.LoggerIdentifier, reply.identify.identifier);
            copyToken(s.ModelCode, reply.identify.modelCode);
            copyToken(s.VersionText, reply.identify.version);
            call(handlers.identified);
            call(handlers.deviceNamed);
            break;
        case ReplyKind::Status:
            s.LoggedPoints = reply.status.loggedPoints;
            s.SampleInterval = reply.status.sampleInterval;
            s.LoggerUnit = reply.status.unit;
            s.StartTimeCode = reply.status.startTimeCode;
            s.DataSelection = reply.status.dataSelection;
            call(handlers.statusArrived);
            break;
        case ReplyKind::Record:
            storeChannels(reply.channels);
            call(handlers.recordArrived);
            downloadProgressed();
            break;
        case ReplyKind::Reading:
            if (s.LinkFlags & RealTimeActive) {
                storeChannels(reply.channels);
                call(handlers.readingArrived);
            } else {
                // A logger left streaming: stop it.
                send("Q\r");
            }
            break;
        case ReplyKind::Prompt:
        case ReplyKind::Other:
            break;  // go on with the next token
    }
}

}  // namespace

void eiPaser(std::string_view line) {
    ReplyParser parser(line);
    // The context is read afresh for every reply: a handler may change what the next one holds.
    while (const std::optional<Reply> reply = parser.next(replyContext())) {
        AppState.LastKeyword = static_cast<int>(reply->kind);
        actOnReply(*reply);
    }
}
