/*
 * Checks TUnicodeConverter against hand-picked bytes and against CodePageToUtf16 across whole code
 * pages; the converter turns RTF charset-coded bytes into UTF-16 one byte at a time. SetCharset or
 * SetDefaultCodePage chooses the table, and then ConvertByte is fed each byte in order. For
 * double-byte charsets a lead byte returns an empty string and its trail byte returns the pair's
 * character, so the converter holds a pending lead byte between calls. Undefined bytes and pairs
 * come out as a question mark, and SymbolToGreek maps Symbol-font letters onto Greek.
 */
#include <gtest/gtest.h>

#include <string>

#include "converter/rtf/Charsets.h"
#include "converter/rtf/CodePageTables.h"

namespace kl {
namespace {

// Feeds the bytes one at a time and joins the results, so a lead byte's empty return and its trail
// byte's character merge into one string. The cast stops bytes above 127 from arriving as negative
// chars.
std::u16string ConvertAll(TUnicodeConverter& converter, std::string_view bytes) {
    std::u16string out;
    for (const char b : bytes) out += converter.ConvertByte(static_cast<unsigned char>(b));
    return out;
}

// Each case builds a fresh converter, so no pending lead byte or earlier charset carries into the
// next case. The traced charset number names the failing case.
TEST(QxUnicode, CharsetsConvertRealBytesThroughTheirCodePages) {
    static const struct {
        int charset;
        const char* bytes;
        std::u16string expected;
    } kCases[] = {
        {238, "\x9A\xE8", u"\u0161\u010D"},           // 1250: s caron, c caron
        {204, "\xC0\xE9", u"\u0410\u0439"},           // 1251: Cyrillic A, short i
        {0, "\xE9\x80", u"\u00E9\u20AC"},             // 1252: e acute, euro
        {161, "\xE1\xC1", u"\u03B1\u0391"},           // 1253: alpha, Alpha
        {177, "\xE0", u"\u05D0"},                     // 1255: alef
        {222, "\xA1", u"\u0E01"},                     // 874: ko kai
        {128, "\x82\xA0\x93\xFA", u"\u3042\u65E5"},   // 932: hiragana a, sun
        {134, "\xD6\xD0", u"\u4E2D"},                 // 936
        {129, "\xB0\xA1", u"\uAC00"},                 // 949
        {136, "\xA4\xA4", u"\u4E2D"},                 // 950
        {2, "\xE9", u"\u00E9"},                       // symbol: bytes kept for the Greek mapping
        {77, "\x8F\xD0\xA5", u"\u00E8\u2013\u2022"},  // Mac Roman: e grave, en dash, bullet
        {89, "\x80\xE0", u"\u0410\u0430"},            // Mac Cyrillic
        {88, "\x8B", u"\u010D"},                      // Mac Central European: c caron
        {78, "\x82\xA0", u"\u3042"},                  // Mac Japanese: Shift JIS pairs
        {128,
         "\x82\xA0"
         "A"
         "\x82\xA2",
         u"\u3042A\u3044"},  // ASCII between pairs passes through
        {204, "abc", u"abc"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.charset);
        TUnicodeConverter converter;
        converter.SetCharset(c.charset);
        EXPECT_EQ(ConvertAll(converter, c.bytes), c.expected);
    }
}

// Charset 128 is double-byte, so 0x82 alone produces nothing and is held until 0xA0 completes the
// pair.
TEST(QxUnicode, LeadByteYieldsNothingUntilItsTrailByte) {
    TUnicodeConverter converter;
    converter.SetCharset(128);
    EXPECT_TRUE(converter.IsDoubleByte());
    EXPECT_EQ(converter.ConvertByte(0x82), u"");
    EXPECT_EQ(converter.ConvertByte(0xA0), u"\u3042");
}

// The switch to charset 134 must discard the held 0x82. Otherwise 0x82 and 0xD6 would be read as
// one pair, and 0xD0 would be left waiting as a new lead byte.
TEST(QxUnicode, WaitingLeadByteIsDroppedWhenTheCharsetChanges) {
    TUnicodeConverter converter;
    converter.SetCharset(128);
    EXPECT_EQ(converter.ConvertByte(0x82), u"");
    converter.SetCharset(134);
    EXPECT_EQ(ConvertAll(converter, "\xD6\xD0"), u"\u4E2D");
}

// GetCodePage reports 0 after charset 0, yet bytes still decode through the document page, so 0xE9
// gives e acute. Charset 204 then turns the same byte into short i.
TEST(QxUnicode, FirstSetCharsetZeroKeepsTheDocumentCodePage) {
    TUnicodeConverter converter;
    converter.SetCharset(0);
    EXPECT_EQ(converter.GetCodePage(), 0);
    EXPECT_EQ(converter.ConvertByte(0xE9), u"\u00E9");
    converter.SetCharset(204);
    EXPECT_EQ(converter.ConvertByte(0xE9), u"\u0439");
}

// Charset 0 resolves to the default code page, both before any SetCharset and after SetCharset(0),
// while charset 238 overrides it in between. An unknown page number is refused and the previous
// default stays.
TEST(QxUnicode, DefaultCodePageServesTheAnsiCharset) {
    TUnicodeConverter converter;
    converter.SetDefaultCodePage(1251);
    EXPECT_EQ(converter.ConvertByte(0xE9), u"\u0439");
    converter.SetCharset(238);  // an explicit set wins
    EXPECT_EQ(converter.ConvertByte(0xE8), u"\u010D");
    converter.SetCharset(0);
    EXPECT_EQ(converter.ConvertByte(0xE9), u"\u0439");
    converter.SetDefaultCodePage(99999);  // unknown here: keeps 1251
    EXPECT_EQ(converter.GetDefaultCodePage(), 1251);
}

// CodePageToUtf16 and ConvertByte share the same fallback. An unassigned single byte, an invalid
// lead/trail pair and an unknown code page each yield one question mark.
TEST(QxUnicode, UndefinedBytesAndPairsBecomeQuestionMarks) {
    EXPECT_EQ(CodePageToUtf16(1253, "\xAA"), u"?");  // undefined in 1253
    EXPECT_EQ(CodePageToUtf16(932, "\x82\x20"), u"?");
    EXPECT_EQ(CodePageToUtf16(4242, "\xE9"), u"?");  // no such code page
    TUnicodeConverter converter;
    converter.SetCharset(161);
    EXPECT_EQ(converter.ConvertByte(0xAA), u"?");
}

// The tables made at build time read every byte and pair as iconv does now.
TEST(QxUnicode, BuiltInCodePagesMatchIconv) {
    // Counts the listed pages that have a built-in single-byte table, skipping the rest. The final
    // check needs at least 20, so the test cannot pass by skipping every page.
    int singleTables = 0;
    for (const int codePage :
         {437,  737,  775,  850,  852,  855,  857,  860,   861,   862,   863,   864,   865, 866, 869, 874, 1250,
          1251, 1253, 1254, 1255, 1256, 1257, 1258, 10000, 10007, 10029, 20127, 28591, 932, 936, 949, 950, 1361}) {
        if (BuiltInCodePageTable(codePage) == nullptr) continue;
        ++singleTables;
        TUnicodeConverter converter;
        converter.SetDefaultCodePage(codePage);
        ASSERT_EQ(converter.GetDefaultCodePage(), codePage);
        // Only bytes 128 to 255 are compared, each against CodePageToUtf16 of that single byte. A
        // reference result that is not exactly one unit, or that is NUL, counts as undefined and
        // must come out as a question mark.
        for (int b = 128; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            std::u16string expected = CodePageToUtf16(codePage, std::string_view(&byte, 1));
            if (expected.size() != 1 || expected[0] == 0) expected = u"?";
            EXPECT_EQ(converter.ConvertByte(static_cast<unsigned char>(b)), expected) << codePage << " byte " << b;
        }
    }
    EXPECT_GE(singleTables, 20);
    // Each double-byte charset is checked against its code page for every lead byte from 128 and
    // every trail byte, 128 × 256 = 32768 pairs. The lead byte's return is discarded because it is
    // only held, and ASSERT ends the test at the first mismatch.
    const std::pair<int, int> doubleByte[] = {{128, 932}, {129, 949}, {134, 936}, {136, 950}};
    for (const auto& [charset, codePage] : doubleByte) {
        ASSERT_NE(BuiltInDoubleByteTable(codePage), nullptr) << codePage;
        TUnicodeConverter converter;
        converter.SetCharset(charset);
        for (int lead = 128; lead < 256; ++lead) {
            for (int trail = 0; trail < 256; ++trail) {
                const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                (void)converter.ConvertByte(static_cast<unsigned char>(lead));
                ASSERT_EQ(converter.ConvertByte(static_cast<unsigned char>(trail)),
                          CodePageToUtf16(codePage, std::string_view(pair, 2)))
                    << codePage << " pair " << lead << "," << trail;
            }
        }
    }
}

// Letters map case by case onto Greek letters, while the space, digit and plus pass through
// unchanged.
TEST(QxUnicode, SymbolLettersBecomeGreek) {
    EXPECT_EQ(SymbolToGreek(u"abc"), u"\u03B1\u03B2\u03B3");
    EXPECT_EQ(SymbolToGreek(u"AZ 1+"), u"\u0391\u03AA 1+");
}

}  // namespace
}  // namespace kl
