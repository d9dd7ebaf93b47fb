// Date and time as the system keeps them: a double counting days since
// 1899-12-30 00:00, the fraction being the time of day; 0 means "no date".
#pragma once

#include <cstdint>
#include <ctime>

namespace kl {

using TDateTime = double;

struct TDateTimeParts {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    int dayOfWeek = 0;  // 0 = Sunday ... 6 = Saturday
};

// Calendar date and time to days; no range check beyond the proleptic
// Gregorian calendar's arithmetic.
[[nodiscard]] TDateTime EncodeDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                                       int millisecond = 0);
// Days to calendar date and time, rounded to the millisecond.
[[nodiscard]] TDateTimeParts DecodeDateTime(TDateTime value);

// Firebird keeps dates as days since 1858-11-17 and times in 1/10000 s.
[[nodiscard]] TDateTime FromFirebirdTimestamp(int32_t isc_date, uint32_t isc_time);
void ToFirebirdTimestamp(TDateTime value, int32_t& isc_date, uint32_t& isc_time);

// Seconds since the Unix epoch (UTC) <-> days; these do no time-zone shift.
[[nodiscard]] TDateTime FromUnixTime(double unixSeconds);
[[nodiscard]] double ToUnixTime(TDateTime value);

// Current time: local wall-clock time, and UTC.
[[nodiscard]] TDateTime NowLocal();
[[nodiscard]] TDateTime NowUtc();

// Offset of local time from UTC in minutes (east positive) at the given
// local wall-clock time, daylight saving included.
[[nodiscard]] int LocalUtcOffsetMinutes(TDateTime localTime);
// Local wall-clock time of a file time or other epoch instant.
[[nodiscard]] TDateTime UnixTimeToLocal(double unixSeconds);

}  // namespace kl
