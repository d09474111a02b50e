/*
 * Converts between date and time texts, calendar fields and a 32-bit count of seconds. Texts are
 * split into numbers, assigned to fields by date order and encoded through a day number; the
 * checked route tests the fields before encoding, the unchecked one encodes whatever was read.
 * Decoding goes the other way by taking off whole years, then months, then days. The date order
 * comes from GeneralSettings at each call, except where the caller passes it.
 */
#include "time/Clock.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "locale/Catalogue.h"

namespace {

constexpr int kMonthDays[2][12] = {
    {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
};

constexpr uint32_t kSecondsPerDay = 86400;
// A field's digits stop counting here: larger numbers are out of every range anyway, and the
// arithmetic below stays far from overflow.
constexpr int kFieldLimit = 99999999;

bool isSeparator(char c, const char *separators) {
    // strchr also finds the terminating NUL, so without the first test the loops in readFields
    // would run past the end of the text.
    return c != '\0' && std::strchr(separators, c) != nullptr;
}

// Reads three numeric fields separated by any run of `separators` (separators before the first
// field are skipped). A field reads as its leading digits; no digits or no field read as 0.
void readFields(const char *text, const char *separators, int (&field)[3]) {
    // Cleared first, so that the early returns leave missing fields at 0.
    field[0] = field[1] = field[2] = 0;
    if (text == nullptr) return;
    const char *p = text;
    for (int &value : field) {
        while (isSeparator(*p, separators)) ++p;
        if (*p == '\0') return;
        long long n = 0;
        while (*p >= '0' && *p <= '9') {
            n = n * 10 + (*p - '0');
            if (n > kFieldLimit) n = kFieldLimit;
            ++p;
        }
        // The number ends at the first other character: "12abc/5" reads as 12, 5, 0. In a time
        // text the minus sign is no separator, so "-5:10" reads as 0, 10, 0; no field comes out
        // negative.
        value = static_cast<int>(n);
        while (*p != '\0' && !isSeparator(*p, separators)) ++p;  // rest of the field
    }
}

struct DateTimeFields {
    int year, month, day, hour, minute, second;
};

DateTimeFields readDateTime(const char *dateText, const char *timeText, int order) {
    int date[3];
    int time[3];
    readFields(dateText, "/-", date);
    readFields(timeText, ":", time);
    DateTimeFields f{};
    // "03-04-2020" is 4 March in month-first order and 3 April in day-first order. An unknown
    // order is read month first.
    switch (order) {
        case DateOrderYearFirst:
            f.year = date[0], f.month = date[1], f.day = date[2];
            break;
        case DateOrderDayFirst:
            f.day = date[0], f.month = date[1], f.year = date[2];
            break;
        default:
            f.month = date[0], f.day = date[1], f.year = date[2];
            break;
    }
    f.hour = time[0], f.minute = time[1], f.second = time[2];
    return f;
}

// Adds 365 days a year, the leap days in between, the full months and the day. For 2012-03-01 that
// is 730 + 0 + 60 + 1 = 791; the leap day of 2012 itself comes in through the month table.
long long dayNumber(int year, int month, int day) {
    if (year < kClockEpochYear) return 0;
    auto leapsThrough = [](long long y) { return y / 4 - y / 100 + y / 400; };
    long long days = 365LL * (year - kClockEpochYear) + leapsThrough(year - 1) -
                     leapsThrough(kClockEpochYear - 1);
    const int leap = isLeapYear(year) ? 1 : 0;
    for (int m = 1; m < month && m <= 12; ++m) days += kMonthDays[leap][m - 1];
    // The day is added as it is, so 32 January gives the same number as 1 February.
    return days + day;
}

uint32_t encode(const DateTimeFields &f) {
    // 32-bit arithmetic, wrapping modulo 2^32 (a year before 2010 gives day number 0).
    const uint32_t days = static_cast<uint32_t>(dayNumber(f.year, f.month, f.day));
    // Day 1 starts at code 0, hence days - 1: 2010-01-02 00:00:01 gives 86401. Fields that are too
    // large carry over, so 90 minutes count as 5400 seconds.
    return (days - 1u) * kSecondsPerDay + static_cast<uint32_t>(f.hour) * 3600u +
           static_cast<uint32_t>(f.minute) * 60u + static_cast<uint32_t>(f.second);
}

}  // namespace

// Full centuries are leap years only when divisible by 400: 2000 is one, 2100 is not.
bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int monthLength(int year, int month) {
    if (month < 1 || month > 12) return 0;
    return kMonthDays[isLeapYear(year) ? 1 : 0][month - 1];
}

int bRtc2Days(int year, int month, int day) {
    return static_cast<int>(dayNumber(year, month, day));
}

uint32_t rtc2CRtc(const char *dateText, const char *timeText, uint32_t &timeCode) {
    timeCode = encode(readDateTime(dateText, timeText, GeneralSettings.DateOrder));
    return timeCode;
}

int rtc2CRtcWCheck(const char *dateText, const char *timeText, uint32_t &timeCode) {
    return dateTimeCheckInOrder(dateText, timeText, GeneralSettings.DateOrder, timeCode);
}

// Dates are tested before times, so texts with both errors report ClockDateError.
int dateTimeCheckInOrder(const char *dateText, const char *timeText, int order,
                         uint32_t &timeCode) {
    const DateTimeFields f = readDateTime(dateText, timeText, order);
    // The date is checked in every date order: an unchecked day-first or year-first date would
    // silently become another day.
    if (f.month < 1 || f.month > 12) return ClockDateError;
    if (f.day < 1 || f.day > 31) return ClockDateError;
    if (f.year < kClockFirstValidYear || f.year > kClockLastValidYear) return ClockDateError;
    // Needs a month already known to be 1..12. It stops 2021-02-29, which passes the test against
    // 31 but not the length of 28.
    if (f.day > monthLength(f.year, f.month)) return ClockDateError;
    if (f.hour < 0 || f.hour > 23) return ClockTimeError;
    if (f.minute < 0 || f.minute > 59) return ClockTimeError;
    timeCode = encode(f);
    return ClockOk;
}

void cRtc2BRtc(uint32_t timeCode, int &year, int &month, int &day, int &hour, int &minute,
               int &second) {
    hour = minute = second = 0;
    // Besides marking codes out of range, this bound makes the year loop below end by 2100.
    if (timeCode > kClockLastCode) {
        year = kClockLastYear;
        month = day = 0;
        return;
    }
    uint32_t rest = timeCode;
    year = kClockEpochYear;
    for (;;) {
        // A remainder of exactly one year belongs to the next: 31536000 is 365 days, so it decodes
        // to 2011-01-01 00:00:00.
        const uint32_t yearLength = (isLeapYear(year) ? 366u : 365u) * kSecondsPerDay;
        if (rest < yearLength) break;
        rest -= yearLength;
        ++year;
    }
    const int leap = isLeapYear(year) ? 1 : 0;
    month = 1;
    // Stopping at 12 keeps the table index in range; what is left in December becomes the day.
    while (month < 12 &&
           rest >= static_cast<uint32_t>(kMonthDays[leap][month - 1]) * kSecondsPerDay) {
        rest -= static_cast<uint32_t>(kMonthDays[leap][month - 1]) * kSecondsPerDay;
        ++month;
    }
    day = 1 + static_cast<int>(rest / kSecondsPerDay);
    rest %= kSecondsPerDay;
    hour = static_cast<int>(rest / 3600);
    minute = static_cast<int>(rest % 3600 / 60);
    second = static_cast<int>(rest % 60);
}

// Either text can be left out by passing null or a capacity of 0.
void cRtc2Rtc(uint32_t timeCode, char *dateText, std::size_t dateCap, char *timeText,
              std::size_t timeCap) {
    int year, month, day, hour, minute, second;
    cRtc2BRtc(timeCode, year, month, day, hour, minute, second);
    if (dateText != nullptr && dateCap > 0) {
        switch (GeneralSettings.DateOrder) {
            case DateOrderYearFirst:
                // Codes past the last one print their zero month and day, as "2100-00-00" in this
                // order.
                std::snprintf(dateText, dateCap, "%4d-%02d-%02d", year, month, day);
                break;
            case DateOrderDayFirst:
                std::snprintf(dateText, dateCap, "%02d-%02d-%4d", day, month, year);
                break;
            default:
                std::snprintf(dateText, dateCap, "%02d-%02d-%4d", month, day, year);
                break;
        }
    }
    if (timeText != nullptr && timeCap > 0)
        std::snprintf(timeText, timeCap, "%02d:%02d:%02d", hour, minute, second);
}

void arrangeDateText(const char *monthFirst, int order, char (&out)[kDateTextCap]) {
    const char *s = monthFirst != nullptr ? monthFirst : "";
    // The offsets below hold only for ten characters. A text of another length, month-first order
    // and an unknown order are copied as they are, cut to the buffer; null gives an empty text.
    if (std::strlen(s) != 10 || order == DateOrderMonthFirst ||
        (order != DateOrderDayFirst && order != DateOrderYearFirst)) {
        std::snprintf(out, sizeof out, "%s", s);
        return;
    }
    // "03-04-2020" has its month at 0, day at 3 and year at 6, giving "2020-03-04" here and
    // "04-03-2020" in the other branch.
    if (order == DateOrderYearFirst)
        std::snprintf(out, sizeof out, "%.4s-%.2s-%.2s", s + 6, s, s + 3);
    else
        std::snprintf(out, sizeof out, "%.2s-%.2s-%.4s", s + 3, s, s + 6);
}

const char *dateStr() {
    // The PC's date as "MM-DD-YYYY", then in the settings' order.
    const std::time_t now = std::time(nullptr);
    // localtime_r fills this local struct. Its month counts from 0 and its year from 1900, hence
    // the + 1 and + 1900 below.
    std::tm local{};
    localtime_r(&now, &local);
    char today[40];
    std::snprintf(today, sizeof today, "%02d-%02d-%04d", local.tm_mon + 1, local.tm_mday,
                  local.tm_year + 1900);
    static char text[kDateTextCap];
    arrangeDateText(today, GeneralSettings.DateOrder, text);
    return text;
}
