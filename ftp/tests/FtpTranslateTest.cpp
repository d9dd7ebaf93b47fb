/*
 * Checks FormatText's placeholders and Tr's fallback: %s takes the next argument, %n:s takes
 * argument n and moves the next %s on to n+1, and %% gives %. An unknown index or a lone trailing
 * % stays as written.
 */
#include <gtest/gtest.h>

#include "common/Cp1252.h"
#include "ftp/FtpTranslate.h"

namespace kl {
namespace {

TEST(Translate, PositionalFormatting) {
    static const struct {
        const char16_t* format;
        const char16_t* expected;
    } kCases[] = {
        {u"Get %s", u"Get A"},          {u"%1:s then %0:s then %s", u"B then A then B"},
        {u"%0:s%1:s at", u"AB at"},     {u"100%% of %s", u"100% of A"},
        {u"%3:s stays", u"%3:s stays"},  // no such argument
        {u"trailing %", u"trailing %"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(Utf16ToUtf8(c.format));
        EXPECT_EQ(FormatText(c.format, {u"A", u"B"}), c.expected);
    }
    EXPECT_EQ(Tr("Ready"), u"Ready");  // no catalogue: the English key
}

}  // namespace
}  // namespace kl
