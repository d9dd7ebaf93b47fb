/*
 * TQxFormatter prefixes a line with the indent unit repeated level times and ends it with the line
 * break, by default two spaces and CRLF. FormatLineIn raises the level before formatting, and
 * FormatLineOut lowers it first.
 */
#include <gtest/gtest.h>

#include "converter/html/Formatter.h"

namespace kl {
namespace {

TEST(QxFormatter, IndentsByLevel) {
    TQxFormatter f;
    EXPECT_EQ(f.FormatLine("a"), "a\r\n");
    EXPECT_EQ(f.FormatLineIn("b"), "  b\r\n");
    EXPECT_EQ(f.FormatLineIn("c"), "    c\r\n");
    EXPECT_EQ(f.FormatLineOut("d"), "  d\r\n");
    EXPECT_EQ(f.GetLevel(), 1);
    f.SetIndentUnit("\t");
    f.SetLineBreak("");
    f.SetLevel(3);
    EXPECT_EQ(f.FormatLine("e"), "\t\t\te");
    EXPECT_EQ(f.CurrentIndentation(), "\t\t\t");
    std::string s = "x";
    // Appends two indent units to s, whatever the current level is.
    f.Indentation(2, s);
    EXPECT_EQ(s, "x\t\t");
    f.SetLevel(-1);  // a negative level indents nothing
    EXPECT_EQ(f.FormatLine("f"), "f");
}

}  // namespace
}  // namespace kl
