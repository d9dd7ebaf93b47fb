// The six XHTML document types.
#pragma once

#include "converter/html/TranslatorBase.h"

namespace kl {

// The shared base of the six XHTML types: Encode with &apos;, the xmlns html tag, " />" empty
// tags, and IsXHTML true so that LanguageAttributes adds xml:lang. DOCTYPE, paragraph tag, name
// and IsTransitional are left to the subclasses.
class TXHTMLTranslator : public TCustomTranslator {
public:
    [[nodiscard]] std::string Encode(std::u16string_view text) const override;
    [[nodiscard]] std::string HtmlStartTag() const override;
    // The space before the slash is part of every empty tag written for these types.
    [[nodiscard]] std::string EmptyTagEnd() const override { return " />"; }
    [[nodiscard]] bool IsXHTML() const override { return true; }
};

class TXHTML10TransitionalTranslator : public TXHTMLTranslator {
public:
    [[nodiscard]] std::string DocTypeDeclaration() const override;
    [[nodiscard]] std::string DocTypeName() const override { return "XHTML 1.0 Transitional"; }
    [[nodiscard]] std::string ParagraphStartTag(const TParagraphProperties& props) const override;
    // True makes the shared FormatCharacters use b, i, u, strike, sub and sup tags instead of CSS.
    [[nodiscard]] bool IsTransitional() const override { return true; }
};

class TXHTML10StrictTranslator : public TXHTMLTranslator {
public:
    [[nodiscard]] std::string DocTypeDeclaration() const override;
    [[nodiscard]] std::string DocTypeName() const override { return "XHTML 1.0 Strict"; }
    [[nodiscard]] std::string ParagraphStartTag(const TParagraphProperties& props) const override;
    // False sends bold, italic, underline, strikeout and sub or super through the span's CSS.
    [[nodiscard]] bool IsTransitional() const override { return false; }
    [[nodiscard]] bool IsElementSupported(std::string_view element) const override;
    [[nodiscard]] bool IsAttributeSupported(std::string_view element, std::string_view attribute) const override;
};

// Inherits Strict's CSS-aligned paragraphs, br rule and non-transitional markup, and replaces the
// attribute rule.
class TXHTML11Translator : public TXHTML10StrictTranslator {
public:
    [[nodiscard]] std::string DocTypeDeclaration() const override;
    [[nodiscard]] std::string DocTypeName() const override { return "XHTML 1.1"; }
    [[nodiscard]] bool IsAttributeSupported(std::string_view element, std::string_view attribute) const override;
    // Overrides the base's false; 2.0 inherits it too.
    [[nodiscard]] bool RequiresDocType() const override { return true; }
};

// Changes only the DOCTYPE, name and html start tag; 1.1's restrictions on lang, target and br all
// carry over.
class TXHTML20Translator : public TXHTML11Translator {
public:
    [[nodiscard]] std::string DocTypeDeclaration() const override;
    [[nodiscard]] std::string DocTypeName() const override { return "XHTML 2.0"; }
    [[nodiscard]] std::string HtmlStartTag() const override;
};

class TXHTMLBasic10Translator : public TXHTMLTranslator {
public:
    [[nodiscard]] std::string DocTypeDeclaration() const override;
    [[nodiscard]] std::string DocTypeName() const override { return "XHTML Basic 1.0"; }
    // strong and em only: the type has no style attribute.
    [[nodiscard]] std::string FormatCharacters(std::string text, const TCharacterProperties& props) const override;
    [[nodiscard]] std::string ParagraphStartTag(const TParagraphProperties& props) const override;
    // Not read by this class's own FormatCharacters, which never calls the shared one.
    [[nodiscard]] bool IsTransitional() const override { return false; }
    [[nodiscard]] bool IsElementSupported(std::string_view element) const override;
    [[nodiscard]] bool IsAttributeSupported(std::string_view element, std::string_view attribute) const override;
};

// Keeps Basic's bold and italic markup, plain paragraphs and target rule.
class TXHTMLMobileProfile10Translator : public TXHTMLBasic10Translator {
public:
    [[nodiscard]] std::string DocTypeDeclaration() const override;
    [[nodiscard]] std::string DocTypeName() const override { return "XHTML Mobile 1.0"; }
    // Every element is reported supported, including the style element that Basic rejects.
    [[nodiscard]] bool IsElementSupported(std::string_view) const override { return true; }
};

}  // namespace kl
