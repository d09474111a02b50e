// How the logger settings dialog presents itself per model, beyond what devices/LoggerSetup.h
// offers: which boxes follow which, the labels of the alarm and selection boxes and of the limit
// fields, the limit fields' ranges and values on opening, the start modes and the sleep group.
// DeviceType 0 (no model) and any value outside 1 .. kModelCount are presented as no model.
#pragma once

#include <array>
#include <cstdint>
#include <limits>

#include "devices/ModelTable.h"

namespace setup_view_detail {
constexpr int model(int deviceType) {
    return deviceType >= 1 && deviceType <= kModelCount ? deviceType : 0;
}
}  // namespace setup_view_detail

// What a tick of a selection box changes.
enum class BoxRule : uint8_t {
    BothChannels,     // boxes 3 .. 6 need boxes 1 and 2 (and firmware 2.0); the logged
                      // channels drop by one without both
    UnitChoice,       // the air velocity unit choice needs box 3
    Box4FollowsBox3,  // box 4 needs box 3
    Free,             // the boxes are independent
};

constexpr BoxRule boxRule(int deviceType) {
    switch (setup_view_detail::model(deviceType)) {
        case 21:
            return BoxRule::UnitChoice;
        case 17:
        case 26:
            return BoxRule::Box4FollowsBox3;
        case 4:
        case 12:
        case 20:
        case 22:
        case 24:
        case 25:
        case 27:
        case 33:
        case 36:
        case 37:
        case 38:
            return BoxRule::Free;
        default:
            return BoxRule::BothChannels;
    }
}

// Under the both-channels rule, boxes 3 .. 6 stay dimmed before firmware 2.0 (the derived
// quantities need it), except on the model whose derived boxes are independent of the firmware.
constexpr bool derivedBoxesNeedFirmware2(int deviceType) {
    return boxRule(deviceType) == BoxRule::BothChannels &&
           setup_view_detail::model(deviceType) != 8;
}

// The opening applies the box rule for these models (the logged channels are counted for all).
constexpr bool boxRuleAtOpening(int deviceType) {
    switch (setup_view_detail::model(deviceType)) {
        case 2:
        case 3:
        case 8:
        case 14:
        case 17:
        case 23:
        case 26:
            return true;
        default:
            return false;
    }
}

// What a tick of an alarm box changes.
enum class AlarmRule : uint8_t {
    Separate,             // each box enables its own limit field
    FirstSwitchesAll,     // box 1 ticks and enables boxes 2, 3, 4: one switch for all alarms
    FirstSwitchesSecond,  // box 1 ticks and enables box 2
    FirstAlwaysOn,        // box 1 is always ticked
    FirstEnablesLimits,   // box 1 enables limit fields 1, 2, 3
};

constexpr AlarmRule alarmRule(int deviceType) {
    switch (setup_view_detail::model(deviceType)) {
        case 2:
        case 3:
            return AlarmRule::FirstSwitchesAll;
        case 0:
        case 1:
            return AlarmRule::FirstSwitchesSecond;
        case 4:
        case 22:
            return AlarmRule::FirstAlwaysOn;
        case 32:
            return AlarmRule::FirstEnablesLimits;
        default:
            return AlarmRule::Separate;
    }
}

// The opening applies the alarm rule for these models.
constexpr bool alarmRuleAtOpening(int deviceType) {
    switch (setup_view_detail::model(deviceType)) {
        case 5:
        case 6:
        case 13:
        case 15:
        case 16:
            return true;
        default:
            return false;
    }
}

// Limit fields (bit 0x01 << (n - 1) for AlarmLimitField n) that stay dimmed whatever is ticked.
constexpr uint8_t limitsAlwaysDimmed(int deviceType) {
    switch (setup_view_detail::model(deviceType)) {
        case 11:
            return 0x03;
        case 14:
            return 0x0C;
        default:
            return 0;
    }
}

// The alarm command carries one switch for all alarms (any ticked box sends 1).
constexpr bool alarmEnableIsOneSwitch(int deviceType) {
    const int t = setup_view_detail::model(deviceType);
    return t >= 0 && t <= 3;
}

// How many times the alarm command is sent for a model that offers alarms.
constexpr int alarmCommandRepeats(int deviceType) {
    const int t = setup_view_detail::model(deviceType);
    return t == 2 || t == 3 ? 2 : 1;
}

// The sleep group of the clock page is shown.
constexpr bool sleepModeShown(int deviceType) {
    const int t = setup_view_detail::model(deviceType);
    return t >= 0 && t <= 3;
}

// One item of the start mode list: the language file key of its label and the code sent.
struct StartModeItem {
    const char *key;
    int value;
};
inline constexpr int kScheduledStart = 21;  // the start at a date and time

// The start mode items; the count is 4 for DeviceType 4 before firmware 2.0 (no mode 5), else 5.
struct StartModeItems {
    std::array<StartModeItem, 5> items;
    int count;
};
constexpr StartModeItems startModeItems(int deviceType, float firmwareVersion) {
    if (setup_view_detail::model(deviceType) == 4 && firmwareVersion < 2.0f)
        return {{{{"StartMode1", 1},
                  {"StartMode2", 2},
                  {"StartMode3", 3},
                  {"StartMode5", kScheduledStart},
                  {"", 0}}},
                4};
    return {{{{"StartMode1", 1},
              {"StartMode2", 2},
              {"StartMode3", 3},
              {"StartMode4", 5},
              {"StartMode5", kScheduledStart}}},
            5};
}

// Where a label of the dialog comes from.
struct SetupText {
    enum Source : uint8_t {
        Keep,           // the label the language file gave
        Channel,        // ChannelName of `channel`
        ChannelMetric,  // ChannelNameMetric of `channel`
        Catalogue,      // catalogue text of `text`
        Literal,        // `text` itself
    };
    Source source = Keep;
    int8_t channel = 0;  // 1 .. 5
    const char *text = "";
};

struct SetupLabels {
    SetupText alarm1, alarm3;         // AlarmCheck1, AlarmCheck3
    std::array<SetupText, 3> limit;   // AlarmLimitField1 .. 3
    std::array<SetupText, 6> select;  // SelectCheck1 .. 6
    uint8_t selectHidden = 0;         // boxes hidden although the offering shows them
};

constexpr SetupLabels setupLabels(int deviceType) {
    using S = SetupText;
    constexpr auto ch = [](int n) { return S{S::Channel, static_cast<int8_t>(n), ""}; };
    constexpr auto cat = [](const char *key) { return S{S::Catalogue, 0, key}; };
    constexpr auto lit = [](const char *text) { return S{S::Literal, 0, text}; };
    SetupLabels l;
    l.select = {ch(1), ch(2), ch(3), ch(4), ch(5), S{}};
    const int t = setup_view_detail::model(deviceType);
    switch (t) {
        case 2:
        case 3:
        case 14:
            l.select[2] = cat("Feature-1");
            l.select[3] = cat("Feature-2");
            l.select[4] = cat("Feature-3");
            l.select[5] = cat("Feature-4");
            l.selectHidden = 0x30;
            break;
        case 8:
            l.select[3] = cat("Feature-1");
            l.select[4] = cat("Feature-2");
            l.select[5] = cat("Feature-3");
            break;
        case 23:
            l.select[2] = cat("Feature-1");
            l.select[3] = cat("Feature-2");
            l.select[4] = cat("Feature-4");
            break;
        case 17:
        case 26:
            l.select[2] = S{S::ChannelMetric, 3, ""};
            l.select[3] = cat("Feature-12");
            break;
        default:
            break;
    }
    switch (t) {
        case 0:
        case 1:
        case 5:
        case 6:
        case 13:
        case 15:
        case 16:
        case 2:
        case 3:
        case 14:
        case 23:
            l.alarm1 = cat("Sensor-1");
            l.alarm3 = cat("Sensor-2");
            break;
        case 8:
            l.alarm1 = cat("Sensor-1");
            l.alarm3 = cat("Feature-3");
            break;
        case 9:
            l.alarm1 = cat("Sensor-1");
            l.alarm3 = cat("Sensor-1");
            break;
        case 28:
        case 29:
            l.alarm1 = cat("Sensor-13");
            l.alarm3 = cat("Sensor-1");
            break;
        case 4:
        case 22:
            l.alarm1 = cat("Sensor-3");
            break;
        case 31:
            l.alarm1 = cat("Sensor-1");
            break;
        case 7:
        case 10:
        case 11:
        case 20:
            l.alarm1 = ch(1);
            l.alarm3 = ch(2);
            break;
        case 18:
        case 19:
        case 33:
        case 36:
            l.alarm1 = ch(3);
            break;
        case 30:
        case 38:
            l.alarm1 = ch(3);
            l.alarm3 = ch(4);
            break;
        case 32:
        case 35:
            l.alarm1 = lit("Hi. Alarm");
            l.alarm3 = lit("Hi. Alarm");
            l.limit = {ch(3), ch(4), ch(5)};
            break;
        case 34:
            l.alarm1 = lit("Hi. Alarm");
            l.alarm3 = lit("Hi. Alarm");
            l.limit = {ch(3), lit(""), ch(4)};
            break;
        case 17:
        case 26:
            l.alarm1 = S{S::ChannelMetric, 3, ""};
            break;
        case 12:
        case 25:
        case 27:
        case 37:
            l.alarm3 = ch(3);
            break;
        case 24:
            l.alarm1 = ch(3);
            l.limit[0] = lit("Lo. Alarm");
            break;
        default:
            break;
    }
    return l;
}

// What the opening sets on a limit field; NaN (and decimals -1) leave the field's own setting.
struct LimitFieldSetting {
    static constexpr double kKeep = std::numeric_limits<double>::quiet_NaN();
    double max = kKeep, min = kKeep;
    int decimals = -1;
    double increment = kKeep, value = kKeep;
    bool enable = false;  // enabled although its alarm box is not offered
};

// Limit fields 1 .. 4 on opening.
constexpr std::array<LimitFieldSetting, 4> limitFieldSettings(int deviceType) {
    using L = LimitFieldSetting;
    constexpr double k = L::kKeep;
    std::array<L, 4> f{};
    switch (setup_view_detail::model(deviceType)) {
        case 2:
        case 3:
            f[0] = {100, 0, 1, 0.1, 50};
            f[1] = {100, 0, 1, 0.1, 15};
            f[2] = {100, 0.1, 1, 0.1, 75};
            f[3] = {100, 0.1, 1, 0.1, 15};
            break;
        case 4:
        case 18:
        case 22:
            f[0] = {10000, 0, 0, k, 1000};
            break;
        case 13:
            f[0] = {k, k, -1, 0.1, 50};
            f[1] = {k, k, -1, 0.1, 10};
            f[2] = {k, k, -1, 0.1, 80};
            f[3] = {k, k, -1, 0.1, 10};
            break;
        case 14:
            f[0] = {k, k, -1, k, 50};
            f[1] = {k, k, -1, k, 10};
            break;
        case 31:
            f[0] = {k, k, -1, 0.1, 50};
            f[1] = {k, k, -1, 0.1, 10};
            break;
        case 17:
        case 26:
            f[0] = {k, k, 2, 0.01, 0.08};
            break;
        case 12:
        case 25:
            f[2] = {k, k, 0, 1, k};
            break;
        case 24:
            f[0] = {30, 5, 1, 0.1, 15};
            break;
        case 27:
            f[2] = {k, k, 2, 0.01, k};
            break;
        case 30:
            f[0] = {10000, 0, 0, k, 1000};
            f[2] = {100, 0, 0, k, 30};
            break;
        case 32:
            f[0] = {9999, k, -1, 1, 1000};
            f[1] = {k, k, 2, 0.01, 0.08, true};
            f[2] = {k, k, -1, 1, 35, true};
            break;
        case 33:
            f[0] = {999, 0, 1, 0.1, 35};
            break;
        case 34:
            f[0] = {1000, 0, 1, 0.1, 35};
            f[2] = {1000, 0, 1, 0.1, 75};
            break;
        case 35:
            f[0] = {1000, 0, 0, 1, 50};
            f[1] = {1000, 0, 1, 0.1, 35};
            f[2] = {1000, 0, 1, 0.1, 75};
            break;
        case 36:
            f[0] = {10, 0, 2, 0.01, 0.06};
            break;
        case 37:
            f[2] = {999, 0, 0, 1, 9};
            break;
        case 38:
            f[0] = {10000, 0, 0, k, 1000};
            f[2] = {5, 0, 2, k, 0.08};
            break;
        default:
            break;
    }
    return f;
}
