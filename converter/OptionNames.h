// Setting the converter's published options by name, as option files and
// the rtf2xhtml command line do ("DocumentType=dtXHTML_11",
// "OptionsHead.DocumentTitle=Home", "HyperlinkOptions=[hoUseHyperlinkList]").
#pragma once

#include <string>
#include <string_view>

namespace kl {

class TQxBase;

// Sets one published option; nested options as "OptionsHead.Name". Names and
// value names ignore letter case. Booleans: true/false (or 1/0). Sets: value
// names separated by commas, optionally in brackets, or the decimal bit value.
// List options (HyperlinkList, ElementClasses, ElementStyles, ReplaceFonts,
// OptionsHead.HeadTags, .MetaTags, .StyleSheetInclude) get `value` appended as
// one line; an empty value empties the list. `value` is UTF-8 and stored as
// Windows-1252. Throws EKestError naming the option on an unknown name or a
// value it cannot take; the converter is unchanged then.
void SetOptionByName(TQxBase& converter, std::string_view name, std::string_view value);

// One line per option: name, type and current value, for --help.
[[nodiscard]] std::string DescribeOptions(const TQxBase& converter);

}  // namespace kl
