// RTF language numbers (Windows locale identifiers) to lang attribute codes.
#pragma once

#include <string>

namespace kl {

// "de" for 1031 and so on; empty for numbers without a code.
[[nodiscard]] std::string LanguageCode(long long languageNumber);

}  // namespace kl
