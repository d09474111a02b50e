// The language-independent name of each series of a model: what a channel measures, in
// lowercase ASCII ("temperature", "humidity", "dew_point", ...), the same whatever language file
// titles its column. The archive keeps series by it, [Limits] and --series accept it, and
// whatever publishes readings names them with it; the list is in docs/archive.md.
//
// A model's series k is a channel (its sensor number in the model table) or a derived quantity
// (the model's conversion row says which series hold which). A second channel of one kind in a
// model is told apart by its ordinal: "temperature", "temperature_2".
#pragma once

#include <string>
#include <string_view>

#include "devices/ModelTable.h"

// One quantity: its key and the catalogue key of its column title ("Sensor-1", "Feature-1").
struct SeriesQuantity {
    const char *key;
    const char *title;
};

namespace series_key_detail {

// By sensor number ("Sensor-N" of the language file); null where no sensor has the number.
inline constexpr SeriesQuantity kSensors[] = {
    {nullptr, nullptr},
    {"temperature", "Sensor-1"},
    {"humidity", "Sensor-2"},
    {"co2", "Sensor-3"},
    {nullptr, nullptr},
    {"uv_index", "Sensor-5"},
    {"light", "Sensor-6"},
    {"pressure", "Sensor-7"},
    {"counter", "Sensor-8"},
    {"voltage", "Sensor-9"},
    {"co", "Sensor-10"},
    {"hcho", "Sensor-11"},
    {"air_velocity", "Sensor-12"},
    {"probe_temperature", "Sensor-13"},
    {"pm2_5", "Sensor-14"},
    {"pm10", "Sensor-15"},
    {"tvoc", "Sensor-16"},
};
inline constexpr int kSensorCount = static_cast<int>(sizeof kSensors / sizeof kSensors[0]);

inline constexpr SeriesQuantity kDewPoint = {"dew_point", "Feature-1"};
inline constexpr SeriesQuantity kWetBulb = {"wet_bulb", "Feature-2"};
inline constexpr SeriesQuantity kWbgt = {"wbgt", "Feature-3"};
inline constexpr SeriesQuantity kHeatIndex = {"heat_index", "Feature-4"};
inline constexpr SeriesQuantity kHchoMass = {"hcho_mass", "Feature-12"};

// Every quantity, for looking a key up.
inline constexpr const SeriesQuantity *kDerived[] = {&kDewPoint, &kWetBulb, &kWbgt, &kHeatIndex,
                                                     &kHchoMass};

// The derived quantity a model's conversion keeps in `series`; null for none.
constexpr const SeriesQuantity *derivedIn(DerivedQuantities derived, int series) {
    switch (derived) {
        case DerivedQuantities::Climate: {
            constexpr const SeriesQuantity *in[] = {&kDewPoint, &kWetBulb, &kWbgt, &kHeatIndex};
            return series >= 3 && series <= 6 ? in[series - 3] : nullptr;
        }
        case DerivedQuantities::ClimateAfterCh3: {
            constexpr const SeriesQuantity *in[] = {&kDewPoint, &kWetBulb, &kWbgt};
            return series >= 4 && series <= 6 ? in[series - 4] : nullptr;
        }
        case DerivedQuantities::ClimateNoWbgt: {
            constexpr const SeriesQuantity *in[] = {&kDewPoint, &kWetBulb, &kHeatIndex};
            return series >= 3 && series <= 5 ? in[series - 3] : nullptr;
        }
        case DerivedQuantities::MassConcentration:
            return series == 4 ? &kHchoMass : nullptr;
        case DerivedQuantities::None:
            break;
    }
    return nullptr;
}

constexpr const SeriesQuantity *sensorQuantity(int sensor) {
    if (sensor <= 0 || sensor >= kSensorCount || !kSensors[sensor].key) return nullptr;
    return &kSensors[sensor];
}

}  // namespace series_key_detail

// The quantity series 1 .. 6 of a DeviceType holds, and the ordinal of its channel among the
// model's channels of that kind (1 for the first, and for derived quantities); null quantity
// for a series the model does not have.
struct SeriesIdentity {
    const SeriesQuantity *quantity = nullptr;
    int ordinal = 1;
};
constexpr SeriesIdentity seriesIdentity(int deviceType, int series) {
    using namespace series_key_detail;
    const ModelProfile &p = modelProfile(deviceType);
    if (const SeriesQuantity *q = derivedIn(p.conversion.derived, series)) return {q, 1};
    if (series < 1 || series > 5) return {};
    const int sensor = p.sensor[series - 1];
    const SeriesQuantity *q = sensorQuantity(sensor);
    if (!q) return {};
    int ordinal = 1;
    for (int k = 0; k < series - 1; ++k) ordinal += p.sensor[k] == sensor ? 1 : 0;
    return {q, ordinal};
}

// "temperature", "temperature_2", "dew_point"; "series_K" for a series the model has no
// quantity for (a data file may hold one).
inline std::string seriesKey(int deviceType, int series) {
    const SeriesIdentity id = seriesIdentity(deviceType, series);
    if (!id.quantity) return "series_" + std::to_string(series);
    std::string key = id.quantity->key;
    if (id.ordinal > 1) key += "_" + std::to_string(id.ordinal);
    return key;
}

// The quantity a key names ("temperature_2" names temperature); null for none.
inline const SeriesQuantity *quantityOfKey(std::string_view key) {
    using namespace series_key_detail;
    auto find = [](std::string_view k) -> const SeriesQuantity * {
        for (const SeriesQuantity &q : kSensors)
            if (q.key && k == q.key) return &q;
        for (const SeriesQuantity *q : kDerived)
            if (k == q->key) return q;
        return nullptr;
    };
    if (const SeriesQuantity *q = find(key)) return q;
    const std::size_t cut = key.rfind('_');
    if (cut == std::string_view::npos || cut + 1 == key.size()) return nullptr;
    for (std::size_t i = cut + 1; i < key.size(); ++i)
        if (key[i] < '0' || key[i] > '9') return nullptr;
    return find(key.substr(0, cut));
}

// The unit of an air velocity series in no language ("m/s", "km/h", "mph", "ft/min",
// "Beaufort", "knots"), as the selection chooses it; null for any other series (its column
// title's unit, the same in every language file, stands).
constexpr const char *airVelocityUnit(int deviceType, int series, int dataSelection) {
    if (!modelProfile(deviceType).airVelocity || series != 3) return nullptr;
    struct Unit {
        int bits;
        const char *name;
    };
    constexpr Unit kVelocity[] = {{0x100, "m/s"},    {0x200, "km/h"},      {0x400, "mph"},
                                  {0x800, "ft/min"}, {0x1000, "Beaufort"}, {0x2000, "knots"}};
    for (const Unit &u : kVelocity)
        if ((dataSelection & 0x3F00) == u.bits) return u.name;
    return nullptr;
}
