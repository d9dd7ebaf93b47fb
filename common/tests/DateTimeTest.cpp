/*
 * Tests the date and time routines: converting between calendar fields and fractional day counts
 * in both directions, keeping milliseconds through the Firebird and Unix conversions, and finding
 * the local UTC offset from the TZ variable. The table cases count days from 1899-12-30 as day 0,
 * with the fraction giving the time of day.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "common/DateTime.h"

namespace kl {
namespace {

TEST(DateTime, EncodeDecodeTable) {
    static const struct {
        int y, mo, d, h, mi, s;
        // Fractional days: 0.5 is noon and 0.75 is 18:00. In -1.25 the whole part is the day
        // (1899-12-29) and the fraction 0.25 is 06:00, so the sign does not reverse the time.
        double days;
        // Day of week with 0 as Sunday, as the cases show: 1970-01-01 is 4, a Thursday.
        int dow;
    } kCases[] = {
        {1899, 12, 30, 0, 0, 0, 0.0, 6},     {1900, 1, 1, 0, 0, 0, 2.0, 1},         {1970, 1, 1, 0, 0, 0, 25569.0, 4},
        {2000, 2, 29, 12, 0, 0, 36585.5, 2}, {2026, 12, 12, 18, 0, 0, 46368.75, 6}, {1899, 12, 29, 6, 0, 0, -1.25, 5},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.days);
        EXPECT_DOUBLE_EQ(EncodeDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s), c.days);
        const auto p = DecodeDateTime(c.days);
        EXPECT_EQ(p.year, c.y);
        EXPECT_EQ(p.month, c.mo);
        EXPECT_EQ(p.day, c.d);
        EXPECT_EQ(p.hour, c.h);
        EXPECT_EQ(p.minute, c.mi);
        EXPECT_EQ(p.second, c.s);
        EXPECT_EQ(p.dayOfWeek, c.dow);
    }
}

TEST(DateTime, MillisecondsSurviveRoundTrips) {
    const TDateTime t = EncodeDateTime(2024, 3, 31, 23, 59, 59, 999);
    const auto p = DecodeDateTime(t);
    EXPECT_EQ(p.second, 59);
    EXPECT_EQ(p.millisecond, 999);
    int32_t d = 0;
    uint32_t tm = 0;
    ToFirebirdTimestamp(t, d, tm);
    EXPECT_EQ(d, 60400);  // Firebird counts from 1858-11-17
    EXPECT_NEAR(FromFirebirdTimestamp(d, tm), t, 1e-9);
    // Both round trips may differ only by 1e-9 of a day, far below one millisecond.
    EXPECT_NEAR(FromUnixTime(ToUnixTime(t)), t, 1e-9);
}

TEST(DateTime, LocalOffsetFollowsTimeZone) {
    const char* old = std::getenv("TZ");
    // The old TZ is copied, because a later setenv may invalidate the pointer getenv returned.
    const std::string saved = old ? old : "";
    // Central European time as a POSIX rule: no time zone database needed.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    // tzset makes the C library read the TZ value just set before any local time is computed.
    tzset();
    EXPECT_EQ(LocalUtcOffsetMinutes(EncodeDateTime(2025, 1, 15, 12)), 60);
    EXPECT_EQ(LocalUtcOffsetMinutes(EncodeDateTime(2025, 7, 15, 12)), 120);
    // Unix time 0 falls in January, during standard time, so local time is 01:00.
    const auto local = DecodeDateTime(UnixTimeToLocal(0));
    EXPECT_EQ(local.hour, 1);
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    // Runs again after TZ is restored, so later tests see the original zone.
    tzset();
}

}  // namespace
}  // namespace kl
