#include "ftp/NativeNames.h"

#include "common/Cp1252.h"

namespace kl {

std::string ToNativeName(const std::u16string& name) { return Utf16ToUtf8(name); }
std::u16string FromNativeName(const std::string& name) { return Utf8ToUtf16(name); }
std::filesystem::path ToLocalPath(const std::u16string& name) { return std::filesystem::path(Utf16ToUtf8(name)); }

}  // namespace kl
