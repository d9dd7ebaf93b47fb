// Placeholder replacement, HTML/XML encodings and the date formats.
#include <gtest/gtest.h>

#include "builder/site/Placeholders.h"

namespace kl {
namespace {

TEST(BuilderTextTest, MarkupSafeTextEscapesWhatBreaksXmlAndKeepsRealMarkup) {
    // The cases set the rules. An & stays only when it starts a complete reference ending in ';'.
    // A < stays only when it opens a well-formed tag, comment or CDATA. Unquoted attribute values,
    // as in "<a href=x>", or a bare "=1" make it &lt;. Bytes below 0x20 other than tab, CR and LF
    // are dropped. The control case gives its length of 11 because the literal holds a \0.
    static const struct {
        const char* title;
        std::string text;
        const char* expected;
    } kCases[] = {
        {"lone ampersand", "Q&A & more", "Q&amp;A &amp; more"},
        {"references kept", "&amp; &#233; &#xE9; &nbsp;", "&amp; &#233; &#xE9; &nbsp;"},
        {"reference without end", "&amp &#12 &#x;", "&amp;amp &amp;#12 &amp;#x;"},
        {"ampersand at the end", "a&", "a&amp;"},
        {"tags kept", "<b>x</b > <br/> <a href=\"u\" class = 'c'> <x:y/>",
         "<b>x</b > <br/> <a href=\"u\" class = 'c'> <x:y/>"},
        {"comment and CDATA kept", "<!-- c --><![CDATA[x]]>", "<!-- c --><![CDATA[x]]>"},
        {"less than before a word", "a<b & c, x <y z, <p =1>, <a href=x>, <a b='<'>",
         "a&lt;b &amp; c, x &lt;y z, &lt;p =1>, &lt;a href=x>, &lt;a b='&lt;'>"},
        {"less than starting no tag", "1 < 2, a<=b, <3, < /x, <?, <!x, <",
         "1 &lt; 2, a&lt;=b, &lt;3, &lt; /x, &lt;?, &lt;!x, &lt;"},
        {"control bytes dropped",
         std::string("a\x01"
                     "b\x1F\tc\r\n\0d",
                     11),
         "ab\tc\r\nd"},
        {"bytes above 127 untouched", "Caf\xE9 \x80", "Caf\xE9 \x80"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(MarkupSafeText(c.text), c.expected);
    }
}

// Matching ignores case and runs left to right without overlap, and a replacement is never scanned
// again. In "%%A%%" the first match starts at index 1, so the result is "%" + "-" + "%". The cases
// that grow, shrink or keep the length cover every way the text size can change in place.
TEST(BuilderTextTest, ReplaceNoCaseReplacesEveryOccurrenceOnceAsPlainText) {
    static const struct {
        const char* title;
        const char* text;
        const char* placeholder;
        const char* replacement;
        const char* expected;
    } kCases[] = {
        {"every occurrence, any case", "a %Name% b %NAME% c %name%", "%NAME%", "X", "a X b X c X"},
        {"replacement is not scanned again", "%A%", "%A%", "%A%%A%", "%A%%A%"},
        {"adjacent occurrences", "%A%%A%", "%a%", "1", "11"},
        {"no occurrence", "plain text", "%A%", "X", "plain text"},
        {"empty replacement removes", "x%A%y", "%A%", "", "xy"},
        {"overlap resolved left to right", "%%A%%", "%A%", "-", "%-%"},
        {"bytes above 127 compared exactly", "\xC9%A%\xE9", "%a%", "<b>", "\xC9<b>\xE9"},
        {"placeholder longer than text", "%A", "%A%", "X", "%A"},
        {"needle starting with a letter", "abcABCab", "BC", "-", "a-A-ab"},
        {"candidate at the very end", "x%", "%", "!", "x!"},
        {"growing at both ends and between", "%A%-%A%%A%-", "%A%", "<long>", "<long>-<long><long>-"},
        {"shrinking at both ends and between", "%AB%x%ab%%AB%", "%AB%", "1", "1x11"},
        {"same length", "a%A%b%A%", "%A%", "xyz", "axyzbxyz"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.title);
        // ReplaceNoCase edits its argument in place, so the const char* from the table is copied
        // into a string first.
        std::string text = c.text;
        ReplaceNoCase(text, c.placeholder, c.replacement);
        EXPECT_EQ(text, c.expected);
    }
}

TEST(BuilderTextTest, FindNoCaseFromAPosition) {
    // The search starts at index 1, so the "%a%" at 0 is skipped and the match at 4 is returned. A
    // start past the end gives npos, and so does an empty needle, unlike std::string::find, which
    // would return the start.
    EXPECT_EQ(FindNoCase("%a% %A%", "%A%", 1), 4u);
    EXPECT_EQ(FindNoCase("%a% %A%", "%A%", 5), std::string_view::npos);
    EXPECT_EQ(FindNoCase("%a%", "%A%", 99), std::string_view::npos);
    EXPECT_EQ(FindNoCase("xyz", "", 0), std::string_view::npos);
}

// Markup characters pass through unescaped. Every byte above 127 becomes a decimal reference. Only
// 0x99 is read as Windows-1252 (8482); 0x80 and 0x96 keep their byte values, unlike XmlEncode
// below.
TEST(BuilderTextTest, HtmlEncodeLeavesAsciiAndEncodesHighBytes) {
    static const struct {
        const char* text;
        const char* expected;
    } kCases[] = {
        {"Q&A <b>", "Q&A <b>"},                  // markup characters pass through
        {"caf\xE9", "caf&#233;"},                // e acute
        {"Brand\x99", "Brand&#8482;"},           // trade mark sign of Windows-1252
        {"\x80\x96\xFF", "&#128;&#150;&#255;"},  // other high bytes keep their value
        {"", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(HtmlEncode(c.text), c.expected);
    }
}

// & < > and " are escaped here. 0x80, 0x96 and 0x99 take their Windows-1252 code points, while
// 0xE9 and 0xA0 keep their byte values. Controls other than tab, CR and LF are dropped. The
// explicit length of 8 stops the literal's hex escapes from running into the following letter.
TEST(BuilderTextTest, XmlEncodeEscapesMarkupMapsWindowsBytesAndDropsControls) {
    static const struct {
        std::string text;
        const char* expected;
    } kCases[] = {
        {"Q&A <b>\"x\"", "Q&amp;A &lt;b&gt;&quot;x&quot;"},
        {"\x80 \x96 \x99", "&#8364; &#8211; &#8482;"},  // Windows-1252 meanings
        {"\xE9\xA0", "&#233;&#160;"},
        {std::string("a\x01\x1F"
                     "b\tc\r\n",
                     8),
         "ab\tc\r\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(XmlEncode(c.text), c.expected);
    }
}

TEST(BuilderTextTest, DateFormats) {
    // The arguments run year, month, day, hour, minute, second and milliseconds, so 32 ms prints
    // as ".032" in the feed times below.
    const TDateTime t = EncodeDateTime(2024, 3, 7, 9, 5, 4, 32);
    EXPECT_EQ(FormatDate(t), "2024-03-07");
    EXPECT_EQ(FormatDateTimeMinutes(t), "2024-03-07 09:05");
    EXPECT_EQ(FormatTimeMinutes(t), "09:05");
    EXPECT_EQ(FormatDateTimeDashed(t), "2024-03-07T09-05-04");
    EXPECT_EQ(FormatDate(0), "1899-12-30");  // the date of a missing file

    // The offset is in minutes east of UTC. 0 gives "Z", 330 gives +05:30 and -570 gives -09:30.
    // The clock time printed stays the same and only the suffix changes.
    static const struct {
        int offset;
        const char* expected;
    } kOffsets[] = {
        {0, "2024-03-07T09:05:04.032Z"},         {60, "2024-03-07T09:05:04.032+01:00"},
        {330, "2024-03-07T09:05:04.032+05:30"},  {-300, "2024-03-07T09:05:04.032-05:00"},
        {-570, "2024-03-07T09:05:04.032-09:30"},
    };
    for (const auto& c : kOffsets) {
        SCOPED_TRACE(c.offset);
        EXPECT_EQ(FormatFeedTime(t, c.offset), c.expected);
    }
}

TEST(BuilderTextTest, PathPieces) {
    // Both backslash and slash count as separators, and a name with neither comes back whole.
    EXPECT_EQ(ExtractFileName("C:\\Files\\setup.exe"), "setup.exe");
    EXPECT_EQ(ExtractFileName("/srv/files/a.zip"), "a.zip");
    EXPECT_EQ(ExtractFileName("plain"), "plain");
    EXPECT_EQ(LowerExtension("/x/LOGO.GIF"), ".gif");
    // The dot in the folder "x.d" is not taken as an extension, so "noext" yields "".
    EXPECT_EQ(LowerExtension("/x.d/noext"), "");
    // Spaces, tab, CR, LF and the 0x01 byte are trimmed from both ends while inner spaces stay.
    // The length of 9 is given because of the embedded control byte.
    EXPECT_EQ(TrimText(std::string("\t\r\n a b \x01", 9)), "a b");
}

}  // namespace
}  // namespace kl
