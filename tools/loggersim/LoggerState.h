// The logger's side of the line protocol, without any I/O: what the simulated logger holds, how
// it answers each command line, and the text of every reply line.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace loggersim {

// Everything the logger reports in its identify and status replies, and what it needs to make
// up its stored records. Set from the command line, then changed by J, C, S and A.
struct LoggerSettings {
    int deviceType = 2;
    std::string identifier = "SIM-1";
    std::string version = "V2.10";
    long points = 0;    // announced values; always whole records' worth
    int interval = 60;  // seconds between samples
    char unit = 'C';
    int selection = 0x03;         // the DataSelection the status reports
    std::uint32_t startCode = 0;  // time code of the first stored record
    std::uint64_t seed = 1;
    int sentinelEvery = 0;  // every K-th record / reading carries no-value codes; 0 = never
    // Stored from the setting commands; reported nowhere but kept for inspection.
    std::uint32_t clockCode = 0;
    int sleepSelection = 0;
    int startMode = 0;
    int kiloPoints = 0;
    std::array<int, 5> alarms{};  // enable bits, limits 1 ... 4
};

// What a command asks of the line besides its reply text.
enum class Effect { None, Download, Stream, Stop };

struct Response {
    std::string reply;  // complete reply lines, each ending in a carriage return; may be empty
    Effect effect = Effect::None;
};

inline constexpr std::size_t kIdentifierCapacity = 20;

class LoggerState {
public:
    explicit LoggerState(LoggerSettings settings) : s_(std::move(settings)) {}

    // One command line without its carriage return.
    Response handleCommand(std::string_view line);

    std::string identifyReply() const;
    std::string statusReply() const;
    std::string recordLine(long index) const;   // stored record index (0-based)
    std::string readingLine(long index) const;  // real-time reading index (0-based)

    // Values in one "d" line for the current selection (0 counts as 3, as the program reads it).
    int valuesPerRecord() const;
    long recordCount() const;
    // Sets the stored data to records / values, rounding values down to whole records.
    void setRecords(long records);
    void setValues(long values);

    const LoggerSettings &settings() const { return s_; }

private:
    int effectiveSelection() const { return s_.selection == 0 ? 3 : s_.selection; }
    bool isSentinelIndex(long index) const;
    void appendValue(std::string &line, int channel, long index) const;

    LoggerSettings s_;
};

// "YYYY-MM-DD HH:MM:SS" (or with 'T' between date and time) to seconds since
// 2010-01-01 00:00:00 of the same clock. False for a malformed text or a date outside
// 2010 ... 2100.
bool timeCodeFromText(std::string_view text, std::uint32_t &code);

// Escapes a received line for the log: printable ASCII as is, backslash doubled, others \xNN.
std::string escapeForLog(std::string_view line);

}  // namespace loggersim
