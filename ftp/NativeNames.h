// Names between the library's UTF-16 and this system's files and servers.
//
// File names on Linux and on FTP servers are bytes, mostly but not always
// UTF-8 (an old site copied from Windows may hold Windows-1252 names). The
// library holds names as UTF-16, so bytes that are not UTF-8 travel as the
// lone low surrogates U+DC80..U+DCFF, one per byte, and come back out as the
// same bytes: a name survives the round trip byte for byte.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kl {

// Bytes -> UTF-16: UTF-8 sequences decoded, every other byte escaped.
[[nodiscard]] std::u16string FromNativeName(std::string_view name);
// UTF-16 -> bytes: escaped bytes restored, the rest as UTF-8 (a typed name
// goes out as UTF-8; any other lone surrogate becomes U+FFFD).
[[nodiscard]] std::string ToNativeName(std::u16string_view name);
[[nodiscard]] std::filesystem::path ToLocalPath(const std::u16string& name);

}  // namespace kl
