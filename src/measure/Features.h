// Derived climate quantities of the temperature/humidity models: dew point, heat index,
// wet-bulb temperature and WBGT, from air temperature (°C) and relative humidity (%).
//
// Pure functions: the inputs go in, the quantity comes out. Both inputs below -48 give the
// no-value code -49.0. The wet-bulb search starts where the caller's previous search ended: the
// caller keeps that state (WetBulbSearch) and passes it in.
#pragma once

struct ClimateInputs {
    float AirTemperature = 0.0f;    // °C
    float RelativeHumidity = 0.0f;  // %
};

struct WetBulbSearch {
    double estimate = 0.0;  // where the next search starts
    int evaluations = 0;    // evaluations the last search took (1 .. 6001)
};

float dewPoint(const ClimateInputs &in);
float heatIndex(const ClimateInputs &in);
float wetBulb(const ClimateInputs &in, WetBulbSearch &search);

// WBGT and the wet bulb it was computed from (the search runs first).
struct WbgtResult {
    float wetBulb = 0.0f;
    float wbgt = 0.0f;
};
WbgtResult wbgt(const ClimateInputs &in, WetBulbSearch &search);
