// The language-independent series keys: every model's data file columns get one key per
// series, naming the quantity their title names, the same under either shipped language file;
// a key or a title in any shipped language names the series, [Limits] finds its entry by either.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "DomainTest.h"

#include "devices/SeriesKey.h"
#include "devices/meter.h"
#include "files/DataFile.h"
#include "locale/Catalogue.h"
#include "measure/Limits.h"
#include "measure/SeriesNames.h"
#include "measure/Statistics.h"

namespace {

class SeriesKeys : public vrxtest::DomainTest {
protected:
    void language(const char *file) {
        home().write("local.ini", std::string("[General]\nLanguage File = ") + file + "\n");
        localInit();
        ASSERT_TRUE(readGeneralSettings(home().path().string()));
        ASSERT_TRUE(loadTextCatalogue(home().path().string()));
    }
    // The columns of a data file of the model with every derived quantity selected.
    static std::vector<DataFileColumn> columnsOf(int type, int selection = 0xF0) {
        RecordSet set;
        set.logger.DeviceType = static_cast<int8_t>(type);
        getDeviceAttributes(set.logger, false);
        set.logger.DataSelection |= selection;
        return dataFileColumns(set);
    }
};

TEST_F(SeriesKeys, EveryColumnOfEveryModelIsKeyedByWhatItsTitleNames) {
    for (const char *file : {"Language.ini", "Language-de.ini"}) {
        language(file);
        for (int type = 0; type <= kModelCount + 1; ++type) {
            SCOPED_TRACE(testing::Message() << file << ", DeviceType " << type);
            std::set<std::string> keys;
            std::set<int> series;
            for (const DataFileColumn &c : columnsOf(type)) {
                // One key per series number: the same series twice is the same key.
                if (series.insert(c.series).second) {
                    EXPECT_TRUE(keys.insert(c.key).second) << c.key;
                }
                EXPECT_EQ(c.key, seriesKey(type, c.series));
                // The fourth model's file names derived quantities over its channels' series,
                // though it computes none.
                if (c.title.empty() || type == 4) continue;
                const SeriesQuantity *q = quantityOfKey(c.key);
                ASSERT_NE(q, nullptr) << c.key << " of " << c.title;
                // The title is the quantity's text (or its unit variant, or an air velocity
                // with its unit).
                const std::string base = Txt(q->title);
                const bool named = c.title == base ||
                                   c.title == Txt(std::string(q->title) + "-M") ||
                                   c.title.rfind(base + "(", 0) == 0;
                EXPECT_TRUE(named) << c.key << " titled " << c.title;
            }
        }
    }
}

TEST_F(SeriesKeys, KeysOfChannelsAndDerivedQuantities) {
    struct Case {
        int type, series;
        const char *key;
    } cases[] = {
        {2, 1, "temperature"},   {2, 2, "humidity"},
        {2, 3, "dew_point"},     {2, 4, "wet_bulb"},
        {2, 5, "wbgt"},          {2, 6, "heat_index"},
        {8, 3, "temperature_2"}, {8, 4, "dew_point"},
        {9, 2, "temperature_2"}, {17, 3, "hcho"},
        {17, 4, "hcho_mass"},    {23, 5, "heat_index"},
        {21, 3, "air_velocity"}, {28, 1, "probe_temperature"},
        {28, 2, "temperature"},  {34, 3, "pm2_5"},
        {5, 1, "counter"},       {0, 2, "humidity"},
        {4, 6, "series_6"},
    };
    for (const Case &c : cases) EXPECT_EQ(seriesKey(c.type, c.series), c.key) << c.type;
    EXPECT_EQ(quantityOfKey("pm2_5"), quantityOfKey("pm2_5_2"));
    EXPECT_EQ(quantityOfKey("temperature_2"), quantityOfKey("temperature"));
    EXPECT_EQ(quantityOfKey("series_6"), nullptr);
    EXPECT_EQ(quantityOfKey("temperature_x"), nullptr);
    // The air velocity's unit comes from the selection, in no language.
    EXPECT_STREQ(airVelocityUnit(21, 3, 0x2000 | 0x07), "knots");
    EXPECT_EQ(airVelocityUnit(21, 2, 0x2000), nullptr);
    EXPECT_EQ(airVelocityUnit(2, 3, 0x2000), nullptr);
}

TEST_F(SeriesKeys, AKeyOrATitleInAnyShippedLanguageNamesTheSeries) {
    for (const char *file : {"Language.ini", "Language-de.ini"}) {
        language(file);
        struct Case {
            const char *name, *key;
            bool named;
        } cases[] = {
            {"temperature", "temperature", true},
            {"TEMPERATURE", "temperature", true},
            {"Temperatur", "temperature", true},
            {"temperatur (°C)", "temperature", true},
            {"Temperature (°F)", "temperature", true},
            {"Temperature", "temperature_2", true},  // a title names every channel of its kind
            {"Feuchte (%rF)", "humidity", true},
            {"Humidity", "humidity", true},
            {"Taupunkt", "dew_point", true},
            {"dew point", "dew_point", true},
            {"dew_point", "dew_point", true},
            {"Temp", "temperature", false},
            {"humidity", "temperature", false},
            {"Temperatur", "probe_temperature", false},
            {"Fühlertemperatur", "probe_temperature", true},
        };
        for (const Case &c : cases)
            EXPECT_EQ(seriesNamed(c.name, c.key), c.named) << file << ": " << c.name;
        // The title a series was archived under names it too.
        EXPECT_TRUE(seriesNamed("temp", "temperature", "Temp(oC)"));
        EXPECT_FALSE(seriesNamed("Taupunkt (°C)", "dew_point"));  // no title of it
    }
}

StatisticsLimits range(double low, double high) {
    StatisticsLimits l;
    l.low = low;
    l.high = high;
    return l;
}

TEST_F(SeriesKeys, LimitsFindTheirEntryByKeyOrByATitleOfAnyLanguage) {
    language("Language-de.ini");
    std::vector<StatisticsColumn> columns;
    for (const DataFileColumn &c : columnsOf(2, 0x10)) {
        StatisticsColumn column;
        column.series = c.series;
        column.title = c.title;
        column.key = c.key;
        columns.push_back(column);
    }
    ASSERT_EQ(columns.size(), 3u);
    ASSERT_EQ(columns[0].title, "Temperatur");
    struct Case {
        SeriesLimitSettings settings;
        std::string entry[3];
    } cases[] = {
        // An English title, a key, a German title with its unit.
        {{{"Temperature", range(2, 8)}, {"humidity", range(0, 65)}, {"TAUPUNKT", range(0, 10)}},
         {"Temperature", "humidity", "TAUPUNKT"}},
        // The key wins over a title named before it.
        {{{"Temperatur", range(0, 1)}, {"temperature", range(2, 8)}}, {"temperature", "", ""}},
        {{{"Temp", range(2, 8)}, {"Feuchte (%RH)", range(1, 2)}}, {"", "", ""}},
    };
    for (const Case &c : cases)
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(limitEntryOf(c.settings, columns[k]), c.entry[k]) << k;
            const StatisticsLimits l = limitsOf(c.settings, columns[k]);
            EXPECT_EQ(l.low || l.high, !c.entry[k].empty()) << k;
        }
    const SeriesLimitSettings english = {{"Temperature", range(2, 8)}};
    EXPECT_EQ(limitsOf(english, columns[0]).high, 8);
}

}  // namespace
