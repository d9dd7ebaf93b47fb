#include "converter/document/DocumentBuilder.h"

#include <gtest/gtest.h>

#include "TreeDump.h"
#include "converter/Converter.h"

namespace kl {
namespace {

class QxWriterTest : public ::testing::Test {
protected:
    std::string Tree() { return test::DumpTree(*writer->GetDocument()); }
    void Write(std::string_view bytes) {
        for (const char b : bytes) writer->WriteChar(static_cast<std::uint8_t>(b));
    }
    ISimpleDomParagraph& LastParagraph() { return *writer->GetDocument()->LastParagraph(); }

    TKWQuenbyXHTML converter;
    std::unique_ptr<TQxWriter> writer = std::make_unique<TQxWriter>(converter);
};

TEST_F(QxWriterTest, TextWithoutChangesIsOneRunWithEmptyProperties) {
    Write("plain text");
    EXPECT_EQ(Tree(), "P\n  \"plain text\"\n");
    EXPECT_EQ(LastParagraph().ChildCount(), 1);
}

TEST_F(QxWriterTest, ChangesWithoutTextBetweenThemMakeOneRun) {
    Write("a");
    writer->SetFontStyle(kStyleBold);
    writer->SetFontSize(14);
    writer->SetFontColor("#ff0000");
    Write("b");
    writer->SetFontSize(14);  // no change, no run
    Write("c");
    EXPECT_EQ(Tree(), "P\n  \"a\"\n  \"bc\" b size=14 color=#ff0000\n");
}

TEST_F(QxWriterTest, GatedPropertiesStayEmpty) {
    converter.SetFontConversionOptions({opFontSize, opFontStyle});
    writer->SetFontName("Arial");
    writer->SetFontColor("#ff0000");
    writer->SetBackgroundColor("#00ff00");
    writer->SetHighlightColor("#0000ff");  // opFontHLColor is off by default too
    writer->SetFontSize(10);
    Write("x");
    EXPECT_EQ(Tree(), "P\n  \"x\" size=10\n");
}

TEST_F(QxWriterTest, TabIsAnEncodedRunWithoutFontName) {
    writer->SetFontName("Arial");
    writer->SetFontStyle(kStyleBold);
    Write("a\tb");
    EXPECT_EQ(Tree(),
              "P\n  \"a\" b font=Arial\n"
              "  \"&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;\" enc b\n"
              "  \"b\" b font=Arial\n");
}

TEST_F(QxWriterTest, ParagraphMarkCarriesTheParagraphRecordOn) {
    writer->SetAlignment(2);
    Write("centred\n");
    writer->ResetParagraphFormat();
    Write("left");
    EXPECT_EQ(Tree(), "P align=2\n  \"centred\"\nP\n  \"left\"\n");
}

TEST_F(QxWriterTest, SetParagraphPropertiesLeavesListTypeAndTheTree) {
    writer->SetListType(3);
    TParagraphProperties saved;
    saved.ListType = 11;
    saved.Alignment = 1;
    writer->SetParagraphProperties(saved);
    EXPECT_EQ(writer->GetListType(), 3);
    EXPECT_EQ(writer->GetParagraphProperties().Alignment, 1);
    EXPECT_EQ(LastParagraph().ParagraphProperties().Alignment, 0);
}

TEST_F(QxWriterTest, ResetParagraphFormatKeepsDirection) {
    writer->SetParagraphDirection(1);
    writer->SetLeftIndent(720);
    writer->SetNumbering(true);
    writer->ResetParagraphFormat();
    EXPECT_EQ(writer->GetParagraphProperties().Direction, 1);
    EXPECT_EQ(writer->GetParagraphProperties().LeftIndent, 0);
    EXPECT_FALSE(writer->GetNumbering());
}

TEST_F(QxWriterTest, SubAndSuperscriptClearOnlyThemselves) {
    writer->SetSuperscript(true);
    writer->SetSubscript(false);  // superscript stays
    EXPECT_TRUE(writer->IsSuperscript());
    writer->SetSubscript(true);
    EXPECT_TRUE(writer->IsSubscript());
    EXPECT_FALSE(writer->IsSuperscript());
}

TEST_F(QxWriterTest, LanguageNeedsTheOptionAndDropsTheDefault) {
    writer->SetLanguage("de");
    EXPECT_EQ(writer->GetCharacterProperties().Language, "");
    converter.SetConvertLanguage(true);
    converter.SetDefaultLanguage("en");
    writer->SetLanguage("de");
    Write("Hallo");
    writer->SetLanguage("en");
    Write("Hello");
    EXPECT_EQ(Tree(), "P\n  \"Hallo\" lang=de\n  \"Hello\"\n");
}

TEST_F(QxWriterTest, HiddenCharactersAndNulAndFormFeedAreDropped) {
    Write("a");
    writer->SetHidden(true);
    Write("hidden\n\t");
    writer->WriteText(u"\u20AC");
    writer->SetHidden(false);
    Write(std::string("b\0\x0c", 3));
    writer->WriteText(u"\u20AC");
    EXPECT_EQ(Tree(), "P\n  \"ab\\u20AC\"\n");
}

TEST_F(QxWriterTest, ResetCharacterFormatUsesTheOptimizeDefaults) {
    writer->SetFontStyle(kStyleBold | kStyleItalic);
    writer->SetBackgroundColor("#00ff00");
    writer->SetSuperscript(true);
    writer->SetHidden(true);
    writer->ResetCharacterFormat();
    Write("x");
    EXPECT_EQ(Tree(), "P\n  \"x\" font=Times,serif size=12 color=#000000\n");
}

TEST_F(QxWriterTest, SetCharacterPropertiesRestoresASavedRecord) {
    writer->SetFontStyle(kStyleItalic);
    writer->SetSubscript(true);
    const TCharacterProperties saved = writer->GetCharacterProperties();
    writer->SetFontStyle(kStyleBold);
    writer->SetSuperscript(true);
    writer->SetHyperlink(u"http://x/");
    writer->SetCharacterProperties(saved);
    EXPECT_EQ(writer->GetCharacterProperties(), saved);
}

TEST_F(QxWriterTest, CharsetSelectsTheCodePageWithoutANewRun) {
    Write("\xE9");
    writer->SetCharset(204);
    Write("\xE9");
    EXPECT_EQ(Tree(), "P\n  \"\\u00E9\\u0439\"\n");
}

}  // namespace
}  // namespace kl
