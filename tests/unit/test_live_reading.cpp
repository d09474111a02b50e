// Real-time readings without a window: the range points of a page per model family, the
// bounded reading counter, the end check, and the table row's values (derived quantities in °C
// whatever the unit, the mass concentration from channel 1 in °C).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DomainTest.h"
#include "FakeLine.h"

#include "devices/LiveView.h"
#include "devices/meter.h"
#include "link/LoggerLink.h"
#include "locale/Catalogue.h"
#include "measure/Features.h"
#include "measure/LiveReading.h"
#include "measure/RecordStore.h"

namespace {

using Strings = std::vector<std::string>;

class LiveReading : public vrxtest::DomainTest {
protected:
    void SetUp() override {
        DomainTest::SetUp();
        localInit();
        link.setTransport(&line);
    }
    // The logger on the link and the identity of its readings.
    void model(int type, char unit = 'M') {
        // The order matters: the device type decides the attributes, and the selection then starts
        // out as all channels of the mask those attributes supply. The identity is copied into the
        // set last, after clear(), so link and readings describe the same logger.
        LoggerInfo &info = link.info();
        info.DeviceType = static_cast<int8_t>(type);
        getDeviceAttributes(info, false);
        info.DataSelection = info.ChannelMask;
        info.LoggerUnit = unit;
        set.clear();
        set.logger = info;
    }
    // The reading's selection, as monitoring began with it.
    void select(int selection) { link.info().DataSelection = set.logger.DataSelection = selection; }

    // Declared before the link, which is built on it: members are constructed in this order and
    // destroyed in reverse.
    RecordSet set;
    // The line outlives the link that reads it.
    vrxtest::FakeLine line;
    LoggerLink link{set};
    // Turns the points into short strings that compare easily: the axis side, then x, then y cut
    // (not rounded) to five characters, so -180.000000 reads "-180." and 0.500000 reads "0.500".
    static Strings range(int type, int mask, int selection, const double (&c)[6]) {
        Strings out;
        const LiveRangePoints p = liveRangePoints(liveView(type), c, 1000, mask, selection);
        for (int i = 0; i < p.count; ++i)
            out.push_back(std::string(p.points[i].right ? "R" : "L") + "(" +
                          std::to_string(static_cast<int>(p.points[i].x)) + "," +
                          std::to_string(p.points[i].y).substr(0, 5) + ")");
        return out;
    }
};

TEST_F(LiveReading, RangePointsOfAPagePerModelFamily) {
    // Every reading is different, so the expected numbers show which one a range was built around.
    const double c[6] = {20, 50, 3, 4, 5, 6};
    // Each range is a pair of points at x 0 and x 1000. Here the larger value comes first, so the
    // point at 0 cannot be taken for the minimum.
    EXPECT_EQ(range(7, 0x1F, 0x1F, c),
              (Strings{"L(0,400.0)", "L(1000,150.0)", "R(0,0.000)", "R(1000,100.0)"}));
    EXPECT_EQ(range(19, 0x1F, 0x1F, c),
              (Strings{"L(0,0.000)", "L(1000,1100.)", "R(0,0.000)", "R(1000,0.500)"}));
    // Two channels get different margins: 20 gives 11 to 31 on the left (9 below, 11 above), 50
    // gives 39 to 59 on the right (11 below, 9 above).
    EXPECT_EQ(range(2, 0x03, 0x03, c),
              (Strings{"L(0,11.00)", "L(1000,31.00)", "R(0,39.00)", "R(1000,59.00)"}));
    // With a single channel the right axis repeats the left range.
    EXPECT_EQ(range(2, 0x01, 0x01, c),
              (Strings{"L(0,11.00)", "L(1000,31.00)", "R(0,11.00)", "R(1000,31.00)"}));
    EXPECT_EQ(range(17, 0x07, 0x17, c),
              (Strings{"L(0,11.00)", "L(1000,31.00)", "L(0,41.00)", "L(1000,61.00)", "R(0,3.000)",
                       "R(1000,3.100)", "R(0,4.000)", "R(1000,4.100)"}));
    EXPECT_EQ(range(5, 0x05, 0x05, c),
              (Strings{"L(0,-180.)", "L(1000,220.0)", "R(0,-6.00)", "R(1000,14.00)"}));
    // This family yields no points for the right axis at all.
    EXPECT_EQ(range(11, 0x01, 0x01, c), (Strings{"L(0,9.000)", "L(1000,29.00)"}));
    EXPECT_EQ(range(99, 0x07, 0x07, c),
              (Strings{"L(0,11.00)", "L(1000,31.00)", "R(0,400.0)", "R(1000,103.0)"}));
}

TEST_F(LiveReading, CounterNamesTheSelectedChannelsWithinItsBuffer) {
    // Loaded first, because the expected text takes the word for records from the catalogue.
    loadCatalogue();
    model(7);
    set.RecordStore.RecordCount = 12;
    select(0x11);  // channels 1 and 5: five channels are listed for this model
    char text[80];
    link.liveCounterText(text, sizeof text);
    // The count is padded to four characters, hence two blanks before 12; the five digits used
    // further down start at the very first position.
    EXPECT_EQ(std::string(text), std::string("  12 (") + set.logger.ChannelName[0] + " " +
                                     set.logger.ChannelName[4] + " )  " + Txt("Records") + ".");

    static const char *longName = "A very long channel name from a language file, far too long";
    set.logger.ChannelName[0] = set.logger.ChannelName[4] = longName;
    set.RecordStore.RecordCount = 12345;
    // With no NUL left in the buffer, the length of 79 shows that the function itself wrote the
    // terminator in the last byte and cut the text to fit.
    std::memset(text, 'x', sizeof text);
    link.liveCounterText(text, sizeof text);
    EXPECT_EQ(std::strlen(text), sizeof text - 1);
    EXPECT_EQ(std::string(text).rfind("12345 (A very", 0), 0u);
}

TEST_F(LiveReading, EndsAtTheProgrammedThousandsOrAt32000Values) {
    model(2);
    link.SetupKiloPoints = 4;  // 2,500 points programmed, real-time adds one block
    set.RecordStore.ValueCount = 2998;
    EXPECT_FALSE(link.liveEndReached());
    set.RecordStore.ValueCount = 3000;
    EXPECT_TRUE(link.liveEndReached());
    // Puts the programmed end far out of reach, so that the fixed cap on values decides.
    link.SetupKiloPoints = 99;
    set.RecordStore.ValueCount = 31999;
    EXPECT_FALSE(link.liveEndReached());
    set.RecordStore.ValueCount = 32001;
    EXPECT_TRUE(link.liveEndReached());
}

TEST_F(LiveReading, TableRowCarriesDerivedQuantitiesInCelsiusAndReplacesTheShownOnes) {
    model(2, 'I');
    select(0x13);  // temperature, humidity, dew point
    // Raw values are in tenths: 250 is 25.0 °C and 600 is 60.0 %.
    link.RawChannelValues[0] = 250;
    link.RawChannelValues[1] = 600;
    // Has to run before liveRowValues, since it fills the CurrentValues that the row is made from.
    ASSERT_TRUE(link.storeLiveReading(1000));
    // Kept aside because liveRowValues overwrites this entry with the °C value; about 62 °F
    // becomes 16.7.
    const double shownDewPoint = link.CurrentValues[2];
    LiveCell cells[6];
    ASSERT_EQ(liveRowValues(set, link.RawChannelValues, link.CurrentValues, cells), 3);
    EXPECT_EQ(cells[0].column, 4);
    EXPECT_NEAR(cells[0].value, 25.0 * 1.8 + 32.0, 0.01);  // the channel as shown, °F
    EXPECT_EQ(cells[2].column, 6);
    EXPECT_NEAR(cells[2].value, 16.7, 0.1);  // dew point of 25 °C at 60 %, in °C
    EXPECT_NEAR(shownDewPoint, cells[2].value * 1.8 + 32.0, 0.01);
    // The caller's array now holds the table's value, so whoever needs the displayed unit must
    // read it before building the row.
    EXPECT_DOUBLE_EQ(link.CurrentValues[2], cells[2].value);
}

TEST_F(LiveReading, MassConcentrationFromChannelOneInCelsius) {
    model(17, 'I');
    select(0x17);
    link.RawChannelValues[0] = 270;  // 27.0 °C, shown in °F
    link.RawChannelValues[1] = 500;
    link.RawChannelValues[2] = 100;
    ASSERT_TRUE(link.storeLiveReading(1000));
    LiveCell cells[6];
    ASSERT_EQ(liveRowValues(set, link.RawChannelValues, link.CurrentValues, cells), 4);
    EXPECT_EQ(cells[3].column, 7);
    // The divisor is 273 plus channel 1 in °C, 273 + 27 = 300. Had the displayed 80.6 °F been used
    // instead, it would come to 353.6 and the result would be clearly too low.
    EXPECT_NEAR(cells[3].value, link.CurrentValues[2] * 1.340625 * 273.0 / 300.00001, 1e-9);
}

TEST_F(LiveReading, AFullRecordSetStoresNothing) {
    model(2);
    // The counters are set by hand to a full store, with two values to each record. A refused
    // reading must leave both as they are, or they would count data that was not stored.
    set.RecordStore.RecordCount = kMaxRecords;
    set.RecordStore.ValueCount = 2 * kMaxRecords;
    EXPECT_FALSE(link.storeLiveReading(1000));
    EXPECT_EQ(set.RecordStore.RecordCount, kMaxRecords);
    EXPECT_EQ(set.RecordStore.ValueCount, 2 * kMaxRecords);
}

}  // namespace
