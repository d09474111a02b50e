// What the logger settings offer for each model: the alarm boxes, the selection boxes shown
// and those shown fixed, how the ticked boxes become the setup command's selection, and how
// the alarm limits are scaled into the alarm command. One row per model, keyed like the model
// table (row k-1 is DeviceType k); DeviceType 0 (no model) and any other value outside
// 1 .. kModelCount get kNoModelSetup. The points maximum is ModelProfile::pointsMaximum.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

#include "devices/ModelTable.h"

struct LoggerSetup {
    // Alarm boxes offered: bit 0x01 << (n - 1) for AlarmCheck n (1 .. 4).
    uint8_t alarms = 0;
    // Selection boxes shown, bit 0x01 << (n - 1) for SelectCheck n (1 .. 6), and those of them
    // shown dimmed (fixed, always logged).
    uint8_t boxesShown = 0;
    uint8_t boxesFixed = 0;

    // How the ticked boxes become SetupSelection.
    enum Selection : uint8_t {
        ChannelMask,       // every channel is logged
        Base,              // the channel boxes (the base word)
        BaseAndDerived,    // base; with channel 1, derived 0x10 .. 0x80 from boxes 3 .. 6
        MaskAndDerived3,   // the mask; 0x10, 0x20, 0x40 from boxes 4, 5, 6
        MaskAndDerived23,  // the mask; 0x10, 0x20, 0x80 from boxes 3, 4, 5
        BaseAndBox4,       // base; 0x10 from box 4
    };
    Selection selection = ChannelMask;
    // Derived bits BaseAndDerived / MaskAndDerived3 keep (the others are always cleared).
    uint8_t derivedKept = 0xF0;

    // How each alarm limit (1 .. 4) is scaled into the alarm command.
    enum Scale : uint8_t {
        Hundredths,   // value × 100
        Whole,        // the value itself
        Tenths,       // value × 10
        WholeTenths,  // the value truncated to a whole number, then × 10
    };
    std::array<Scale, 4> scale = {WholeTenths, Tenths, WholeTenths, Tenths};
};

namespace logger_setup_detail {

using S = LoggerSetup;
constexpr uint8_t b(int n) { return static_cast<uint8_t>(1u << (n - 1)); }
constexpr std::array<S::Scale, 4> scales(S::Scale l1, S::Scale l2 = S::Tenths,
                                         S::Scale l3 = S::WholeTenths) {
    return {l1, l2, l3, S::Tenths};
}
inline constexpr auto kDefault = scales(S::WholeTenths);

// clang-format off
inline constexpr LoggerSetup kNoModel = {b(1) | b(2), 0, 0, S::ChannelMask, 0xF0, kDefault};

inline constexpr LoggerSetup kRows[kModelCount] = {
    // alarms                  shown                          fixed                          selection
    /*  1 */ {b(1) | b(2),        b(1) | b(2),                   b(1) | b(2),                   S::ChannelMask},
    /*  2 */ {0x0F,               b(1) | b(2) | b(3) | b(4),     0,                             S::BaseAndDerived, 0x30},
    /*  3 */ {0x0F,               b(1) | b(2) | b(3) | b(4),     0,                             S::BaseAndDerived, 0x30},
    /*  4 */ {b(1),               b(1) | b(2) | b(3),            0,                             S::Base},
    /*  5 */ {0x0F,               b(1) | b(2) | b(3),            b(1) | b(2) | b(3),            S::ChannelMask},
    /*  6 */ {0,                  b(1),                          b(1),                          S::ChannelMask},
    /*  7 */ {0,                  0x1F,                          0x1F,                          S::ChannelMask},
    /*  8 */ {b(1) | b(3),        0x1F,                          b(1) | b(2) | b(3),            S::MaskAndDerived3, 0x30},
    /*  9 */ {0,                  b(1) | b(2),                   b(1) | b(2),                   S::ChannelMask},
    /* 10 */ {0,                  0x1F,                          0x1F,                          S::ChannelMask},
    /* 11 */ {b(3),               b(1) | b(2),                   0,                             S::Base},
    /* 12 */ {b(3),               b(1) | b(2) | b(3),            0,                             S::Base},
    /* 13 */ {0x0F,               b(1) | b(2) | b(3),            b(1) | b(2) | b(3),            S::ChannelMask},
    /* 14 */ {b(1) | b(2),        b(1) | b(2),                   b(1) | b(2),                   S::BaseAndDerived, 0x00},
    /* 15 */ {0,                  b(1) | b(2) | b(3),            b(1) | b(2) | b(3),            S::ChannelMask},
    /* 16 */ {0,                  b(1),                          b(1),                          S::ChannelMask},
    /* 17 */ {b(1),               0x0F,                          0,                             S::BaseAndBox4, 0xF0, scales(S::Hundredths)},
    /* 18 */ {b(1),               0x0F,                          0x0F,                          S::ChannelMask},
    /* 19 */ {b(1),               0x1F,                          0,                             S::ChannelMask},
    /* 20 */ {b(1) | b(3),        b(1) | b(2) | b(3),            0,                             S::Base},
    /* 21 */ {0,                  b(1) | b(2) | b(3),            0,                             S::Base},
    /* 22 */ {b(1),               b(1) | b(2) | b(3),            0,                             S::Base},
    /* 23 */ {b(1) | b(2),        0x1F,                          b(1) | b(2),                   S::MaskAndDerived23},
    /* 24 */ {b(1),               b(1) | b(2) | b(3),            0,                             S::Base},
    /* 25 */ {b(3),               b(1) | b(2) | b(3),            0,                             S::Base},
    /* 26 */ {b(1),               b(1) | b(2) | b(3),            0,                             S::Base, 0xF0, scales(S::Hundredths)},
    /* 27 */ {b(3),               b(1) | b(2) | b(3),            0,                             S::Base, 0xF0, scales(S::WholeTenths, S::Tenths, S::Hundredths)},
    /* 28 */ {0x0F,               b(1) | b(2),                   b(1) | b(2),                   S::ChannelMask},
    /* 29 */ {0x0F,               b(1) | b(2) | b(3),            b(1) | b(2) | b(3),            S::ChannelMask},
    /* 30 */ {b(1) | b(3),        0x0F,                          0x0F,                          S::ChannelMask, 0xF0, scales(S::WholeTenths, S::Tenths, S::Whole)},
    /* 31 */ {b(1) | b(2),        b(1) | b(2),                   b(1) | b(2),                   S::ChannelMask},
    /* 32 */ {b(1),               0x1F,                          0x1F,                          S::ChannelMask, 0xF0, scales(S::Whole, S::Hundredths, S::Whole)},
    /* 33 */ {b(1),               b(1) | b(2) | b(3),            b(1) | b(2) | b(3),            S::Base, 0xF0, scales(S::Whole)},
    /* 34 */ {b(1) | b(3),        0x0F,                          0x0F,                          S::ChannelMask, 0xF0, scales(S::Tenths, S::Tenths, S::Tenths)},
    /* 35 */ {b(1) | b(2) | b(3), 0x1F,                          0x1F,                          S::ChannelMask, 0xF0, scales(S::Whole)},
    /* 36 */ {b(1),               b(1) | b(2) | b(3),            0,                             S::Base, 0xF0, scales(S::Hundredths)},
    /* 37 */ {b(3),               b(1) | b(2) | b(3),            0,                             S::Base},
    /* 38 */ {b(1) | b(3),        0x0F,                          0x0F,                          S::ChannelMask, 0xF0, scales(S::Whole, S::Tenths, S::Hundredths)},
};
// clang-format on

// Fixed boxes are boxes shown; no model offers an alarm box beyond 4.
constexpr bool rowsAgree() {
    for (const LoggerSetup &row : kRows)
        if ((row.boxesFixed & ~row.boxesShown) != 0 || (row.alarms & ~0x0F) != 0) return false;
    return true;
}
static_assert(rowsAgree(), "fixed selection boxes must be shown ones");

}  // namespace logger_setup_detail

inline constexpr const LoggerSetup &kNoModelSetup = logger_setup_detail::kNoModel;

// The setup offering of a DeviceType: its row for 1 .. kModelCount, else kNoModelSetup.
constexpr const LoggerSetup &loggerSetup(int deviceType) {
    if (deviceType >= 1 && deviceType <= kModelCount)
        return logger_setup_detail::kRows[deviceType - 1];
    return kNoModelSetup;
}

// The setup command's selection for the ticked selection boxes (bit 0x01 << (n - 1) for
// SelectCheck n; fixed boxes count as ticked), the model's ChannelMask, its firmware version and
// the air velocity unit choice (DataSelection bits 0x3F00, added with channel 3 of DeviceType 21).
constexpr int setupSelection(int deviceType, int ticked, int channelMask, float firmwareVersion,
                             int unitChoice) {
    const LoggerSetup &row = loggerSetup(deviceType);
    ticked |= row.boxesFixed;
    auto box = [ticked](int n) { return (ticked & (1 << (n - 1))) != 0; };
    int base = box(1) ? 0x01 : 0;
    if ((channelMask & 0x02) && box(2)) base |= 0x02;
    if ((channelMask & 0x04) && box(3)) {
        base |= 0x04;
        if (modelProfile(deviceType).airVelocity) base |= unitChoice & 0x3F00;
    }
    if ((channelMask & 0x08) && box(4)) base |= 0x08;
    if ((channelMask & 0x10) && box(5)) base |= 0x10;
    switch (row.selection) {
        case LoggerSetup::ChannelMask:
            return channelMask;
        case LoggerSetup::Base:
            return base;
        case LoggerSetup::BaseAndDerived: {
            int derived = 0;
            if (base & 0x01)
                for (int k = 0; k < 4; ++k)
                    if (box(3 + k)) derived |= 0x10 << k;
            if (firmwareVersion < 2.0f) derived = 0;
            return base | (derived & row.derivedKept);
        }
        case LoggerSetup::MaskAndDerived3: {
            int derived = 0;
            for (int k = 0; k < 3; ++k)
                if (box(4 + k)) derived |= 0x10 << k;
            return channelMask | (derived & row.derivedKept);
        }
        case LoggerSetup::MaskAndDerived23:
            return channelMask | (box(3) ? 0x10 : 0) | (box(4) ? 0x20 : 0) | (box(5) ? 0x80 : 0);
        case LoggerSetup::BaseAndBox4:
            return base | (box(4) ? 0x10 : 0);
    }
    return base;
}

// Alarm limit n (1 .. 4) of a limit field's value as the alarm command carries it. Scaled values
// are rounded by the value's sign (a tiny margin against binary fractions, then truncation):
// -5.0 becomes -50 tenths, not -49.
inline int32_t alarmLimitValue(int deviceType, int n, double value) {
    const LoggerSetup::Scale scale = loggerSetup(deviceType).scale[static_cast<size_t>(n - 1)];
    const double margin = value < 0 ? -0.0001 : 0.0001;
    switch (scale) {
        case LoggerSetup::Hundredths:
            return static_cast<int32_t>(std::trunc(value * 100.0 + margin));
        case LoggerSetup::Whole:
            return static_cast<int32_t>(std::trunc(value));
        case LoggerSetup::Tenths:
            return static_cast<int32_t>(std::trunc(value * 10.0 + margin));
        case LoggerSetup::WholeTenths:
            return static_cast<int32_t>(std::trunc(value)) * 10;
    }
    return 0;
}
