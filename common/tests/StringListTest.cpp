/*
 * Tests the string list: splitting text at every kind of line break, name=value access, and the
 * ASCII-only trim and case helpers.
 */
#include <gtest/gtest.h>

#include "common/StringList.h"

namespace kl {
namespace {

TEST(StringList, TextSplitsEveryLineBreakKind) {
    TStringList l;
    l.SetText("a\r\nb\nc\rd\r\n");
    ASSERT_EQ(l.Count(), 4u);
    EXPECT_EQ(l[3], "d");
    // Text ends every line with CR LF, whatever break the input used, and adds no empty line for
    // the final break.
    EXPECT_EQ(l.Text(), "a\r\nb\r\nc\r\nd\r\n");
    l.SetText("\r\n\r\n");
    // Two breaks with nothing between them give two empty lines.
    EXPECT_EQ(l.Count(), 2u);
}

TEST(StringList, NameValueAccess) {
    TStringList l{"Home page=index.html", "a=b=c", "plain", "HOME PAGE=second"};
    EXPECT_EQ(l.Name(1), "a");
    // The name ends at the first "=", so the value keeps any later "=".
    EXPECT_EQ(l.ValueFromIndex(1), "b=c");
    EXPECT_EQ(l.Name(2), "plain");
    EXPECT_EQ(l.ValueFromIndex(2), "");
    EXPECT_EQ(l.IndexOfName("home page"), 0);  // first match, case ignored
    EXPECT_EQ(l.Value("missing"), "");
    // Name returns the whole line when there is no "=", but IndexOfName finds only lines that have
    // one.
    EXPECT_EQ(l.IndexOfName("plain"), -1);  // a line without "=" has no name
}

TEST(StringList, TrimAndCase) {
    EXPECT_EQ(Trim(" \t\r\nx y\n "), "x y");
    EXPECT_EQ(Trim("   "), "");
    // Only ASCII letters change case; a byte above 127 stays as it is.
    EXPECT_EQ(AsciiUpper("news\xE9"), "NEWS\xE9");
    EXPECT_TRUE(SameTextAscii("News", "NEWS"));
    EXPECT_FALSE(SameTextAscii("News", "NEW"));
}

}  // namespace
}  // namespace kl
