#include "LoggerState.h"

#include <cstdio>
#include <vector>

#include "ModelTable.h"
#include "Values.h"

namespace loggersim {

namespace {

std::vector<std::string_view> splitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\n')) ++i;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\n') ++i;
        if (i > start) fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

// Leading signed decimal of a field; 0 when it has none or is missing.
long long fieldNumber(const std::vector<std::string_view> &f, std::size_t i) {
    if (i >= f.size()) return 0;
    std::string_view t = f[i];
    std::size_t k = 0;
    bool negative = false;
    if (k < t.size() && (t[k] == '-' || t[k] == '+')) negative = t[k++] == '-';
    long long v = 0;
    for (; k < t.size() && t[k] >= '0' && t[k] <= '9'; ++k)
        if (v < 100000000000LL) v = v * 10 + (t[k] - '0');
    return negative ? -v : v;
}

// fmt is one of the model table's value formats, each taking one long long.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
void appendFormatted(std::string &s, const char *fmt, long long v) {
    char buf[32];
    int n = std::snprintf(buf, sizeof buf, fmt, v);
    if (n > 0) s.append(buf, static_cast<std::size_t>(n) < sizeof buf ? n : sizeof buf - 1);
}
#pragma GCC diagnostic pop

bool isLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

}  // namespace

int LoggerState::valuesPerRecord() const {
    const int sel = effectiveSelection();
    int n = 0;
    for (int bit = 0x01; bit <= 0x08; bit <<= 1)
        if (sel & bit) ++n;
    if (sel & modelRow(s_.deviceType).channelMask & 0x10) ++n;
    return n;
}

long LoggerState::recordCount() const {
    const int per = valuesPerRecord();
    return per > 0 ? s_.points / per : 0;
}

void LoggerState::setRecords(long records) { s_.points = records * valuesPerRecord(); }

void LoggerState::setValues(long values) {
    const int per = valuesPerRecord();
    s_.points = per > 0 ? values / per * per : 0;
}

bool LoggerState::isSentinelIndex(long index) const {
    return s_.sentinelEvery > 0 && (index + 1) % s_.sentinelEvery == 0;
}

void LoggerState::appendValue(std::string &line, int channel, long index) const {
    int v;
    if (isSentinelIndex(index))
        v = sentinelCode(modelRow(s_.deviceType).channels[channel - 1].divisor);
    else
        v = rawValue(s_.deviceType, channel, index, s_.seed);
    appendFormatted(line, " %lld", v);
}

std::string LoggerState::recordLine(long index) const {
    std::string line = "d";
    const int sel = effectiveSelection();
    for (int ch = 1; ch <= 4; ++ch)
        if (sel & (1 << (ch - 1))) appendValue(line, ch, index);
    if (sel & modelRow(s_.deviceType).channelMask & 0x10) appendValue(line, 5, index);
    line += '\r';
    return line;
}

std::string LoggerState::readingLine(long index) const {
    std::string line = "v";
    appendValue(line, 1, index);
    const int mask = modelRow(s_.deviceType).channelMask;
    for (int ch = 2; ch <= 5; ++ch)
        if (mask & (1 << (ch - 1))) appendValue(line, ch, index);
    line += '\r';
    return line;
}

std::string LoggerState::identifyReply() const {
    std::string r = "i ";
    r += s_.identifier;
    r += ' ';
    r += modelRow(s_.deviceType).code;
    r += ' ';
    r += s_.version;
    r += '\r';
    return r;
}

std::string LoggerState::statusReply() const {
    char buf[96];
    int n = std::snprintf(buf, sizeof buf, "m %ld %d %c %04X %04X %d\r", s_.points, s_.interval,
                          s_.unit, static_cast<unsigned>(s_.startCode >> 16),
                          static_cast<unsigned>(s_.startCode & 0xFFFFu), s_.selection);
    return std::string(buf, n > 0 && static_cast<std::size_t>(n) < sizeof buf ? n : 0);
}

Response LoggerState::handleCommand(std::string_view line) {
    const std::vector<std::string_view> f = splitFields(line);
    const std::string_view cmd = f.empty() ? std::string_view{} : f[0];
    Response r;
    r.reply = ">\r";
    if (cmd == "I") {
        r.reply = identifyReply();
    } else if (cmd == "M") {
        r.reply = statusReply();
    } else if (cmd == "D") {
        r.reply.clear();
        r.effect = Effect::Download;
    } else if (cmd == "Q") {
        r.effect = Effect::Stop;
    } else if (cmd == "J") {
        if (f.size() > 1) s_.identifier = std::string(f[1].substr(0, kIdentifierCapacity));
        s_.sleepSelection = static_cast<int>(fieldNumber(f, 2));
    } else if (cmd == "C") {
        s_.clockCode = static_cast<std::uint32_t>(fieldNumber(f, 1));
    } else if (cmd == "S") {
        s_.interval = static_cast<int>(fieldNumber(f, 1));
        if (f.size() > 2) s_.unit = f[2][0];
        const long long start = fieldNumber(f, 3);
        s_.startMode = start > 20 ? 21 : static_cast<int>(start);
        if (start > 20) s_.startCode = static_cast<std::uint32_t>(start);
        s_.kiloPoints = static_cast<int>(fieldNumber(f, 4));
        s_.selection = static_cast<int>(fieldNumber(f, 5));
        setValues(static_cast<long>(s_.kiloPoints) * 1000);
        r.effect = start == 2 ? Effect::Stream : Effect::Stop;
    } else if (cmd == "A") {
        for (std::size_t i = 0; i < s_.alarms.size(); ++i)
            s_.alarms[i] = static_cast<int>(fieldNumber(f, i + 1));
    }
    return r;
}

bool timeCodeFromText(std::string_view text, std::uint32_t &code) {
    int fields[6] = {};
    std::size_t i = 0;
    for (int k = 0; k < 6; ++k) {
        static constexpr char kSeparators[6] = {'-', '-', ' ', ':', ':', '\0'};
        std::size_t start = i;
        int v = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < 4)
            v = v * 10 + (text[i++] - '0');
        if (i == start) return false;
        fields[k] = v;
        if (k < 5) {
            if (i >= text.size()) return false;
            const char sep = text[i];
            if (!(sep == kSeparators[k] || (k == 2 && sep == 'T'))) return false;
            ++i;
        }
    }
    if (i != text.size()) return false;
    const int year = fields[0], month = fields[1], day = fields[2];
    if (year < 2010 || year > 2100 || month < 1 || month > 12 || day < 1) return false;
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int monthDays = kDays[month - 1] + (month == 2 && isLeapYear(year) ? 1 : 0);
    if (day > monthDays || fields[3] > 23 || fields[4] > 59 || fields[5] > 59) return false;
    long long days = 0;
    for (int y = 2010; y < year; ++y) days += isLeapYear(y) ? 366 : 365;
    for (int m = 1; m < month; ++m) days += kDays[m - 1] + (m == 2 && isLeapYear(year) ? 1 : 0);
    days += day - 1;
    const long long seconds = days * 86400 + fields[3] * 3600 + fields[4] * 60 + fields[5];
    if (seconds > 0xFFFFFFFFLL) return false;
    code = static_cast<std::uint32_t>(seconds);
    return true;
}

std::string escapeForLog(std::string_view line) {
    std::string out;
    out.reserve(line.size());
    for (unsigned char c : line) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char buf[5];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
    }
    return out;
}

}  // namespace loggersim
