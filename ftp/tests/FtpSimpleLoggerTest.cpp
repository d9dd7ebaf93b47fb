/*
 * Checks TLogger's level threshold and sender: the Debug message is dropped while Info and fatal
 * pass, each reported with the owner pointer as sender, and a logger with no owner calls no
 * handler.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ftp/FtpSimpleLogger.h"

namespace kl {
namespace {

TEST(Logger, LevelThresholdAndSender) {
    int owner = 0;
    TLogger logger(&owner);
    std::vector<std::pair<const void*, std::u16string>> seen;
    logger.OnLog = [&](const void* sender, TLogLevel, const std::u16string& m) { seen.emplace_back(sender, m); };
    logger.Debug(u"hidden");
    logger.Info(u"shown");
    logger.Log(logFatal, u"fatal");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, &owner);  // the owner, not the logger
    EXPECT_EQ(seen[0].second, u"shown");

    TLogger orphan;  // no owner: swallows everything
    orphan.OnLog = [&](const void*, TLogLevel, const std::u16string&) { FAIL(); };
    orphan.Error(u"x");
}

}  // namespace
}  // namespace kl
