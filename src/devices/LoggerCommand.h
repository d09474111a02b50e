// The commands that carry fields to the logger, as typed values: what the logger settings (the
// dialog or `vrx setup`) decided, queued on the logger's link until the sequencer sends them.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

// Copies a text into a fixed field, cut to its room, always terminated.
template <std::size_t N>
void copyCommandText(char (&to)[N], std::string_view from) {
    const std::size_t n = std::min(from.size(), N - 1);
    std::memcpy(to, from.data(), n);
    to[n] = '\0';
}

// S: the schedule.
struct SetupCommand {
    int32_t points = 3;     // all logged channels together
    int32_t interval = 2;   // seconds
    char unit = 'M';        // 'M' or 'I'
    int32_t start = 0;      // start mode (1, 2, 3, 5) or the time code of a scheduled start
    int32_t selection = 0;  // data selection for the model
    uint8_t startMode = 0;  // the start mode chosen (21: at a date and time)
};

// Blocks of a thousand points the S command announces: points / 1000 rounded up, one more for
// real-time monitoring (start mode 2).
constexpr int32_t setupKiloPoints(int32_t setupPoints, int32_t setupStart) {
    int32_t kilo = setupPoints / 1000;
    if (setupPoints % 1000 != 0) ++kilo;
    if (setupStart == 2) ++kilo;
    return kilo;
}

// A: the alarm switch and limits, sent `repeats` times.
struct AlarmCommand {
    int32_t enable = 0;
    std::array<int32_t, 4> limits{};
    int repeats = 1;
};

// J: the identifier and the sleep mode.
struct IdentifierCommand {
    char identifier[21] = {};  // 20 characters
    uint8_t sleep = 0;
};

// C: the clock, as date and time texts in the settings' date order (checked when composed).
struct ClockCommand {
    char date[12] = {};  // 11 characters
    char time[12] = {};  // 11 characters
};
