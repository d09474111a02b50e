// The logger's clock: LoggerTimeCode (whole seconds since 2010-01-01 00:00:00 of the local
// wall clock, no time zone, no daylight saving) and the date and time texts the user reads and
// types, in the date order of the settings (GeneralSettings.DateOrder: 0 month-day-year,
// 1 day-month-year, 2 year-month-day).
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int kClockEpochYear = 2010;
inline constexpr int kClockLastYear = 2100;              // decoding covers up to 2100-12-31
inline constexpr uint32_t kClockLastCode = 2871676799u;  // 2100-12-31 23:59:59
inline constexpr int kClockFirstValidYear = 2010;        // range accepted by rtc2CRtcWCheck
inline constexpr int kClockLastValidYear = 2050;

// Capacities of the texts cRtc2Rtc and dateStr write: "dd-mm-yyyy" and "hh:mm:ss" plus NUL.
inline constexpr int kDateTextCap = 11;
inline constexpr int kTimeTextCap = 9;

// Result codes of rtc2CRtcWCheck.
enum ClockCheck : int { ClockOk = 0, ClockTimeError = 1, ClockDateError = 2 };

bool isLeapYear(int year);
// Days in `month` (1..12) of `year`; 0 for a month outside 1..12.
int monthLength(int year, int month);

// Day number of a date, 2010-01-01 being day 1; 0 for a year before 2010. Months beyond 12 count
// as the whole year, months below 1 as none.
int bRtc2Days(int year, int month, int day);

// Converts a date text (in the settings' date order) and a time text without any check. Fields
// that are missing or not numbers read as 0; the code wraps modulo 2^32. Stores the code in
// `timeCode` and returns it.
uint32_t rtc2CRtc(const char *dateText, const char *timeText, uint32_t &timeCode);

// Converts with range checks: month 1..12, day 1..length of the month, year 2010..2050 (date
// error, 2), hours 0..23, minutes 0..59 (time error, 1); seconds are not checked. On success
// stores the code in `timeCode` and returns 0; on failure leaves `timeCode` untouched.
int rtc2CRtcWCheck(const char *dateText, const char *timeText, uint32_t &timeCode);
// The same with the date read in `order` (DateOrderCode) instead of the settings' order.
int dateTimeCheckInOrder(const char *dateText, const char *timeText, int order, uint32_t &timeCode);

// Decodes a code into calendar fields. Codes beyond 2100-12-31 23:59:59 give 2100, month 0,
// day 0 and 00:00:00.
void cRtc2BRtc(uint32_t timeCode, int &year, int &month, int &day, int &hour, int &minute,
               int &second);

// Writes the date text (settings' date order) and the time text of a code; each text is cut to
// its capacity and always terminated.
void cRtc2Rtc(uint32_t timeCode, char *dateText, std::size_t dateCap, char *timeText,
              std::size_t timeCap);
template <std::size_t D, std::size_t T>
void cRtc2Rtc(uint32_t timeCode, char (&dateText)[D], char (&timeText)[T]) {
    static_assert(D >= kDateTextCap && T >= kTimeTextCap, "date/time buffers too small");
    cRtc2Rtc(timeCode, dateText, D, timeText, T);
}

// The PC's current date in the settings' date order. The text lives in one fixed buffer that
// the next call overwrites.
const char *dateStr();
// Rearranges a "MM-DD-YYYY" text into `order` (dateStr without the clock); writes at most
// kDateTextCap bytes.
void arrangeDateText(const char *monthFirst, int order, char (&out)[kDateTextCap]);
