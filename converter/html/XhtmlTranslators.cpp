/*
 * Holds the behaviour specific to the XHTML types: their DOCTYPE declarations, the namespaced html
 * start tag, escaping with &apos;, and each type's paragraph tag and element and attribute limits.
 * The classes form a chain. XHTML 1.1 keeps Strict's paragraph tag and br rule and adds a ban on
 * lang, and 2.0 inherits all of 1.1 but for its DOCTYPE and html tag. Basic keeps only bold and
 * italic markup and plain paragraphs; Mobile Profile inherits that but reports every element
 * supported.
 */
#include "converter/html/XhtmlTranslators.h"

#include "common/StringList.h"

namespace kl {
namespace {

std::string DocType(const char* publicId, const char* systemId) {
    // Both identifiers are inserted without escaping; every caller passes a fixed literal.
    return std::string("<!DOCTYPE html PUBLIC \"") + publicId + "\" \"" + systemId + "\">";
}

bool IsTargetOnA(std::string_view element, std::string_view attribute) {
    // Shared by Strict, 1.1 and Basic, which reject only the target attribute of a.
    return SameTextAscii(element, "a") && SameTextAscii(attribute, "target");
}

}  // namespace

// xml is true, so apostrophes become &apos;.
std::string TXHTMLTranslator::Encode(std::u16string_view text) const { return EncodeText(text, true); }

std::string TXHTMLTranslator::HtmlStartTag() const { return "<html xmlns=\"http://www.w3.org/1999/xhtml\">"; }

// --- XHTML 1.0 Transitional ---
std::string TXHTML10TransitionalTranslator::DocTypeDeclaration() const {
    return DocType("-//W3C//DTD XHTML 1.0 Transitional//EN", "http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd");
}

std::string TXHTML10TransitionalTranslator::ParagraphStartTag(const TParagraphProperties& props) const {
    const std::string css = ParagraphStyle(props);
    switch (props.Alignment) {
        case 1:
            // Right and center alignment go in the align attribute; CSS carries only the indents
            // and direction.
            return ParagraphOpen(css, " align=\"right\"");
        case 2:
            return ParagraphOpen(css, " align=\"center\"");
        // The transitional DTD's align has no justify for p: CSS instead.
        case 3:
            return ParagraphOpen("text-align:justify;" + css, "");
        default:
            // Left, and any other value, gets no align attribute.
            return ParagraphOpen(css, "");
    }
}

// --- XHTML 1.0 Strict ---
std::string TXHTML10StrictTranslator::DocTypeDeclaration() const {
    return DocType("-//W3C//DTD XHTML 1.0 Strict//EN", "http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd");
}

std::string TXHTML10StrictTranslator::ParagraphStartTag(const TParagraphProperties& props) const {
    return CssAlignedStartTag(props);
}

bool TXHTML10StrictTranslator::IsElementSupported(std::string_view element) const {
    // br is the only element reported as unsupported; 1.1 and 2.0 inherit this.
    return !SameTextAscii(element, "br");
}

bool TXHTML10StrictTranslator::IsAttributeSupported(std::string_view element, std::string_view attribute) const {
    return !IsTargetOnA(element, attribute);
}

// --- XHTML 1.1 ---
std::string TXHTML11Translator::DocTypeDeclaration() const {
    return DocType("-//W3C//DTD XHTML 1.1//EN", "http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd");
}

bool TXHTML11Translator::IsAttributeSupported(std::string_view element, std::string_view attribute) const {
    // Replaces Strict's rule entirely, so it repeats the target check. Rejecting lang makes
    // LanguageAttributes write only xml:lang.
    return !IsTargetOnA(element, attribute) && !SameTextAscii(attribute, "lang");
}

// --- XHTML 2.0 ---
std::string TXHTML20Translator::DocTypeDeclaration() const {
    return DocType("-//W3C//DTD XHTML 2.0//EN", "http://www.w3.org/MarkUp/DTD/xhtml2.dtd");
}

std::string TXHTML20Translator::HtmlStartTag() const {
    // The start tag spans three lines joined by CR LF, with the schema location split inside its
    // attribute value.
    return "<html xmlns=\"http://www.w3.org/2002/06/xhtml2/\"\r\n"
           "      xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\r\n"
           "      xsi:schemaLocation=\"http://www.w3.org/2002/06/xhtml2/\r\n"
           "                          http://www.w3.org/MarkUp/SCHEMA/xhtml2.xsd\">";
}

// --- XHTML Basic 1.0 ---
std::string TXHTMLBasic10Translator::DocTypeDeclaration() const {
    return DocType("-//W3C//DTD XHTML Basic 1.0//EN", "http://www.w3.org/TR/xhtml-basic/xhtml-basic10.dtd");
}

std::string TXHTMLBasic10Translator::FormatCharacters(std::string text, const TCharacterProperties& props) const {
    // Bold is wrapped first, so bold italic gives "<em><strong>x</strong></em>". Fonts, colours,
    // sizes, direction and language are dropped.
    if (props.Style & kStyleBold) text = "<strong>" + text + "</strong>";
    if (props.Style & kStyleItalic) text = "<em>" + text + "</em>";
    return text;
}

std::string TXHTMLBasic10Translator::ParagraphStartTag(const TParagraphProperties&) const {
    // Alignment and indents are ignored, but StyleAttribute still adds the paragraph default style
    // if one is set.
    return ParagraphOpen("", "");
}

bool TXHTMLBasic10Translator::IsElementSupported(std::string_view element) const {
    // Only the style element is reported as unsupported.
    return !SameTextAscii(element, "style");
}

bool TXHTMLBasic10Translator::IsAttributeSupported(std::string_view element, std::string_view attribute) const {
    return !IsTargetOnA(element, attribute);
}

// --- XHTML Mobile Profile 1.0 ---
std::string TXHTMLMobileProfile10Translator::DocTypeDeclaration() const {
    return DocType("-//WAPFORUM//DTD XHTML Mobile 1.0//EN", "http://www.wapforum.org/DTD/xhtml-mobile10.dtd");
}

}  // namespace kl
