// What kind of quantity each series of a model's record set holds, as far as statistics need
// it: which series are temperatures and whether they follow the record set's unit system.
#pragma once

#include <cstdint>

#include "devices/ModelTable.h"

enum class SeriesTemperature : uint8_t {
    None,    // not a temperature
    InUnit,  // a temperature in °C, or in °F when the record set is imperial
    Celsius  // a temperature always kept in °C (derived quantities that are never converted)
};

// The temperature kind of series 1 .. 6 of a DeviceType (None for any other series).
constexpr SeriesTemperature seriesTemperature(int deviceType, int series) {
    if (series < 1 || series > 6) return SeriesTemperature::None;
    const ConversionRow &row = modelProfile(deviceType).conversion;
    switch (row.derived) {
        case DerivedQuantities::Climate:
            if (series >= 3) return SeriesTemperature::InUnit;
            break;
        case DerivedQuantities::ClimateAfterCh3:
            if (series >= 4) return SeriesTemperature::InUnit;
            break;
        case DerivedQuantities::ClimateNoWbgt:
            if (series >= 3 && series <= 5) return SeriesTemperature::Celsius;
            break;
        case DerivedQuantities::MassConcentration:
            if (series == 4) return SeriesTemperature::None;
            break;
        case DerivedQuantities::None:
            break;
    }
    if (series > 5) return SeriesTemperature::None;
    const ChannelConversion &ch = row.ch[series - 1];
    return ch.rule != ChannelRule::None && (ch.flags & kTemperatureChannel)
               ? SeriesTemperature::InUnit
               : SeriesTemperature::None;
}
