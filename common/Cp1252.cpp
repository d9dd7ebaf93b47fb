/*
 * Converts text between Windows-1252 bytes, UTF-8 and UTF-16 by decoding each input unit into a
 * code point and encoding it again. The 32-entry table for 0x80..0x9F is the only part that is not
 * identity: Cp1252ToUnicode indexes it and UnicodeToCp1252 searches it. UTF-8 decoding goes
 * through Utf8SequenceAt, and its zero result makes DecodeUtf8 yield U+FFFD after one byte. U+FFFD
 * has no Windows-1252 byte, so the converters to Windows-1252 turn malformed input into
 * `replacement` just as they do unmappable characters.
 */
#include "common/Cp1252.h"

#include <array>

namespace kl {
namespace {

// 0x80..0x9F; the undefined bytes keep their own value (C1 controls).
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Decodes one code point from UTF-8 at `i`; advances `i`. Returns U+FFFD for
// malformed, overlong or surrogate sequences (consuming one byte).
char32_t DecodeUtf8(std::string_view s, std::size_t& i) {
    char32_t cp = 0;
    // Utf8SequenceAt reads s[i] unchecked, so callers must keep i below s.size(), as every loop
    // here does.
    const std::size_t len = Utf8SequenceAt(s, i, cp);
    if (len == 0) {
        // Stepping one byte makes the next byte a new lead candidate: "\xC0\xAF" gives two U+FFFD,
        // one for the overlong pair's lead and one for the stray continuation byte.
        ++i;
        return 0xFFFD;
    }
    i += len;
    return cp;
}

// Decodes one code point from UTF-16 at `i`; lone surrogates give U+FFFD.
char32_t DecodeUtf16(std::u16string_view s, std::size_t& i) {
    const char16_t c = s[i++];
    // A high surrogate combines only with a directly following low one; for example D83D DE00
    // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (c >= 0xD800 && c <= 0xDBFF && i < s.size() && s[i] >= 0xDC00 && s[i] <= 0xDFFF) {
        return 0x10000 + ((char32_t(c) - 0xD800) << 10) + (s[i++] - 0xDC00);
    }
    // A low surrogate, or a high one at the end or before a non-low unit, becomes U+FFFD; `i` has
    // already moved past that single unit.
    if (c >= 0xD800 && c <= 0xDFFF) return 0xFFFD;
    return c;
}

void AppendUtf16(std::u16string& out, char32_t cp) {
    // This reverses the combination in DecodeUtf16. DecodeUtf8 never returns a surrogate or a
    // value above 0x10FFFF, so the other branch is a single unit.
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out.push_back(char16_t(0xD800 + (cp >> 10)));
        out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(char16_t(cp));
    }
}

}  // namespace

std::size_t Utf8SequenceAt(std::string_view text, std::size_t i, char32_t& codePoint) noexcept {
    // Cast to unsigned so the masks and comparisons below see 0..255 and not a sign-extended char.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    std::size_t length = 0;
    // The lead byte's high bits give the length, and its low bits start the code point;
    // continuation bytes and F8..FF as leads return 0.
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        codePoint = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        codePoint = lead & 0x07;
    } else {
        return 0;
    }
    // Cut-off sequence: in "a\xC3" the lead at 1 asks for 2 bytes but only 1 remains.
    if (i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        codePoint = (codePoint << 6) | (byte(i + k) & 0x3F);
    }
    // Indexed by length, this gives the smallest code point that needs that many bytes, and
    // anything lower is overlong. "\xED\xA0\x80" decodes to 0xD800 and fails as a surrogate.
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (codePoint < kSmallest[length] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return 0;
    return length;
}

char16_t Cp1252ToUnicode(unsigned char byte) noexcept {
    // For example, byte 0x99 reads kHigh[0x19].
    return (byte >= 0x80 && byte < 0xA0) ? kHigh[byte - 0x80] : char16_t(byte);
}

std::optional<unsigned char> UnicodeToCp1252(char32_t cp) noexcept {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<unsigned char>(cp);
    // The undefined bytes are stored as their own value, so code point 0x81 finds index 1 and
    // comes back as byte 0x81.
    for (std::size_t k = 0; k < kHigh.size(); ++k) {
        if (kHigh[k] == cp) return static_cast<unsigned char>(0x80 + k);
    }
    return std::nullopt;
}

std::u16string Cp1252ToUtf16(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    // Every table value is below 0x10000, so each byte gives exactly one UTF-16 unit and the
    // reserve is exact.
    for (char c : bytes) out.push_back(Cp1252ToUnicode(static_cast<unsigned char>(c)));
    return out;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        // Example: 0xE9 gives 0xC0|3 and 0x80|0x29, which is C3 A9.
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (cp >> 18)));
        out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

std::string Cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    // Bytes of 0x80 and above expand to two or three bytes, so text with many of them outgrows
    // this estimate.
    out.reserve(bytes.size() + bytes.size() / 8);
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80)
            out.push_back(c);
        else
            AppendUtf8(out, Cp1252ToUnicode(b));
    }
    return out;
}

std::string Utf16ToCp1252(std::u16string_view text, char replacement) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto b = UnicodeToCp1252(DecodeUtf16(text, i));
        // A failed lookup covers both a character without a byte and the U+FFFD produced by
        // malformed input.
        out.push_back(b ? static_cast<char>(*b) : replacement);
    }
    return out;
}

std::string Utf8ToCp1252(std::string_view text, char replacement) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto b = UnicodeToCp1252(DecodeUtf8(text, i));
        out.push_back(b ? static_cast<char>(*b) : replacement);
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) AppendUtf8(out, DecodeUtf16(text, i));
    return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) AppendUtf16(out, DecodeUtf8(text, i));
    return out;
}

}  // namespace kl
