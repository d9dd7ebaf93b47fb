/*
 * Drives TProgressIndicator from a fake millisecond clock and checks the status it reports: the
 * percent, the rate in ten-thousandths of a KB/s, the remaining time as a fraction of a day, and
 * the Changed flag. Each test sets a maximum, calls Start to stamp the clock, moves Tick forward
 * and asks GetStatus about a position. The indicator remembers the last percent across calls and
 * across Starts, and every GetStatus also calls OnIdle once.
 */
#include <gtest/gtest.h>

#include "ftp/FtpTransferProgress.h"

namespace kl {
namespace {

// A fake clock and idle counter: the indicator reads Tick through TickSource, so a test moves time
// by changing Tick, and OnIdle counts how often GetStatus hands control to the event loop.
struct Clocked {
    uint32_t Tick = 5000;
    int Idles = 0;
    TProgressIndicator Indicator;
    Clocked() {
        Indicator.TickSource = [this] { return Tick; };
        Indicator.OnIdle = [this] { ++Idles; };
    }
};

TEST(TransferProgress, StatusArithmetic) {
    static const struct {
        int64_t maximum, position;
        uint32_t elapsed;
        int32_t percent;
        int64_t rateKBps;  // ten-thousandths
        int64_t remainingSecs;
    } kCases[] = {
        {1000, 1, 1000, 1, 9775, 1},                 // 1 byte/ms rounded up, +1
        {10485760, 5242880, 2000, 50, 25605479, 2},  // half of 10 MB in 2 s
        {100, 100, 1, 100, 976572, 0},               // done: nothing remains
        {3145728, 1024, 7, 1, 1435557, 22},          // rounding up everywhere
    };
    // Worked case: 5242880 of 10485760 bytes after 2000 ms is 50 %, and the other 5 MB at that
    // pace take 2 s, which is stored as 2/86400 of a day. 1024 of 3145728 bytes is far below 1 %,
    // yet it reports 1 because the values round up.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.position);
        Clocked k;
        k.Indicator.SetMaximum(c.maximum);
        k.Indicator.Start();
        k.Tick += c.elapsed;
        TTransferStatus s;
        k.Indicator.GetStatus(c.position, s);
        EXPECT_EQ(s.Percent, c.percent);
        EXPECT_EQ(s.RateKBps, c.rateKBps);
        EXPECT_DOUBLE_EQ(s.RemainingTime, double(c.remainingSecs) / 86400.0);
        EXPECT_TRUE(s.Changed);
        EXPECT_EQ(k.Idles, 1);  // the event loop runs once per call
    }
}

TEST(TransferProgress, ZeroElapsedOrNoMaximumGiveAllZero) {
    Clocked k;
    k.Indicator.SetMaximum(1000);
    k.Indicator.Start();
    TTransferStatus s;
    s.Percent = 7;
    k.Indicator.GetStatus(500, s);  // 0 ms after Start
    EXPECT_EQ(s.Percent, 0);
    EXPECT_EQ(s.RateKBps, 0);
    EXPECT_EQ(s.RemainingTime, 0);
    EXPECT_FALSE(s.Changed);

    k.Indicator.SetMaximum(0);
    k.Tick += 100;
    k.Indicator.GetStatus(500, s);
    EXPECT_EQ(s.Percent, 0);
    EXPECT_FALSE(s.Changed);
    EXPECT_EQ(k.Idles, 2);  // the event loop runs in every case
}

TEST(TransferProgress, ChangedOnlyForANewPercentEvenAcrossStart) {
    Clocked k;
    k.Indicator.SetMaximum(1000);
    k.Indicator.Start();
    k.Tick += 10;
    TTransferStatus s;
    k.Indicator.GetStatus(500, s);
    EXPECT_TRUE(s.Changed);
    k.Indicator.GetStatus(500, s);
    EXPECT_FALSE(s.Changed);
    k.Indicator.Start();  // the last percent survives a new start
    k.Tick += 10;
    k.Indicator.GetStatus(500, s);
    EXPECT_EQ(s.Percent, 50);
    EXPECT_FALSE(s.Changed);
    k.Indicator.GetStatus(0, s);  // 0 % never counts as a change
    EXPECT_FALSE(s.Changed);
}

// Start is at 0xFFFFFF00 and the read at 0x100, so unsigned 32-bit subtraction gives 0x200 = 512
// ms. The rate must therefore equal that of 512 bytes in 512 ms, not one from a huge or negative
// span.
TEST(TransferProgress, ElapsedSurvivesTheTickWrap) {
    Clocked k;
    k.Tick = 0xFFFFFF00u;
    k.Indicator.SetMaximum(1000);
    k.Indicator.Start();
    k.Tick = 0x00000100u;  // 512 ms later
    TTransferStatus s;
    k.Indicator.GetStatus(512, s);
    EXPECT_EQ(s.RateKBps, (1001 * 10000 + 512) / 1024);
}

// SetMaximum and Start both put the position back to 0 without calling OnProgress, and the
// repeated SetPosition(3) is dropped. So only 3 and 5 are reported, each with the maximum in force
// at the time and with the indicator itself as sender.
TEST(TransferProgress, PositionNotifiesOnlyOnChange) {
    TProgressIndicator p;
    std::vector<std::pair<int64_t, int64_t>> seen;
    const void* sender = nullptr;
    p.SetOnProgress([&](const void* s, int64_t pos, int64_t max) {
        sender = s;
        seen.emplace_back(pos, max);
    });
    p.SetMaximum(10);
    p.SetPosition(3);
    p.SetPosition(3);
    p.SetMaximum(20);  // back to 0 silently
    EXPECT_EQ(p.GetPosition(), 0);
    p.SetPosition(5);
    p.Start();
    EXPECT_EQ(p.GetPosition(), 0);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::make_pair(int64_t(3), int64_t(10)));
    EXPECT_EQ(seen[1], std::make_pair(int64_t(5), int64_t(20)));
    EXPECT_EQ(sender, &p);
}

}  // namespace
}  // namespace kl
