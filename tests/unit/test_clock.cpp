// Logger clock codes: text <-> code conversions, range checks in every date order, decoding
// to the end of 2100.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "DomainTest.h"

#include "locale/Catalogue.h"
#include "time/Clock.h"

namespace {

// The text conversions take the date order from the global GeneralSettings rather than from a
// parameter, so a test sets it before it converts a text.
class ClockTest : public vrxtest::DomainTest {};

// code counts seconds from 2010-01-01 00:00:00, which is code 0.
struct CodeCase {
    const char *date;  // month first
    const char *time;
    uint32_t code;
};

TEST_F(ClockTest, DateAndTimeTextsGiveTheirCode) {
    GeneralSettings.DateOrder = DateOrderMonthFirst;
    // March 1, 2010 comes 31 + 28 = 59 days after the start, and 59 * 86400 = 5097600. The last
    // case lies past 2^31, so codes have to stay unsigned.
    const CodeCase cases[] = {
        {"01-01-2010", "00:00:00", 0u},          {"01-01-2010", "23:59:59", 86399u},
        {"01-02-2010", "00:00:00", 86400u},      {"03-01-2010", "00:00:00", 5097600u},
        {"01-01-2011", "00:00:00", 31536000u},   {"01-01-2020", "12:00:00", 315576000u},
        {"12-31-2099", "23:59:59", 2840140799u}, {"12-31-2100", "23:59:59", 2871676799u},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.date) + " " + c.time);
        // Starting at 1 shows that the function really writes its output, even for the case whose
        // code is 0.
        uint32_t unchecked = 1;
        EXPECT_EQ(rtc2CRtc(c.date, c.time, unchecked), c.code);
        EXPECT_EQ(unchecked, c.code);
    }
}

// The calendar fields expected from one code, with month and day counted from 1.
struct DecodeCase {
    uint32_t code;
    int year, month, day, hour, minute, second;
};

TEST_F(ClockTest, CodesDecodeToCalendarFields) {
    // 446860800 is 5172 days of 86400 seconds: 14 years of 365 days, 3 leap days, then 59 days to
    // February 29, 2024. Taking one day off must give the 28th. The year 2100 is no leap year, so
    // its codes span 365 days, from 2840140800 to 2871676799.
    const DecodeCase cases[] = {
        {0u, 2010, 1, 1, 0, 0, 0},
        {86399u, 2010, 1, 1, 23, 59, 59},
        {5097600u, 2010, 3, 1, 0, 0, 0},
        {315576000u, 2020, 1, 1, 12, 0, 0},
        {446860800u - 86400u, 2024, 2, 28, 0, 0, 0},
        {446860800u, 2024, 2, 29, 0, 0, 0},
        {2840140799u, 2099, 12, 31, 23, 59, 59},
        {2840140800u, 2100, 1, 1, 0, 0, 0},
        {2871676799u, 2100, 12, 31, 23, 59, 59},
        // Beyond the last second of 2100: year 2100, month and day 0, midnight.
        {2871676800u, 2100, 0, 0, 0, 0, 0},
        {0xFFFFFFFFu, 2100, 0, 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        // No expected field is -1, so a field the decoder leaves unwritten makes the comparison
        // fail.
        int y = -1, mo = -1, d = -1, h = -1, mi = -1, s = -1;
        cRtc2BRtc(c.code, y, mo, d, h, mi, s);
        EXPECT_EQ(y, c.year);
        EXPECT_EQ(mo, c.month);
        EXPECT_EQ(d, c.day);
        EXPECT_EQ(h, c.hour);
        EXPECT_EQ(mi, c.minute);
        EXPECT_EQ(s, c.second);
    }
}

// One code with the texts it must produce in the given date order; the same texts are then read
// back to the code.
struct TextCase {
    int order;
    uint32_t code;
    const char *date;
    const char *time;
};

TEST_F(ClockTest, CodesWriteTextsInEachDateOrderAndReadBack) {
    // 3723 seconds are 3600 + 2 * 60 + 3, hence 01:02:03.
    const TextCase cases[] = {
        {DateOrderMonthFirst, 446860800u + 3723u, "02-29-2024", "01:02:03"},
        {DateOrderDayFirst, 446860800u + 3723u, "29-02-2024", "01:02:03"},
        {DateOrderYearFirst, 446860800u + 3723u, "2024-02-29", "01:02:03"},
        {DateOrderYearFirst, 2871676799u, "2100-12-31", "23:59:59"},
        {DateOrderDayFirst, 0u, "01-01-2010", "00:00:00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.date);
        // Writing and reading back both depend on this setting, so it has to stay the same from
        // here to the end of the case.
        GeneralSettings.DateOrder = c.order;
        char date[kDateTextCap];
        char time[kTimeTextCap];
        cRtc2Rtc(c.code, date, time);
        EXPECT_STREQ(date, c.date);
        EXPECT_STREQ(time, c.time);
        uint32_t back = 0;
        EXPECT_EQ(rtc2CRtc(date, time, back), c.code);
    }
}

TEST_F(ClockTest, EveryDayOfTheRangeRoundTripsInEveryOrder) {
    for (int order : {DateOrderMonthFirst, DateOrderDayFirst, DateOrderYearFirst}) {
        GeneralSettings.DateOrder = order;
        // One time of day per day, 2010-01-01 to 2100-12-31, with a moving time of day.
        for (uint32_t day = 0; day < 33237; ++day) {
            // The step of 7919 seconds gives day 1 the time 02:11:59. As 7919 is prime and does
            // not divide 86400, times would repeat only after 86400 days, so the 33237 days here
            // have different ones. The product stays below 2^32.
            const uint32_t code = day * 86400u + (day * 7919u) % 86400u;
            char date[kDateTextCap];
            char time[kTimeTextCap];
            cRtc2Rtc(code, date, time);
            uint32_t back = 0;
            // ASSERT stops at the first mismatch; with EXPECT one fault could print up to 3 *
            // 33237 = 99711 failures.
            ASSERT_EQ(rtc2CRtc(date, time, back), code) << date << " " << time;
        }
    }
}

TEST_F(ClockTest, TextsEndBeforeTheirCapacity) {
    GeneralSettings.DateOrder = DateOrderYearFirst;
    // Six bytes hold five characters and the terminator, so "2100-12-31" is cut to "2100-". The
    // four bytes for the time leave "23:".
    char date[6];
    char time[4];
    // The filler makes a missing terminator visible, which zeroed buffers would hide.
    std::memset(date, 'x', sizeof date);
    std::memset(time, 'x', sizeof time);
    cRtc2Rtc(2871676799u, date, sizeof date, time, sizeof time);
    EXPECT_STREQ(date, "2100-");
    EXPECT_STREQ(time, "23:");
}

// One conversion and its result. A pass is described by a second date plus an offset instead of a
// literal code, so a row can be read without working out seconds.
struct CheckCase {
    int order;
    const char *date;
    const char *time;
    int result;
    const char *sameAs;  // month-first date with 00:00:00 whose code a pass must equal, or null
    uint32_t secondsLater;
};

TEST_F(ClockTest, CheckedConversionRefusesOutOfRangeFields) {
    // The accepted years run from 2010 to 2050, narrower than the decoder, which goes on to 2100.
    // For 23:59:75 the sum is 86340 + 75 = 86415 seconds, one day and 15 seconds, hence the next
    // date with secondsLater 15.
    const CheckCase cases[] = {
        // Month first.
        {DateOrderMonthFirst, "02-29-2024", "00:00:00", ClockOk, "02-29-2024", 0},
        {DateOrderMonthFirst, "02-29-2023", "00:00:00", ClockDateError, nullptr, 0},
        {DateOrderMonthFirst, "02-30-2020", "10:00:00", ClockDateError, nullptr, 0},
        {DateOrderMonthFirst, "13-01-2024", "00:00:00", ClockDateError, nullptr, 0},
        {DateOrderMonthFirst, "12-31-2051", "00:00:00", ClockDateError, nullptr, 0},
        {DateOrderMonthFirst, "12-31-2009", "00:00:00", ClockDateError, nullptr, 0},
        {DateOrderMonthFirst, "01-01-2050", "00:00:00", ClockOk, "01-01-2050", 0},
        {DateOrderMonthFirst, "00-10-2024", "00:00:00", ClockDateError, nullptr, 0},
        {DateOrderMonthFirst, "01-00-2024", "00:00:00", ClockDateError, nullptr, 0},
        {DateOrderMonthFirst, "04-31-2024", "00:00:00", ClockDateError, nullptr, 0},
        {DateOrderMonthFirst, "12-31-2024", "24:00:00", ClockTimeError, nullptr, 0},
        {DateOrderMonthFirst, "12-31-2024", "23:60:00", ClockTimeError, nullptr, 0},
        // Seconds are not checked: 23:59:75 runs into the next day.
        {DateOrderMonthFirst, "12-31-2024", "23:59:75", ClockOk, "01-01-2025", 15},
        // The date is checked before the time.
        {DateOrderMonthFirst, "02-30-2024", "25:00:00", ClockDateError, nullptr, 0},
        // Separators: '/' and '-', runs, leading ones; short fields.
        {DateOrderMonthFirst, "12/31/2024", "00:00:00", ClockOk, "12-31-2024", 0},
        {DateOrderMonthFirst, "1-2-2024", "1:2:3", ClockOk, "01-02-2024", 3723},
        {DateOrderMonthFirst, "--1//2-/2024", "::1::2:3", ClockOk, "01-02-2024", 3723},
        {DateOrderMonthFirst, "", "00:00:00", ClockDateError, nullptr, 0},
        {DateOrderMonthFirst, "12-31", "00:00:00", ClockDateError, nullptr, 0},
        // Day first and year first get the same date checks.
        {DateOrderDayFirst, "29-02-2024", "12:00:00", ClockOk, "02-29-2024", 43200},
        {DateOrderDayFirst, "31-02-2024", "00:00:00", ClockDateError, nullptr, 0},
        {DateOrderDayFirst, "29-02-2023", "00:00:00", ClockDateError, nullptr, 0},
        {DateOrderDayFirst, "01-13-2024", "00:00:00", ClockDateError, nullptr, 0},
        {DateOrderDayFirst, "00-01-2024", "00:00:00", ClockDateError, nullptr, 0},
        {DateOrderDayFirst, "01-01-2051", "00:00:00", ClockDateError, nullptr, 0},
        {DateOrderDayFirst, "31-12-2024", "23:60:00", ClockTimeError, nullptr, 0},
        {DateOrderYearFirst, "2024-02-29", "00:00:00", ClockOk, "02-29-2024", 0},
        {DateOrderYearFirst, "2024-02-30", "00:00:00", ClockDateError, nullptr, 0},
        {DateOrderYearFirst, "2024-13-01", "00:00:00", ClockDateError, nullptr, 0},
        {DateOrderYearFirst, "2024-00-01", "00:00:00", ClockDateError, nullptr, 0},
        {DateOrderYearFirst, "2009-12-31", "00:00:00", ClockDateError, nullptr, 0},
        {DateOrderYearFirst, "2024-12-31", "24:00:00", ClockTimeError, nullptr, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.order) + ": " + c.date + " " + c.time);
        uint32_t expected = 0;
        // The reference code comes from the unchecked conversion, which the tests above pin to
        // fixed numbers. sameAs is written month first, so that order is set for this one call.
        if (c.sameAs != nullptr) {
            GeneralSettings.DateOrder = DateOrderMonthFirst;
            rtc2CRtc(c.sameAs, "00:00:00", expected);
            expected += c.secondsLater;
        }
        // The case's own order has to be set after the reference conversion, which may have
        // changed it.
        GeneralSettings.DateOrder = c.order;
        // The marker shows whether a refused conversion touched the caller's variable; it must
        // still be there after an error.
        uint32_t code = 0xDEADBEEFu;
        EXPECT_EQ(rtc2CRtcWCheck(c.date, c.time, code), c.result);
        EXPECT_EQ(code, c.result == ClockOk ? expected : 0xDEADBEEFu);
    }
}

TEST_F(ClockTest, UncheckedConversionNeverFails) {
    struct Case {
        int order;
        const char *date;
        const char *time;
        uint32_t code;
    };
    // Day numbers start at 1 for 2010-01-01, so a code is (day number - 1) * 86400 plus the time.
    // Day number 0 thus wraps to 4294880896 for midnight. 473385600 is 5479 days: 15 years of 365
    // and the 4 leap days of 2012, 2016, 2020 and 2024.
    const Case cases[] = {
        // A year before 2010 (or none) has day number 0: time of day minus one day, mod 2^32.
        {DateOrderMonthFirst, "", "", 0u - 86400u},
        {DateOrderMonthFirst, "12-31-2009", "00:00:10", 10u - 86400u},
        {DateOrderMonthFirst, "ab-cd-ef", "x:y:z", 0u - 86400u},
        // Month 13 in day-first order counts as the whole year: 2024-13-01 is 2025-01-01.
        {DateOrderDayFirst, "01-13-2024", "00:00:00", 473385600u},
        {DateOrderYearFirst, "2024-99-01", "00:00:00", 473385600u},
        // Fields read as their leading digits.
        {DateOrderMonthFirst, "1x-2y-2010z", "1h", 86400u + 3600u},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.date);
        GeneralSettings.DateOrder = c.order;
        uint32_t code = 0;
        EXPECT_EQ(rtc2CRtc(c.date, c.time, code), c.code);
    }
    // Absurdly long numbers neither overflow nor hang.
    uint32_t code = 0;
    // No code is compared here; the point is that the call returns.
    rtc2CRtc("99999999999999999999-99999999999999-9999999999999999", "99999999999:999999:99", code);
    EXPECT_EQ(rtc2CRtcWCheck("99999999999999999999-1-2020", "00:00:00", code), ClockDateError);
}

TEST_F(ClockTest, CalendarRules) {
    EXPECT_TRUE(isLeapYear(2024));
    EXPECT_TRUE(isLeapYear(2000));
    EXPECT_FALSE(isLeapYear(2023));
    // 2100 is divisible by 100 but not by 400, unlike 2000.
    EXPECT_FALSE(isLeapYear(2100));
    EXPECT_EQ(bRtc2Days(2010, 1, 1), 1);
    EXPECT_EQ(bRtc2Days(2010, 12, 31), 365);
    EXPECT_EQ(bRtc2Days(2011, 1, 1), 366);
    // 2010 and 2011 have 365 days, 2012 has 366, and the 1 is there because counting starts at 1.
    EXPECT_EQ(bRtc2Days(2013, 1, 1), 365 * 2 + 366 + 1);
    EXPECT_EQ(bRtc2Days(2009, 12, 31), 0);
    EXPECT_EQ(monthLength(2024, 2), 29);
    EXPECT_EQ(monthLength(2100, 2), 28);
    // A month outside the calendar has length 0.
    EXPECT_EQ(monthLength(2024, 13), 0);
}

TEST_F(ClockTest, TodayFollowsTheDateOrder) {
    // The sample has a day of 7 and a month of 3, so swapped fields cannot go unnoticed.
    const struct {
        int order;
        const char *text;
    } cases[] = {
        {DateOrderMonthFirst, "03-07-2024"},
        {DateOrderDayFirst, "07-03-2024"},
        {DateOrderYearFirst, "2024-03-07"},
    };
    for (const auto &c : cases) {
        char out[kDateTextCap];
        // arrangeDateText gets the order as an argument, so a fixed date can be checked without
        // the clock or the global setting.
        arrangeDateText("03-07-2024", c.order, out);
        EXPECT_STREQ(out, c.text);
    }

    // The live date: the runtime's month-first text, rearranged.
    GeneralSettings.DateOrder = DateOrderYearFirst;
    const std::string today = dateStr();
    // The length must hold before the fixed positions below are read, so a wrong one ends the
    // test.
    ASSERT_EQ(today.size(), 10u);
    EXPECT_EQ(today[4], '-');
    EXPECT_EQ(today[7], '-');
    uint32_t code = 0;
    // The checked conversion accepts 2010 to 2050, so the machine's date has to lie in those
    // years.
    EXPECT_EQ(rtc2CRtcWCheck(today.c_str(), "00:00:00", code), ClockOk);
    GeneralSettings.DateOrder = DateOrderDayFirst;
    const std::string dayFirst = dateStr();
    // Day first puts the year at position 6 and the day at 0; year first has them at 0 and 8.
    EXPECT_EQ(dayFirst.substr(6), today.substr(0, 4));
    EXPECT_EQ(dayFirst.substr(0, 2), today.substr(8, 2));
}

}  // namespace
