// Derived climate quantities of the temperature/humidity models: dew point, heat index,
// wet-bulb temperature and WBGT, from air temperature (°C) and relative humidity (%).
//
// Callers set the two inputs of ClimateValues, call a function and read its output. Both inputs
// below -48 give the no-value code -49.0.
#pragma once

struct ClimateValuesRecord {
    float AirTemperature = 0.0f;    // °C, input
    float RelativeHumidity = 0.0f;  // %, input
    float DewPoint = 0.0f;          // °C
    float HeatIndex = 0.0f;         // °C
    float WetBulb = 0.0f;           // °C
    float Wbgt = 0.0f;              // °C
    // State of the wet-bulb search: each search starts where the previous one ended.
    double WetBulbEstimate = 0.0;
    // Evaluations the last wet-bulb search took (1 .. 6001).
    int WetBulbEvaluations = 0;
};

extern ClimateValuesRecord ClimateValues;

void dewPoint();
void heatIndex();
void wetBulb();
void wbgt();  // runs wetBulb first
