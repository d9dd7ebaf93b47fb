/*
 * Renders a document tree as text for comparison. Each paragraph gives a "P" line with its nonzero
 * paragraph fields. Each run that has text gives an indented line: the quoted text, the repeat
 * count when above one, "enc" when the run is encoded, and the character properties that are set.
 * QuoteText keeps run text in printable ASCII, while font, colour and language strings are written
 * as stored.
 */
#include "TreeDump.h"

#include <cstdio>

#include "common/Cp1252.h"

namespace kl::test {

std::string QuoteText(const std::u16string& text) {
    std::string out = "\"";
    for (const char16_t c : text) {
        if (c == u'"' || c == u'\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(c));
            out += buf;
        }
    }
    return out + "\"";
}

namespace {

// Items come in a fixed order, each after one space, so the result can follow the quoted text
// directly. Unset flags, zero size and empty strings are left out. Bold, italic and size 10 give "
// b i size=10".
std::string Props(const TCharacterProperties& p) {
    std::string s;
    auto add = [&s](const std::string& item) { s += " " + item; };
    if (p.Style & kStyleBold) add("b");
    if (p.Style & kStyleItalic) add("i");
    if (p.Style & kStyleUnderline) add("u");
    if (p.Style & kStyleStrikeout) add("s");
    if (p.VerticalAlign == 1) add("sub");
    if (p.VerticalAlign == 2) add("sup");
    if (p.Direction == 1) add("rtl");
    if (!p.FontName.empty()) add("font=" + p.FontName);
    if (p.FontSize != 0) add("size=" + std::to_string(p.FontSize));
    if (!p.Color.empty()) add("color=" + p.Color);
    if (!p.BackgroundColor.empty()) add("bg=" + p.BackgroundColor);
    if (!p.HighlightColor.empty()) add("hl=" + p.HighlightColor);
    if (!p.Language.empty()) add("lang=" + p.Language);
    // Hyperlink is UTF-16 and is converted; the other strings are appended as they are stored.
    if (!p.Hyperlink.empty()) add("link=" + Utf16ToUtf8(p.Hyperlink));
    return s;
}

// Zero fields are omitted. The exception is a list paragraph, which always shows its list type:
// InList with ListType 0 gives " list=0".
std::string Props(const TParagraphProperties& p) {
    std::string s;
    auto add = [&s](const std::string& name, int value) {
        if (value != 0) s += " " + name + "=" + std::to_string(value);
    };
    add("align", p.Alignment);
    add("dir", p.Direction);
    if (p.InList)
        s += " list=" + std::to_string(p.ListType);
    else
        add("listtype", p.ListType);
    add("li", p.LeftIndent);
    add("ri", p.RightIndent);
    add("fi", p.FirstIndent);
    return s;
}

}  // namespace

// Runs with empty text are skipped, so an empty paragraph shows only its P line.
std::string DumpTree(ISimpleDomDocument& document) {
    std::string out;
    for (int i = 0; i < document.ChildCount(); ++i) {
        ISimpleDomParagraph* paragraph = document.Paragraph(i);
        out += "P" + Props(paragraph->ParagraphProperties()) + "\n";
        for (int r = 0; r < paragraph->ChildCount(); ++r) {
            ISimpleDomTextNode* run = paragraph->Run(r);
            if (run->GetText().empty()) continue;
            out += "  " + QuoteText(run->GetText()) +
                   (run->Repeats() > 1 ? " x" + std::to_string(run->Repeats()) : std::string()) +
                   (run->GetEncoded() ? " enc" : "") + Props(run->CharacterProperties()) + "\n";
        }
    }
    return out;
}

}  // namespace kl::test
