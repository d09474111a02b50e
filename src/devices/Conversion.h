// How a model's raw channel readings become the values of the record set: one rule per
// channel and the derived quantities computed from them.
#pragma once

#include <cstdint>

// How one channel's raw integer becomes a value.
enum class ChannelRule : uint8_t {
    None,         // channel not converted
    Div10,        // raw / 10 + 0.00001
    Div100,       // raw / 100 + 0.00001
    Div1000,      // raw / 1000 + 0.00001
    Plus0,        // raw + 0.00001
    Exact,        // raw
    Div100Exact,  // raw / 100
    Counter7,     // shown raw + 0.00001, stored (raw + 0.00001) / 1000
    Truncated,    // shown raw / 100 + 0.00001, stored truncated to a whole number
    AirVelocity,  // raw / 10 in the unit the selection chooses
};

// Flags of a channel's conversion.
inline constexpr uint8_t kTemperatureChannel = 0x01;  // converted to °F in imperial
inline constexpr uint8_t kSentinelAware = 0x02;       // the no-value codes give -49.0
// Also the air temperature (channel 1) or humidity (channel 2) of the climate quantities.
inline constexpr uint8_t kClimateInput = 0x04;

struct ChannelConversion {
    ChannelRule rule = ChannelRule::None;
    uint8_t flags = 0;
};

// The derived quantities a model's records carry after its channels.
enum class DerivedQuantities : uint8_t {
    None,
    Climate,            // dew point, wet bulb, WBGT, heat index in series 3 .. 6
    ClimateAfterCh3,    // dew point, wet bulb, WBGT in series 4 .. 6
    ClimateNoWbgt,      // dew point, wet bulb, heat index in series 3 .. 5, never converted
    MassConcentration,  // mass concentration of channel 3 in series 4
};

struct ConversionRow {
    ChannelConversion ch[5];  // channels 1 .. 5
    DerivedQuantities derived = DerivedQuantities::None;
};
