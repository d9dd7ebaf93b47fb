/*
 * Tests for TQxWriter, which turns bytes from WriteChar, text from WriteText and formatting calls
 * into a tree of paragraphs and runs, checked through the dump from test::DumpTree. Each test gets
 * a fresh converter and writer from the fixture. Options set on FConverter decide which character
 * properties the writer keeps. The cases check when a new run starts, how tab runs share text and
 * property records, and how the reset and restore calls treat the current paragraph and character
 * records.
 */
#include <gtest/gtest.h>

#include "TreeDump.h"
#include "converter/Converter.h"
#include "converter/document/DocumentBuilder.h"

namespace kl {
namespace {

class QxWriterTest : public ::testing::Test {
protected:
    // The dump has one "P" line per paragraph, followed by its paragraph properties, and one
    // indented line per run: the quoted text, then the run's properties.
    std::string Tree() { return test::DumpTree(*FWriter->GetDocument()); }
    // Each char is cast to uint8_t so that bytes above 0x7F reach WriteChar as 0x80..0xFF rather
    // than as negative values where char is signed.
    void Write(std::string_view bytes) {
        for (const char b : bytes) FWriter->WriteChar(static_cast<std::uint8_t>(b));
    }
    ISimpleDomParagraph& LastParagraph() { return *FWriter->GetDocument()->LastParagraph(); }

    // Declared before FWriter, so it is constructed first and already exists when the writer is
    // built from it.
    TKWQuenbyXHTML FConverter;
    std::unique_ptr<TQxWriter> FWriter = std::make_unique<TQxWriter>(FConverter);
};

TEST_F(QxWriterTest, TextWithoutChangesIsOneRunWithEmptyProperties) {
    Write("plain text");
    EXPECT_EQ(Tree(), "P\n  \"plain text\"\n");
    EXPECT_EQ(LastParagraph().ChildCount(), 1);
}

// Three changes with no text between them start one run for "b". Setting size 14 again is no
// change, so "c" is appended to the same run, giving "bc".
TEST_F(QxWriterTest, ChangesWithoutTextBetweenThemMakeOneRun) {
    Write("a");
    FWriter->SetFontStyle(kStyleBold);
    FWriter->SetFontSize(14);
    FWriter->SetFontColor("#ff0000");
    Write("b");
    FWriter->SetFontSize(14);  // no change, no run
    Write("c");
    EXPECT_EQ(Tree(), "P\n  \"a\"\n  \"bc\" b size=14 color=#ff0000\n");
}

// Only size and style are enabled, so the name, the three colours and the highlight are dropped
// and only size=10 reaches the run.
TEST_F(QxWriterTest, GatedPropertiesStayEmpty) {
    FConverter.SetFontConversionOptions({opFontSize, opFontStyle});
    FWriter->SetFontName("Arial");
    FWriter->SetFontColor("#ff0000");
    FWriter->SetBackgroundColor("#00ff00");
    FWriter->SetHighlightColor("#0000ff");  // opFontHLColor is off by default too
    FWriter->SetFontSize(10);
    Write("x");
    EXPECT_EQ(Tree(), "P\n  \"x\" size=10\n");
}

// The tab becomes eight encoded &#160; entities in a run of its own, which keeps the bold style
// but not the font name. The text after it returns to a run that has the font again.
TEST_F(QxWriterTest, TabIsAnEncodedRunWithoutFontName) {
    FWriter->SetFontName("Arial");
    FWriter->SetFontStyle(kStyleBold);
    Write("a\tb");
    EXPECT_EQ(Tree(),
              "P\n  \"a\" b font=Arial\n"
              "  \"&#160;&#160;&#160;&#160;&#160;&#160;&#160;&#160;\" enc b\n"
              "  \"b\" b font=Arial\n");
}

TEST_F(QxWriterTest, RunsOfOneFormatShareOneRecordAndTabsOneText) {
    // Six formats in turn: more than a few recent records could hold.
    for (int round = 0; round < 3; ++round) {
        for (std::uint8_t style = 0; style < 6; ++style) {
            FWriter->SetFontStyle(style);
            Write("x\t");
        }
    }
    ISimpleDomParagraph& p = LastParagraph();
    // Three rounds of six styles, each with an "x" run and a tab run, give 36 runs, plus the one
    // more that the count expects.
    ASSERT_EQ(p.ChildCount(), 3 * 6 * 2 + 1);
    // Runs 24..35 form the third round and runs 12..23 the second: 6 styles times 2 runs gives the
    // offset of 12. Runs of the same format must hold the same shared record, and each odd index
    // is a tab run sharing Run(1)'s text object.
    for (int r = 24; r < 36; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(p.Run(r)->SharedCharacterProperties(), p.Run(r - 12)->SharedCharacterProperties());
        if (r % 2 == 1) {
            EXPECT_EQ(&p.Run(r)->GetText(), &p.Run(1)->GetText());
        }
    }
    // A change to one run leaves the others as they were.
    p.Run(1)->AppendText(u"!");
    // Writing through CharacterProperties gives Run(3) its own copy, so Run(15), which shared the
    // same record, keeps style 1.
    p.Run(3)->CharacterProperties().Style = kStyleStrikeout;
    // Run(13) shared its text with Run(1), yet it stays without the "!" appended to Run(1).
    EXPECT_EQ(p.Run(13)->GetText(), u"&#160;&#160;&#160;&#160;&#160;&#160;&#160;&#160;");
    EXPECT_EQ(p.Run(1)->GetText(), u"&#160;&#160;&#160;&#160;&#160;&#160;&#160;&#160;!");
    EXPECT_EQ(p.Run(15)->ReadCharacterProperties().Style, 1);
}

// The newline closes the paragraph with align=2. The reset after it affects only the new
// paragraph, which has no alignment.
TEST_F(QxWriterTest, ParagraphMarkCarriesTheParagraphRecordOn) {
    FWriter->SetAlignment(2);
    Write("centred\n");
    FWriter->ResetParagraphFormat();
    Write("left");
    EXPECT_EQ(Tree(), "P align=2\n  \"centred\"\nP\n  \"left\"\n");
}

// Every other field is taken from the saved record, but ListType stays 3. The paragraph already in
// the tree keeps alignment 0.
TEST_F(QxWriterTest, SetParagraphPropertiesLeavesListTypeAndTheTree) {
    FWriter->SetListType(3);
    TParagraphProperties saved;
    saved.ListType = 11;
    saved.Alignment = 1;
    FWriter->SetParagraphProperties(saved);
    EXPECT_EQ(FWriter->GetListType(), 3);
    EXPECT_EQ(FWriter->GetParagraphProperties().Alignment, 1);
    EXPECT_EQ(LastParagraph().ParagraphProperties().Alignment, 0);
}

// The reset clears the indent and the numbering but keeps the direction of 1.
TEST_F(QxWriterTest, ResetParagraphFormatKeepsDirection) {
    FWriter->SetParagraphDirection(1);
    FWriter->SetLeftIndent(720);
    FWriter->SetNumbering(true);
    FWriter->ResetParagraphFormat();
    EXPECT_EQ(FWriter->GetParagraphProperties().Direction, 1);
    EXPECT_EQ(FWriter->GetParagraphProperties().LeftIndent, 0);
    EXPECT_FALSE(FWriter->GetNumbering());
}

// Turning subscript off leaves superscript alone, while turning subscript on clears superscript.
TEST_F(QxWriterTest, SubAndSuperscriptClearOnlyThemselves) {
    FWriter->SetSuperscript(true);
    FWriter->SetSubscript(false);  // superscript stays
    EXPECT_TRUE(FWriter->IsSuperscript());
    FWriter->SetSubscript(true);
    EXPECT_TRUE(FWriter->IsSubscript());
    EXPECT_FALSE(FWriter->IsSuperscript());
}

// With the option off the language is not recorded. With it on, a language equal to the default
// "en" is stored as empty, so the "Hello" run has no lang.
TEST_F(QxWriterTest, LanguageNeedsTheOptionAndDropsTheDefault) {
    FWriter->SetLanguage("de");
    EXPECT_EQ(FWriter->GetCharacterProperties().Language, "");
    FConverter.SetConvertLanguage(true);
    FConverter.SetDefaultLanguage("en");
    FWriter->SetLanguage("de");
    Write("Hallo");
    FWriter->SetLanguage("en");
    Write("Hello");
    EXPECT_EQ(Tree(), "P\n  \"Hallo\" lang=de\n  \"Hello\"\n");
}

// While hidden, text, the newline, the tab and WriteText are all dropped. NUL and form feed are
// dropped even when visible, so "a", "b" and the euro sign end up in one run.
TEST_F(QxWriterTest, HiddenCharactersAndNulAndFormFeedAreDropped) {
    Write("a");
    FWriter->SetHidden(true);
    Write("hidden\n\t");
    FWriter->WriteText(u"\u20AC");
    FWriter->SetHidden(false);
    Write(std::string("b\0\x0c", 3));
    FWriter->WriteText(u"\u20AC");
    EXPECT_EQ(Tree(), "P\n  \"ab\\u20AC\"\n");
}

// After the reset the run has only the default font, size 12 and black. Bold, italic, background,
// superscript and hidden are all gone.
TEST_F(QxWriterTest, ResetCharacterFormatUsesTheOptimizeDefaults) {
    FWriter->SetFontStyle(kStyleBold | kStyleItalic);
    FWriter->SetBackgroundColor("#00ff00");
    FWriter->SetSuperscript(true);
    FWriter->SetHidden(true);
    FWriter->ResetCharacterFormat();
    Write("x");
    EXPECT_EQ(Tree(), "P\n  \"x\" font=Times,serif size=12 color=#000000\n");
}

// The restored record must equal the saved one, even after style, superscript and hyperlink
// changes in between.
TEST_F(QxWriterTest, SetCharacterPropertiesRestoresASavedRecord) {
    FWriter->SetFontStyle(kStyleItalic);
    FWriter->SetSubscript(true);
    const TCharacterProperties saved = FWriter->GetCharacterProperties();
    FWriter->SetFontStyle(kStyleBold);
    FWriter->SetSuperscript(true);
    FWriter->SetHyperlink(u"http://x/");
    FWriter->SetCharacterProperties(saved);
    EXPECT_EQ(FWriter->GetCharacterProperties(), saved);
}

// The same byte 0xE9 is read as U+00E9 before the charset change and as U+0439 after it, and both
// land in one run.
TEST_F(QxWriterTest, CharsetSelectsTheCodePageWithoutANewRun) {
    Write("\xE9");
    FWriter->SetCharset(204);
    Write("\xE9");
    EXPECT_EQ(Tree(), "P\n  \"\\u00E9\\u0439\"\n");
}

}  // namespace
}  // namespace kl
