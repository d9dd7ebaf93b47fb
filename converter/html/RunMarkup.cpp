// TQxBase's element and run markup: attribute values, element start tags,
// links (to a field's address, through HyperlinkList or to the text itself)
// and the encoding of one text run.
#include "common/Cp1252.h"
#include "converter/ConverterBase.h"
#include "converter/html/CharacterReferences.h"
#include "converter/rtf/Charsets.h"

namespace kl {
namespace {

const char* const kCrLf = "\r\n";

// "&name;", "&#123;" or "&#x1F;" starting at text[i] (which is '&').
bool IsCharacterReference(std::string_view text, std::size_t i) {
    std::size_t j = i + 1;
    auto isAlpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    auto isHex = [&](char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
    if (j < text.size() && text[j] == '#') {
        ++j;
        bool hex = j < text.size() && (text[j] == 'x' || text[j] == 'X');
        if (hex) ++j;
        const std::size_t start = j;
        while (j < text.size() && (hex ? isHex(text[j]) : isDigit(text[j])) && j - start < 8) ++j;
        return j > start && j < text.size() && text[j] == ';';
    }
    if (j >= text.size() || !isAlpha(text[j])) return false;
    const std::size_t start = j;
    while (j < text.size() && (isAlpha(text[j]) || isDigit(text[j])) && j - start < 32) ++j;
    return j < text.size() && text[j] == ';';
}

}  // namespace

std::string TQxBase::EncodeAttribute(std::string_view cp1252) const {
    // Escape everything, then let character references the caller wrote
    // ("&amp;", "&#233;") through unchanged instead of escaping them twice.
    const std::string escaped = FTranslator->Encode(Cp1252ToUtf16(cp1252));
    std::string out;
    out.reserve(escaped.size());
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        if (escaped.compare(i, 5, "&amp;") == 0 && IsCharacterReference(escaped, i + 4)) {
            out += '&';
            i += 4;
        } else {
            out += escaped[i];
        }
    }
    // XML readers without the DTD know XML's five names only.
    return FTranslator->IsXHTML() ? NumericCharacterReferences(out) : out;
}

const std::string& TQxBase::TabMarkup() const {
    // Plain text shows the tab string as it is.
    const int family = FTranslator->IsXHTML() && !FConvertToPlainText ? 1 : 0;
    if (family != FTabMarkupFamily || FTabMarkupOf != FTabString) {
        FTabMarkup = family == 1 ? NumericCharacterReferences(FTabString) : FTabString;
        FTabMarkupOf = FTabString;
        FTabMarkupFamily = family;
    }
    return FTabMarkup;
}

std::string TQxBase::ClassAttribute(std::string_view element) const {
    const std::string v = FElementClasses.Value(element);
    return v.empty() ? std::string() : " class=\"" + EncodeAttribute(v) + "\"";
}

std::string TQxBase::ElementStyleAttribute(std::string_view element) const {
    const std::string v = FElementStyles.Value(element);
    return v.empty() ? std::string() : " style=\"" + EncodeAttribute(v) + "\"";
}

std::string TQxBase::ElementAttributes(std::string_view element) const {
    return ClassAttribute(element) + ElementStyleAttribute(element);
}

std::string TQxBase::EmptyParagraphMarkup() const {
    return "    <p" + ElementAttributes("p") + ">" + kCrLf + "    </p>" + kCrLf;
}

std::string TQxBase::LineBreakMarkup() const { return "<br" + ElementAttributes("br") + FTranslator->EmptyTagEnd(); }

std::string TQxBase::NoteIdPrefix() const { return FConversions > 1 ? std::to_string(FConversions) : std::string(); }

std::string TQxBase::OrderedListStart() const { return "<ol" + ElementAttributes("ol") + ">"; }
std::string TQxBase::UnorderedListStart() const { return "<ul" + ElementAttributes("ul") + ">"; }
std::string TQxBase::ListItemStart() const { return "<li" + ElementAttributes("li") + ">"; }

std::string TQxBase::TargetAttribute() const {
    if (FHyperlinkOptions.Contains(hoOpenInNewBrowser) && FTranslator->IsAttributeSupported("a", "target"))
        return " target=\"_blank\"";
    return {};
}

std::string TQxBase::LinkStartTag(std::u16string_view url) const {
    return "<a href=\"" + FTranslator->Encode(url) + "\"" + TargetAttribute() + ">";
}

std::string TQxBase::HyperlinkMarkup(std::u16string_view url, std::u16string_view text) const {
    return LinkStartTag(url) + FTranslator->Encode(text) + "</a>";
}

namespace {

// A link text with its character references resolved, as UTF-8 and with
// ASCII letters upper-cased: "R&amp;D", "R&#38;D" and "r&d" give one key.
// Numeric references 128 to 159 stand for Windows-1252 characters, as in
// browsers (the builder writes the euro sign as "&#128;").
std::string LinkNameKey(std::string_view text) {
    std::string key;
    key.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '&' && IsCharacterReference(text, i)) {
            const std::size_t semicolon = text.find(';', i);
            const std::string_view ref = text.substr(i + 1, semicolon - i - 1);
            char32_t c = 0;
            if (ref[0] == '#') {
                const bool hex = ref.size() > 1 && (ref[1] == 'x' || ref[1] == 'X');
                c = static_cast<char32_t>(std::stoul(std::string(ref.substr(hex ? 2 : 1)), nullptr, hex ? 16 : 10));
                if (c >= 128 && c <= 159) c = Cp1252ToUnicode(static_cast<unsigned char>(c));
            } else if (ref == "amp") {
                c = '&';
            } else if (ref == "lt") {
                c = '<';
            } else if (ref == "gt") {
                c = '>';
            } else if (ref == "quot") {
                c = '"';
            } else if (ref == "apos") {
                c = '\'';
            } else if (ref == "nbsp") {
                c = 0xA0;
            }
            if (c != 0) {
                AppendUtf8(key, c);
                i = semicolon;
                continue;
            }
        }
        AppendUtf8(key, Cp1252ToUnicode(byte));
    }
    return AsciiUpper(key);
}

}  // namespace

void TQxBase::RebuildHyperlinkIndex() {
    FHyperlinkIndex.clear();
    FHyperlinkLooseIndex.clear();
    for (std::size_t n = 0; n < FHyperlinkList.Count(); ++n) {
        const std::string name = FHyperlinkList.Name(n);
        FHyperlinkIndex.emplace(AsciiUpper(name), n);
        FHyperlinkLooseIndex.emplace(LinkNameKey(name), n);
    }
    FHyperlinkIndexCount = FHyperlinkList.Count();
    FHyperlinkIndexStale = false;
}

long TQxBase::FindHyperlink(std::string_view linkText) const {
    // -1: not listed; -2: the index is out of date (the list changed under it).
    const auto lookUp = [&](const std::unordered_map<std::string, std::size_t>& index,
                            std::string (*keyOf)(std::string_view)) -> long {
        const std::string key = keyOf(linkText);
        const auto it = index.find(key);
        if (it == index.end()) return -1;
        const std::size_t i = it->second;
        return i < FHyperlinkList.Count() && keyOf(FHyperlinkList.Name(i)) == key ? static_cast<long>(i) : -2;
    };
    const long exact = lookUp(FHyperlinkIndex, AsciiUpper);
    return exact != -1 ? exact : lookUp(FHyperlinkLooseIndex, LinkNameKey);
}

std::string TQxBase::HyperlinkTarget(std::string_view linkText) {
    // The builder hands over one line per item and then converts every
    // item: a scan per link would make big sites quadratic. The name is
    // looked up as written first; failing that, with references resolved,
    // since the list's names and the escaped link text may spell the same
    // characters differently ("Q&A" and "Q&amp;A").
    if (FHyperlinkIndexStale || FHyperlinkIndexCount != FHyperlinkList.Count()) RebuildHyperlinkIndex();
    long i = FindHyperlink(linkText);
    if (i == -2) {
        RebuildHyperlinkIndex();
        i = FindHyperlink(linkText);
    }
    return i >= 0 ? FHyperlinkList.ValueFromIndex(static_cast<std::size_t>(i)) : std::string();
}

void TQxBase::MakeHyperlink(ISimpleDomTextNode& run) {
    std::string text = Utf16ToCp1252(run.GetText());
    MakeHyperlinkText(text);
    run.SetText(Cp1252ToUtf16(text));
}

void TQxBase::MakeHyperlinkText(std::string& text) {
    if (OnHyperlink) {
        std::u16string wide = Cp1252ToUtf16(text);
        OnHyperlink(this, wide);
        text = Utf16ToCp1252(wide);
        return;
    }
    const std::string target = TargetAttribute();
    if (FHyperlinkOptions.Contains(hoUseHyperlinkList)) {
        const std::string url = HyperlinkTarget(text);
        if (!url.empty()) {
            text = "<a href=\"" + EncodeAttribute(url) + "\"" + target + ">" + text + "</a>";
            return;
        }
        LogMessage(logWarning, "Unknown hyperlink text: \"" + text + "\"");
    }
    if (FHyperlinkOptions.Contains(hoReplaceEMailLinks) && text.find('@', 1) != std::string::npos) {
        text = "<a href=\"mailto:" + text + "\">" + text + "</a>";
    } else if (text.starts_with("http:") || !FHyperlinkOptions.Contains(hoRequireHTTP)) {
        text = "<a href=\"" + text + "\"" + target + ">" + text + "</a>";
    }
}

namespace {

// Each pair of spaces, from the left, becomes two non-breaking spaces
// (`pair`: their markup).
void ConvertSpacePairs(std::string& text, std::string_view pair) {
    if (text.find("  ") == std::string::npos) return;
    std::string out;
    out.reserve(text.size() + 32);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ' ' && i + 1 < text.size() && text[i + 1] == ' ') {
            out += pair;
            ++i;
        } else {
            out += text[i];
        }
    }
    text = std::move(out);
}

}  // namespace

std::string TQxBase::EncodeRun(ISimpleDomTextNode& run) {
    if (OnBeforeEncode) OnBeforeEncode(this, run);
    // Runs share property records: read without copying, and take the
    // run's own copy only for a change.
    const TCharacterProperties* props = &run.ReadCharacterProperties();
    auto change = [&]() -> TCharacterProperties& {
        TCharacterProperties& own = run.CharacterProperties();
        props = &own;
        return own;
    };
    if (FOptionsOptimize->IncludeDefaultFontStyle()) {
        if (!props->FontName.empty() && props->FontName == FOptionsOptimize->DefaultFontName())
            change().FontName.clear();
        if (!props->Color.empty() && props->Color == FOptionsOptimize->DefaultFontColor()) change().Color.clear();
        if (props->FontSize != 0 && props->FontSize == FOptionsOptimize->DefaultFontSize()) change().FontSize = 0;
    }
    if (props->FontName == "Symbol") {
        change().FontName.clear();
        // Markup (a line break, a picture) is not text in the Symbol font.
        if (!run.GetEncoded()) run.SetText(SymbolToGreek(run.GetText()));
    }
    // The steps below work on the 8-bit markup and store it back once.
    std::string text;
    bool changed = false;
    // Markup runs (tabs, line breaks, pictures, anchors) are no link text.
    const bool markup = run.GetEncoded();
    if (!markup) {
        text = FTranslator->Encode(run.GetText());
        run.SetEncoded(true);
        changed = true;
    } else {
        text = Utf16ToCp1252(run.GetText());
    }
    const bool fieldLink = !props->Hyperlink.empty();
    const bool linkStyled = !markup && (props->Style & kStyleUnderline) && props->Color == "#0000ff";
    if (fieldLink || (FConvertHyperlinks && linkStyled)) {
        // A HYPERLINK field's result is linked to the field's address. Either
        // way the link loses its link styling (so no second link).
        if (fieldLink)
            text = LinkStartTag(props->Hyperlink) + text + "</a>";
        else
            MakeHyperlinkText(text);
        TCharacterProperties& own = change();
        own.Hyperlink.clear();
        own.Style = static_cast<std::uint8_t>(own.Style & ~kStyleUnderline);
        own.Color.clear();
        changed = true;
    }
    if (FConvertSpaces && text.find("  ") != std::string::npos) {
        ConvertSpacePairs(text, FTranslator->IsXHTML() ? "&#160;&#160;" : "&nbsp;&nbsp;");
        changed = true;
    }
    if (changed) run.SetText(Cp1252ToUtf16(text));
    if (OnAfterEncode) {
        OnAfterEncode(this, run);
        text = Utf16ToCp1252(run.GetText());
    }
    return FTranslator->FormatCharacters(std::move(text), run.ReadCharacterProperties());
}

}  // namespace kl
