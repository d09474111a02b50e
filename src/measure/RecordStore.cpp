#include "measure/RecordStore.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/DomainEvents.h"
#include "core/Vrx.h"
#include "devices/ModelTable.h"
#include "locale/Catalogue.h"
#include "measure/Features.h"

namespace {

using Rule = ChannelRule;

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

// The highest series the record writes, for the capacity check.
int highestSeries(const ConversionRow &row) {
    const int sel = AppState.DataSelection;
    int top = 0;
    for (int k = 1; k <= 5; ++k)
        if ((sel & (1 << (k - 1))) && row.ch[k - 1].rule != Rule::None) top = k;
    switch (row.derived) {
        case DerivedQuantities::Climate:
            if (sel & 0xF0) top = 6;
            break;
        case DerivedQuantities::ClimateAfterCh3:
            if (sel & 0x70) top = 6;
            break;
        case DerivedQuantities::ClimateNoWbgt:
            if (sel & 0xB0) top = 5;
            break;
        case DerivedQuantities::MassConcentration:
            if (sel & 0x10) top = std::max(top, 4);
            break;
        case DerivedQuantities::None:
            break;
    }
    return top;
}

// Shows derived quantity k and keeps it for series k of the record.
void store(int k, double (&record)[6], double value) {
    AppState.CurrentValues[k - 1] = value;
    record[k - 1] = value;
}

void climateQuantities(const ConversionRow &row, double (&record)[6]) {
    const int sel = AppState.DataSelection;
    ClimateValuesRecord &cv = ClimateValues;
    if (row.derived == DerivedQuantities::Climate ||
        row.derived == DerivedQuantities::ClimateAfterCh3) {
        const int first = row.derived == DerivedQuantities::Climate ? 3 : 4;
        if (sel & 0x10) {
            dewPoint();
            store(first, record, toUnit(cv.DewPoint));
        }
        if (sel & 0x60) wetBulb();
        if (sel & 0x20) store(first + 1, record, toUnit(cv.WetBulb));
        if (sel & 0x40) {
            wbgt();
            store(first + 2, record, toUnit(cv.Wbgt));
        }
        if (row.derived == DerivedQuantities::Climate && (sel & 0x80)) {
            heatIndex();
            store(6, record, toUnit(cv.HeatIndex));
        }
    } else if (row.derived == DerivedQuantities::ClimateNoWbgt) {
        if (sel & 0x10) {
            dewPoint();
            store(3, record, cv.DewPoint);
        }
        if (sel & 0x20) {
            wetBulb();
            store(4, record, cv.WetBulb);
        }
        if (sel & 0x80) {
            heatIndex();
            store(5, record, cv.HeatIndex);
        }
    } else if (row.derived == DerivedQuantities::MassConcentration && (sel & 0x10)) {
        const int raw3 = AppState.RawChannelValues[2];
        const double t = AppState.RawChannelValues[0] / 10.0;
        const double mass = isSentinel(raw3)
                                ? kNoValue
                                : AppState.CurrentValues[2] * 1.340625 * 273.0 / (t + 273.0);
        store(4, record, mass);
    }
}

// Records refused since the record set was last cleared.
int &refusedRecords() {
    static int count = 0;
    return count;
}

// The language file's text with its "%d" replaced by the number.
std::string withNumber(std::string text, int number) {
    const std::size_t at = text.find("%d");
    if (at != std::string::npos) text.replace(at, 2, std::to_string(number));
    return text;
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
    refusedRecords() = 0;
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
    const ConversionRow &row = modelProfile(AppState.DeviceType).conversion;
    // A record that would reach beyond a series' capacity is ignored as a whole: nothing is
    // written outside the record memory, whatever the logger or a file sends.
    // Its measured values still count as received, so that a download whose records outrun a
    // series' capacity (one value a record with a series of 16,200) still completes.
    const int top = highestSeries(row);
    if (!rs.Series1) return;
    if (!rs.hasRoomFor(top)) {
        for (int k = 1; k <= 5; ++k)
            if (row.ch[k - 1].rule != Rule::None && (AppState.DataSelection & (1 << (k - 1))))
                ++rs.ValueCount;
        return;
    }

    for (double &v : AppState.CurrentValues) v = 0.0;
    double record[6] = {};  // what series 1 .. 6 keep of this record

    for (int k = 1; k <= 5; ++k) {
        const ChannelConversion cell = row.ch[k - 1];
        if (cell.rule == Rule::None || !(AppState.DataSelection & (1 << (k - 1)))) continue;
        const int raw = AppState.RawChannelValues[k - 1];
        double shown = 0.0;
        double stored = 0.0;
        if ((cell.flags & kSentinelAware) && isSentinel(raw)) {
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
            if (cell.flags & kClimateInput) {
                if (k == 1) ClimateValues.AirTemperature = static_cast<float>(shown);
                if (k == 2) ClimateValues.RelativeHumidity = static_cast<float>(shown);
            }
            if (cell.flags & kTemperatureChannel) shown = toUnit(shown);
            stored = shown;
            if (cell.rule == Rule::Counter7) stored = shown / 1000.0;
            if (cell.rule == Rule::Truncated) stored = std::trunc(shown);
        }
        AppState.CurrentValues[k - 1] = shown;
        record[k - 1] = stored;
        ++rs.ValueCount;
    }

    climateQuantities(row, record);

    rs.append(record, top);
    AppState.RangeFirst = 0;
    AppState.RangeEnd = rs.RecordCount;
    AppState.RangeChosen = false;
}

void updatePoint() {
    RecordStoreT &rs = AppState.RecordStore;
    // Once the announced values are all here the record set is complete: records the logger
    // sends beyond them are refused and counted on the message line, and nothing of them is
    // written (nor is the complete set redrawn for each).
    if (AppState.LoggedPoints > 0 && rs.ValueCount >= AppState.LoggedPoints) {
        const std::string text = withNumber(Txt("MSG20"), ++refusedRecords());
        domainEvents().showMessage(text.c_str());
        return;
    }
    const int i = rs.RecordCount;
    if (uint32_t *timeCode = rs.timeCodeAt(i))
        *timeCode = AppState.StartTimeCode +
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
