// Named character references (the 252 of HTML 4) and their rewriting as
// numeric references, for markup that XML readers must understand without a DTD.
#pragma once

#include <string>
#include <string_view>

namespace kl {

// The code point of an HTML 4 character entity name ("nbsp" -> 160; letter
// case counts); 0 for a name HTML 4 does not define.
[[nodiscard]] char32_t EntityCodePoint(std::string_view name) noexcept;

// `markup` with every named reference other than XML's own five (amp, lt, gt,
// quot, apos) written as a numeric one: "&nbsp;" -> "&#160;". A name HTML 4
// does not define cannot be resolved: its "&" becomes "&amp;". Text without
// "&" is returned unchanged.
[[nodiscard]] std::string NumericCharacterReferences(std::string_view markup);

}  // namespace kl
