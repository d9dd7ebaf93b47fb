// Code page tables made when the converter is built (from the build
// machine's iconv), so a conversion never opens iconv for the common code
// pages: opening it costs more than converting a small document.
#pragma once

#include <cstdint>

namespace kl {

// A double-byte table's value for a pair the code page does not define.
inline constexpr char16_t kInvalidPair = 0xFFFF;

// The characters of a code page's 256 single bytes (0: the byte is undefined
// alone, as a double-byte code page's lead bytes are), or null when the code
// page has no built-in table.
[[nodiscard]] const char16_t* BuiltInCodePageTable(int codePage) noexcept;

// The characters of a double-byte code page's pairs, 128 rows of 256 indexed
// by (lead byte - 128) * 256 + trail byte: kInvalidPair for an undefined pair,
// 0 where the pair is not one character (ask iconv). Null when the code page
// has no built-in table.
[[nodiscard]] const char16_t* BuiltInDoubleByteTable(int codePage) noexcept;

}  // namespace kl
