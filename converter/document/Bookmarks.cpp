/*
 * Turns bookmark names into ids and anchor markup, then, once the document is complete, points
 * internal links at those ids or turns them back into text, and empties the unused anchors of
 * names starting with "_".
 */
#include "converter/document/Bookmarks.h"

#include <unordered_set>

namespace kl {

std::string BookmarkId(std::u16string_view name) {
    static const char kHex[] = "0123456789ABCDEF";
    auto isLetter = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    std::string id;
    id.reserve(name.size() + 3);
    // A name that does not start with a letter gets the "bm-" prefix so the id starts with one;
    // "2nd" gives "bm-2nd".
    if (name.empty() || !isLetter(name.front())) id = "bm-";
    for (const char16_t c : name) {
        if (isLetter(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_') {
            id += static_cast<char>(c);
        } else {
            id += '.';
            // Any other character becomes four hex digits of its UTF-16 code; a space gives
            // ".0020".
            for (int shift = 12; shift >= 0; shift -= 4) id += kHex[(c >> shift) & 15];
        }
    }
    return id;
}

std::string BookmarkAnchor(std::u16string_view name) { return "<a id=\"" + BookmarkId(name) + "\"></a>"; }

void ResolveBookmarkLinks(ISimpleDomDocument& document) {
    std::unordered_set<std::u16string> targets;
    for (int p = 0; p < document.ChildCount(); ++p) {
        const ISimpleDomParagraph* paragraph = document.Paragraph(p);
        for (int r = 0; ISimpleDomTextNode* run = paragraph->Run(r); ++r) {
            const std::u16string& link = run->ReadCharacterProperties().Hyperlink;
            if (link.empty() || link.front() != u'#') continue;
            TCharacterProperties& own = run->CharacterProperties();
            const std::u16string name = own.Hyperlink.substr(1);
            targets.insert(name);
            if (document.HasBookmark(name)) {
                // BookmarkId yields only ASCII, so copying its bytes into the UTF-16 string keeps
                // it unchanged.
                const std::string id = "#" + BookmarkId(name);
                own.Hyperlink.assign(id.begin(), id.end());
            } else {
                own.Hyperlink.clear();
                // Only the default link look, underline with pure blue, is removed; other
                // underlined or colored text keeps its format.
                if ((own.Style & kStyleUnderline) && own.Color == "#0000ff") {
                    own.Style = static_cast<std::uint8_t>(own.Style & ~kStyleUnderline);
                    own.Color.clear();
                }
            }
        }
    }
    // Word's own bookmarks ("_GoBack", "_Toc..") mark places for Word; only
    // those a link leads to are worth an id (several items on one page would
    // otherwise repeat "_GoBack").
    for (const auto& [name, anchor] : document.Bookmarks())
        if (name.starts_with(u'_') && !targets.contains(name)) anchor->SetText(u"");
}

}  // namespace kl
