/*
 * Turns document text and run and paragraph formatting into markup strings for the translator
 * classes of every document type. EncodeText escapes UTF-16 text into ASCII markup.
 * FormatCharacters wraps an already escaped run in presentational tags or a span carrying CSS.
 * Paragraph start tags are built from ParagraphStyle, ParagraphOpen and StyleAttribute, which read
 * the tag start and default style stored by SetParagraphDefaults, so those defaults must be set
 * before paragraphs are opened. FontSizeStyle follows the scale stored by SetFontSizeScale, and
 * CreateTranslator picks the concrete class for a document type.
 */
#include "converter/html/TranslatorBase.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "common/Cp1252.h"
#include "converter/html/HtmlTranslators.h"
#include "converter/html/XhtmlTranslators.h"

namespace kl {
namespace {

const char* const kCrLf = "\r\n";

// Markup of a paragraph indent: twips / 15, rounded away from zero.
std::string Pixels(std::int32_t twips) {
    // Widened before adding 14 so that a value near INT32_MAX cannot overflow. Example: 20 twips
    // gives (20+14)/15 = 2, -20 gives -2, and 720 gives exactly 48.
    const long long t = twips;
    const long long px = t >= 0 ? (t + 14) / 15 : -((-t + 14) / 15);
    return std::to_string(px) + "px;";
}

bool IsXmlChar(char32_t c) {
    // The characters allowed by the XML Char production: tab, LF and CR below 0x20, then
    // everything except surrogates, U+FFFE and U+FFFF.
    if (c < 0x20) return c == 0x09 || c == 0x0A || c == 0x0D;
    if (c >= 0xD800 && c <= 0xDFFF) return false;
    return c != 0xFFFE && c != 0xFFFF;
}

}  // namespace

std::string TCustomTranslator::EncodeText(std::u16string_view text, bool xml) {
    // Characters that stay as they are: printable ASCII but the markup ones,
    // and the three white-space controls XML keeps.
    auto plain = [xml](char16_t c) {
        // The apostrophe stays as it is only in HTML output; in XML it falls through to the &apos;
        // case.
        if (c >= 0x20 && c < 0x7F) return c != '"' && c != '&' && c != '<' && c != '>' && (c != '\'' || !xml);
        return c == 0x09 || c == 0x0A || c == 0x0D;
    };
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Most text is a stretch of such characters: copied in one go.
        if (plain(text[i])) {
            std::size_t end = i + 1;
            while (end < text.size() && plain(text[end])) ++end;
            const std::size_t at = out.size();
            out.resize(at + (end - i));
            for (std::size_t k = i; k < end; ++k) out[at + (k - i)] = static_cast<char>(text[k]);
            // The loop's ++i then moves to the first character after the run.
            i = end - 1;
            continue;
        }
        char32_t c = text[i];
        // A surrogate pair is one character: one reference, never two
        // references to surrogates (which XML rejects).
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which is written
            // as one numeric reference.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A lone surrogate becomes U+FFFD and is written as "&#65533;".
            c = 0xFFFD;
        }
        // A continue inside this switch skips to the next character of the for loop, not out of
        // the switch.
        switch (c) {
            case '"':
                out += "&quot;";
                continue;
            case '&':
                out += "&amp;";
                continue;
            case '<':
                out += "&lt;";
                continue;
            case '>':
                out += "&gt;";
                continue;
            case '\'':
                if (xml)
                    out += "&apos;";
                else
                    out += '\'';
                continue;
            default:
                break;
        }
        // Control characters cannot appear in an XML document at all; they
        // carry nothing visible, so they are left out.
        if (!IsXmlChar(c)) continue;
        // Written in decimal, for example U+00E9 becomes "&#233;". The 16-byte buffer holds the 7
        // digits of the largest code point.
        if (c > 127) {
            char digits[16];
            const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<unsigned long>(c)).ptr;
            out += "&#";
            out.append(digits, end);
            out += ';';
        } else {
            // Only DEL (0x7F) reaches this point: every other ASCII character was copied, escaped
            // or dropped above.
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string TCustomTranslator::LanguageAttributes(std::string_view lang) const {
    if (lang.empty()) return {};
    // The code is escaped through the virtual Encode, so XHTML types turn an apostrophe into
    // &apos; and HTML types do not.
    const std::string code = Encode(Cp1252ToUtf16(lang));
    std::string result;
    if (IsAttributeSupported("", "lang")) result = " lang=\"" + code + "\"";
    // xml:lang comes first. For "en", XHTML 1.0 gives ` xml:lang="en" lang="en"`, and XHTML 1.1
    // gives only ` xml:lang="en"` because it rejects lang.
    if (IsXHTML()) result = " xml:lang=\"" + code + "\"" + result;
    return result;
}

std::string FormatGeneral(double value, int digits) {
    if (!std::isfinite(value)) return "0";
    if (value == 0) return "0";
    char buf[64];
    // %E rounds to `digits` significant digits first; the exponent read from it decides between
    // fixed and scientific output.
    std::snprintf(buf, sizeof buf, "%.*E", digits - 1, value);
    // buf: [-]d.dddE[+-]xx
    std::string s(buf);
    const auto ePos = s.find('E');
    const int exponent = std::atoi(s.c_str() + ePos + 1);
    std::string mantissa = s.substr(0, ePos);
    // Trailing zeros are cut only after a decimal point, so "10" keeps its zero while "1.0"
    // becomes "1".
    auto strip = [](std::string t) {
        if (t.find('.') != std::string::npos) {
            while (!t.empty() && t.back() == '0') t.pop_back();
            if (!t.empty() && t.back() == '.') t.pop_back();
        }
        return t;
    };
    // The already rounded value is used, so 9.96 with 2 digits gives "1.0E+01", exponent 1, and
    // prints as "10", not "9.96".
    const double rounded = std::strtod(buf, nullptr);
    if (exponent < digits && std::fabs(rounded) >= 0.00001) {
        // Example: 10/12 with 2 digits gives "8.3E-01", exponent -1, and 2 decimals, so "0.83".
        const int decimals = std::max(0, digits - 1 - exponent);
        std::snprintf(buf, sizeof buf, "%.*f", decimals, rounded);
        return strip(buf);
    }
    // std::to_string drops the plus sign and leading zeros: "E-06" becomes "E-6", and 8333.3 with
    // 3 digits becomes "8.33E3".
    return strip(mantissa) + "E" + std::to_string(exponent);
}

std::string TCustomTranslator::FontSizeStyle(int size) const {
    switch (FFontSizeScale) {
        case fsEM:
            return "font-size:" + FormatGeneral(size / 12.0, 2) + "em;";
        // The ex size is the em number: an ex is taken as half an em of a
        // font twice the size, which cancels out.
        case fsEX:
            return "font-size:" + FormatGeneral(size / 12.0, 2) + "ex;";
        case fsPercent:
            // size / 0.12 is size * 100 / 12: 12 gives 100.00000000000001, which rounds to "100",
            // and 10 gives "83.3".
            return "font-size:" + FormatGeneral(size / 0.12, 3) + "%;";
        case fsPoint:
        default:
            // Any scale outside the three above falls back to whole points, for example "10pt;".
            return "font-size:" + std::to_string(size) + "pt;";
    }
}

std::string TCustomTranslator::ParagraphOpen(std::string_view style, std::string_view attributes) const {
    // The tag sits on an indented line of its own; the text follows on the next line after
    // ContentIndent's six spaces.
    std::string s = "    ";
    s += FParagraphTagStart;
    s += attributes;
    s += StyleAttribute(style);
    s += ">";
    s += kCrLf;
    s += ContentIndent();
    return s;
}

std::string TCustomTranslator::StyleAttribute(std::string_view style) const {
    std::string css = FParagraphDefaultStyle;
    if (!style.empty()) {
        // The semicolon is added only when both parts are non-empty: a default of "margin:0" plus
        // "text-align:right;" gives ` style="margin:0;text-align:right;"`.
        if (!css.empty()) css += ';';
        css += style;
    }
    if (css.empty()) return {};
    return " style=\"" + css + "\"";
}

void TCustomTranslator::SetParagraphDefaults(std::string tagStart, std::string style) {
    FParagraphTagStart = std::move(tagStart);
    FParagraphDefaultStyle = std::move(style);
}

std::string TCustomTranslator::ParagraphStyle(const TParagraphProperties& props) {
    std::string css;
    // Zero indents are left out; 720 twips gives "margin-left:48px;".
    if (props.LeftIndent != 0) css += "margin-left:" + Pixels(props.LeftIndent);
    if (props.RightIndent != 0) css += "margin-right:" + Pixels(props.RightIndent);
    if (props.FirstIndent != 0) css += "text-indent:" + Pixels(props.FirstIndent);
    // Only Direction 1 adds rtl; any other value adds nothing.
    if (props.Direction == 1) css += "direction:rtl;";
    return css;
}

std::string TCustomTranslator::CssAlignedStartTag(const TParagraphProperties& props) const {
    std::string css;
    switch (props.Alignment) {
        case 1:
            css = "text-align:right;";
            break;
        case 2:
            css = "text-align:center;";
            break;
        case 3:
            css = "text-align:justify;";
            break;
        // Alignment 0 and any value other than 1 to 3 add no text-align.
        default:
            break;
    }
    // The alignment declaration goes in front of the indent declarations.
    return ParagraphOpen(css + ParagraphStyle(props), "");
}

namespace {

// Appends a property value from the RTF (a font name, a colour) as attribute
// text; values without markup characters or non-ASCII bytes go as they are.
void AppendCssValue(std::string& css, const IQxTranslator& t, const std::string& value) {
    // One byte that needs care sends the whole value through Encode, after reading it as CP1252.
    // For example, "Arial" is copied as it is, while a name with a quote has it turned into
    // &quot;.
    for (unsigned char ch : value) {
        if (ch < 0x20 || ch > 0x7E || ch == '"' || ch == '&' || ch == '<' || ch == '>' || ch == '\'') {
            css += t.Encode(Cp1252ToUtf16(value));
            return;
        }
    }
    css += value;
}

}  // namespace

std::string TCustomTranslator::FormatCharacters(std::string text, const TCharacterProperties& props) const {
    std::string css;
    // Presentational tags, innermost first.
    const char* tags[5];
    int tagCount = 0;
    if (IsTransitional()) {
        if (props.Style & kStyleBold) tags[tagCount++] = "b";
        if (props.Style & kStyleItalic) tags[tagCount++] = "i";
        if (props.Style & kStyleUnderline) tags[tagCount++] = "u";
        if (props.Style & kStyleStrikeout) tags[tagCount++] = "strike";
        if (props.VerticalAlign == 1)
            tags[tagCount++] = "sub";
        else if (props.VerticalAlign == 2)
            tags[tagCount++] = "sup";
    } else {
        if (props.Style & kStyleBold) css += "font-weight:bold;";
        if (props.Style & kStyleItalic) css += "font-style:italic;";
        if (props.Style & kStyleUnderline) css += "text-decoration:underline;";
        if (props.Style & kStyleStrikeout) css += "text-decoration:line-through;";
        if (props.VerticalAlign == 1)
            css += "vertical-align:sub;";
        else if (props.VerticalAlign == 2)
            css += "vertical-align:super;";
    }
    // Values from the RTF are escaped so that none can end the attribute.
    auto add = [&](const char* name, const std::string& value) {
        if (value.empty()) return;
        css += name;
        AppendCssValue(css, *this, value);
        css += ';';
    };
    add("font-family:", props.FontName);
    add("color:", props.Color);
    add("background-color:", props.BackgroundColor);
    // When both colours are set, the highlight declaration comes later in the same style.
    add("background-color:", props.HighlightColor);
    if (props.FontSize != 0) css += FontSizeStyle(props.FontSize);
    if (props.Direction == 1) css += "direction:rtl;";
    const std::string langAttr = LanguageAttributes(props.Language);
    // A run with no formatting comes back unchanged, without an empty span.
    if (tagCount == 0 && css.empty() && langAttr.empty()) return text;

    std::string out;
    out.reserve(text.size() + css.size() + langAttr.size() + 64);
    const bool span = !css.empty() || !langAttr.empty();
    if (span) {
        out += "<span";
        if (!css.empty()) {
            // The style value starts on a line of its own, indented six spaces.
            out += " style=";
            out += kCrLf;
            out += "      \"";
            out += css;
            out += '"';
        }
        out += langAttr;
        out += '>';
    }
    // Tags open in reverse and close in order, so tags[0] is innermost: bold with italic gives
    // "<i><b>text</b></i>", with the span outside both.
    for (int i = tagCount; i-- > 0;) {
        out += '<';
        out += tags[i];
        out += '>';
    }
    out += text;
    for (int i = 0; i < tagCount; ++i) {
        out += "</";
        out += tags[i];
        out += '>';
    }
    if (span) out += "</span>";
    return out;
}

// Each call makes a new object. Callers must check for nullptr, which comes back for a value
// outside the eight cases.
std::shared_ptr<IQxTranslator> CreateTranslator(TDocumentType type) {
    switch (type) {
        case dtHTML_401_Transitional:
            return std::make_shared<THTML401TransitionalTranslator>();
        case dtHTML_401_Strict:
            return std::make_shared<THTML401StrictTranslator>();
        case dtXHTML_10_Transitional:
            return std::make_shared<TXHTML10TransitionalTranslator>();
        case dtXHTML_10_Strict:
            return std::make_shared<TXHTML10StrictTranslator>();
        case dtXHTML_Basic_10:
            return std::make_shared<TXHTMLBasic10Translator>();
        case dtXHTML_MP_10:
            return std::make_shared<TXHTMLMobileProfile10Translator>();
        case dtXHTML_11:
            return std::make_shared<TXHTML11Translator>();
        case dtXHTML_20:
            return std::make_shared<TXHTML20Translator>();
    }
    return nullptr;
}

}  // namespace kl
