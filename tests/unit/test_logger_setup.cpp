// What the logger settings offer per model, without a window: the setup command's selection
// from the ticked boxes per model family, and the alarm limits' scaling per column, including a
// negative limit.
#include <gtest/gtest.h>

#include "devices/LoggerSetup.h"
#include "devices/ModelTable.h"

namespace {

constexpr int box(int n) { return 1 << (n - 1); }

TEST(LoggerSetup, SetupSelectionPerModelFamily) {
    struct Case {
        int type, ticked;
        float firmware;
        int unitChoice;
        int selection;
    };
    const Case cases[] = {
        // Temperature/humidity with derived boxes 3 .. 6: dew point and wet bulb only, and only
        // with channel 1 and firmware 2.0 or later.
        {2, 0x3F, 2.1f, 0, 0x33},
        {2, box(1) | box(2) | box(4), 2.1f, 0, 0x23},
        {2, 0x3F, 1.0f, 0, 0x03},
        {2, 0x3E, 2.1f, 0, 0x02},
        {3, 0x0F, 2.0f, 0, 0x33},
        {14, 0x3F, 2.1f, 0, 0x03},  // fixed boxes 1, 2; no derived quantities
        // Three fixed channels, derived boxes 4 .. 6 without WBGT.
        {8, 0, 2.1f, 0, 0x07},
        {8, box(4) | box(5) | box(6), 2.1f, 0, 0x37},
        {23, 0, 2.1f, 0, 0x03},
        {23, box(3) | box(4) | box(5), 2.1f, 0, 0xB3},
        {17, 0x0F, 2.1f, 0, 0x17},
        {17, box(1) | box(3), 2.1f, 0, 0x05},
        {26, 0x0F, 2.1f, 0, 0x07},  // box 4 is no box of this model
        // The air velocity unit comes with channel 3.
        {21, 0x07, 2.1f, 0x1000, 0x1007},
        {21, 0x03, 2.1f, 0x1000, 0x03},
        // Every channel, whatever is ticked.
        {5, 0, 2.1f, 0, 0x07},
        {7, 0, 2.1f, 0, 0x1F},
        {0, 0, 2.1f, 0, 0x03},
        {99, 0, 2.1f, 0, 0x03},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("DeviceType " + std::to_string(c.type) + " boxes " + std::to_string(c.ticked));
        EXPECT_EQ(
            setupSelection(c.type, c.ticked, modelProfile(c.type).mask, c.firmware, c.unitChoice),
            c.selection);
    }
}

TEST(LoggerSetup, AlarmLimitsScaledPerColumn) {
    struct Case {
        int type, limit;
        double value;
        int sent;
    };
    const Case cases[] = {
        {17, 1, 0.08, 8},
        {36, 1, 0.06, 6},
        {32, 1, 1000, 1000},
        {34, 1, 35.5, 355},
        {2, 1, 50.7, 500},  // whole x 10 drops the decimal
        {32, 2, 0.08, 8},
        {2, 2, 15.0, 150},
        {38, 3, 0.08, 8},
        {30, 3, 30, 30},
        {34, 3, 75.2, 752},
        {2, 3, 75.0, 750},
        {2, 4, 15.3, 153},
        // A negative limit keeps its unit.
        {2, 2, -5.0, -50},
        {17, 1, -0.05, -5},
        {2, 1, -5.5, -50},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("DeviceType " + std::to_string(c.type) + " limit " + std::to_string(c.limit));
        EXPECT_EQ(alarmLimitValue(c.type, c.limit, c.value), c.sent);
    }
}

TEST(LoggerSetup, OfferingOfSomeModels) {
    EXPECT_EQ(loggerSetup(2).alarms, 0x0F);
    EXPECT_EQ(loggerSetup(7).alarms, 0);
    EXPECT_EQ(loggerSetup(8).boxesFixed, 0x07);
    EXPECT_EQ(loggerSetup(0).alarms, 0x03);
    EXPECT_EQ(modelProfile(3).pointsMaximum, 16000);
    EXPECT_EQ(modelProfile(0).pointsMaximum, 16000);
    EXPECT_EQ(modelProfile(2).pointsMaximum, 32000);
}

}  // namespace
