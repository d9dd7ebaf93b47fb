// Behaviour every document type shares: numbers, font sizes, paragraph
// styles, style attributes, language attributes, the translator factory.
#include <gtest/gtest.h>

#include "converter/html/TranslatorBase.h"
#include "converter/html/XhtmlTranslators.h"

namespace kl {
namespace {

TEST(FormatGeneral, SignificantDigitsAndNotation) {
    static const struct {
        double value;
        int digits;
        const char* expected;
    } kCases[] = {
        {10 / 12.0, 2, "0.83"},
        {10 / 0.12, 3, "83.3"},
        {1.0, 2, "1"},
        {100.0, 3, "100"},
        {9.96, 2, "10"},
        {1000 / 12.0, 2, "83"},
        {1000 / 0.12, 3, "8.33E3"},
        {-10 / 12.0, 2, "-0.83"},
        {0.000001, 2, "1E-6"},
        {0.0, 2, "0"},
        {72 / 12.0, 2, "6"},
        {7 / 12.0, 2, "0.58"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(FormatGeneral(c.value, c.digits), c.expected);
    }
}

// Relative sizes are taken against 12: 10 gives 10/12 = 0.83em, and percent keeps three digits,
// 83.3%; points are passed through, negative ones too.
TEST(CustomTranslator, FontSizeStyleByScale) {
    static const struct {
        TFontSizeScale scale;
        int size;
        const char* expected;
    } kCases[] = {
        {fsPoint, 10, "font-size:10pt;"}, {fsEM, 10, "font-size:0.83em;"},     {fsEM, 12, "font-size:1em;"},
        {fsEX, 10, "font-size:0.83ex;"},  {fsPercent, 10, "font-size:83.3%;"}, {fsPercent, 12, "font-size:100%;"},
        {fsPoint, -3, "font-size:-3pt;"},
    };
    TXHTML10StrictTranslator t;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.expected);
        t.SetFontSizeScale(c.scale);
        EXPECT_EQ(t.FontSizeStyle(c.size), c.expected);
    }
}

// Twips become pixels at 15 per pixel, rounded away from zero: 720 gives 48, 16 gives 2, -10 gives
// -1.
TEST(CustomTranslator, ParagraphIndentsInPixelsRoundedAwayFromZero) {
    static const struct {
        std::int32_t left, right, first;
        std::uint8_t direction;
        const char* style;
    } kCases[] = {
        {720, 0, 0, 0, " style=\"margin-left:48px;\""},
        {-10, 0, 0, 0, " style=\"margin-left:-1px;\""},
        {1, 16, -15, 0, " style=\"margin-left:1px;margin-right:2px;text-indent:-1px;\""},
        {0, 0, 0, 1, " style=\"direction:rtl;\""},
        {0, 0, 0, 0, ""},
    };
    TXHTML10StrictTranslator t;
    t.SetParagraphDefaults("<p", "");
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.style);
        TParagraphProperties p;
        p.LeftIndent = c.left;
        p.RightIndent = c.right;
        p.FirstIndent = c.first;
        p.Direction = c.direction;
        // The start tag is indented four spaces, then CR LF and six spaces lead into the content.
        EXPECT_EQ(t.ParagraphStartTag(p), std::string("    <p") + c.style + ">\r\n      ");
    }
}

// The default style comes first, joined to the own style with ";"; extra attributes go before the
// style.
TEST(CustomTranslator, StyleAttributeJoinsDefaultStyleAndOwnStyle) {
    TXHTML10StrictTranslator t;
    EXPECT_EQ(t.StyleAttribute(""), "");
    EXPECT_EQ(t.StyleAttribute("color:red;"), " style=\"color:red;\"");
    t.SetParagraphDefaults("<p class=\"x\"", "margin:0");
    EXPECT_EQ(t.StyleAttribute(""), " style=\"margin:0\"");
    EXPECT_EQ(t.StyleAttribute("text-align:right;"), " style=\"margin:0;text-align:right;\"");
    EXPECT_EQ(t.ParagraphOpen("", " align=\"right\""),
              "    <p class=\"x\" align=\"right\" style=\"margin:0\">\r\n      ");
}

// XHTML 1.0 gives both attributes, XHTML 1.1 and 2.0 only xml:lang, HTML only lang; an empty code
// gives nothing at all.
TEST(CustomTranslator, LanguageAttributesPerFamily) {
    static const struct {
        TDocumentType type;
        const char* expected;
    } kCases[] = {
        {dtXHTML_10_Strict, " xml:lang=\"de\" lang=\"de\""},
        {dtXHTML_10_Transitional, " xml:lang=\"de\" lang=\"de\""},
        {dtXHTML_11, " xml:lang=\"de\""},
        {dtXHTML_20, " xml:lang=\"de\""},
        {dtHTML_401_Strict, " lang=\"de\""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(EnumName(c.type));
        auto t = CreateTranslator(c.type);
        EXPECT_EQ(t->LanguageAttributes("de"), c.expected);
        EXPECT_EQ(t->LanguageAttributes(""), "");
    }
    // A language code cannot break out of its attribute.
    EXPECT_EQ(CreateTranslator(dtHTML_401_Strict)->LanguageAttributes("a\"b"), " lang=\"a&quot;b\"");
}

TEST(CustomTranslator, FactoryGivesEachTypeItsClass) {
    // XHTML types are those from dtXHTML_10_Transitional upward in the enum; every type shares the
    // same content indent.
    for (int i = 0; i < kDocumentTypeCount; ++i) {
        auto type = static_cast<TDocumentType>(i);
        SCOPED_TRACE(EnumName(type));
        auto t = CreateTranslator(type);
        ASSERT_NE(t, nullptr);
        const bool xhtml = type >= dtXHTML_10_Transitional;
        EXPECT_EQ(t->IsXHTML(), xhtml);
        EXPECT_EQ(t->IsTransitional(), type == dtXHTML_10_Transitional || type == dtHTML_401_Transitional);
        EXPECT_EQ(t->RequiresDocType(), type == dtXHTML_11 || type == dtXHTML_20);
        EXPECT_EQ(t->ContentIndent(), "      ");
    }
    // An enum value with no translator gives null rather than a default one.
    EXPECT_EQ(CreateTranslator(static_cast<TDocumentType>(8)), nullptr);
}

}  // namespace
}  // namespace kl
