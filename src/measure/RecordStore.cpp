#include "measure/RecordStore.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/DomainEvents.h"
#include "core/Vrx.h"
#include "locale/Catalogue.h"
#include "measure/Features.h"

namespace {

// How one channel's raw integer becomes a value.
enum class Rule : uint8_t {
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

enum Flag : uint8_t {
    T = 0x01,   // a temperature: converted to °F in imperial
    S = 0x02,   // sentinel codes give -49.0
    Cl = 0x04,  // also the air temperature (channel 1) or humidity (channel 2) of the climate
};

struct Cell {
    Rule rule = Rule::None;
    uint8_t flags = 0;
};

enum class Derived : uint8_t { None, Climate, Climate8, Climate23, MassConcentration };

struct ConversionRow {
    Cell ch[5];
    Derived derived = Derived::None;
};

constexpr Cell c(Rule r, uint8_t f = 0) { return {r, f}; }
constexpr Cell __ = {};
using R = Rule;

constexpr ConversionRow kClimateRow = {{c(R::Div10, T | Cl), c(R::Div10, Cl), __, __, __},
                                       Derived::Climate};

// One row per DeviceType; index 0 and values outside 4 .. 38 use the climate row.
constexpr ConversionRow kConversion[39] = {
    kClimateRow,                                                                           // 0
    kClimateRow,                                                                           // 1
    kClimateRow,                                                                           // 2
    kClimateRow,                                                                           // 3
    {{c(R::Div10, T | Cl), c(R::Div10, Cl), c(R::Plus0), __, __}},                         // 4
    {{c(R::Plus0), c(R::Div10, T), c(R::Div10), __, __}},                                  // 5
    {{c(R::Plus0), c(R::Div10, T), c(R::Div10), __, __}},                                  // 6
    {{c(R::Div100Exact), c(R::Div10), c(R::Div10, T), c(R::Div10), c(R::Counter7)}},       // 7
    {{c(R::Div10, T | Cl), c(R::Div10, Cl), c(R::Div10, T), __, __}, Derived::Climate8},   // 8
    {{c(R::Div10, T), c(R::Div10, T), __, __, __}},                                        // 9
    {{c(R::Exact), c(R::Div10), c(R::Div10, T), c(R::Div10), c(R::Plus0)}},                // 10
    {{c(R::Div10, T), c(R::Plus0), __, __, __}},                                           // 11
    {{c(R::Div10, T), c(R::Div10), c(R::Truncated), __, __}},                              // 12
    {{c(R::Div10, T), c(R::Div10, T), c(R::Div10), __, __}},                               // 13
    kClimateRow,                                                                           // 14
    {{c(R::Div1000), c(R::Div10, T), c(R::Div10), __, __}},                                // 15
    {{c(R::Div1000), c(R::Div10, T), c(R::Div10), __, __}},                                // 16
    {{c(R::Div10, T), c(R::Div10), c(R::Div100, S), __, __}, Derived::MassConcentration},  // 17
    {{c(R::Div10, T), c(R::Div10), c(R::Exact), c(R::Plus0), __}},                         // 18
    {{c(R::Div10, T), c(R::Div10), c(R::Exact), c(R::Div100), c(R::Plus0)}},               // 19
    {{c(R::Exact), c(R::Exact), c(R::Exact), __, __}},                                     // 20
    {{c(R::Div10, T), c(R::Div10), c(R::AirVelocity), __, __}},                            // 21
    {{c(R::Div10, T | Cl), c(R::Div10, Cl), c(R::Plus0), __, __}},                         // 22
    {{c(R::Div10, T | Cl), c(R::Div10, Cl), __, __, __}, Derived::Climate23},              // 23
    {{c(R::Div10, T), c(R::Div10), c(R::Div10), __, __}},                                  // 24
    {{c(R::Div10, T), c(R::Div10), c(R::Truncated), __, __}},                              // 25
    {{c(R::Div10, T), c(R::Div10), c(R::Div100, S), __, __}, Derived::MassConcentration},  // 26
    {{c(R::Div10, T), c(R::Div10), c(R::Div100Exact), __, __}},                            // 27
    {{c(R::Div10, T), c(R::Div10, T), __, __, __}},                                        // 28
    {{c(R::Div10, T), c(R::Div10, T), c(R::Div10), __, __}},                               // 29
    {{c(R::Div10, T), c(R::Div10), c(R::Exact), c(R::Plus0), __}},                         // 30
    {{c(R::Div10, T), c(R::Div10, T), __, __, __}},                                        // 31
    {{c(R::Div10, T), c(R::Div10), c(R::Exact), c(R::Div100), c(R::Div10)}},               // 32
    {{c(R::Div10, T), c(R::Div10), c(R::Div10), __, __}},                                  // 33
    {{c(R::Div10, T), c(R::Div10), c(R::Div10, S), c(R::Div10, S), __}},                   // 34
    {{c(R::Div10, T), c(R::Div10), c(R::Exact, S), c(R::Div10, S), c(R::Div10, S)}},       // 35
    {{c(R::Div10, T), c(R::Div10), c(R::Div100), __, __}},                                 // 36
    {{c(R::Div10, T), c(R::Div10), c(R::Exact), __, __}},                                  // 37
    {{c(R::Div10, T), c(R::Div10), c(R::Exact), c(R::Div100), __}},                        // 38
};

const ConversionRow &rowOf(int deviceType) {
    if (deviceType < 4 || deviceType > 38) return kClimateRow;
    return kConversion[deviceType];
}

bool imperial() { return AppState.LoggerUnit == 'I' || AppState.LoggerUnit == 'F'; }

double toUnit(double celsius) { return imperial() ? celsius * 1.8 + 32.0 : celsius; }

double airVelocity(int raw) {
    const double v = raw / 10.0;
    if (v == 0.0 || v == kNoValue) return v;
    switch (AppState.DataSelection & 0x3F00) {
        case 0x100:
            return v;
        case 0x200:
            return 0.0002 * v * v + 3.5976 * v - 0.0396;
        case 0x400:
            return -0.00004 * v * v + 2.242 * v - 0.0322;
        case 0x800:
            return 0.0047 * v * v + 196.75 * v + 0.2621;
        case 0x1000: {
            static constexpr double kUpper[] = {0.5,  2.1,  3.6,  5.7,  8.8, 11.3,
                                                14.4, 17.5, 21.1, 24.7, 28.8};
            if (v > 0.0)
                for (int level = 0; level < 11; ++level)
                    if (v <= kUpper[level]) return level + 1;
            return 12;
        }
        case 0x2000:
            return 0.0001 * v * v + 1.941 * v - 0.0178;
        default:
            return v;
    }
}

// Series k (1..6) of record i, or null when i lies beyond that series' capacity.
double *seriesSlot(int k, int i) {
    RecordStoreT &rs = AppState.RecordStore;
    double *series[6] = {rs.Series1, rs.Series2, rs.Series3, rs.Series4, rs.Series5, rs.Series6};
    const int capacity = k <= 2 ? kMaxRecords : kMaxRecordsHalf;
    if (k < 1 || k > 6 || i < 0 || i >= capacity || !series[k - 1]) return nullptr;
    return &series[k - 1][i];
}

// The highest series the record writes, for the capacity check.
int highestSeries(const ConversionRow &row) {
    const int sel = AppState.DataSelection;
    int top = 0;
    for (int k = 1; k <= 5; ++k)
        if ((sel & (1 << (k - 1))) && row.ch[k - 1].rule != Rule::None) top = k;
    switch (row.derived) {
        case Derived::Climate:
            if (sel & 0xF0) top = 6;
            break;
        case Derived::Climate8:
            if (sel & 0x70) top = 6;
            break;
        case Derived::Climate23:
            if (sel & 0xB0) top = 5;
            break;
        case Derived::MassConcentration:
            if (sel & 0x10) top = std::max(top, 4);
            break;
        case Derived::None:
            break;
    }
    return top;
}

void store(int k, int i, double value) {
    AppState.CurrentValues[k - 1] = value;
    if (double *slot = seriesSlot(k, i)) *slot = value;
}

void climateQuantities(const ConversionRow &row, int i) {
    const int sel = AppState.DataSelection;
    ClimateValuesRecord &cv = ClimateValues;
    if (row.derived == Derived::Climate || row.derived == Derived::Climate8) {
        const int first = row.derived == Derived::Climate ? 3 : 4;
        if (sel & 0x10) {
            dewPoint();
            store(first, i, toUnit(cv.DewPoint));
        }
        if (sel & 0x60) wetBulb();
        if (sel & 0x20) store(first + 1, i, toUnit(cv.WetBulb));
        if (sel & 0x40) {
            wbgt();
            store(first + 2, i, toUnit(cv.Wbgt));
        }
        if (row.derived == Derived::Climate && (sel & 0x80)) {
            heatIndex();
            store(6, i, toUnit(cv.HeatIndex));
        }
    } else if (row.derived == Derived::Climate23) {
        if (sel & 0x10) {
            dewPoint();
            store(3, i, cv.DewPoint);
        }
        if (sel & 0x20) {
            wetBulb();
            store(4, i, cv.WetBulb);
        }
        if (sel & 0x80) {
            heatIndex();
            store(5, i, cv.HeatIndex);
        }
    } else if (row.derived == Derived::MassConcentration && (sel & 0x10)) {
        const int raw3 = AppState.RawChannelValues[2];
        const double t = AppState.RawChannelValues[0] / 10.0;
        const double mass = isSentinel(raw3)
                                ? kNoValue
                                : AppState.CurrentValues[2] * 1.340625 * 273.0 / (t + 273.0);
        store(4, i, mass);
    }
}

}  // namespace

void placeRecordSeries() {
    RecordStoreT &rs = AppState.RecordStore;
    unsigned char *block = AppState.SampleBuffer;
    if (!block) return;
    rs.TimeCodes = reinterpret_cast<uint32_t *>(block);
    rs.Series1 = reinterpret_cast<double *>(block + kMaxRecords * sizeof(uint32_t));
    rs.Series2 = rs.Series1 + kMaxRecords;
    rs.Series3 = rs.Series2 + kMaxRecords;
    rs.Series4 = rs.Series3 + kMaxRecordsHalf;
    rs.Series5 = rs.Series4 + kMaxRecordsHalf;
    rs.Series6 = rs.Series5 + kMaxRecordsHalf;
}

bool isSentinel(int raw) { return raw == -4900 || raw == -490 || raw == -49; }

void clearLoggedData() {
    RecordStoreT &rs = AppState.RecordStore;
    if (rs.TimeCodes && rs.Series1)
        for (int i = 0; i < kMaxRecords; ++i) {
            rs.TimeCodes[i] = 0;
            rs.Series1[i] = 0.0;
        }
    rs.ValueCount = 0;
    rs.RecordCount = 0;
}

void updateOneRecord() {
    RecordStoreT &rs = AppState.RecordStore;
    const int i = rs.RecordCount;
    const ConversionRow &row = rowOf(AppState.DeviceType);
    // A record that would reach beyond a series' capacity is ignored as a whole: nothing is
    // written outside the record memory, whatever the logger or a file sends.
    // Its measured values still count as received, so that a download whose records outrun a
    // series' capacity (one value a record with a series of 16,200) still completes.
    const int top = highestSeries(row);
    if (!rs.Series1) return;
    if (i >= kMaxRecords || (top >= 3 && i >= kMaxRecordsHalf)) {
        for (int k = 1; k <= 5; ++k)
            if (row.ch[k - 1].rule != Rule::None && (AppState.DataSelection & (1 << (k - 1))))
                ++rs.ValueCount;
        return;
    }

    for (double &v : AppState.CurrentValues) v = 0.0;
    for (int k = 1; k <= 6; ++k)
        if (double *slot = seriesSlot(k, i)) *slot = 0.0;

    for (int k = 1; k <= 5; ++k) {
        const Cell cell = row.ch[k - 1];
        if (cell.rule == Rule::None || !(AppState.DataSelection & (1 << (k - 1)))) continue;
        const int raw = AppState.RawChannelValues[k - 1];
        double shown = 0.0;
        double stored = 0.0;
        if ((cell.flags & S) && isSentinel(raw)) {
            shown = stored = kNoValue;
        } else {
            switch (cell.rule) {
                case Rule::Div10:
                    shown = raw / 10.0 + 0.00001;
                    break;
                case Rule::Div100:
                    shown = raw / 100.0 + 0.00001;
                    break;
                case Rule::Div1000:
                    shown = raw / 1000.0 + 0.00001;
                    break;
                case Rule::Plus0:
                    shown = raw + 0.00001;
                    break;
                case Rule::Exact:
                    shown = raw;
                    break;
                case Rule::Div100Exact:
                    shown = raw / 100.0;
                    break;
                case Rule::Counter7:
                    shown = raw + 0.00001;
                    break;
                case Rule::Truncated:
                    shown = raw / 100.0 + 0.00001;
                    break;
                case Rule::AirVelocity:
                    shown = airVelocity(raw);
                    break;
                case Rule::None:
                    break;
            }
            if (cell.flags & Cl) {
                if (k == 1) ClimateValues.AirTemperature = static_cast<float>(shown);
                if (k == 2) ClimateValues.RelativeHumidity = static_cast<float>(shown);
            }
            if (cell.flags & T) shown = toUnit(shown);
            stored = shown;
            if (cell.rule == Rule::Counter7) stored = shown / 1000.0;
            if (cell.rule == Rule::Truncated) stored = std::trunc(shown);
        }
        AppState.CurrentValues[k - 1] = shown;
        if (double *slot = seriesSlot(k, i)) *slot = stored;
        ++rs.ValueCount;
    }

    climateQuantities(row, i);

    ++rs.RecordCount;
    AppState.RangeFirst = 0;
    AppState.RangeEnd = rs.RecordCount;
    AppState.RangeChosen = false;
}

void updatePoint() {
    RecordStoreT &rs = AppState.RecordStore;
    const int i = rs.RecordCount;
    if (i < kMaxRecords && rs.TimeCodes)
        rs.TimeCodes[i] = AppState.StartTimeCode +
                          static_cast<uint32_t>(AppState.SampleInterval) * static_cast<uint32_t>(i);
    updateOneRecord();

    char text[48];
    std::snprintf(text, sizeof text, ">>> %d/%d", rs.ValueCount, rs.RecordCount);
    domainEvents().showMessage(text);
    if (rs.ValueCount >= AppState.LoggedPoints) {
        domainEvents().redrawRecords();
        AppState.LinkFlags |= DownloadUnsaved;
        domainEvents().showMessage(Txt("MSG3"));
    }
}
