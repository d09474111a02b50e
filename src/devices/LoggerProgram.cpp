#include "devices/LoggerProgram.h"

#include <algorithm>
#include <cstring>

#include "core/DomainEvents.h"
#include "core/Vrx.h"
#include "devices/LoggerSetup.h"
#include "devices/LoggerSetupView.h"
#include "locale/Catalogue.h"
#include "time/Clock.h"

namespace {

template <std::size_t N>
void copyText(char (&to)[N], std::string_view from) {
    const std::size_t n = std::min(from.size(), N - 1);
    std::memcpy(to, from.data(), n);
    to[n] = '\0';
}

}  // namespace

int loggedChannels(int deviceType, int channelCount, int ticked) {
    int logged = channelCount;
    if (boxRule(deviceType) == BoxRule::BothChannels) {
        const int both = ticked | loggerSetup(deviceType).boxesFixed;
        if ((both & 0x03) != 0x03) --logged;
    }
    return std::max(logged, 1);
}

uint32_t stopForPoints(uint32_t start, int32_t points, int32_t interval, int logged) {
    const int64_t samples = std::max<int64_t>(points / std::max(logged, 1), 1);
    const int64_t stop =
        static_cast<int64_t>(start) + static_cast<int64_t>(interval) * (samples - 1);
    return static_cast<uint32_t>(std::clamp<int64_t>(stop, 0, kClockLastCode));
}

PointsForStop pointsForStop(uint32_t start, uint32_t stop, int32_t interval, int logged,
                            int32_t maximum) {
    PointsForStop r;
    if (stop < start || interval <= 0) return r;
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

bool acceptSchedule(const ScheduleEntries &e) {
    AppStateRecord &s = AppState;
    int32_t start = e.startMode;
    if (e.startMode > 20) {
        uint32_t code = 0;
        if (!scheduleStartCode(e.startDate, e.startTime, code)) return false;
        start = static_cast<int32_t>(code);
    }
    s.SetupPoints = e.points;
    s.SetupInterval = e.interval;
    s.StartModeChoice = static_cast<uint8_t>(e.startMode);
    s.RequestedUnit = e.unit == 'I' ? 'I' : 'M';
    s.SetupSelection =
        setupSelection(s.DeviceType, e.ticked, s.ChannelMask, s.FirmwareVersion, e.unitChoice);
    s.SetupStart = start;
    s.PendingCommands.PendingSetup = true;
    return true;
}

int acceptAlarms(const AlarmEntries &e) {
    AppStateRecord &s = AppState;
    const int type = s.DeviceType;
    int enable = e.ticked & 0x0F;
    if (alarmEnableIsOneSwitch(type) && enable != 0) enable = 1;
    s.AlarmEnable = enable;
    s.AlarmLimit1 = alarmLimitValue(type, 1, e.limits[0]);
    s.AlarmLimit2 = alarmLimitValue(type, 2, e.limits[1]);
    s.AlarmLimit3 = alarmLimitValue(type, 3, e.limits[2]);
    s.AlarmLimit4 = alarmLimitValue(type, 4, e.limits[3]);
    if (loggerSetup(type).alarms != 0)
        s.PendingCommands.PendingAlarmCount = static_cast<uint8_t>(alarmCommandRepeats(type));
    return s.PendingCommands.PendingAlarmCount;
}

bool identifierValid(std::string_view identifier) {
    if (identifier.empty() || identifier.size() >= sizeof AppState.NewIdentifier) return false;
    return std::all_of(identifier.begin(), identifier.end(),
                       [](char c) { return c > ' ' && c < 0x7F; });
}

bool acceptIdentifier(std::string_view identifier, int sleepSelection) {
    if (!identifierValid(identifier)) {
        domainEvents().showPopup(Txt("WARN10"), Txt("WARN11"));
        return false;
    }
    AppState.SleepSelection = static_cast<uint8_t>(sleepSelection);
    copyText(AppState.NewIdentifier, identifier);
    AppState.PendingCommands.PendingIdentifier = true;
    return true;
}

void acceptClock(std::string_view date, std::string_view time) {
    copyText(AppState.ClockDateText, date);
    copyText(AppState.ClockTimeText, time);
    AppState.PendingCommands.PendingClock = true;
}

std::string setupLabelText(const SetupText &label, std::string_view kept) {
    const int k = label.channel - 1;
    const bool channel = k >= 0 && k < 6;
    const char *text = nullptr;
    switch (label.source) {
        case SetupText::Keep:
            return std::string(kept);
        case SetupText::Channel:
            text = channel ? AppState.ChannelName[k] : nullptr;
            break;
        case SetupText::ChannelMetric:
            text = channel ? AppState.ChannelNameMetric[k] : nullptr;
            break;
        case SetupText::Catalogue:
            text = Txt(label.text);
            break;
        case SetupText::Literal:
            text = label.text;
            break;
    }
    return text != nullptr ? std::string(text) : std::string();
}
