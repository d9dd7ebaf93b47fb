// The library's translation hook and its positional formatting.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace kl {

// The translated text for an English key (glibc gettext, text domain
// "kestloomz"); the key itself when no catalogue has it.
[[nodiscard]] std::u16string Tr(const char* english);

// Formats Delphi-style: "%s" takes the next argument, "%0:s" the argument
// with that index (and sets the next one after it), "%%" is a percent sign.
// A missing argument leaves the directive as it stands.
[[nodiscard]] std::u16string FormatText(std::u16string_view format, std::initializer_list<std::u16string_view> args);

}  // namespace kl
