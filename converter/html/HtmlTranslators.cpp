/*
 * Implements the two HTML 4.01 translators: the shared text encoding, each type's DOCTYPE, and how
 * paragraph alignment is written. Transitional writes it as an align attribute; Strict hands it to
 * CSS. Strict also reports br elements and a link's target attribute as unsupported.
 */
#include "converter/html/HtmlTranslators.h"

#include "common/StringList.h"

namespace kl {
namespace {

std::string DocType(const char* publicId, const char* systemId) {
    return std::string("<!DOCTYPE HTML PUBLIC \"") + publicId + "\" \"" + systemId + "\">";
}

}  // namespace

std::string THTMLTranslator::Encode(std::u16string_view text) const { return EncodeText(text, false); }

// --- HTML 4.01 Transitional ---
std::string THTML401TransitionalTranslator::DocTypeDeclaration() const {
    return DocType("-//W3C//DTD HTML 4.01 Transitional//EN", "http://www.w3.org/TR/html4/loose.dtd");
}

std::string THTML401TransitionalTranslator::ParagraphStartTag(const TParagraphProperties& props) const {
    const std::string css = ParagraphStyle(props);
    // Alignment 1, 2 and 3 give right, center and justify; 0 and any other value add no align
    // attribute, leaving the left default.
    switch (props.Alignment) {
        case 1:
            return ParagraphOpen(css, " align=\"right\"");
        case 2:
            return ParagraphOpen(css, " align=\"center\"");
        case 3:
            return ParagraphOpen(css, " align=\"justify\"");
        default:
            return ParagraphOpen(css, "");
    }
}

// --- HTML 4.01 Strict ---
std::string THTML401StrictTranslator::DocTypeDeclaration() const {
    return DocType("-//W3C//DTD HTML 4.01//EN", "http://www.w3.org/TR/html4/strict.dtd");
}

std::string THTML401StrictTranslator::ParagraphStartTag(const TParagraphProperties& props) const {
    return CssAlignedStartTag(props);
}

bool THTML401StrictTranslator::IsElementSupported(std::string_view element) const {
    // Case is ignored, so "BR" is refused too; every other element is reported supported.
    return !SameTextAscii(element, "br");
}

bool THTML401StrictTranslator::IsAttributeSupported(std::string_view element, std::string_view attribute) const {
    // Only target on an a element is refused, which makes TargetAttribute drop target="_blank"
    // under this type.
    return !(SameTextAscii(element, "a") && SameTextAscii(attribute, "target"));
}

}  // namespace kl
