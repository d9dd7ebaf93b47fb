// The two HTML 4.01 document types.
#pragma once

#include "converter/html/TranslatorBase.h"

namespace kl {

// Shared base for the HTML types: with IsXHTML false, EncodeAttribute keeps named references such
// as "&nbsp;" and HeadText leaves out the XML declaration.
class THTMLTranslator : public TCustomTranslator {
public:
    [[nodiscard]] std::string Encode(std::u16string_view text) const override;
    [[nodiscard]] std::string HtmlStartTag() const override { return "<html>"; }
    // HeadText appends this to its meta and link tags, so they end in a plain ">".
    [[nodiscard]] std::string EmptyTagEnd() const override { return ">"; }
    [[nodiscard]] bool IsXHTML() const override { return false; }
};

// Keeps presentational markup: ParagraphStartTag adds an align attribute next to the CSS style.
class THTML401TransitionalTranslator : public THTMLTranslator {
public:
    [[nodiscard]] std::string DocTypeDeclaration() const override;
    [[nodiscard]] std::string DocTypeName() const override { return "HTML 4.01 Transitional"; }
    [[nodiscard]] std::string ParagraphStartTag(const TParagraphProperties& props) const override;
    [[nodiscard]] bool IsTransitional() const override { return true; }
};

// Alignment goes through CSS only, and the br element and the a element's target are not allowed
// here.
class THTML401StrictTranslator : public THTMLTranslator {
public:
    [[nodiscard]] std::string DocTypeDeclaration() const override;
    [[nodiscard]] std::string DocTypeName() const override { return "HTML 4.01 Strict"; }
    [[nodiscard]] std::string ParagraphStartTag(const TParagraphProperties& props) const override;
    [[nodiscard]] bool IsTransitional() const override { return false; }
    [[nodiscard]] bool IsElementSupported(std::string_view element) const override;
    [[nodiscard]] bool IsAttributeSupported(std::string_view element, std::string_view attribute) const override;
};

}  // namespace kl
