// Field instructions: the text of an RTF field's "\fldinst" group, which says
// what the field's result stands for.
#pragma once

#include <string>
#include <string_view>

namespace kl {

// The address of a HYPERLINK field (Windows-1252 instruction text, the word
// in any letter case): its first argument, quoted or not (inside quotes a
// backslash takes the next byte as it is), then "#" and the "\l" bookmark when
// there is one; the "\o" and "\t" arguments are no address. Empty for any
// other field.
[[nodiscard]] std::u16string HyperlinkTarget(std::string_view instruction);

}  // namespace kl
