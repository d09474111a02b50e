// Programming the logger: the entries of the logger settings dialog turned into the setup,
// alarm, identifier and clock commands, which the caller queues on the logger's link. The dialog
// and `vrx setup` both go through here, so the same entries give the same commands and the same
// refusals.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "devices/LoggerCommand.h"
#include "devices/LoggerInfo.h"

// The schedule page and the data selection, as entered.
struct ScheduleEntries {
    int32_t points = 0;                // all logged channels together
    int32_t interval = 0;              // seconds
    int startMode = 1;                 // 1, 2, 3, 5 or 21 (start at the start date and time)
    std::string startDate, startTime;  // texts in the settings' date order
    char unit = 'M';                   // 'M' or 'I'
    int ticked = 0;                    // selection boxes ticked: bit 0x01 << (n - 1)
    int unitChoice = 0;                // air velocity unit (0x0100 .. 0x2000)
};

// The alarm boxes ticked (bit 0x01 << (n - 1)) and the four limit fields.
struct AlarmEntries {
    int ticked = 0;
    std::array<double, 4> limits{};
};

// Channels a schedule logs, for converting between points and stop time: the model's channel
// count, one less for the models whose derived boxes need both channels while not both channel
// boxes are ticked; at least 1.
int loggedChannels(int deviceType, int channelCount, int ticked);

// Stop time code for a number of points (at least one sample per channel). Past the last code
// the clock can show, the last code.
uint32_t stopForPoints(uint32_t start, int32_t points, int32_t interval, int logged);

// Points for a stop time. NoChange: the stop lies before the start or the interval is 0;
// TooMany: more than `maximum` points (`points` holds how many).
struct PointsForStop {
    enum Result { Ok, NoChange, TooMany } result = NoChange;
    int64_t points = 0;
};
PointsForStop pointsForStop(uint32_t start, uint32_t stop, int32_t interval, int logged,
                            int32_t maximum);

// The start time code of a scheduled start; false (and the WARN9 pop-up) for an invalid date
// or time.
bool scheduleStartCode(const std::string &date, const std::string &time, uint32_t &code);

// The schedule's fields (points, interval, start mode, start, unit, selection for the logger's
// model) as the setup command. A scheduled start with an invalid date or time raises the WARN9
// pop-up: false, and nothing to send.
bool acceptSchedule(const LoggerInfo &logger, const ScheduleEntries &entries,
                    SetupCommand &command);

// The alarm switch and limits as the alarm command, sent as often as the model takes it; a model
// without alarms takes none. Returns how many alarm commands are to go.
int acceptAlarms(const LoggerInfo &logger, const AlarmEntries &entries, AlarmCommand &command);

// An identifier the logger takes: 1 to 20 printable ASCII characters without blanks.
bool identifierValid(std::string_view identifier);
// The identifier and sleep command; an identifier it would not carry intact raises the
// identifier pop-up: false, and nothing to send.
bool acceptIdentifier(std::string_view identifier, int sleepSelection, IdentifierCommand &command);

// The clock command of the clock texts (they are checked when it is composed).
ClockCommand acceptClock(std::string_view date, std::string_view time);

struct SetupText;
// The text of a dialog label for the logger's model (its channel names, catalogue texts from
// the catalogue); `kept` for a label the model leaves as it is.
std::string setupLabelText(const LoggerInfo &logger, const SetupText &label, std::string_view kept);
