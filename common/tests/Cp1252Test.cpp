/*
 * Tests the Windows-1252 conversions: every byte survives a round trip through UTF-16 and through
 * UTF-8, and fixed byte and code point pairs map both ways, including the five undefined bytes.
 * The tests also check that unmappable, truncated, overlong and surrogate input becomes the
 * replacement character.
 */
#include <gtest/gtest.h>

#include "common/Cp1252.h"

namespace kl {
namespace {

TEST(Cp1252, EveryByteRoundTripsThroughUtf16AndUtf8) {
    std::string all;
    // All 256 values, NUL included; std::string holds the embedded zero byte.
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    EXPECT_EQ(Utf16ToCp1252(Cp1252ToUtf16(all)), all);
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
}

TEST(Cp1252, KnownMappings) {
    static const struct {
        unsigned char byte;
        char16_t unicode;
    } kCases[] = {
        {0x41, u'A'},
        {0x80, 0x20AC},
        {0x99, 0x2122},
        {0x9F, 0x0178},
        {0xA0, 0x00A0},
        {0xE9, 0x00E9},
        {0xFF, 0x00FF},
        // the five undefined bytes keep their own value
        {0x81, 0x0081},
        {0x8D, 0x008D},
        {0x8F, 0x008F},
        {0x90, 0x0090},
        {0x9D, 0x009D},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(int(c.byte));
        EXPECT_EQ(Cp1252ToUnicode(c.byte), c.unicode);
        EXPECT_EQ(UnicodeToCp1252(c.unicode), c.byte);
    }
    // Byte 0xE9 becomes two UTF-8 bytes and 0x80 becomes three.
    EXPECT_EQ(Cp1252ToUtf8("\xE9\x80"), "\xC3\xA9\xE2\x82\xAC");
}

TEST(Cp1252, UnmappableAndMalformedInputBecomesReplacement) {
    static const struct {
        const char* utf8;
        const char* cp1252;
    } kCases[] = {
        {"\xE4\xB8\xAD", "?"},      // CJK character: no byte in the code page
        {"\xF0\x9F\x98\x80", "?"},  // outside the BMP
        {"a\xC3", "a?"},            // truncated sequence
        {"\xC0\xAF", "??"},         // overlong encoding
        {"\xED\xA0\x80x", "???x"},  // encoded surrogate
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(Utf8ToCp1252(c.utf8), c.cp1252);
    }
    // The lone high surrogate takes one unit, so "x" is still converted.
    EXPECT_EQ(Utf16ToCp1252(std::u16string(1, char16_t(0xD800)) + u"x"), "?x");
    // A surrogate pair becomes one four-byte sequence, and the next line checks the reverse.
    EXPECT_EQ(Utf16ToUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
    EXPECT_EQ(Utf8ToUtf16("\xF0\x9F\x98\x80"), u"\U0001F600");
}

}  // namespace
}  // namespace kl
