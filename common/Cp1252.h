// Windows-1252 <-> Unicode. All text in the project database is Windows-1252
// bytes; these conversions are the only place that knows the code page.
//
// The five bytes that Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) map to the C1 control code points of the same value, as Windows does,
// so every byte string survives a round trip through Unicode unchanged.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kl {

// Unicode code point of one Windows-1252 byte (never fails).
[[nodiscard]] char16_t Cp1252ToUnicode(unsigned char byte) noexcept;

// The Windows-1252 byte for a code point, or nothing when the code page has none.
[[nodiscard]] std::optional<unsigned char> UnicodeToCp1252(char32_t codePoint) noexcept;

[[nodiscard]] std::u16string Cp1252ToUtf16(std::string_view bytes);
[[nodiscard]] std::string Cp1252ToUtf8(std::string_view bytes);

// Characters without a Windows-1252 byte become `replacement`; malformed
// UTF-16 (lone surrogates) and malformed UTF-8 sequences too.
[[nodiscard]] std::string Utf16ToCp1252(std::u16string_view text, char replacement = '?');
[[nodiscard]] std::string Utf8ToCp1252(std::string_view text, char replacement = '?');

// UTF-16 -> UTF-8 and back; malformed input becomes U+FFFD.
[[nodiscard]] std::string Utf16ToUtf8(std::u16string_view text);
[[nodiscard]] std::u16string Utf8ToUtf16(std::string_view text);

// Length (1..4) of the UTF-8 sequence at `i` and its code point; 0 when the
// bytes there are malformed, overlong, a surrogate or cut short.
[[nodiscard]] std::size_t Utf8SequenceAt(std::string_view text, std::size_t i, char32_t& codePoint) noexcept;

// Appends the UTF-8 form of one code point (U+FFFD for invalid ones).
void AppendUtf8(std::string& out, char32_t codePoint);

}  // namespace kl
