// Bookmarks: the anchors that "\bkmkstart" leaves in the document and the
// internal links ("HYPERLINK \l name") that lead to them.
#pragma once

#include <string>
#include <string_view>

#include "converter/document/DocumentInterfaces.h"

namespace kl {

// An id that every document type accepts (a letter first, then letters,
// digits, "-" and "_"; other characters as "." and four hex digits) and that
// stays the bookmark's own name where it can: "Chapter_2" stays as it is,
// "_Toc123" becomes "bm-_Toc123".
[[nodiscard]] std::string BookmarkId(std::u16string_view name);

// The anchor element of a bookmark.
[[nodiscard]] std::string BookmarkAnchor(std::u16string_view name);

// Runs linked to "#name" lead to the bookmark's id when the document has it;
// otherwise they stay text and lose the blue underline a link would have lost
// (so ConvertHyperlinks makes no link of their text either). Anchors of
// Word's own bookmarks (names starting with "_") that no link leads to are
// emptied. One walk over the runs.
void ResolveBookmarkLinks(ISimpleDomDocument& document);

}  // namespace kl
