// Readable text form of a document tree, for golden tests: one line per
// paragraph ("P" and its non-default fields), one indented line per run with
// text (quoted text, then its non-empty properties).
#pragma once

#include <string>

#include "converter/document/DocumentInterfaces.h"

namespace kl::test {

[[nodiscard]] std::string DumpTree(ISimpleDomDocument& document);
// The run's text in the quoted form DumpTree uses (non-ASCII as \uXXXX).
[[nodiscard]] std::string QuoteText(const std::u16string& text);

}  // namespace kl::test
