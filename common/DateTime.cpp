/*
 * Converts between the TDateTime day count and calendar parts, Firebird's day-and-tick pair, and
 * Unix seconds. Every conversion passes through days counted from 1970-01-01: the two epoch
 * constants shift between the bases, and DaysFromCivil and CivilFromDays turn such day counts into
 * year, month and day and back. The local-time functions add the C library's tm_gmtoff to UTC
 * seconds before they convert.
 */
#include "common/DateTime.h"

#include <chrono>
#include <cmath>

namespace kl {
namespace {

constexpr double kMsPerDay = 86400000.0;
// 1899-12-30 is day -25569 of the Unix epoch; 1858-11-17 is day -40587.
constexpr int64_t kDelphiEpochUnixDays = -25569;
constexpr int64_t kFirebirdEpochUnixDays = -40587;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // January and February count as months of the previous year, so a leap day falls at the end of
    // the shifted year and `doy` counts from March 1.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (m <= 2));
}

}  // namespace

// Example: 1899-12-30 gives DaysFromCivil -25569, which is day 0.
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond) {
    const int64_t days =
        DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kDelphiEpochUnixDays;
    const double frac = (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + millisecond) / kMsPerDay;
    // Before day 0 the fraction is subtracted: 1899-12-29 06:00 gives -1 - 0.25 = -1.25, and
    // DecodeDateTime truncates this back to day -1 and 0.25 of a day.
    return days >= 0 ? double(days) + frac : double(days) - frac;
}

TDateTimeParts DecodeDateTime(TDateTime value) {
    // The integer part is the day whatever the sign; the fraction's magnitude
    // is the time of day (Delphi's convention for dates before 1899-12-30).
    int64_t days = static_cast<int64_t>(std::trunc(value));
    int64_t rest = std::llround(std::fabs(value - std::trunc(value)) * kMsPerDay);
    // Rounding a fraction just below 1 can give a full 86400000 ms; that day is carried away from
    // zero, following the sign convention.
    if (rest >= 86400000LL) {
        rest -= 86400000LL;
        days += value < 0 ? -1 : 1;
    }
    TDateTimeParts p;
    const int64_t unixDays = days + kDelphiEpochUnixDays;
    CivilFromDays(unixDays, p.year, p.month, p.day);
    p.hour = static_cast<int>(rest / 3600000);
    p.minute = static_cast<int>(rest / 60000 % 60);
    p.second = static_cast<int>(rest / 1000 % 60);
    p.millisecond = static_cast<int>(rest % 1000);
    // Adding 7 keeps a negative remainder positive: Unix day -1 gives (-1 + 7 + 4) % 7 = 3,
    // Wednesday.
    p.dayOfWeek = static_cast<int>(((unixDays % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
    return p;
}

TDateTime FromFirebirdTimestamp(int32_t isc_date, uint32_t isc_time) {
    // Firebird day 0 becomes TDateTime -15018; ticks are divided by 864000000 per day.
    const double days = double(int64_t(isc_date) + kFirebirdEpochUnixDays - kDelphiEpochUnixDays);
    return days + double(isc_time) / (86400.0 * 10000.0);
}

void ToFirebirdTimestamp(TDateTime value, int32_t& isc_date, uint32_t& isc_time) {
    // floor, unlike DecodeDateTime's trunc, takes the fraction up from the lower day: -1.25 gives
    // day -2 and 0.75 of a day in ticks.
    const double day = std::floor(value);
    int64_t ticks = std::llround((value - day) * 86400.0 * 10000.0);
    int64_t d = static_cast<int64_t>(day);
    // 864000000 ticks make one day; a rounded-up full day is carried.
    if (ticks >= 864000000LL) {
        ticks -= 864000000LL;
        ++d;
    }
    isc_date = static_cast<int32_t>(d - kFirebirdEpochUnixDays + kDelphiEpochUnixDays);
    isc_time = static_cast<uint32_t>(ticks);
}

TDateTime FromUnixTime(double unixSeconds) { return unixSeconds / 86400.0 - double(kDelphiEpochUnixDays); }

double ToUnixTime(TDateTime value) { return (value + double(kDelphiEpochUnixDays)) * 86400.0; }

namespace {
double NowUnixSeconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() / 1000.0;
}
}  // namespace

TDateTime UnixTimeToLocal(double unixSeconds) {
    // floor picks the second that contains a negative fractional instant.
    const auto whole = static_cast<time_t>(std::floor(unixSeconds));
    std::tm tm{};
    localtime_r(&whole, &tm);
    // tm_gmtoff is in seconds east of UTC at that instant, so adding it gives the wall-clock
    // reading.
    return FromUnixTime(unixSeconds + double(tm.tm_gmtoff));
}

TDateTime NowLocal() { return UnixTimeToLocal(NowUnixSeconds()); }
TDateTime NowUtc() { return FromUnixTime(NowUnixSeconds()); }

int LocalUtcOffsetMinutes(TDateTime localTime) {
    const TDateTimeParts p = DecodeDateTime(localTime);
    std::tm tm{};
    tm.tm_year = p.year - 1900;
    tm.tm_mon = p.month - 1;
    tm.tm_mday = p.day;
    tm.tm_hour = p.hour;
    tm.tm_min = p.minute;
    tm.tm_sec = p.second;
    // -1 lets mktime decide whether daylight saving applies at that wall time; milliseconds are
    // dropped.
    tm.tm_isdst = -1;
    const time_t t = mktime(&tm);
    std::tm local{};
    // mktime only gives the instant, so the offset is read back from localtime_r at that instant.
    localtime_r(&t, &local);
    return static_cast<int>(local.tm_gmtoff / 60);
}

}  // namespace kl
