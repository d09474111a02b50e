/*
 * Turns raw channel values into records and owns the layout of the record memory. A downloaded
 * record first gets its time code, then updateOneRecord checks the room, converts each selected
 * channel by the model's rules, adds the derived quantities and appends the result. The set must
 * carry the right logger identity beforehand, because model, selection and unit all come from
 * set.logger. ValueCount grows by measured values and RecordCount by records, and completeness is
 * judged by the first.
 */
#include "measure/RecordStore.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "devices/ModelTable.h"
#include "measure/Features.h"

namespace {

using Rule = ChannelRule;

double toUnit(const LoggerInfo &info, double celsius) {
    return imperialUnit(info.LoggerUnit) ? celsius * 1.8 + 32.0 : celsius;
}

// Works on tenths: raw 100 is v = 10, which under 0x200 gives 0.02 + 35.976 - 0.0396 = 35.9564.
// Zero and the no-value code return early, since the constant terms would turn them into other
// numbers.
double airVelocity(int selection, int raw) {
    const double v = raw / 10.0;
    if (v == 0.0 || v == kNoValue) return v;
    // The masked bits must equal one case exactly; none or several set at once reach the default
    // and leave v unscaled.
    switch (selection & 0x3F00) {
        case 0x100:
            return v;
        case 0x200:
            return 0.0002 * v * v + 3.5976 * v - 0.0396;
        case 0x400:
            return -0.00004 * v * v + 2.242 * v - 0.0322;
        case 0x800:
            return 0.0047 * v * v + 196.75 * v + 0.2621;
        case 0x1000: {
            // Upper bounds, inclusive, of levels 1 to 11: v = 3.0 is above 2.1 but not above 3.6
            // and gives level 3. Anything over 28.8 is level 12.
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
int highestSeries(const ConversionRow &row, int sel) {
    int top = 0;
    for (int k = 1; k <= 5; ++k)
        if ((sel & (1 << (k - 1))) && row.ch[k - 1].rule != Rule::None) top = k;
    switch (row.derived) {
        // Series 3 to 6 share one capacity, so answering 6 for a lone dew point in series 3 does
        // not change the room check.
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

// The no-value -49 as it looks before a division by 100, 10 or 1.
bool isSentinelRaw(int raw) { return raw == -4900 || raw == -490 || raw == -49; }

// What one conversion works on: the set, the reply's channel values, the values shown and what
// series 1 .. 6 keep of the record.
struct Conversion {
    RecordSet &set;
    const int32_t (&raw)[5];
    double (&current)[6];
    // Kept apart from `current` because Counter7 and Truncated store another number than they
    // show. Series that nothing fills get 0.
    double record[6] = {};

    // Shows derived quantity k and keeps it for series k of the record.
    void store(int k, double value) {
        current[k - 1] = value;
        record[k - 1] = value;
    }
};

void climateQuantities(const ConversionRow &row, Conversion &c) {
    const LoggerInfo &info = c.set.logger;
    const int sel = info.DataSelection;
    const ClimateInputs &in = c.set.climate;
    WetBulbSearch &search = c.set.wetBulbSearch;
    if (row.derived == DerivedQuantities::Climate ||
        row.derived == DerivedQuantities::ClimateAfterCh3) {
        // Dew point, wet bulb and WBGT take three series in a row: 3 to 5, or 4 to 6 where channel
        // 3 keeps series 3 for itself.
        const int first = row.derived == DerivedQuantities::Climate ? 3 : 4;
        if (sel & 0x10) c.store(first, toUnit(info, dewPoint(in)));
        float bulb = 0.0f;
        if (sel & 0x60) bulb = wetBulb(in, search);
        if (sel & 0x20) c.store(first + 1, toUnit(info, bulb));
        // The WBGT searches the wet bulb once more, from where the search above ended.
        if (sel & 0x40) c.store(first + 2, toUnit(info, wbgt(in, search).wbgt));
        if (row.derived == DerivedQuantities::Climate && (sel & 0x80))
            c.store(6, toUnit(info, heatIndex(in)));
    } else if (row.derived == DerivedQuantities::ClimateNoWbgt) {
        // This row's quantities stay in °C whatever the logger's unit: toUnit is not applied.
        if (sel & 0x10) c.store(3, dewPoint(in));
        if (sel & 0x20) c.store(4, wetBulb(in, search));
        if (sel & 0x80) c.store(5, heatIndex(in));
    } else if (row.derived == DerivedQuantities::MassConcentration && (sel & 0x10)) {
        const int raw3 = c.raw[2];
        const double t = c.raw[0] / 10.0;
        // A no-value code in channel 3 is passed on as kNoValue instead of being scaled like a
        // reading.
        const double mass =
            isSentinelRaw(raw3) ? kNoValue : c.current[2] * 1.340625 * 273.0 / (t + 273.0);
        c.store(4, mass);
    }
}

}  // namespace

// The block is zeroed on allocation. If it cannot be had, the series pointers stay null and
// placed() reports false. The time codes take 32,400 * 4 = 129,600 bytes, a multiple of 8, so the
// doubles behind them are aligned.
RecordSet::RecordSet() : block_(new (std::nothrow) unsigned char[kSampleBufferBytes]()) {
    unsigned char *block = block_.get();
    if (!block) return;
    RecordStoreT &rs = RecordStore;
    rs.TimeCodes = reinterpret_cast<uint32_t *>(block);
    rs.Series1 = reinterpret_cast<double *>(block + kMaxRecords * sizeof(uint32_t));
    rs.Series2 = rs.Series1 + kMaxRecords;
    rs.Series3 = rs.Series2 + kMaxRecords;
    rs.Series4 = rs.Series3 + kMaxRecordsHalf;
    rs.Series5 = rs.Series4 + kMaxRecordsHalf;
    rs.Series6 = rs.Series5 + kMaxRecordsHalf;
}

// Series2 to Series6 keep their old numbers; the zero RecordCount alone marks them as empty.
// Identity, chosen range and climate state are left as they are.
void RecordSet::clear() {
    RecordStoreT &rs = RecordStore;
    RefusedRecords = 0;
    if (rs.TimeCodes && rs.Series1)
        for (int i = 0; i < kMaxRecords; ++i) {
            rs.TimeCodes[i] = 0;
            rs.Series1[i] = 0.0;
        }
    rs.ValueCount = 0;
    rs.RecordCount = 0;
}

bool isSentinel(int raw) { return isSentinelRaw(raw); }

void updateOneRecord(RecordSet &set, const int32_t (&raw)[5], double (&current)[6]) {
    RecordStoreT &rs = set.RecordStore;
    const LoggerInfo &info = set.logger;
    const int sel = info.DataSelection;
    const ConversionRow &row = modelProfile(info.DeviceType).conversion;
    // A record that would reach beyond a series' capacity is ignored as a whole: nothing is
    // written outside the record memory, whatever the logger or a file sends.
    // Its measured values still count as received, so that a download whose records outrun a
    // series' capacity (one value a record with a series of 16,200) still completes.
    const int top = highestSeries(row, sel);
    if (!rs.Series1) return;
    if (!rs.hasRoomFor(top)) {
        // Uses the same test as the conversion loop below, so a dropped record counts as many
        // values as a stored one. Derived quantities count in neither case.
        for (int k = 1; k <= 5; ++k)
            if (row.ch[k - 1].rule != Rule::None && (sel & (1 << (k - 1)))) ++rs.ValueCount;
        return;
    }

    for (double &v : current) v = 0.0;
    Conversion c{set, raw, current};

    for (int k = 1; k <= 5; ++k) {
        const ChannelConversion cell = row.ch[k - 1];
        if (cell.rule == Rule::None || !(sel & (1 << (k - 1)))) continue;
        const int r = raw[k - 1];
        double shown = 0.0;
        double stored = 0.0;
        // Without the flag the code is converted like any other number.
        if ((cell.flags & kSentinelAware) && isSentinel(r)) {
            shown = stored = kNoValue;
        } else {
            switch (cell.rule) {
                case Rule::Div10:
                    shown = r / 10.0 + 0.00001;
                    break;
                case Rule::Div100:
                    shown = r / 100.0 + 0.00001;
                    break;
                case Rule::Div1000:
                    shown = r / 1000.0 + 0.00001;
                    break;
                case Rule::Plus0:
                    shown = r + 0.00001;
                    break;
                case Rule::Exact:
                    shown = r;
                    break;
                case Rule::Div100Exact:
                    shown = r / 100.0;
                    break;
                case Rule::Counter7:
                    shown = r + 0.00001;
                    break;
                case Rule::Truncated:
                    shown = r / 100.0 + 0.00001;
                    break;
                case Rule::AirVelocity:
                    shown = airVelocity(sel, r);
                    break;
                case Rule::None:
                    break;
            }
            // Taken before toUnit, so the climate maths gets °C even when the logger is set to an
            // imperial unit.
            if (cell.flags & kClimateInput) {
                if (k == 1) set.climate.AirTemperature = static_cast<float>(shown);
                if (k == 2) set.climate.RelativeHumidity = static_cast<float>(shown);
            }
            if (cell.flags & kTemperatureChannel) shown = toUnit(info, shown);
            stored = shown;
            // Raw 1234 is shown as 1234.00001 but stored as 1.23400001.
            if (cell.rule == Rule::Counter7) stored = shown / 1000.0;
            // Raw 1299 is shown as 12.99001 but stored as 12.
            if (cell.rule == Rule::Truncated) stored = std::trunc(shown);
        }
        current[k - 1] = shown;
        c.record[k - 1] = stored;
        ++rs.ValueCount;
    }

    climateQuantities(row, c);

    rs.append(c.record, top);
    set.resetRange();
}

// LoggedPoints counts values, not records: 200 announced with two channels means 100 records, and
// the 101st is refused. With nothing announced complete() is true from the start, so the test for
// > 0 is what lets such records in.
PointOutcome storeDownloadedRecord(RecordSet &set, const int32_t (&raw)[5], double (&current)[6]) {
    RecordStoreT &rs = set.RecordStore;
    const LoggerInfo &info = set.logger;
    // Once the announced values are all here the record set is complete: records the logger
    // sends beyond them are refused and counted, and nothing of them is written.
    if (info.LoggedPoints > 0 && set.complete(info.LoggedPoints)) {
        ++set.RefusedRecords;
        return PointOutcome::Refused;
    }
    // Read before updateOneRecord, whose append moves RecordCount on.
    const int i = rs.RecordCount;
    // With an interval of 60, record 3 gets the start plus 180. If the record is then dropped for
    // lack of room, this time code lies beyond RecordCount and belongs to no record.
    if (uint32_t *timeCode = rs.timeCodeAt(i))
        *timeCode = info.StartTimeCode +
                    static_cast<uint32_t>(info.SampleInterval) * static_cast<uint32_t>(i);
    updateOneRecord(set, raw, current);
    return set.complete(info.LoggedPoints) ? PointOutcome::Completed : PointOutcome::Stored;
}
