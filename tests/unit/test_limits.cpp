// Limits per series and what they give: the [Limits] ranges read and written back into
// local.ini (every other line kept), and the excursions of the hand-checked fridge file in °C
// and °F: one across a gap (which counts no time), one below, one still open at the last record.
#include <gtest/gtest.h>

#include <string>

#include "DomainTest.h"
#include "files/DataFile.h"
#include "locale/Catalogue.h"
#include "measure/Limits.h"
#include "measure/Statistics.h"

namespace {

TEST(Limits, RangesAsLocalIniWritesThem) {
    struct Case {
        const char *text;
        bool valid;
        std::optional<double> low, high;
        const char *written;
    };
    const Case cases[] = {
        {"2..8", true, 2.0, 8.0, "2..8"},
        {" ..65 ", true, std::nullopt, 65.0, "..65"},
        {"-5.5..", true, -5.5, std::nullopt, "-5.5.."},
        {"35.6..46.4", true, 35.6, 46.4, "35.6..46.4"},
        {"", true, std::nullopt, std::nullopt, ""},
        {"..", true, std::nullopt, std::nullopt, ""},
        {"8..2", false, {}, {}, nullptr},
        {"8", false, {}, {}, nullptr},
        {"2,5..8", false, {}, {}, nullptr},
        {"a..b", false, {}, {}, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const auto limits = parseLimitRange(c.text);
        ASSERT_EQ(limits.has_value(), c.valid);
        if (!c.valid) continue;
        EXPECT_EQ(limits->low, c.low);
        EXPECT_EQ(limits->high, c.high);
        EXPECT_EQ(limitRangeText(*limits), c.written);
    }
}

TEST(Limits, SavingAnEntryKeepsEveryOtherLine) {
    const std::string ini =
        "; comment\r\n[General]\r\nDate Format = Y-M-D\r\n\r\n[Limits]\r\n; per series\r\n"
        "Temperature = 2..8\r\n\r\n[Ports]\r\nCOM7 = /dev/ttyUSB0\r\n";
    StatisticsLimits humidity;
    humidity.high = 65;
    // A new entry goes after the section's last one; a changed one stays where it is.
    std::string out = withLimitSetting(ini, "Humidity", humidity);
    EXPECT_EQ(out,
              "; comment\r\n[General]\r\nDate Format = Y-M-D\r\n\r\n[Limits]\r\n; per series\r\n"
              "Temperature = 2..8\r\nHumidity = ..65\r\n\r\n[Ports]\r\nCOM7 = /dev/ttyUSB0\r\n");
    StatisticsLimits temperature;
    temperature.low = 3;
    temperature.high = 7.5;
    out = withLimitSetting(out, "temperature", temperature);
    EXPECT_NE(out.find("[Limits]\r\n; per series\r\ntemperature = 3..7.5\r\nHumidity = ..65\r\n"),
              std::string::npos);
    // No limits: the entry goes.
    out = withLimitSetting(out, "Temperature", {});
    EXPECT_EQ(out.find("emperature"), std::string::npos);
    // No section yet: one is added at the end.
    EXPECT_EQ(withLimitSetting("[General]\nA = 1\n", "Humidity", humidity),
              "[General]\nA = 1\n\n[Limits]\nHumidity = ..65\n");
}

// [Limits] is every logger's; [Limits GLOB] overrides it, series by series, for the loggers
// whose identifier the glob matches (letter case ignored).
TEST(Limits, PerLoggerSectionsOverrideTheDefault) {
    vrxtest::TempHome home;
    home.write("local.ini",
               "[Limits]\ntemperature = 15..25\nhumidity = ..65\n"
               "[Limits FRIDGE*]\nTemperature = 2..8\n"
               "[Limits FREEZER-?]\ntemperature = ..-18\n"
               "[LimitsX]\ntemperature = 0..1\n");
    StatisticsColumn temperature, humidity;
    temperature.key = "temperature";
    temperature.title = "Temperature";
    humidity.key = "humidity";
    humidity.title = "Humidity";
    struct Case {
        const char *identifier;
        std::optional<double> low, high;
    };
    const Case cases[] = {
        {"FRIDGE-3", 2.0, 8.0},   {"fridge-9  ", 2.0, 8.0},   {"ROOM-1", 15.0, 25.0},
        {"FREEZER-1", {}, -18.0}, {"FREEZER-12", 15.0, 25.0}, {"", 15.0, 25.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.identifier);
        const LoggerLimitSettings settings =
            readLoggerLimitSettings(home.file("local.ini"), c.identifier);
        const StatisticsLimits t = limitsOf(settings, temperature);
        EXPECT_EQ(t.low, c.low);
        EXPECT_EQ(t.high, c.high);
        EXPECT_EQ(limitsOf(settings, humidity).high, 65.0);  // the default stays
    }
    EXPECT_FALSE(limitSectionMatches("Limits", "FRIDGE-3"));
    EXPECT_FALSE(limitSectionMatches("LimitsFRIDGE*", "FRIDGE-3"));
    EXPECT_TRUE(limitSectionMatches(" limits  FRIDGE* ", "FRIDGE-3"));
}

// Where the statistics dialog changes a series' limits for a logger: in the logger's section
// that holds the entry in force, else its first section, else [Limits]; always the limits
// that are in force for it.
TEST(Limits, ALoggersLimitsAreChangedInItsOwnSection) {
    vrxtest::TempHome home;
    home.write("local.ini",
               "[Limits]\ntemperature = 15..25\nhumidity = ..65\n"
               "[Limits FRIDGE*]\nAir = 2..8\nHumidity = ..70\n"
               "[Limits FRIDGE-3]\ntemperature = 3..5\n"
               "[Limits FREEZER*]\n; none yet\n");
    StatisticsColumn temperature, humidity, other;
    temperature.key = "temperature";
    temperature.title = "Air";
    humidity.key = "humidity";
    humidity.title = "Humidity";
    other.title = "Wind";
    struct Case {
        const char *identifier;
        const StatisticsColumn *column;
        const char *section, *entry;
        std::optional<double> low, high;
    };
    const Case cases[] = {
        // The entry that names the key comes before one that names a title, in any section.
        {"FRIDGE-3", &temperature, "Limits FRIDGE-3", "temperature", 3.0, 5.0},
        {"fridge-9", &temperature, "Limits FRIDGE*", "Air", 2.0, 8.0},
        {"FRIDGE-3", &humidity, "Limits FRIDGE*", "Humidity", {}, 70.0},
        // A section of its own without the series: written there, under [Limits]' name.
        {"FREEZER-1", &humidity, "Limits FREEZER*", "humidity", {}, 65.0},
        {"ROOM-1", &temperature, "Limits", "temperature", 15.0, 25.0},
        {"", &other, "Limits", "Wind", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.identifier) + " " + c.column->title);
        const LimitPlace place = limitPlaceOf(home.file("local.ini"), c.identifier, *c.column);
        EXPECT_EQ(place.section, c.section);
        EXPECT_EQ(place.entry, c.entry);
        EXPECT_EQ(place.limits.low, c.low);
        EXPECT_EQ(place.limits.high, c.high);
        const StatisticsLimits inForce =
            limitsOf(readLoggerLimitSettings(home.file("local.ini"), c.identifier), *c.column);
        EXPECT_EQ(inForce.low, c.low);
        EXPECT_EQ(inForce.high, c.high);
    }
}

class Excursions : public vrxtest::DomainTest {
protected:
    void SetUp() override {
        DomainTest::SetUp();
        loadCatalogue();
        GeneralSettings.DateOrder = DateOrderMonthFirst;
    }
    std::vector<StatisticsColumn> read(const char *file, StatisticsLimits temperature) {
        const std::string path = std::string(VRX_SOURCE_DIR) + "/tests/data/audit/" + file;
        EXPECT_EQ(readDataFile(records(), path.c_str()), DataFileOk);
        std::vector<StatisticsColumn> columns = statisticsColumns(records());
        EXPECT_EQ(columns.size(), 2u);
        columns[0].limits = temperature;
        columns[1].limits.high = 65;
        computeStatistics(records(), columns, 0, records().RecordStore.RecordCount, 10000);
        return columns;
    }
};

// tests/data/audit/fridge_excursions.csv, 12 records a minute apart from 10:00, limits
// 2..8 °C and ..65 %RH:
//   temperature 5, 6, 9, (gap), 10.5, 7, 1, 1.5, 4, 6, 8.5, 9.5
//     above 10:02 .. back 10:05: records 10:02 and 10:04 count 60 s each (the gap counts
//       nothing): 120 s, peak 10.5
//     below 10:06 .. back 10:08: 120 s, peak 1.0
//     above 10:10, open at the last record 10:11: 60 s + the interval 60 s, peak 9.5
//     11 values, mean 68 / 11 = 6.1818, stddev 3.1406, MKT (10000 K) 6.6964 °C
//   humidity 50, 52, 60, 66, 70, 64, 55, (gap), 56, 58, 60, 61
//     above 10:03 .. back 10:05: 120 s, peak 70
// The same file in °F (limits 35.6..46.4 °F) gives the same excursions with the values × 1.8
// + 32: mean 43.127, stddev 5.6532, MKT 44.0535 °F.
TEST_F(Excursions, HandCheckedFileInCelsiusAndFahrenheit) {
    struct Case {
        const char *file;
        double low, high;
        double peaks[3];
        double mean, stddev, mkt;
    };
    const Case cases[] = {
        {"fridge_excursions.csv", 2, 8, {10.5, 1.0, 9.5}, 6.18182, 3.14064, 6.69638},
        {"fridge_excursions_f.csv", 35.6, 46.4, {50.9, 33.8, 49.1}, 43.12727, 5.65316, 44.05349},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        StatisticsLimits limits;
        limits.low = c.low;
        limits.high = c.high;
        const std::vector<StatisticsColumn> columns = read(c.file, limits);
        const StatisticsColumn &t = columns[0];
        EXPECT_EQ(t.stats.count, 11);
        EXPECT_NEAR(t.stats.mean, c.mean, 1e-4);
        EXPECT_NEAR(t.stats.stddev, c.stddev, 1e-4);
        ASSERT_TRUE(t.stats.mkt);
        EXPECT_NEAR(*t.stats.mkt, c.mkt, 1e-4);
        EXPECT_EQ(t.stats.above, 240.0);
        EXPECT_EQ(t.stats.below, 120.0);
        ASSERT_EQ(t.excursions.size(), 3u);
        struct Expected {
            bool high;
            int first, last, back;
            double seconds;
        };
        const Expected expected[] = {
            {true, 2, 4, 5, 120}, {false, 6, 7, 8, 120}, {true, 10, 11, -1, 120}};
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(k);
            const Excursion &e = t.excursions[static_cast<std::size_t>(k)];
            EXPECT_EQ(e.high, expected[k].high);
            EXPECT_EQ(e.first, expected[k].first);
            EXPECT_EQ(e.last, expected[k].last);
            EXPECT_EQ(e.back, expected[k].back);
            EXPECT_EQ(e.open(), expected[k].back < 0);
            EXPECT_EQ(e.seconds, expected[k].seconds);
            EXPECT_NEAR(e.peak, c.peaks[k], 1e-9);
        }
        const StatisticsColumn &h = columns[1];
        ASSERT_EQ(h.excursions.size(), 1u);
        EXPECT_EQ(h.excursions[0].first, 3);
        EXPECT_EQ(h.excursions[0].back, 5);
        EXPECT_EQ(h.excursions[0].seconds, 120.0);
        EXPECT_EQ(h.excursions[0].peak, 70.0);
        EXPECT_EQ(h.stats.above, 120.0);
    }
}

}  // namespace
