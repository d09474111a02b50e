#include "link/Command.h"

#include <cstdio>
#include <cstring>

#include "core/Vrx.h"
#include "link/Trace.h"
#include "locale/Local.h"
#include "platform/Ui.h"
#include "time/Clock.h"

namespace {

// Tokenizer state: one line is parsed at a time, on the one UI thread.
char *cursor = nullptr;
bool firstToken = true;
bool endOfLine = false;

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

// ---- Tokenizer --------------------------------------------------------------------------------

void startTokens() {
    firstToken = true;
    endOfLine = false;
}

bool tokensEnded() { return endOfLine; }

bool delimits(char c) {
    switch (c) {
        case '\0':
            endOfLine = true;
            return true;
        case '\t':
        case '\n':
        case '\r':
        case ' ':
            return true;
        default:
            return false;
    }
}

char *nextToken() {
    if (endOfLine) return nullptr;
    char *const line = AppState.ReceiveLine;
    if (firstToken) {
        firstToken = false;
        cursor = line;
        // The line never runs past its buffer, whatever was put there.
        line[sizeof AppState.ReceiveLine - 1] = '\0';
    }
    if (delimits(*cursor)) {
        // An empty token; the cursor never moves past the line's NUL.
        if (!endOfLine) ++cursor;
        return nullptr;
    }
    char *const token = cursor;
    int length = 0;
    while (length < kTokenMaxLength && !delimits(*cursor)) {
        ++cursor;
        ++length;
    }
    // After a full-length token, the character that follows is cut off too (unless it is the
    // line's end): the rest of the run becomes the next token.
    if (length == kTokenMaxLength) delimits(*cursor);
    if (!endOfLine) {
        *cursor = '\0';
        ++cursor;
    }
    return token;
}

bool lookupCommand(const char *token, const char *keyword) {
    return token != nullptr && keyword != nullptr && std::strcmp(token, keyword) == 0;
}

int isCommand() {
    static constexpr struct {
        const char *text;
        int code;
    } keywords[] = {
        {">", KeywordPrompt}, {"i", KeywordIdentify}, {"m", KeywordStatus},
        {"d", KeywordRecord}, {"v", KeywordReading},  {"'", KeywordRecord},
    };
    const char *token = nextToken();
    if (token == nullptr) return 0;
    for (const auto &k : keywords)
        if (lookupCommand(token, k.text)) return k.code;
    return 0;
}

int32_t isNumber() {
    const char *p = nextToken();
    if (p == nullptr) return 0;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    int32_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > kNumberLimit) {
            value = kNumberLimit;
            break;
        }
    }
    return negative ? -value : value;
}

int32_t isHexNumber() {
    const char *p = nextToken();
    if (p == nullptr) return 0;
    int32_t value = 0;
    for (int i = 0; i < 4 && p[i] != '\0'; ++i) value = value * 16 + hex2Dec(p[i]);
    return value;
}

char isCharacter() {
    const char *p = nextToken();
    return p != nullptr ? *p : '\0';
}

void isString(char *destination, std::size_t cap) {
    const char *p = nextToken();
    if (destination == nullptr || cap == 0) return;
    const std::size_t n = p != nullptr ? strnlen(p, cap - 1) : 0;
    if (n > 0) std::memcpy(destination, p, n);
    destination[n] = '\0';
}

int hex2Dec(char c) {
    if (c >= '1' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

bool CheckHexNumber(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// ---- Reply parser -----------------------------------------------------------------------------

void eiPaser() {
    AppStateRecord &s = AppState;
    startTokens();
    while (!endOfLine) {
        const int keyword = isCommand();
        s.LastKeyword = keyword;
        switch (keyword) {
            case KeywordIdentify:
                isString(s.LoggerIdentifier);
                isString(s.ModelCode);
                isString(s.VersionText);
                call(handlers.identified);
                call(handlers.deviceNamed);
                break;
            case KeywordStatus: {
                s.LoggedPoints = isNumber();
                s.SampleInterval = isNumber();
                s.LoggerUnit = isCharacter();
                const uint32_t high = static_cast<uint32_t>(isHexNumber());
                const uint32_t low = static_cast<uint32_t>(isHexNumber());
                s.StartTimeCode = high * 65536u + low;
                s.DataSelection = isNumber();
                if (s.DataSelection == 0) s.DataSelection = 3;
                call(handlers.statusArrived);
                break;
            }
            case KeywordRecord:
                for (int i = 0; i < 4; ++i)
                    if (s.DataSelection & (1 << i)) s.RawChannelValues[i] = isNumber();
                if (s.ChannelMask & s.DataSelection & 0x10) s.RawChannelValues[4] = isNumber();
                call(handlers.recordArrived);
                break;
            case KeywordReading:
                if (s.LinkFlags & RealTimeActive) {
                    s.RawChannelValues[0] = isNumber();
                    for (int i = 1; i < 5; ++i)
                        if (s.ChannelMask & (1 << i)) s.RawChannelValues[i] = isNumber();
                    call(handlers.readingArrived);
                } else {
                    // A logger left streaming: stop it.
                    send("Q\r");
                }
                break;
            default:
                break;  // the prompt, or no keyword: go on with the next token
        }
    }
}
