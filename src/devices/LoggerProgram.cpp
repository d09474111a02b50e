/*
 * Turns entered settings into command values in memory and sends nothing itself. Model differences
 * come from the `loggerSetup` row, and the functions keep no state between calls. Where an entry
 * can be refused, the check runs before the first write, so a refusal shows a pop-up and leaves
 * the caller's command as it was.
 */
#include "devices/LoggerProgram.h"

#include <algorithm>
#include <cstring>

#include "core/DomainEvents.h"
#include "devices/LoggerSetup.h"
#include "devices/LoggerSetupView.h"
#include "locale/Catalogue.h"
#include "time/Clock.h"

int loggedChannels(int deviceType, int channelCount, int ticked) {
    int logged = channelCount;
    if (boxRule(deviceType) == BoxRule::BothChannels) {
        // Fixed boxes count as ticked. With none fixed and only box 1 ticked, `both` is 0x01 and a
        // count of 2 becomes 1.
        const int both = ticked | loggerSetup(deviceType).boxesFixed;
        if ((both & 0x03) != 0x03) --logged;
    }
    return std::max(logged, 1);
}

uint32_t stopForPoints(uint32_t start, int32_t points, int32_t interval, int logged) {
    // Whole samples only: 100 points over 3 channels give 33.
    const int64_t samples = std::max<int64_t>(points / std::max(logged, 1), 1);
    // The first sample falls on the start itself, so 33 samples at 2 s end 64 s later. The 64-bit
    // arithmetic keeps the sum from wrapping before the clamp.
    const int64_t stop =
        static_cast<int64_t>(start) + static_cast<int64_t>(interval) * (samples - 1);
    return static_cast<uint32_t>(std::clamp<int64_t>(stop, 0, kClockLastCode));
}

PointsForStop pointsForStop(uint32_t start, uint32_t stop, int32_t interval, int logged,
                            int32_t maximum) {
    PointsForStop r;
    if (stop < start || interval <= 0) return r;
    // The inverse of `stopForPoints`, counting both ends: 64 s at 2 s is 33 samples, or 99 points
    // on 3 channels, so an entered 100 comes back as 99.
    const int64_t samples = (static_cast<int64_t>(stop) - start) / interval + 1;
    r.points = samples * std::max(logged, 1);
    r.result = r.points > maximum ? PointsForStop::TooMany : PointsForStop::Ok;
    return r;
}

bool scheduleStartCode(const std::string &date, const std::string &time, uint32_t &code) {
    if (rtc2CRtcWCheck(date.c_str(), time.c_str(), code) == ClockOk) return true;
    domainEvents().showPopup(Txt("MSG16"), Txt("WARN9"));
    return false;
}

bool acceptSchedule(const LoggerInfo &logger, const ScheduleEntries &e, SetupCommand &command) {
    int32_t start = e.startMode;
    // Modes up to 20 go out as the start value themselves; above that the time code replaces it,
    // and only `startMode` still tells the mode.
    if (e.startMode > 20) {
        uint32_t code = 0;
        if (!scheduleStartCode(e.startDate, e.startTime, code)) return false;
        start = static_cast<int32_t>(code);
    }
    command.points = e.points;
    command.interval = e.interval;
    command.startMode = static_cast<uint8_t>(e.startMode);
    command.unit = e.unit == 'I' ? 'I' : 'M';
    command.selection = setupSelection(logger.DeviceType, e.ticked, logger.ChannelMask,
                                       logger.FirmwareVersion, e.unitChoice);
    command.start = start;
    return true;
}

int acceptAlarms(const LoggerInfo &logger, const AlarmEntries &e, AlarmCommand &command) {
    const int type = logger.DeviceType;
    int enable = e.ticked & 0x0F;
    // For a one-switch model any ticked box turns the switch on: 0x04 becomes 1.
    if (alarmEnableIsOneSwitch(type) && enable != 0) enable = 1;
    command.enable = enable;
    for (int k = 0; k < 4; ++k) command.limits[k] = alarmLimitValue(type, k + 1, e.limits[k]);
    // Zero repeats tells the caller to queue nothing, although the limits are filled in.
    command.repeats = loggerSetup(type).alarms != 0 ? alarmCommandRepeats(type) : 0;
    return command.repeats;
}

bool identifierValid(std::string_view identifier) {
    // The field's size includes the terminator, so 20 characters pass and 21 fail;
    // `copyCommandText` therefore never cuts an accepted identifier.
    if (identifier.empty() || identifier.size() >= sizeof IdentifierCommand::identifier)
        return false;
    // Bytes from 0x80 up fail whether `char` is signed (negative) or unsigned (above 0x7F).
    return std::all_of(identifier.begin(), identifier.end(),
                       [](char c) { return c > ' ' && c < 0x7F; });
}

bool acceptIdentifier(std::string_view identifier, int sleepSelection, IdentifierCommand &command) {
    if (!identifierValid(identifier)) {
        domainEvents().showPopup(Txt("WARN10"), Txt("WARN11"));
        return false;
    }
    command.sleep = static_cast<uint8_t>(sleepSelection);
    copyCommandText(command.identifier, identifier);
    return true;
}

ClockCommand acceptClock(std::string_view date, std::string_view time) {
    ClockCommand command;
    // Texts over 11 characters are cut silently.
    copyCommandText(command.date, date);
    copyCommandText(command.time, time);
    return command;
}

std::string setupLabelText(const LoggerInfo &logger, const SetupText &label,
                           std::string_view kept) {
    const int k = label.channel - 1;
    const bool channel = k >= 0 && k < 6;
    const char *text = nullptr;
    switch (label.source) {
        case SetupText::Keep:
            return std::string(kept);
        case SetupText::Channel:
            text = channel ? logger.ChannelName[k] : nullptr;
            break;
        case SetupText::ChannelMetric:
            text = channel ? logger.ChannelNameMetric[k] : nullptr;
            break;
        case SetupText::Catalogue:
            text = Txt(label.text);
            break;
        case SetupText::Literal:
            text = label.text;
            break;
    }
    // Names a model leaves unset are null, which `std::string` must not be built from; they give
    // an empty label, as does a channel outside 1 to 6.
    return text != nullptr ? std::string(text) : std::string();
}
