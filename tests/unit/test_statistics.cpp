// Statistics of a series and of the record set: a hand-computed fixture (gaps, mean, standard
// deviation, mean kinetic temperature, time above and below), the temperature scales, and the
// record set's columns per model.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "DomainTest.h"

#include "devices/SeriesKind.h"
#include "devices/meter.h"
#include "files/DataFile.h"
#include "locale/Catalogue.h"
#include "measure/RecordStore.h"
#include "measure/ShownValue.h"
#include "measure/Statistics.h"

namespace {

// Five records a minute apart; record 2 is a gap. Values 20, 22, 24, 30 °C:
//   mean 24; deviations -4, -2, 0, 6; squares 56; sample variance 56 / 3; stddev 4.3205.
//   MKT with ΔH/R 10,000 K: T = 293.15, 295.15, 297.15, 303.15 K,
//   -10000 / ln((e^(-10000/293.15) + … + e^(-10000/303.15)) / 4) = 297.9423 K = 24.7923 °C.
const std::vector<double> kCelsius = {20.0, 22.0, kNoValue, 24.0, 30.0};
const std::vector<uint32_t> kTimes = {1000, 1060, 1120, 1180, 1240};
constexpr double kMktKelvin = 297.9423;

SeriesStatisticsInput inputOf(const std::vector<double> &values, TemperatureScale scale) {
    SeriesStatisticsInput in;
    in.values = values.data();
    in.timeCodes = kTimes.data();
    in.first = 0;
    in.end = static_cast<int>(values.size());
    in.temperature = scale;
    in.sampleInterval = 60;
    return in;
}

TEST(SeriesStatistics, HandComputedFixtureLeavesGapsOut) {
    SeriesStatisticsInput in = inputOf(kCelsius, TemperatureScale::Celsius);
    in.limits.high = 23.0;  // 24 (to the next record: 60 s) and 30 (the last: the interval)
    in.limits.low = 21.0;   // 20: 60 s
    const SeriesStatistics s = seriesStatistics(in);
    EXPECT_EQ(s.count, 4);
    EXPECT_DOUBLE_EQ(s.min, 20.0);
    EXPECT_EQ(s.minRecord, 0);
    EXPECT_DOUBLE_EQ(s.max, 30.0);
    EXPECT_EQ(s.maxRecord, 4);
    EXPECT_DOUBLE_EQ(s.mean, 24.0);
    EXPECT_NEAR(s.stddev, std::sqrt(56.0 / 3.0), 1e-12);
    ASSERT_TRUE(s.mkt);
    EXPECT_NEAR(*s.mkt + 273.15, kMktKelvin, 0.01);
    ASSERT_TRUE(s.above && s.below);
    EXPECT_DOUBLE_EQ(*s.above, 120.0);
    EXPECT_DOUBLE_EQ(*s.below, 60.0);
}

TEST(SeriesStatistics, FahrenheitSeriesGiveTheSameKelvinInTheirOwnScale) {
    std::vector<double> fahrenheit;
    for (double c : kCelsius) fahrenheit.push_back(c == kNoValue ? kNoValue : c * 1.8 + 32.0);
    const SeriesStatistics s = seriesStatistics(inputOf(fahrenheit, TemperatureScale::Fahrenheit));
    ASSERT_TRUE(s.mkt);
    EXPECT_NEAR((*s.mkt - 32.0) / 1.8 + 273.15, kMktKelvin, 0.01);
    EXPECT_NEAR(s.mean, 24.0 * 1.8 + 32.0, 1e-9);
}

TEST(SeriesStatistics, EdgeCases) {
    // No temperature: no MKT; no limits: no times.
    const SeriesStatistics plain = seriesStatistics(inputOf(kCelsius, TemperatureScale::None));
    EXPECT_FALSE(plain.mkt);
    EXPECT_FALSE(plain.above);
    EXPECT_FALSE(plain.below);

    // Only gaps (the code and non-numbers): nothing counted, limits give zero time.
    const std::vector<double> gaps = {kNoValue, std::numeric_limits<double>::quiet_NaN(), kNoValue,
                                      std::numeric_limits<double>::infinity(), kNoValue};
    SeriesStatisticsInput in = inputOf(gaps, TemperatureScale::Celsius);
    in.limits.high = 0.0;
    const SeriesStatistics none = seriesStatistics(in);
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(none.minRecord, -1);
    EXPECT_FALSE(none.mkt);
    EXPECT_EQ(none.above, 0.0);

    // One value: no spread. A range of records 3 .. 3 only.
    in = inputOf(kCelsius, TemperatureScale::Celsius);
    in.first = 3;
    in.end = 4;
    in.limits.high = 23.0;
    const SeriesStatistics one = seriesStatistics(in);
    EXPECT_EQ(one.count, 1);
    EXPECT_EQ(one.stddev, 0.0);
    EXPECT_NEAR(*one.mkt, 24.0, 1e-9);
    EXPECT_EQ(one.above, 60.0);  // the last record of the range counts the sample interval

    // A value at the limit is neither above nor below it.
    in = inputOf(kCelsius, TemperatureScale::None);
    in.limits.high = 30.0;
    in.limits.low = 20.0;
    const SeriesStatistics edge = seriesStatistics(in);
    EXPECT_EQ(edge.above, 0.0);
    EXPECT_EQ(edge.below, 0.0);

    // Temperatures at or below absolute zero have no MKT.
    const std::vector<double> cold = {-300.0, 20.0};
    EXPECT_FALSE(seriesStatistics(inputOf(cold, TemperatureScale::Celsius)).mkt);
}

// The one excursion rule over one fixture (interval 60 s, high limit 25.0, low limit 24.5,
// values taken at one decimal as the data file writes them):
//   t    0     60        120   180  240   300   360   | hole |  600   660
//   v  24.0  25.00001  25.1   gap  26.0  24.0  25.5   |      | 25.5  26.5
// 25.00001 is shown as 25.0: at the limit, within. The gap neither ends nor extends the run of
// 120 .. 240, which ends at 300, back within. The run at 360 ends where the readings stop
// (360 + 60). The run from 600 is still open at the last reading + 60.
TEST(ExcursionRule, OneTableOverOneFixture) {
    const std::vector<double> values = {24.0, 25.00001, 25.1, kNoValue, 26.0,
                                        24.0, 25.5,     25.5, 26.5};
    const std::vector<uint32_t> times = {0, 60, 120, 180, 240, 300, 360, 600, 660};
    SeriesStatisticsInput in;
    in.values = values.data();
    in.timeCodes = times.data();
    in.end = static_cast<int>(values.size());
    in.decimals = 1;
    in.sampleInterval = 60;
    in.limits.high = 25.0;
    in.limits.low = 24.5;
    struct Row {
        bool high;
        int first, last, back;
        int64_t start, end;
        bool open;
        int readings;
        double seconds, peak;
    };
    const Row want[] = {
        {false, 0, 0, 1, 0, 60, false, 1, 60, 24.0},
        {true, 2, 4, 5, 120, 300, false, 2, 120, 26.0},
        {false, 5, 5, 6, 300, 360, false, 1, 60, 24.0},
        {true, 6, 6, -1, 360, 420, false, 1, 60, 25.5},
        {true, 7, 8, -1, 600, 720, true, 2, 120, 26.5},
    };
    const std::vector<Excursion> got = seriesExcursions(in);
    ASSERT_EQ(got.size(), std::size(want));
    for (std::size_t k = 0; k < got.size(); ++k) {
        SCOPED_TRACE(k);
        const Excursion &e = got[k];
        const Row &w = want[k];
        EXPECT_EQ(e.high, w.high);
        EXPECT_EQ(e.first, w.first);
        EXPECT_EQ(e.last, w.last);
        EXPECT_EQ(e.back, w.back);
        EXPECT_EQ(e.start, w.start);
        EXPECT_EQ(e.end, w.end);
        EXPECT_EQ(e.open(), w.open);
        EXPECT_EQ(e.readings, w.readings);
        EXPECT_EQ(e.seconds, w.seconds);
        EXPECT_EQ(e.peak, w.peak);
    }
    // Time above and below are the excursions' seconds: readings beyond × interval.
    const SeriesStatistics st = seriesStatistics(in);
    EXPECT_EQ(st.above, 300.0);
    EXPECT_EQ(st.below, 120.0);
    EXPECT_EQ(st.max, 26.5);
    EXPECT_EQ(st.count, 8);

    // Without the decimals the kept value 25.00001 would count as above.
    in.decimals = -1;
    EXPECT_EQ(seriesStatistics(in).above, 360.0);

    // The finder fed reading by reading, as the archive feeds it, with the records without a
    // value between two readings of one download told: the same runs.
    ExcursionFinder finder(in.limits);
    finder.add(0, 24.0, 60);
    finder.add(60, 25.0, 60);
    finder.add(120, 25.1, 60);
    finder.gapsBefore(240);
    finder.add(240, 26.0, 60);
    finder.add(300, 24.0, 60);
    finder.add(360, 25.5, 60);
    finder.add(600, 25.5, 60);
    finder.add(660, 26.5, 60);
    const std::vector<Excursion> fed = finder.finish();
    ASSERT_EQ(fed.size(), got.size());
    for (std::size_t k = 0; k < fed.size(); ++k) {
        EXPECT_EQ(fed[k].start, got[k].start) << k;
        EXPECT_EQ(fed[k].end, got[k].end) << k;
        EXPECT_EQ(fed[k].open(), got[k].open()) << k;
        EXPECT_EQ(fed[k].seconds, got[k].seconds) << k;
    }
}

// Four downloads months apart, each beyond the limit throughout: four excursions, not one of
// months.
TEST(ExcursionRule, AHoleInTheReadingsEndsARun) {
    ExcursionFinder finder(StatisticsLimits{-100.0, std::nullopt});
    for (int64_t month = 0; month < 4; ++month)
        for (int64_t i = 0; i < 10; ++i) finder.add(month * 30 * 86400 + i * 600, 5.0, 600);
    const std::vector<Excursion> runs = finder.finish();
    ASSERT_EQ(runs.size(), 4u);
    for (std::size_t k = 0; k < runs.size(); ++k) {
        EXPECT_EQ(runs[k].end - runs[k].start, 6000) << k;
        EXPECT_EQ(runs[k].seconds, 6000.0) << k;
        EXPECT_EQ(runs[k].open(), k == 3) << k;
    }
}

TEST(ExcursionRule, DurationsAndValuesAsShown) {
    const std::pair<double, const char *> durations[] = {
        {0, "0:00:00"},
        {59, "0:00:59"},
        {3600, "1:00:00"},
        {86399, "23:59:59"},
        {86400, "1 d 0:00:00"},
        {117000, "1 d 8:30:00"},
        {252 * 86400.0 + 61, "252 d 0:01:01"},
    };
    for (const auto &[seconds, text] : durations) EXPECT_EQ(durationText(seconds), text);

    struct Shown {
        double value;
        int decimals;
        double shown;
    };
    const Shown shown[] = {
        {25.00001, 1, 25.0}, {24.99999, 1, 25.0}, {-0.04999, 1, 0.0},  {2.675, 2, 2.67},
        {0.25, 1, 0.2},      {7.5, 0, 8.0},       {1.23401, 3, 1.234}, {25.00001, -1, 25.00001},
    };
    for (const Shown &c : shown) {
        EXPECT_EQ(shownValue(c.value, c.decimals), c.shown) << c.value << " " << c.decimals;
        if (c.decimals >= 0) {
            char text[64];
            std::snprintf(text, sizeof text, "%.*f", c.decimals, c.value);
            EXPECT_EQ(shownValue(c.value, c.decimals), std::strtod(text, nullptr)) << text;
        }
    }
    EXPECT_EQ(shownValue(kNoValue, 1), kNoValue);
    EXPECT_TRUE(std::isnan(shownValue(std::numeric_limits<double>::quiet_NaN(), 1)));
    EXPECT_EQ(formatDecimals("%d,%s,%s,%5.1f,%5.0f,%4.2f,", 0), 1);
    EXPECT_EQ(formatDecimals("%d,%s,%s,%5.1f,%5.0f,%4.2f,", 1), 0);
    EXPECT_EQ(formatDecimals("%d,%s,%s,%5.1f,%5.0f,%4.2f,", 2), 2);
    EXPECT_EQ(formatDecimals("%d,%s,%s,%5.1f,", 1), -1);
}

TEST(SeriesStatistics, MeanKineticTemperatureSurvivesColdSeries) {
    // exp(-10000 / 200) is 2e-22, exp(-100000 / 200) underflows: the result must not.
    const std::vector<double> cold(100, 200.0);
    EXPECT_NEAR(*meanKineticKelvin(cold, 10000.0), 200.0, 1e-9);
    EXPECT_NEAR(*meanKineticKelvin(cold, 1e6), 200.0, 1e-9);
    EXPECT_FALSE(meanKineticKelvin(cold, 0.0));
    EXPECT_FALSE(meanKineticKelvin({}, 10000.0));
}

TEST(SeriesKind, TemperatureSeriesPerModel) {
    // Model 2: temperature and humidity, then four derived temperatures in series 3 .. 6.
    EXPECT_EQ(seriesTemperature(2, 1), SeriesTemperature::InUnit);
    EXPECT_EQ(seriesTemperature(2, 2), SeriesTemperature::None);
    EXPECT_EQ(seriesTemperature(2, 6), SeriesTemperature::InUnit);
    // Model 7: CO2, UV, temperature (series 3), humidity, pressure.
    EXPECT_EQ(seriesTemperature(7, 1), SeriesTemperature::None);
    EXPECT_EQ(seriesTemperature(7, 3), SeriesTemperature::InUnit);
    // Model 23: derived quantities kept in °C whatever the unit.
    EXPECT_EQ(seriesTemperature(23, 3), SeriesTemperature::Celsius);
    // Model 17: mass concentration in series 4 is no temperature.
    EXPECT_EQ(seriesTemperature(17, 4), SeriesTemperature::None);
    EXPECT_EQ(seriesTemperature(2, 7), SeriesTemperature::None);
}

class RecordSetStatisticsTest : public vrxtest::DomainTest {
protected:
    void SetUp() override {
        DomainTest::SetUp();
        loadCatalogue();
    }
    // Model 2 with dew point: temperature, humidity, dew point in series 1, 2, 3.
    void fill(char unit) {
        logger().DeviceType = 2;
        getDeviceAttributes(logger(), false);
        logger().DataSelection |= 0x10;
        getFeatureNames(logger());
        logger().LoggerUnit = unit;
        RecordStoreT &rs = records().RecordStore;
        for (int i = 0; i < 5; ++i) {
            rs.TimeCodes[i] = kTimes[i];
            rs.Series1[i] = kCelsius[i];
            rs.Series2[i] = 50.0 + i;
            rs.Series3[i] = 10.0;
        }
        rs.RecordCount = 5;
        logger().SampleInterval = 60;
    }
};

TEST_F(RecordSetStatisticsTest, ColumnsFollowTheDataFileWithTitlesAndUnits) {
    fill('M');
    std::vector<StatisticsColumn> columns = statisticsColumns(records());
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ(columns[0].title, "Temperature");
    EXPECT_EQ(columns[0].unit, "°C");
    EXPECT_EQ(columns[0].temperature, TemperatureScale::Celsius);
    EXPECT_EQ(columns[1].title, "Humidity");
    EXPECT_EQ(columns[1].unit, "%RH");
    EXPECT_EQ(columns[1].temperature, TemperatureScale::None);
    EXPECT_EQ(columns[2].title, "Dew point");
    EXPECT_EQ(columns[2].series, 3);
    EXPECT_EQ(columns[2].unit, "°C");

    columns[1].limits.high = 52.5;
    computeStatistics(records(), columns, 1, 5, 10000.0);  // records 1 .. 4
    EXPECT_EQ(columns[0].stats.count, 3);
    EXPECT_DOUBLE_EQ(columns[0].stats.mean, (22.0 + 24.0 + 30.0) / 3.0);
    EXPECT_EQ(columns[1].stats.minRecord, 1);
    EXPECT_EQ(columns[1].stats.above, 120.0);  // 53 and 54
    EXPECT_FALSE(columns[1].stats.mkt);

    fill('I');
    columns = statisticsColumns(records());
    EXPECT_EQ(columns[0].unit, "°F");
    EXPECT_EQ(columns[0].temperature, TemperatureScale::Fahrenheit);
    // A range beyond the records is kept within them.
    computeStatistics(records(), columns, -5, 99, 10000.0);
    EXPECT_EQ(columns[0].stats.count, 4);
}

TEST_F(RecordSetStatisticsTest, ActivationEnergyComesFromTheSettings) {
    struct Case {
        const char *entry;
        double energy;
    };
    const Case cases[] = {{"Activation Energy = 8000\n", 8000.0},
                          {"Activation Energy = 83.14e2\n", 8314.0},
                          {"Activation Energy = -5\n", 10000.0},
                          {"Activation Energy = warm\n", 10000.0},
                          {"", 10000.0}};
    for (const Case &c : cases) {
        home().write("local.ini", std::string("[General]\nLanguage File = Language.ini\n"
                                              "[Statistics]\n") +
                                      c.entry);
        ASSERT_TRUE(readGeneralSettings(home().path().string()));
        EXPECT_EQ(GeneralSettings.ActivationEnergy, c.energy) << c.entry;
    }
    // With ΔH/R 8,000 K the fixture's MKT is 297.7673 K.
    fill('M');
    std::vector<StatisticsColumn> columns = statisticsColumns(records());
    computeStatistics(records(), columns, 0, 5, 8000.0);
    EXPECT_NEAR(*columns[0].stats.mkt + 273.15, 297.7673, 0.01);
}

// A download converts 250 as 25.00001 (the offset the conversion adds for printing); its data
// file says 25.0. At a high limit of 25.0 both are within: on the download and on its file.
TEST_F(RecordSetStatisticsTest, AReadingAtALimitIsWithinOnTheDownloadAndItsFile) {
    logger().DeviceType = 2;
    getDeviceAttributes(logger(), false);
    logger().LoggerUnit = 'M';
    logger().SampleInterval = 60;
    logger().StartTimeCode = 1000;
    logger().LoggedPoints = 8;
    double current[6];
    for (int32_t raw : {240, 250, 250, 251}) {
        const int32_t channels[5] = {raw, 500 + raw / 10, 0, 0, 0};
        storeDownloadedRecord(records(), channels, current);
    }
    ASSERT_EQ(records().RecordStore.RecordCount, 4);
    ASSERT_GT(records().RecordStore.Series1[1], 25.0);  // kept with the offset
    auto above = [](RecordSet &set) {
        std::vector<StatisticsColumn> columns = statisticsColumns(set);
        columns[0].limits.high = 25.0;
        computeStatistics(set, columns, 0, set.RecordStore.RecordCount, 10000.0);
        return std::make_pair(*columns[0].stats.above, columns[0].excursions);
    };
    const auto [downloaded, runs] = above(records());
    EXPECT_EQ(downloaded, 60.0);  // 25.1 alone
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].first, 3);

    const std::string file = home().file("fridge.csv");
    ASSERT_EQ(saveDataFile(records(), file.c_str()), DataFileOk);
    RecordSet saved;
    ASSERT_EQ(readDataFile(saved, file.c_str()), DataFileOk);
    const auto [read, readRuns] = above(saved);
    EXPECT_EQ(read, downloaded);
    ASSERT_EQ(readRuns.size(), 1u);
    EXPECT_EQ(readRuns[0].start, runs[0].start);
}

}  // namespace

namespace {

// The KT107 writes its pressure (kept in thousands) × 1000 without decimals: the value as shown
// is taken in that scale.
TEST_F(RecordSetStatisticsTest, AColumnWrittenScaledIsShownInItsScale) {
    logger().DeviceType = 7;
    getDeviceAttributes(logger(), false);
    const std::vector<DataFileColumn> columns = dataFileColumns(records());
    ASSERT_EQ(columns.size(), 5u);
    EXPECT_EQ(columns[0].decimals, 2);
    EXPECT_EQ(columns[4].decimals, 0);
    EXPECT_EQ(columns[4].scale, 1000.0);
    EXPECT_DOUBLE_EQ(columns[4].shown((1028 + 0.00001) / 1000.0), 1.028);
    EXPECT_EQ(columns[2].shown(24.30001), 24.3);
}

}  // namespace
