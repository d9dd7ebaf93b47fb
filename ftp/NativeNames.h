// Names between the library's UTF-16 and this system's files and servers.
#pragma once

#include <filesystem>
#include <string>

namespace kl {

// Names on this system: local file names are UTF-8 (the native encoding of
// Linux file systems), so "native" and UTF-8 coincide for remote names too.
[[nodiscard]] std::string ToNativeName(const std::u16string& name);
[[nodiscard]] std::u16string FromNativeName(const std::string& name);
[[nodiscard]] std::filesystem::path ToLocalPath(const std::u16string& name);

}  // namespace kl
