// Record store: the per-model conversion of raw values, derived quantities, capacities, and the
// counting that ends a download.
#include <gtest/gtest.h>

#include <vector>

#include "DomainTest.h"

#include "measure/RecordStore.h"

namespace {

// Feeds raw logger values through storeDownloadedRecord and checks the converted series, the
// record and value counts and the outcome that ends a download. The fixture's record() sets model,
// selection and unit on the shared logger, then stores one record, so a test plays a download as a
// run of such calls. LoggedPoints, the announced number of values, has to be set before that run.
// The latest outcome stays in last and the shown values in current. Later tests work on
// RecordStoreT directly for its capacities, bounds and append, and on a second RecordSet for
// independence.
class RecordStoreTest : public vrxtest::DomainTest {
protected:
    void SetUp() override {
        DomainTest::SetUp();
        records().clear();
        logger().LoggerUnit = 'M';
        // Announces far more values than the tests store under it, so no download completes by
        // accident. Tests about the end of a download set their own count.
        logger().LoggedPoints = 1 << 30;
        logger().StartTimeCode = 1000;
        logger().SampleInterval = 60;
    }
    // One downloaded record from raw values; returns its index.
    int record(int deviceType, int selection, char unit, std::vector<int> raw) {
        logger().DeviceType = static_cast<int8_t>(deviceType);
        logger().DataSelection = selection;
        logger().LoggerUnit = unit;
        int32_t values[5] = {};
        // Slots past the end of raw become 0 and entries past the fifth are dropped: {250, 650}
        // goes in as 250, 650, 0, 0, 0.
        for (int k = 0; k < 5; ++k) values[k] = k < static_cast<int>(raw.size()) ? raw[k] : 0;
        last = storeDownloadedRecord(records(), values, current);
        // Index of the newest record held. After a refused record this is still the one before it,
        // or -1 in an empty store, so last tells whether the index belongs to this call.
        return records().RecordStore.RecordCount - 1;
    }
    // k counts from 1, as in Series1. There is no check here: outside 1 to 6 the series is a null
    // pointer.
    double series(int k, int i) { return records().RecordStore.series(k)[i]; }

    double current[6] = {};  // the values as shown
    PointOutcome last = PointOutcome::Stored;
};

// One raw record and the one series it is checked in. stored and shown are separate because some
// models keep less than they show: on 12, raw 1234 is shown as 12.34001 but stored as 12.
struct ConversionCase {
    const char *what;
    int deviceType;
    int selection;
    char unit;
    std::vector<int> raw;
    int series;     // 1..6
    double stored;  // value in the series
    double shown;   // CurrentValues of that series
};

class Conversion : public RecordStoreTest, public ::testing::WithParamInterface<ConversionCase> {};

TEST_P(Conversion, StoresAndShows) {
    const ConversionCase &c = GetParam();
    int i = record(c.deviceType, c.selection, c.unit, c.raw);
    EXPECT_NEAR(series(c.series, i), c.stored, 1e-6) << c.what;
    // c.series counts from 1 and current from 0, hence the - 1.
    EXPECT_NEAR(current[c.series - 1], c.shown, 1e-6) << c.what;
}

// Raw 250 becomes 250 / 10 + 0.00001 = 25.00001, and in °F 25.00001 * 1.8 + 32 = 77.000018; rows
// marked exact lack the 0.00001. On 34 the raw values -49, -490 and -4900 all give -49, while -48
// converts normally to -4.79999. On 17 series 4 is worked out from series 3, where 10 / 100 +
// 0.00001 = 0.10001, and is the same in both units. On 21 the high byte of the selection picks the
// unit of series 3; with two of its bits set, as in 0x0307, the value stays 5.5.
INSTANTIATE_TEST_SUITE_P(
    Table, Conversion,
    ::testing::Values(
        // clang-format off
        ConversionCase{"ch1 metric", 2, 0x03, 'M', {250, 650}, 1, 25.00001, 25.00001},
        ConversionCase{"ch1 imperial I", 2, 0x03, 'I', {250, 650}, 1, 77.000018, 77.000018},
        ConversionCase{"ch1 imperial F", 14, 0x03, 'F', {250, 650}, 1, 77.000018, 77.000018},
        ConversionCase{"ch1 C is metric", 14, 0x03, 'C', {250, 650}, 1, 25.00001, 25.00001},
        ConversionCase{"humidity never converted", 2, 0x03, 'I', {250, 650}, 2, 65.00001, 65.00001},
        ConversionCase{"5: ch2 is the temperature", 5, 0x07, 'I', {7, 250, 300}, 2, 77.000018, 77.000018},
        ConversionCase{"5: ch1 +0", 5, 0x07, 'M', {7, 250, 300}, 1, 7.00001, 7.00001},
        ConversionCase{"34: sentinel -49", 34, 0x0F, 'M', {250, 500, -49, 10}, 3, -49.0, -49.0},
        ConversionCase{"34: sentinel -490", 34, 0x0F, 'M', {250, 500, -490, 10}, 3, -49.0, -49.0},
        ConversionCase{"34: sentinel -4900", 34, 0x0F, 'M', {250, 500, 10, -4900}, 4, -49.0, -49.0},
        ConversionCase{"34: -48 is a value", 34, 0x0F, 'M', {250, 500, -48, 10}, 3, -4.79999, -4.79999},
        ConversionCase{"2: no sentinel rule", 2, 0x03, 'M', {-490, 500}, 1, -48.99999, -48.99999},
        ConversionCase{"12: truncated", 12, 0x07, 'M', {250, 500, 1234}, 3, 12.0, 12.34001},
        ConversionCase{"25: truncated", 25, 0x07, 'M', {250, 500, 1299}, 3, 12.0, 12.99001},
        ConversionCase{"7: counter / 1000", 7, 0x1F, 'M', {100, 200, 250, 300, 5000}, 5, 5.00000001, 5000.00001},
        ConversionCase{"7: ch1 /100 exact", 7, 0x1F, 'M', {101325, 200, 250, 300, 5}, 1, 1013.25, 1013.25},
        ConversionCase{"7: ch3 is the temperature", 7, 0x1F, 'I', {1, 2, 250, 3, 4}, 3, 77.000018, 77.000018},
        ConversionCase{"10: ch1 exact", 10, 0x1F, 'M', {1234, 2, 3, 4, 5}, 1, 1234.0, 1234.0},
        ConversionCase{"15: ch1 /1000", 15, 0x07, 'M', {1234, 250, 500}, 1, 1.23401, 1.23401},
        ConversionCase{"20: exact", 20, 0x07, 'I', {250, 300, 400}, 1, 250.0, 250.0},
        ConversionCase{"17: ch3 /100", 17, 0x17, 'M', {250, 500, 10}, 3, 0.10001, 0.10001},
        ConversionCase{"17: mass concentration", 17, 0x17, 'M', {250, 500, 10}, 4,
                       0.10001 * 1.340625 * 273 / 298, 0.10001 * 1.340625 * 273 / 298},
        ConversionCase{"17: mass concentration in imperial", 17, 0x17, 'I', {250, 500, 10}, 4,
                       0.10001 * 1.340625 * 273 / 298, 0.10001 * 1.340625 * 273 / 298},
        ConversionCase{"26: mass of a sentinel", 26, 0x17, 'M', {250, 500, -490}, 4, -49.0, -49.0},
        ConversionCase{"21: m/s", 21, 0x0107, 'M', {250, 500, 55}, 3, 5.5, 5.5},
        ConversionCase{"21: km/h", 21, 0x0207, 'M', {250, 500, 55}, 3, 19.75325, 19.75325},
        ConversionCase{"21: mph", 21, 0x0407, 'M', {250, 500, 55}, 3, 12.29759, 12.29759},
        ConversionCase{"21: ft/min", 21, 0x0807, 'M', {250, 500, 55}, 3, 1082.529275, 1082.529275},
        ConversionCase{"21: level", 21, 0x1007, 'M', {250, 500, 55}, 3, 4.0, 4.0},
        ConversionCase{"21: level at a bound", 21, 0x1007, 'M', {250, 500, 21}, 3, 2.0, 2.0},
        ConversionCase{"21: level above 28.8", 21, 0x1007, 'M', {250, 500, 289}, 3, 12.0, 12.0},
        ConversionCase{"21: level negative", 21, 0x1007, 'M', {250, 500, -5}, 3, 12.0, 12.0},
        ConversionCase{"21: knots", 21, 0x2007, 'M', {250, 500, 55}, 3, 10.660725, 10.660725},
        ConversionCase{"21: zero stays", 21, 0x0207, 'M', {250, 500, 0}, 3, 0.0, 0.0},
        ConversionCase{"21: no value stays", 21, 0x0807, 'M', {250, 500, -490}, 3, -49.0, -49.0},
        ConversionCase{"21: other combination", 21, 0x0307, 'M', {250, 500, 55}, 3, 5.5, 5.5},
        ConversionCase{"deselected channel keeps 0", 4, 0x03, 'M', {250, 500, 999}, 3, 0.0, 0.0},
        ConversionCase{"outside 4..38 uses the climate row", 0, 0x03, 'I', {250, 500}, 1, 77.000018, 77.000018}));
// clang-format on

TEST_F(RecordStoreTest, ClimateModelsDeriveQuantitiesInTheirSeries) {
    // DeviceType 14, metric: dew point, wet bulb, WBGT, heat index in series 3 to 6.
    int i = record(14, 0xF3, 'M', {250, 600});
    // 0xF3 is the two measured channels (0x03) plus four derived bits (0x10 to 0x80), so the
    // derived quantities fill series 3 to 6. They are worked out from 25 degrees and 60 percent.
    EXPECT_NEAR(series(3, i), 16.68, 0.01);
    EXPECT_NEAR(series(4, i), 19.60, 0.01);
    EXPECT_NEAR(series(5, i), 21.22, 0.01);
    EXPECT_NEAR(series(6, i), 25.99, 0.01);
    EXPECT_EQ(records().RecordStore.ValueCount, 2);  // derived quantities are not counted

    // DeviceType 2 imperial: derived values converted too.
    i = record(2, 0x13, 'I', {250, 600});
    // The reference 16.68 is good to 0.01, and the factor 1.8 stretches that to 0.018, so the
    // tolerance is 0.02.
    EXPECT_NEAR(series(3, i), 16.68 * 1.8 + 32, 0.02);

    // DeviceType 23 imperial: temperature in °F, derived values stay in °C, heat index in 5.
    i = record(23, 0xB3, 'I', {250, 600});
    EXPECT_NEAR(series(1, i), 77.000018, 1e-6);
    EXPECT_NEAR(series(3, i), 16.68, 0.01);
    // 0xB3 is 0xF3 without bit 0x40: three derived quantities, which leave series 6 at 0.
    EXPECT_NEAR(series(5, i), 25.99, 0.01);
    EXPECT_EQ(series(6, i), 0.0);

    // DeviceType 8: dew point in series 4, no heat index.
    i = record(8, 0xF7, 'M', {250, 600, 200});
    // 0xF7 adds a third measured channel. It takes series 3 (200 / 10 + 0.00001), so the derived
    // quantities start one series later.
    EXPECT_NEAR(series(3, i), 20.00001, 1e-6);
    EXPECT_NEAR(series(4, i), 16.68, 0.01);
    EXPECT_NEAR(series(6, i), 21.22, 0.01);
}

TEST_F(RecordStoreTest, DownloadEndsWhenTheAnnouncedValuesHaveArrived) {
    logger().LoggedPoints = 6;
    for (int r = 0; r < 3; ++r) {
        // Two values a record make six announced values three records. Asked before each store,
        // the count stands at 0, 2 and 4, so the download is still open; the third store itself
        // reports Completed.
        EXPECT_FALSE(records().complete(6)) << "record " << r;
        record(2, 0x03, 'M', {250 + r, 500});
        EXPECT_EQ(last, r < 2 ? PointOutcome::Stored : PointOutcome::Completed) << "record " << r;
    }
    EXPECT_EQ(records().RecordStore.RecordCount, 3);
    EXPECT_EQ(records().RecordStore.ValueCount, 6);
    EXPECT_TRUE(records().complete(6));
    // Record i is timed at StartTimeCode + i * SampleInterval, here 1000 + 2 * 60.
    EXPECT_EQ(records().RecordStore.TimeCodes[2], 1000u + 120u);
    // The range ends at the record count, covering the whole download, and does not pass for one
    // that was chosen.
    EXPECT_EQ(records().RangeEnd, 3);
    EXPECT_FALSE(records().RangeChosen);

    // What the logger sends beyond them is refused and counted, nothing written.
    record(2, 0x03, 'M', {999, 999});
    EXPECT_EQ(last, PointOutcome::Refused);
    EXPECT_EQ(records().RefusedRecords, 1);
    EXPECT_EQ(records().RecordStore.RecordCount, 3);
    // Still the 0 that clear() left in SetUp: the refused record wrote no time either.
    EXPECT_EQ(records().RecordStore.TimeCodes[3], 0u);
}

TEST_F(RecordStoreTest, CapacitiesAreNeverExceeded) {
    // 0xF3 on 14 fills series 3..6 exactly with 16,200 records; more are ignored.
    logger().LoggedPoints = 32400;
    // Each record counts two values, so record 16,200 brings the total to the announced 32,400 and
    // the 50 further calls are refused.
    for (int r = 0; r < kMaxRecordsHalf + 50; ++r) record(14, 0xF3, 'M', {250, 600});
    EXPECT_EQ(records().RecordStore.RecordCount, kMaxRecordsHalf);
    // The records beyond the announced values are refused before they count.
    EXPECT_EQ(records().RecordStore.ValueCount, 32400);
    // Index 16,199, the last slot of series 6, must be filled, which shows the limit is not one
    // record too low.
    EXPECT_NEAR(series(6, kMaxRecordsHalf - 1), 25.99, 0.01);

    // A one-channel set takes 32,400 records, then stops.
    records().clear();
    // The ten extra calls must leave the count at 32,400, the length of series 1 and of the time
    // codes.
    for (int r = 0; r < kMaxRecords + 10; ++r) record(1, 0x01, 'M', {250});
    EXPECT_EQ(records().RecordStore.RecordCount, kMaxRecords);
}

TEST_F(RecordStoreTest, DownloadOutrunningASeriesCapacityStillCompletes) {
    // One value a record, stored in a series of 16,200: the logger's 32,400 records cannot all
    // be kept, but the download still ends when the announced values have arrived.
    struct {
        // Each case counts one value a record but needs a shorter series: the third channel on 4,
        // a derived quantity beside channel 1 on 2, the fifth channel on 7.
        int type, selection;
        std::vector<int> raw;
    } cases[] = {{4, 0x04, {0, 0, 800}}, {2, 0x11, {250, 0}}, {7, 0x10, {0, 0, 0, 0, 9000}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        // Without this the values of the case before would already meet the announced number, and
        // the records of the next case would be refused.
        records().clear();
        logger().LoggedPoints = kMaxRecords;
        // Exactly as many calls as announced values, so last holds the outcome of the final one; a
        // further call would turn it into Refused.
        for (int r = 0; r < kMaxRecords; ++r) record(c.type, c.selection, 'M', c.raw);
        EXPECT_EQ(records().RecordStore.RecordCount, kMaxRecordsHalf);
        // Values go on counting after the series is full at record 16,200. If only kept records
        // counted, the total would stop there and the download would never complete.
        EXPECT_EQ(records().RecordStore.ValueCount, kMaxRecords);
        EXPECT_EQ(last, PointOutcome::Completed);
    }
}

// ---- The record set type -------------------------------------------------------------------

TEST_F(RecordStoreTest, SeriesCapacitiesAndBounds) {
    RecordStoreT &rs = records().RecordStore;
    const struct {
        int k;
        const double *series;
        int capacity;
    } cases[] = {
        {0, nullptr, 32400},    {1, rs.Series1, 32400}, {2, rs.Series2, 32400},
        {3, rs.Series3, 16200}, {4, rs.Series4, 16200}, {5, rs.Series5, 16200},
        {6, rs.Series6, 16200}, {7, nullptr, 16200},    {-1, nullptr, 32400},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.k);
        // capacity() also answers for a k without a series, 32,400 below 1 and 16,200 above 6, so
        // a capacity does not prove that the series exists. The null pointer from series() does.
        EXPECT_EQ(RecordStoreT::capacity(c.k), c.capacity);
        EXPECT_EQ(rs.series(c.k), c.series);
        EXPECT_EQ(std::as_const(rs).series(c.k), c.series);
        // Ends the case before any arithmetic on a null pointer; at() has to return null here too.
        if (!c.series) {
            EXPECT_EQ(rs.at(c.k, 0), nullptr);
            continue;
        }
        EXPECT_EQ(rs.at(c.k, 0), c.series);
        EXPECT_EQ(rs.at(c.k, c.capacity - 1), c.series + c.capacity - 1);
        // Indexes run from 0 to capacity - 1, so the capacity itself is the first one refused.
        EXPECT_EQ(rs.at(c.k, c.capacity), nullptr);
        EXPECT_EQ(rs.at(c.k, -1), nullptr);
    }
    EXPECT_EQ(rs.timeCodeAt(kMaxRecords - 1), rs.TimeCodes + kMaxRecords - 1);
    EXPECT_EQ(rs.timeCodeAt(kMaxRecords), nullptr);
    EXPECT_EQ(rs.timeCodeAt(-1), nullptr);
    EXPECT_TRUE(rs.placed());
    // A default-constructed RecordStoreT has no arrays behind it, unlike the store of a record
    // set, so its accessors give null.
    EXPECT_FALSE(RecordStoreT{}.placed());
    EXPECT_EQ(RecordStoreT{}.series(1), nullptr);
    EXPECT_EQ(RecordStoreT{}.timeCodeAt(0), nullptr);
}

TEST_F(RecordStoreTest, RecordsHeldByTheSeriesInUse) {
    RecordStoreT &rs = records().RecordStore;
    const struct {
        int recordCount;
        int highestSeries;
        int held;
    } cases[] = {
        {0, 1, 0},         {-5, 1, 0},        {100, 6, 100},     {20000, 2, 20000},
        {20000, 3, 16200}, {20000, 0, 20000}, {40000, 1, 32400}, {40000, 6, 16200},
    };
    for (const auto &c : cases) {
        rs.RecordCount = c.recordCount;
        // The smaller of the record count and the capacity of the highest series in use, and 0 for
        // a negative count. With 20,000 records and series 1 to 3 in use, 16,200 are held, because
        // series 3 ends there.
        EXPECT_EQ(rs.recordsIn(c.highestSeries), c.held)
            << c.recordCount << " records, series 1 .. " << c.highestSeries;
    }
}

TEST_F(RecordStoreTest, AppendStopsAtTheCapacityOfTheSeriesItFills) {
    RecordStoreT &rs = records().RecordStore;
    const double values[6] = {1, 2, 3, 4, 5, 6};
    // A record of series 1 and 2 beyond 16,200 leaves series 3 .. 6 alone.
    rs.RecordCount = kMaxRecordsHalf;
    // The second argument is how many series are filled, counted from series 1. With 2, only the
    // limits of 32,400 apply, so index 16,200 is still free.
    EXPECT_TRUE(rs.append(values, 2));
    EXPECT_EQ(rs.RecordCount, kMaxRecordsHalf + 1);
    EXPECT_EQ(rs.Series1[kMaxRecordsHalf], 1.0);
    EXPECT_EQ(rs.Series2[kMaxRecordsHalf], 2.0);
    // One that fills series 3 has no room there: nothing is written.
    rs.Series1[kMaxRecordsHalf + 1] = -7.0;
    // Series 1 does have room at this index, and the -7 placed there must survive: capacity is
    // checked before the first write, or a refused record would be left half stored.
    EXPECT_FALSE(rs.append(values, 3));
    EXPECT_EQ(rs.RecordCount, kMaxRecordsHalf + 1);
    EXPECT_EQ(rs.Series1[kMaxRecordsHalf + 1], -7.0);
    // Below 16,200 every series takes its value.
    rs.RecordCount = 10;
    EXPECT_TRUE(rs.append(values, 6));
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(rs.series(k)[10], values[k - 1]) << k;
    // The last record the time codes and series 1 have room for, then none.
    rs.RecordCount = kMaxRecords - 1;
    EXPECT_TRUE(rs.append(values, 1));
    EXPECT_FALSE(rs.append(values, 1));
    // Even a record that fills no series needs a time code, and there is none at index 32,400.
    EXPECT_FALSE(rs.append(values, 0));
    EXPECT_EQ(rs.RecordCount, kMaxRecords);
}

TEST_F(RecordStoreTest, RecordSetsAreIndependent) {
    // Two loggers' record sets in one process: each keeps its own records and identity.
    RecordSet other;
    ASSERT_TRUE(other.placed());
    other.logger.DeviceType = 17;
    other.logger.DataSelection = 0x17;
    // More than one record brings, so the outcome below is Stored and not Completed.
    other.logger.LoggedPoints = 100;
    int32_t raw[5] = {250, 500, 10, 0, 0};
    double shown[6] = {};
    record(2, 0x03, 'M', {250, 500});
    // Stored between two records of the fixture's set, so a count or model shared by the two sets
    // would show. The raw 10 has to convert by model 17 although the record before it was of model
    // 2.
    EXPECT_EQ(storeDownloadedRecord(other, raw, shown), PointOutcome::Stored);
    record(2, 0x03, 'M', {260, 500});
    EXPECT_EQ(records().RecordStore.RecordCount, 2);
    EXPECT_EQ(other.RecordStore.RecordCount, 1);
    EXPECT_NEAR(other.RecordStore.Series4[0], 0.10001 * 1.340625 * 273 / 298, 1e-6);
    // The second record of the fixture's set, 260 / 10 + 0.00001, sits at index 1: the record in
    // other took no place here.
    EXPECT_NEAR(series(1, 1), 26.00001, 1e-9);
}

TEST_F(RecordStoreTest, ClearZeroesTimesAndSeries1Only) {
    record(2, 0x03, 'M', {250, 500});
    records().clear();
    EXPECT_EQ(records().RecordStore.RecordCount, 0);
    EXPECT_EQ(records().RecordStore.ValueCount, 0);
    EXPECT_EQ(records().RecordStore.TimeCodes[0], 0u);
    EXPECT_EQ(series(1, 0), 0.0);
    // Old values outlive clear() in this series, so RecordCount, not the contents, tells which
    // entries are valid.
    EXPECT_NEAR(series(2, 0), 50.00001, 1e-9);  // untouched until overwritten
}

}  // namespace
