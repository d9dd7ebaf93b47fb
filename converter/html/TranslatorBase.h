// The translator interface: everything that differs between the eight
// document types (escaping, DOCTYPE, html start tag, empty-tag end, character
// and paragraph markup, supported elements and attributes, font sizes).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "converter/ConverterTypes.h"
#include "converter/document/DocumentInterfaces.h"

namespace kl {

class IQxTranslator {
public:
    virtual ~IQxTranslator() = default;

    // " xml:lang=.. lang=.." as the type allows; empty for an empty code.
    [[nodiscard]] virtual std::string LanguageAttributes(std::string_view lang) const = 0;
    // Wide text to ASCII markup: entities for the markup characters, numeric
    // references above 127; characters XML cannot carry are dropped.
    [[nodiscard]] virtual std::string Encode(std::u16string_view text) const = 0;
    // Wraps already escaped text in the run's character markup.
    [[nodiscard]] virtual std::string FormatCharacters(std::string text, const TCharacterProperties& props) const = 0;
    [[nodiscard]] virtual std::string EmptyTagEnd() const = 0;
    [[nodiscard]] virtual std::string DocTypeDeclaration() const = 0;
    // "font-size:..;" in the current scale.
    [[nodiscard]] virtual std::string FontSizeStyle(int size) const = 0;
    [[nodiscard]] virtual std::string ContentIndent() const = 0;
    // Four spaces, the paragraph tag start, attributes, style, ">", CR LF, content indent.
    [[nodiscard]] virtual std::string ParagraphOpen(std::string_view style, std::string_view attributes) const = 0;
    [[nodiscard]] virtual std::string ParagraphStartTag(const TParagraphProperties& props) const = 0;
    [[nodiscard]] virtual std::string HtmlStartTag() const = 0;
    // " style=\"..\"" from the paragraph default style plus `style`; empty when both are.
    [[nodiscard]] virtual std::string StyleAttribute(std::string_view style) const = 0;
    [[nodiscard]] virtual bool IsTransitional() const = 0;
    [[nodiscard]] virtual bool IsXHTML() const = 0;
    [[nodiscard]] virtual bool RequiresDocType() const = 0;
    virtual void SetFontSizeScale(TFontSizeScale scale) = 0;
    virtual void SetParagraphDefaults(std::string tagStart, std::string style) = 0;
    [[nodiscard]] virtual bool IsElementSupported(std::string_view element) const = 0;
    [[nodiscard]] virtual bool IsAttributeSupported(std::string_view element, std::string_view attribute) const = 0;
    // Display name, as "XHTML 1.0 Strict".
    [[nodiscard]] virtual std::string DocTypeName() const = 0;
};

// Shared behaviour of all document types; the families override the rest.
class TCustomTranslator : public IQxTranslator {
public:
    [[nodiscard]] std::string LanguageAttributes(std::string_view lang) const override;
    [[nodiscard]] std::string FontSizeStyle(int size) const override;
    [[nodiscard]] std::string ContentIndent() const override { return "      "; }
    [[nodiscard]] std::string ParagraphOpen(std::string_view style, std::string_view attributes) const override;
    [[nodiscard]] std::string StyleAttribute(std::string_view style) const override;
    [[nodiscard]] bool RequiresDocType() const override { return false; }
    void SetFontSizeScale(TFontSizeScale scale) override { FFontSizeScale = scale; }
    void SetParagraphDefaults(std::string tagStart, std::string style) override;
    [[nodiscard]] bool IsElementSupported(std::string_view) const override { return true; }
    [[nodiscard]] bool IsAttributeSupported(std::string_view, std::string_view) const override { return true; }
    // The shared character markup: presentational tags in transitional
    // types, CSS otherwise, then font, colours, size, direction, language.
    [[nodiscard]] std::string FormatCharacters(std::string text, const TCharacterProperties& props) const override;

    [[nodiscard]] TFontSizeScale FontSizeScale() const noexcept { return FFontSizeScale; }
    [[nodiscard]] const std::string& ParagraphTagStart() const noexcept { return FParagraphTagStart; }
    [[nodiscard]] const std::string& ParagraphDefaultStyle() const noexcept { return FParagraphDefaultStyle; }

protected:
    // Escapes with or without "&apos;" (XML needs it in attributes, HTML 4 has no such entity).
    [[nodiscard]] static std::string EncodeText(std::u16string_view text, bool xml);
    // margin-left/right, text-indent in pixels and direction of a paragraph.
    [[nodiscard]] static std::string ParagraphStyle(const TParagraphProperties& props);
    // CSS text-align variant: "text-align:..;" in front of the paragraph style.
    [[nodiscard]] std::string CssAlignedStartTag(const TParagraphProperties& props) const;

private:
    std::string FParagraphTagStart;
    std::string FParagraphDefaultStyle;
    TFontSizeScale FFontSizeScale = fsPoint;
};

// A new translator of the class for `type`; nullptr for a value outside the eight.
[[nodiscard]] std::shared_ptr<IQxTranslator> CreateTranslator(TDocumentType type);

// Number in the general format with `digits` significant digits, "." as
// decimal separator, trailing zeros dropped (0.83, 83.3, 1, 1.2E-6).
[[nodiscard]] std::string FormatGeneral(double value, int digits);

}  // namespace kl
