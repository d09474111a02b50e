// What the logger settings offer per model, without a window: the setup command's selection
// from the ticked boxes per model family, the alarm limits' scaling per column, including a
// negative limit, the points and the stop time converted both ways, and the entries turned into
// the commands' fields (refused ones changing nothing).
#include <gtest/gtest.h>

#include "DomainTest.h"
#include "devices/LoggerProgram.h"
#include "devices/LoggerSetup.h"
#include "devices/ModelTable.h"
#include "devices/meter.h"
#include "locale/Catalogue.h"
#include "time/Clock.h"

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

TEST(LoggerSetup, LoggedChannelsDropWithoutBothChannelBoxes) {
    struct Case {
        int type, count, ticked, logged;
    };
    const Case cases[] = {
        {2, 2, 0x03, 2},  {2, 2, 0x01, 1}, {2, 2, 0x00, 1},  // never 0: no division by zero
        {11, 3, 0x02, 2},                                    // channel boxes 1 and 2 free
        {1, 2, 0x00, 2},                                     // fixed boxes count as ticked
        {21, 3, 0x01, 3}, {4, 3, 0x00, 3},                   // the rule is not theirs
        {0, 0, 0x00, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("DeviceType " + std::to_string(c.type));
        EXPECT_EQ(loggedChannels(c.type, c.count, c.ticked), c.logged);
    }
}

TEST(LoggerSetup, PointsAndStopTimeBothWays) {
    constexpr uint32_t start = 315532800;  // 2020-01-01 00:00:00
    // An hour at one minute, two channels: 61 samples each.
    PointsForStop r = pointsForStop(start, start + 3600, 60, 2, 32000);
    EXPECT_EQ(r.result, PointsForStop::Ok);
    EXPECT_EQ(r.points, 122);
    EXPECT_EQ(stopForPoints(start, 122, 60, 2), start + 3600);
    // Forty years at one second: counted in full, not wrapped, and refused.
    r = pointsForStop(start, start + 1262304000u, 1, 2, 32000);
    EXPECT_EQ(r.result, PointsForStop::TooMany);
    EXPECT_EQ(r.points, 2 * (1262304000LL + 1));
    // The model's own maximum decides.
    EXPECT_EQ(pointsForStop(start, start + 9000, 1, 2, 16000).result, PointsForStop::TooMany);
    EXPECT_EQ(pointsForStop(start, start + 9000, 1, 2, 32000).result, PointsForStop::Ok);
    // Stop before start, or no interval: no change.
    EXPECT_EQ(pointsForStop(start, start - 1, 60, 2, 32000).result, PointsForStop::NoChange);
    EXPECT_EQ(pointsForStop(start, start + 60, 0, 2, 32000).result, PointsForStop::NoChange);
    // At least one sample per channel; the longest schedule stays on the clock.
    EXPECT_EQ(stopForPoints(start, 1, 60, 2), start);
    EXPECT_EQ(stopForPoints(start, 32000, 89999, 1), kClockLastCode);
}

class LoggerProgram : public vrxtest::DomainTest {
protected:
    void SetUp() override {
        DomainTest::SetUp();
        loadCatalogue();
        GeneralSettings.DateOrder = DateOrderYearFirst;
    }
    void model(int type, float firmware = 2.1f) {
        info = LoggerInfo{};
        info.DeviceType = static_cast<int8_t>(type);
        getDeviceAttributes(info, false);
        info.FirmwareVersion = firmware;
    }
    LoggerInfo info;
};

TEST_F(LoggerProgram, AScheduleBecomesTheSetupCommand) {
    model(2);
    ScheduleEntries e;
    e.points = 2000;
    e.interval = 90;
    e.startMode = 21;
    e.startDate = "2020-01-01";
    e.startTime = "00:00:00";
    e.unit = 'I';
    e.ticked = 0x07;
    SetupCommand setup;
    ASSERT_TRUE(acceptSchedule(info, e, setup));
    EXPECT_EQ(setup.start, 315532800);
    EXPECT_EQ(setup.startMode, 21);
    EXPECT_EQ(setup.selection, 0x13);
    EXPECT_EQ(setup.unit, 'I');
    EXPECT_EQ(setup.points, 2000);
    EXPECT_EQ(setup.interval, 90);

    // A scheduled start outside the clock's years: the pop-up, and no command.
    e.startDate = "2051-01-01";
    e.points = 10;
    SetupCommand refused;
    EXPECT_FALSE(acceptSchedule(info, e, refused));
    EXPECT_EQ(recorded().lines.back(),
              std::string("popup: ") + Txt("MSG16") + " | " + Txt("WARN9"));
}

TEST_F(LoggerProgram, AlarmsPerModelFamily) {
    struct Case {
        int type, ticked;
        double limit1;
        int enable, limit1Sent, commands;
    };
    const Case cases[] = {
        {2, 0x01, 50.5, 1, 500, 2},  // one switch, sent twice
        {2, 0x00, 50.5, 0, 500, 2},  // switched off, still sent
        {17, 0x01, 12.34, 1, 1234, 1}, {30, 0x05, 1000, 5, 10000, 1},
        {21, 0x00, 0, 0, 0, 0},  // no alarms: no command
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("DeviceType " + std::to_string(c.type));
        model(c.type);
        AlarmEntries a;
        a.ticked = c.ticked;
        a.limits = {c.limit1, 15.5, 0, 0};
        AlarmCommand alarm;
        EXPECT_EQ(acceptAlarms(info, a, alarm), c.commands);
        EXPECT_EQ(alarm.repeats, c.commands);
        EXPECT_EQ(alarm.enable, c.enable);
        EXPECT_EQ(alarm.limits[0], c.limit1Sent);
    }
}

TEST_F(LoggerProgram, IdentifiersTheLoggerTakesIntact) {
    for (const char *good : {"A", "FRIDGE-7", "room_2/b", "12345678901234567890"})
        EXPECT_TRUE(identifierValid(good)) << good;
    for (const char *bad : {"", "TWO WORDS", "tab\tbed", "123456789012345678901", "K\xc3\xbchl"})
        EXPECT_FALSE(identifierValid(bad)) << bad;
    IdentifierCommand command;
    EXPECT_FALSE(acceptIdentifier("TWO WORDS", 1, command));
    EXPECT_STREQ(command.identifier, "");
    ASSERT_TRUE(acceptIdentifier("FRIDGE-7", 1, command));
    EXPECT_STREQ(command.identifier, "FRIDGE-7");
    EXPECT_EQ(command.sleep, 1);
}

}  // namespace
