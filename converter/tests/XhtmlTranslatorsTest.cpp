// The six XHTML document types: escaping, frame lines, character and
// paragraph markup, supported elements and attributes.
#include <gtest/gtest.h>

#include "converter/html/XhtmlTranslators.h"

namespace kl {
namespace {

// The non-ASCII characters become decimal references: 0xE9 gives &#233; and 0x20AC gives &#8364;.
// A surrogate pair becomes one reference for its code point, and a lone surrogate becomes
// &#65533;. Controls other than tab, LF and CR are dropped, and so are 0xFFFE and 0xFFFF. The last
// case shows that existing entities are not recognised, so encoding twice escapes the ampersand
// again.
TEST(XhtmlTranslator, EncodeEscapesForXml) {
    static const struct {
        const char16_t* text;
        const char* expected;
    } kCases[] = {
        {u"a<b & \"c\" 'd' > \u00e9", "a&lt;b &amp; &quot;c&quot; &apos;d&apos; &gt; &#233;"},
        {u"plain ASCII ~ 123", "plain ASCII ~ 123"},
        {u"\u20ac\u65e5", "&#8364;&#26085;"},
        // A character outside the BMP is one reference, not two surrogates.
        {u"x\U0001F600y", "x&#128512;y"},
        // A lone surrogate cannot be written at all.
        {u"a\xd800"
         u"b",
         "a&#65533;b"},
        // Control characters are not allowed in XML; tab, LF and CR are.
        {u"a\x01\x08\x0b\x1f"
         u"b\t\n\r",
         "ab\t\n\r"},
        {u"\xfffe\xffff", ""},
        {u"&amp;", "&amp;amp;"},
    };
    // Encode is checked only on the strict translator.
    TXHTML10StrictTranslator t;
    for (const auto& c : kCases) {
        // The expected output names the failing case; the case whose output is empty shows an
        // empty trace.
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(t.Encode(c.text), c.expected);
    }
}

// Each of the six types made by CreateTranslator must give its exact declaration and name, and
// every one closes empty elements with " />".
TEST(XhtmlTranslator, DocTypeAndHtmlStartTag) {
    static const struct {
        TDocumentType type;
        const char* doctype;
        const char* name;
    } kCases[] = {
        {dtXHTML_10_Transitional,
         "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
         "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">",
         "XHTML 1.0 Transitional"},
        {dtXHTML_10_Strict,
         "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
         "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">",
         "XHTML 1.0 Strict"},
        {dtXHTML_Basic_10,
         "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML Basic 1.0//EN\" "
         "\"http://www.w3.org/TR/xhtml-basic/xhtml-basic10.dtd\">",
         "XHTML Basic 1.0"},
        {dtXHTML_MP_10,
         "<!DOCTYPE html PUBLIC \"-//WAPFORUM//DTD XHTML Mobile 1.0//EN\" "
         "\"http://www.wapforum.org/DTD/xhtml-mobile10.dtd\">",
         "XHTML Mobile 1.0"},
        {dtXHTML_11,
         "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
         "\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">",
         "XHTML 1.1"},
        {dtXHTML_20,
         "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 2.0//EN\" "
         "\"http://www.w3.org/MarkUp/DTD/xhtml2.dtd\">",
         "XHTML 2.0"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        auto t = CreateTranslator(c.type);
        EXPECT_EQ(t->DocTypeDeclaration(), c.doctype);
        EXPECT_EQ(t->DocTypeName(), c.name);
        EXPECT_EQ(t->EmptyTagEnd(), " />");
        // XHTML 2.0 is skipped here because its start tag differs; it is checked below on a
        // directly built translator.
        if (c.type != dtXHTML_20) {
            EXPECT_EQ(t->HtmlStartTag(), "<html xmlns=\"http://www.w3.org/1999/xhtml\">");
        }
    }
    // The 2.0 start tag carries schema attributes spread over several lines joined by CRLF.
    EXPECT_EQ(TXHTML20Translator().HtmlStartTag(),
              "<html xmlns=\"http://www.w3.org/2002/06/xhtml2/\"\r\n"
              "      xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\r\n"
              "      xsi:schemaLocation=\"http://www.w3.org/2002/06/xhtml2/\r\n"
              "                          http://www.w3.org/MarkUp/SCHEMA/xhtml2.xsd\">");
}

// Only Style and VerticalAlign are set. Going by the expectations, valign 1 gives subscript and 2
// superscript.
TCharacterProperties Props(std::uint8_t style, std::uint8_t valign = 0) {
    TCharacterProperties p;
    p.Style = style;
    p.VerticalAlign = valign;
    return p;
}

// Transitional nests elements innermost-first as b, i, u, strike, then sub or sup, and puts the
// remaining properties in a span style. Strict and 1.1 put everything in CSS. Basic and Mobile
// keep only strong and em and drop the rest. 1.1 writes xml:lang alone, where the others also
// write lang. The style attribute always starts with CRLF and six spaces before its quote.
TEST(XhtmlTranslator, CharacterMarkupPerType) {
    // Every property is set here. Background and highlight both become background-color,
    // background first, and FontSize 10 is written as 10pt.
    TCharacterProperties full = Props(kStyleBold | kStyleItalic | kStyleUnderline | kStyleStrikeout, 2);
    full.FontName = "Arial,Helvetica,sans-serif";
    full.Color = "#ff0000";
    full.BackgroundColor = "#00ff00";
    full.HighlightColor = "#ffff00";
    full.FontSize = 10;
    full.Direction = 1;
    full.Language = "de";
    // Only Language is set, so the span holds only the language attributes and no style.
    TCharacterProperties lang;
    lang.Language = "fr";
    static const struct {
        const char* title;
        TDocumentType type;
        TCharacterProperties props;
        const char* expected;
    } kCases[] = {
        {"bold italic transitional", dtXHTML_10_Transitional, Props(kStyleBold | kStyleItalic), "<i><b>x</b></i>"},
        {"bold italic strict", dtXHTML_10_Strict, Props(kStyleBold | kStyleItalic),
         "<span style=\r\n      \"font-weight:bold;font-style:italic;\">x</span>"},
        {"underline and strikeout strict", dtXHTML_11, Props(kStyleUnderline | kStyleStrikeout),
         "<span style=\r\n      \"text-decoration:underline;text-decoration:line-through;\">x</span>"},
        {"subscript transitional", dtXHTML_10_Transitional, Props(kStyleStrikeout, 1), "<sub><strike>x</strike></sub>"},
        {"everything strict", dtXHTML_10_Strict, full,
         "<span style=\r\n      \"font-weight:bold;font-style:italic;text-decoration:underline;"
         "text-decoration:line-through;vertical-align:super;font-family:Arial,Helvetica,sans-serif;"
         "color:#ff0000;background-color:#00ff00;background-color:#ffff00;font-size:10pt;"
         "direction:rtl;\" xml:lang=\"de\" lang=\"de\">x</span>"},
        {"everything transitional", dtXHTML_10_Transitional, full,
         "<span style=\r\n      \"font-family:Arial,Helvetica,sans-serif;color:#ff0000;"
         "background-color:#00ff00;background-color:#ffff00;font-size:10pt;direction:rtl;\""
         " xml:lang=\"de\" lang=\"de\"><sup><strike><u><i><b>x</b></i></u></strike></sup></span>"},
        {"language only", dtXHTML_10_Strict, lang, "<span xml:lang=\"fr\" lang=\"fr\">x</span>"},
        {"language only 1.1", dtXHTML_11, lang, "<span xml:lang=\"fr\">x</span>"},
        {"basic keeps strong and em only", dtXHTML_Basic_10, full, "<em><strong>x</strong></em>"},
        {"mobile keeps strong and em only", dtXHTML_MP_10, Props(kStyleBold), "<strong>x</strong>"},
        {"nothing set", dtXHTML_10_Strict, Props(0), "x"},
    };
    // Every case formats the same "x", so the expected strings differ only in markup.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(CreateTranslator(c.type)->FormatCharacters("x", c.props), c.expected);
    }
}

// Quote and angle brackets in a font name are escaped inside the style value, so the name cannot
// end the attribute or open an element.
TEST(XhtmlTranslator, FontNameCannotBreakOutOfTheStyleAttribute) {
    TCharacterProperties p;
    p.FontName = "Evil\"><script>";
    EXPECT_EQ(TXHTML10StrictTranslator().FormatCharacters("x", p),
              "<span style=\r\n      \"font-family:Evil&quot;&gt;&lt;script&gt;;\">x</span>");
}

// Alignment 0 writes nothing, 1 right, 2 center and 3 justify. Transitional uses the align
// attribute for right and center but CSS for justify. Strict, 1.1 and 2.0 use text-align, while
// Basic and Mobile drop alignment and indent.
TEST(XhtmlTranslator, ParagraphStartTagByAlignment) {
    static const struct {
        TDocumentType type;
        std::uint8_t alignment;
        const char* expected;
    } kCases[] = {
        {dtXHTML_10_Transitional, 0, "<p style=\"margin-left:1px;\">"},
        {dtXHTML_10_Transitional, 1, "<p align=\"right\" style=\"margin-left:1px;\">"},
        {dtXHTML_10_Transitional, 2, "<p align=\"center\" style=\"margin-left:1px;\">"},
        {dtXHTML_10_Transitional, 3, "<p style=\"text-align:justify;margin-left:1px;\">"},
        {dtXHTML_10_Strict, 1, "<p style=\"text-align:right;margin-left:1px;\">"},
        {dtXHTML_11, 2, "<p style=\"text-align:center;margin-left:1px;\">"},
        {dtXHTML_20, 3, "<p style=\"text-align:justify;margin-left:1px;\">"},
        {dtXHTML_20, 0, "<p style=\"margin-left:1px;\">"},
        {dtXHTML_Basic_10, 2, "<p>"},
        {dtXHTML_MP_10, 3, "<p>"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(EnumName(c.type)) + " " + std::to_string(c.alignment));
        auto t = CreateTranslator(c.type);
        // No default style, so any style attribute comes only from the paragraph's own properties.
        t->SetParagraphDefaults("<p", "");
        TParagraphProperties p;
        p.Alignment = c.alignment;
        // An indent of 15 is expected as margin-left:1px, so the value is scaled down, not written
        // as it is.
        p.LeftIndent = 15;
        // Every start tag is preceded by four spaces and followed by CRLF and six spaces.
        EXPECT_EQ(t->ParagraphStartTag(p), std::string("    ") + c.expected + "\r\n      ");
    }
    // Basic ignores the paragraph's own properties but keeps the default style.
    TXHTMLBasic10Translator basic;
    // The class and the default style from the defaults survive, even though Basic drops alignment
    // and indent.
    basic.SetParagraphDefaults("<p class=\"c\"", "margin:0");
    EXPECT_EQ(basic.ParagraphStartTag(TParagraphProperties{}), "    <p class=\"c\" style=\"margin:0\">\r\n      ");
}

// Each row states, per type, support for the br and style elements, target on a, and lang on any
// element.
TEST(XhtmlTranslator, SupportedElementsAndAttributes) {
    static const struct {
        TDocumentType type;
        bool br, style, targetOnA, lang;
    } kCases[] = {
        {dtXHTML_10_Transitional, true, true, true, true}, {dtXHTML_10_Strict, false, true, false, true},
        {dtXHTML_11, false, true, false, false},           {dtXHTML_20, false, true, false, false},
        {dtXHTML_Basic_10, true, false, false, true},      {dtXHTML_MP_10, true, true, false, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(EnumName(c.type));
        auto t = CreateTranslator(c.type);
        EXPECT_EQ(t->IsElementSupported("br"), c.br);
        EXPECT_EQ(t->IsElementSupported("style"), c.style);
        EXPECT_EQ(t->IsAttributeSupported("a", "target"), c.targetOnA);
        // Every type accepts target on p, so the per-type answer for target holds for a only.
        EXPECT_TRUE(t->IsAttributeSupported("p", "target"));
        // An empty element name asks about lang in general; 1.1 and 2.0 answer no.
        EXPECT_EQ(t->IsAttributeSupported("", "lang"), c.lang);
    }
}

}  // namespace
}  // namespace kl
