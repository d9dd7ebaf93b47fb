/*
 * Table-driven test of HyperlinkTarget, which takes a field instruction and returns the link
 * target as UTF-16, converted to UTF-8 here for comparison. The cases show the rules: the keyword
 * is case-insensitive, and the first quoted argument wins. \l (or \L) appends "#" plus its
 * argument, and other switches are skipped. Quoted targets are trimmed of spaces, and byte 0xE9
 * becomes U+00E9. Other instructions, "HYPERLINKS", and a switch standing alone give an empty
 * target.
 */
#include <gtest/gtest.h>

#include "common/Cp1252.h"
#include "converter/rtf/FieldInstruction.h"

namespace kl {
namespace {

TEST(QxFieldInstruction, HyperlinkAddress) {
    static const struct {
        const char* instruction;
        const char* address;  // UTF-8
    } kCases[] = {
        {"HYPERLINK \"http://example.com/\"", "http://example.com/"},
        {" HYPERLINK \"a?b=1&c=2\" \\o \"tip\"", "a?b=1&c=2"},
        {"HYPERLINK index.html \\l \"top\"", "index.html#top"},
        {"HYPERLINK \\l \"top\"", "#top"},
        {"HYPERLINK \\t \"_blank\" \"x.html\"", "x.html"},
        {"HYPERLINK \"first\" \"second\"", "first"},
        {"HYPERLINK \"x.html\" \\m", "x.html"},
        {"hyperlink \"x.html\"", "x.html"},
        {"HYPERLINK\"x.html\"", "x.html"},
        {"HYPERLINK \"C:\\\\dir\\\\a b.html\"", "C:\\dir\\a b.html"},
        {"HYPERLINK \"  spaced  \"", "spaced"},
        {"HYPERLINK \"caf\xe9.html\"", "caf\xc3\xa9.html"},
        {"HYPERLINKS x.html", ""},
        // switches are never addresses
        {"HYPERLINK \\l \\o \"tip\"", ""},
        {"HYPERLINK \\l", ""},
        {"HYPERLINK \\L \"Top\"", "#Top"},
        {"HYPERLINK \\\\l \"x\"", "x"},
        {"HYPERLINK \"\\\\l\"", ""},
        {"PAGE", ""},
        {"", ""},
    };
    // SCOPED_TRACE labels each failure with its instruction.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.instruction);
        EXPECT_EQ(Utf16ToUtf8(HyperlinkTarget(c.instruction)), c.address);
    }
}

}  // namespace
}  // namespace kl
