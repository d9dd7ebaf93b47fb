// The two HTML 4.01 document types.
#include <gtest/gtest.h>

#include "converter/html/HtmlTranslators.h"

namespace kl {
namespace {

// Encode uses named entities for <, &, " and >, leaves apostrophes as they are, and writes
// non-ASCII as one decimal reference per code point. So the emoji becomes 128512, not two
// surrogates. Control character U+0001 is dropped.
TEST(HtmlTranslator, EncodeKeepsApostrophes) {
    static const struct {
        const char16_t* text;
        const char* expected;
    } kCases[] = {
        {u"a<b & \"c\" 'd' > \u00e9", "a&lt;b &amp; &quot;c&quot; 'd' &gt; &#233;"},
        {u"x\U0001F600y", "x&#128512;y"},
        {u"a\x01"
         u"b",
         "ab"},
    };
    THTML401StrictTranslator t;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(t.Encode(c.text), c.expected);
    }
}

// The two 4.01 translators differ only in their doctype line and name. Both use a plain html start
// tag and ">" to end an empty tag, are not XHTML and report no required doctype.
TEST(HtmlTranslator, FrameLines) {
    THTML401TransitionalTranslator loose;
    THTML401StrictTranslator strict;
    EXPECT_EQ(loose.DocTypeDeclaration(),
              "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
              "\"http://www.w3.org/TR/html4/loose.dtd\">");
    EXPECT_EQ(strict.DocTypeDeclaration(),
              "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" "
              "\"http://www.w3.org/TR/html4/strict.dtd\">");
    EXPECT_EQ(loose.DocTypeName(), "HTML 4.01 Transitional");
    EXPECT_EQ(strict.DocTypeName(), "HTML 4.01 Strict");
    for (const THTMLTranslator* t : {static_cast<THTMLTranslator*>(&loose), static_cast<THTMLTranslator*>(&strict)}) {
        EXPECT_EQ(t->HtmlStartTag(), "<html>");
        EXPECT_EQ(t->EmptyTagEnd(), ">");
        EXPECT_FALSE(t->IsXHTML());
        EXPECT_FALSE(t->RequiresDocType());
    }
}

// Transitional output uses the align attribute and strict output uses a text-align style, while
// alignment 0 gives a bare <p>. Each tag comes out after four spaces and before CRLF plus six
// spaces.
TEST(HtmlTranslator, ParagraphAlignment) {
    static const struct {
        bool transitional;
        std::uint8_t alignment;
        const char* expected;
    } kCases[] = {
        {true, 1, "<p align=\"right\">"},
        {true, 2, "<p align=\"center\">"},
        {true, 3, "<p align=\"justify\">"},
        {true, 0, "<p>"},
        {false, 1, "<p style=\"text-align:right;\">"},
        {false, 3, "<p style=\"text-align:justify;\">"},
    };
    THTML401TransitionalTranslator loose;
    THTML401StrictTranslator strict;
    // Both translators get the same paragraph defaults, so only the alignment markup differs
    // between them.
    loose.SetParagraphDefaults("<p", "");
    strict.SetParagraphDefaults("<p", "");
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.expected);
        TParagraphProperties p;
        p.Alignment = c.alignment;
        const IQxTranslator& t = c.transitional ? static_cast<const IQxTranslator&>(loose) : strict;
        EXPECT_EQ(t.ParagraphStartTag(p), std::string("    ") + c.expected + "\r\n      ");
    }
}

// Transitional output wraps bold in <b> inside a lang span. Strict output puts bold in the span's
// style attribute, broken by CRLF and indent. Strict rejects the br element and target on a, and
// transitional accepts target.
TEST(HtmlTranslator, CharacterMarkupAndSupport) {
    TCharacterProperties p;
    p.Style = kStyleBold;
    p.Language = "en";
    EXPECT_EQ(THTML401TransitionalTranslator().FormatCharacters("x", p), "<span lang=\"en\"><b>x</b></span>");
    EXPECT_EQ(THTML401StrictTranslator().FormatCharacters("x", p),
              "<span style=\r\n      \"font-weight:bold;\" lang=\"en\">x</span>");
    EXPECT_FALSE(THTML401StrictTranslator().IsElementSupported("br"));
    EXPECT_FALSE(THTML401StrictTranslator().IsAttributeSupported("a", "target"));
    EXPECT_TRUE(THTML401TransitionalTranslator().IsAttributeSupported("a", "target"));
}

}  // namespace
}  // namespace kl
