#include "ModelTable.h"

#include <cctype>

namespace loggersim {

int deviceTypeFromText(std::string_view text) {
    if (text.empty()) return 0;
    for (int i = 0; i < kModelCount; ++i)
        if (kModels[i].code == text) return i + 1;
    for (int i = 0; i < kModelCount; ++i) {
        std::string_view code = kModels[i].code;
        if (code.size() != text.size()) continue;
        bool same = true;
        for (std::size_t k = 0; k < code.size() && same; ++k)
            same = std::tolower(static_cast<unsigned char>(code[k])) ==
                   std::tolower(static_cast<unsigned char>(text[k]));
        if (same) return i + 1;
    }
    int number = 0;
    for (char c : text) {
        if (c < '0' || c > '9' || number > 100) return 0;
        number = number * 10 + (c - '0');
    }
    return number >= 1 && number <= kModelCount ? number : 0;
}

QuantityRange quantityRange(Quantity q) {
    switch (q) {
        case Quantity::None:
            return {0.0, 0.0};
        case Quantity::Temperature:
            return {15.0, 30.0};
        case Quantity::Humidity:
            return {30.0, 80.0};
        case Quantity::CarbonDioxide:
            return {400.0, 1200.0};
        case Quantity::CarbonDioxideHundreds:
            return {4.0, 12.0};
        case Quantity::Airflow:
            return {0.1, 2.5};
        case Quantity::Pressure:
            return {995.0, 1030.0};
        case Quantity::Illuminance:
            return {200.0, 1500.0};
        case Quantity::Formaldehyde:
            return {0.02, 0.25};
        case Quantity::CarbonMonoxide:
            return {1.0, 25.0};
        case Quantity::AirVelocity:
            return {0.3, 8.0};
        case Quantity::Particles25:
            return {5.0, 60.0};
        case Quantity::Particles10:
            return {10.0, 90.0};
        case Quantity::Ozone:
            return {0.02, 0.30};
        case Quantity::Concentration:
            return {0.020, 0.800};
    }
    return {0.0, 0.0};
}

std::string_view quantityName(Quantity q) {
    switch (q) {
        case Quantity::None:
            return "-";
        case Quantity::Temperature:
            return "temperature C";
        case Quantity::Humidity:
            return "humidity %";
        case Quantity::CarbonDioxide:
            return "CO2 ppm";
        case Quantity::CarbonDioxideHundreds:
            return "CO2 100 ppm";
        case Quantity::Airflow:
            return "air flow m/s";
        case Quantity::Pressure:
            return "pressure hPa";
        case Quantity::Illuminance:
            return "illuminance lx";
        case Quantity::Formaldehyde:
            return "HCHO ppm";
        case Quantity::CarbonMonoxide:
            return "CO ppm";
        case Quantity::AirVelocity:
            return "air velocity m/s";
        case Quantity::Particles25:
            return "PM2.5 ug/m3";
        case Quantity::Particles10:
            return "PM10 ug/m3";
        case Quantity::Ozone:
            return "O3 ppm";
        case Quantity::Concentration:
            return "gas ppm";
    }
    return "-";
}

}  // namespace loggersim
