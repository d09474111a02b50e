// The 38 logger models as the simulator plays them: model code, channel mask and, per channel,
// the measured quantity and the raw scaling the logger sends it in.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace loggersim {

// What a channel measures; decides the plausible range of its values.
enum class Quantity : std::uint8_t {
    None,                   // the model has no such channel
    Temperature,            // air or probe temperature, degrees Celsius
    Humidity,               // relative humidity, percent
    CarbonDioxide,          // ppm
    Airflow,                // air velocity of the climate models, m/s
    Pressure,               // barometric pressure, hPa
    Illuminance,            // lux
    Formaldehyde,           // ppm
    CarbonMonoxide,         // ppm
    AirVelocity,            // anemometer, m/s
    Particles25,            // PM2.5, ug/m3
    Particles10,            // PM10, ug/m3
    Ozone,                  // ppm
    Concentration,          // the fine gas channel of the KT1150/KT1160, ppm
    CarbonDioxideHundreds,  // CO2 sent in hundreds of ppm with two decimals (KT107)
};

// One channel: its quantity and the divisor that turns the raw integer into the physical value
// (1 = sent unscaled, 10 = tenths, 100 = hundredths, 1000 = thousandths).
struct ChannelCell {
    Quantity quantity = Quantity::None;
    std::int16_t divisor = 1;
};

struct ModelRow {
    std::string_view code;     // the model code of the identify reply
    std::uint8_t channelMask;  // bits 0x01 ... 0x10 for channels 1 ... 5
    std::array<ChannelCell, 5> channels;
};

inline constexpr int kModelCount = 38;

namespace detail {
inline constexpr ChannelCell no{};
inline constexpr ChannelCell t10{Quantity::Temperature, 10};
inline constexpr ChannelCell rh10{Quantity::Humidity, 10};
inline constexpr ChannelCell co2{Quantity::CarbonDioxide, 1};
inline constexpr ChannelCell co2h{Quantity::CarbonDioxideHundreds, 100};
inline constexpr ChannelCell flow10{Quantity::Airflow, 10};
inline constexpr ChannelCell hpa{Quantity::Pressure, 1};
inline constexpr ChannelCell lux{Quantity::Illuminance, 1};
inline constexpr ChannelCell hcho100{Quantity::Formaldehyde, 100};
inline constexpr ChannelCell co{Quantity::CarbonMonoxide, 1};
inline constexpr ChannelCell co100{Quantity::CarbonMonoxide, 100};
inline constexpr ChannelCell vel10{Quantity::AirVelocity, 10};
inline constexpr ChannelCell pm25{Quantity::Particles25, 10};
inline constexpr ChannelCell pm10{Quantity::Particles10, 10};
inline constexpr ChannelCell o3100{Quantity::Ozone, 100};
inline constexpr ChannelCell fine1000{Quantity::Concentration, 1000};
}  // namespace detail

// Indexed by DeviceType - 1.
inline constexpr std::array<ModelRow, kModelCount> kModels = [] {
    using namespace detail;
    return std::array<ModelRow, kModelCount>{{
        {"KT101", 0x01, {t10, no, no, no, no}},
        {"KT102", 0x03, {t10, rh10, no, no, no}},
        {"KT103", 0x03, {t10, rh10, no, no, no}},
        {"KT104", 0x07, {t10, rh10, co2, no, no}},
        {"KT1050", 0x07, {lux, t10, rh10, no, no}},
        {"KT1060", 0x01, {lux, no, no, no, no}},
        {"KT107", 0x1F, {co2h, flow10, t10, rh10, hpa}},
        {"KT108", 0x07, {t10, rh10, t10, no, no}},
        {"KT109", 0x03, {t10, t10, no, no, no}},
        {"KT110", 0x1F, {co2, flow10, t10, rh10, hpa}},
        {"KT111", 0x03, {t10, co, no, no, no}},
        {"KT112", 0x07, {t10, rh10, co100, no, no}},
        {"KT1130", 0x07, {t10, t10, rh10, no, no}},
        {"KT114", 0x03, {t10, rh10, no, no, no}},
        {"KT1150", 0x07, {fine1000, t10, rh10, no, no}},
        {"KT1160", 0x01, {fine1000, no, no, no, no}},
        {"KT117", 0x07, {t10, rh10, hcho100, no, no}},
        {"KT118", 0x0F, {t10, rh10, co2, hpa, no}},
        {"KT119", 0x1F, {t10, rh10, co2, co100, hpa}},
        {"KT120F", 0x07, {co2, co, hpa, no, no}},
        {"KT121", 0x07, {t10, rh10, vel10, no, no}},
        {"KT122X", 0x07, {t10, rh10, co2, no, no}},
        {"KT114H", 0x03, {t10, rh10, no, no, no}},
        {"KT124", 0x07, {t10, rh10, flow10, no, no}},
        {"KT125", 0x07, {t10, rh10, co100, no, no}},
        {"KT126", 0x07, {t10, rh10, hcho100, no, no}},
        {"KT125GT", 0x07, {t10, rh10, co100, no, no}},
        {"KT1280", 0x03, {t10, t10, no, no, no}},
        {"KT1290", 0x07, {t10, t10, rh10, no, no}},
        {"KT130", 0x0F, {t10, rh10, co2, co, no}},
        {"KT1310", 0x03, {t10, t10, no, no, no}},
        {"KT132", 0x1F, {t10, rh10, co2, hcho100, pm25}},
        {"KT133", 0x07, {t10, rh10, pm25, no, no}},
        {"KT134pP", 0x0F, {t10, rh10, pm25, pm10, no}},
        {"KT134VpP", 0x1F, {t10, rh10, co, pm25, pm10}},
        {"KT136", 0x07, {t10, rh10, o3100, no, no}},
        {"KT137", 0x07, {t10, rh10, co, no, no}},
        {"KT134DH", 0x0F, {t10, rh10, co2, hcho100, no}},
    }};
}();

// The row of a DeviceType 1 ... 38.
constexpr const ModelRow &modelRow(int deviceType) { return kModels[deviceType - 1]; }

// DeviceType of a model code (exact, then ignoring case) or of a number 1 ... 38; 0 if neither.
int deviceTypeFromText(std::string_view text);

// Physical range [low, high] of a quantity, in its unit.
struct QuantityRange {
    double low;
    double high;
};
QuantityRange quantityRange(Quantity q);
std::string_view quantityName(Quantity q);

}  // namespace loggersim
