// Body output over document trees built with the real document builder.
#include <gtest/gtest.h>

#include <functional>

#include "converter/Converter.h"
#include "converter/document/Document.h"
#include "converter/document/DocumentBuilder.h"
#include "converter/document/TextNode.h"
#include "converter/html/BodyWriter.h"
#include "converter/tests/TestText.h"

namespace kl {
namespace {

using test::Crlf;

// Builds a document paragraph by paragraph: "*" at the start of a paragraph
// makes it a bullet item, "#" a numbered item; "|" ends a paragraph.
class OutputWriterTest : public ::testing::Test {
protected:
    // Builds the document one byte at a time through TQxWriter::WriteChar. At each paragraph
    // start, the first character sets the list state and is then dropped if it is a marker. For
    // example, "*a|b" gives a bullet item "a" and then a plain paragraph "b", because the second
    // paragraph's start calls SetInList(false).
    std::string Body(std::string_view paragraphs) {
        auto builder = std::make_shared<TQxWriter>(FConverter);
        bool start = true;
        for (char ch : paragraphs) {
            if (start) {
                // Runs at every paragraph start, not just marked ones, so a plain paragraph after
                // list items turns the list off again.
                builder->SetInList(ch == '*' || ch == '#');
                // '*' selects list type 11 and everything else selects 0; the expected output
                // shows 11 as <ul> and 0 as <ol>.
                builder->SetListType(ch == '*' ? 11 : 0);
                start = false;
                if (ch == '*' || ch == '#') continue;
            }
            if (ch == '|') {
                // Byte 10 closes the paragraph. An input ending in "|" leaves an empty final
                // paragraph, which is what the trailing-paragraph cases test.
                builder->WriteChar(10);
                start = true;
            } else {
                builder->WriteChar(static_cast<std::uint8_t>(ch));
            }
        }
        // Each call sets "<p" as the paragraph opening before writing, and every expected <p> in
        // these tests comes from it.
        FConverter.Translator().SetParagraphDefaults("<p", "");
        TQxOutputWriter writer(FConverter);
        writer.SetDocument(builder->GetDocument());
        // Empty paragraphs become line breaks only if the option is on and the document type is
        // transitional. That is why "strict types keep paragraphs" still prints an empty <p></p>
        // with convertEmpty true.
        writer.SetEmptyParagraphsAsLineBreaks(FConverter.ConvertEmptyParagraphs() &&
                                              FConverter.Translator().IsTransitional());
        writer.SetEmptyParagraphMarkup(FConverter.EmptyParagraphMarkup());
        writer.SetLineBreakMarkup(FConverter.LineBreakMarkup());
        writer.SetPlainText(FConverter.ConvertToPlainText());
        writer.Execute();
        // Counted after Execute, so it reflects paragraphs the writer removed from the document,
        // not just what it left out of the text.
        FParagraphsLeft = builder->GetDocument()->ChildCount();
        std::string out;
        // Every output line gets "\r\n", matching the line endings Crlf gives the expected
        // strings.
        for (const auto& line : writer.Lines()) out += line + "\r\n";
        return out;
    }

    TKWQuenbyXHTML FConverter;
    int FParagraphsLeft = 0;
};

TEST_F(OutputWriterTest, EmptyParagraphs) {
    static const struct {
        const char* title;
        TDocumentType type;
        bool convertEmpty;
        const char* input;
        const char* expected;
    } kCases[] = {
        {"trailing empty paragraphs go", dtXHTML_10_Strict, false, "a|  |||  ", "    <p>\n      a\n    </p>\n"},
        {"middle empty paragraph stays", dtXHTML_10_Strict, false, "a||b",
         "    <p>\n      a\n    </p>\n    <p>\n    </p>\n    <p>\n      b\n    </p>\n"},
        {"as line break with a transitional type", dtXHTML_10_Transitional, true, "a| |b",
         "    <p>\n      a\n    </p>\n    <br />\n    <p>\n      b\n    </p>\n"},
        {"HTML line break", dtHTML_401_Transitional, true, "a||b",
         "    <p>\n      a\n    </p>\n    <br>\n    <p>\n      b\n    </p>\n"},
        {"strict types keep paragraphs", dtXHTML_10_Strict, true, "a||b",
         "    <p>\n      a\n    </p>\n    <p>\n    </p>\n    <p>\n      b\n    </p>\n"},
        {"nothing at all", dtXHTML_10_Strict, false, "", ""},
        {"only blank paragraphs", dtXHTML_10_Strict, false, " |  |", ""},
    };
    // FConverter carries over from case to case, so each case sets both the type and the
    // empty-paragraph option to avoid inheriting the previous case's values.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.title);
        FConverter.SetDocumentType(c.type);
        FConverter.SetConvertEmptyParagraphs(c.convertEmpty);
        EXPECT_EQ(Body(c.input), Crlf(c.expected));
    }
}

// "a|||" holds four paragraphs, and after writing only "a" is left in the document.
TEST_F(OutputWriterTest, TrailingEmptyParagraphsAreRemovedFromTheDocument) {
    Body("a|||");
    EXPECT_EQ(FParagraphsLeft, 1);
}

TEST_F(OutputWriterTest, SpacesCountAsEmptyUnlessConverted) {
    EXPECT_EQ(Body("  |a"), Crlf("    <p>\n    </p>\n    <p>\n      a\n    </p>\n"));
    // Once spaces are converted, the two spaces become two &#160; entities and the paragraph no
    // longer counts as empty.
    FConverter.SetConvertSpaces(true);
    EXPECT_EQ(Body("  |a"), Crlf("    <p>\n      &#160;&#160;\n    </p>\n    <p>\n      a\n    </p>\n"));
}

TEST_F(OutputWriterTest, Lists) {
    static const struct {
        const char* title;
        const char* input;
        const char* expected;
    } kCases[] = {
        {"three bullets then a paragraph", "*a|*b|*c|d",
         "    <ul>\n      <li>\n      a\n      </li>\n      <li>\n      b\n      </li>\n"
         "      <li>\n      c\n      </li>\n    </ul>\n    <p>\n      d\n    </p>\n"},
        {"numbered list at the end", "x|#a|#b",
         "    <p>\n      x\n    </p>\n    <ol>\n      <li>\n      a\n      </li>\n"
         "      <li>\n      b\n      </li>\n    </ol>\n"},
        // The list stays one list and closes with the element it opened with.
        {"type change inside a list", "*a|#b",
         "    <ul>\n      <li>\n      a\n      </li>\n      <li>\n      b\n      </li>\n    </ul>\n"},
        {"type change inside a numbered list", "#a|*b|c",
         "    <ol>\n      <li>\n      a\n      </li>\n      <li>\n      b\n      </li>\n    </ol>\n"
         "    <p>\n      c\n    </p>\n"},
        // An empty item cannot sit inside the list as a paragraph: the list
        // closes before it and opens again after it.
        {"empty item between items", "*a|*|*b",
         "    <ul>\n      <li>\n      a\n      </li>\n    </ul>\n    <p>\n    </p>\n"
         "    <ul>\n      <li>\n      b\n      </li>\n    </ul>\n"},
        {"empty item after the last item, then text", "#a|#|c",
         "    <ol>\n      <li>\n      a\n      </li>\n    </ol>\n    <p>\n    </p>\n"
         "    <p>\n      c\n    </p>\n"},
    };
    // These cases use the fixture's default converter settings, so empty paragraphs stay
    // paragraphs.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(Body(c.input), Crlf(c.expected));
    }
}

TEST_F(OutputWriterTest, ElementClassesAndStylesOnListsAndParagraphs) {
    // Add takes "element=value" strings. The expected output shows the class on <ul> and <li> and
    // the style on the empty paragraph.
    FConverter.ElementClasses().Add("ul=u");
    FConverter.ElementClasses().Add("li=i");
    FConverter.ElementStyles().Add("p=margin:0");
    EXPECT_EQ(Body("*a||b"), Crlf("    <ul class=\"u\">\n      <li class=\"i\">\n      a\n      </li>\n    </ul>\n"
                                  "    <p style=\"margin:0\">\n    </p>\n    <p>\n      b\n    </p>\n"));
}

TEST_F(OutputWriterTest, WithoutPrettyIndentsParagraphsEndAtTheContent) {
    FConverter.SetConvertUsingPrettyIndents(false);
    // Without pretty indents, the closing tag follows the content on the same line instead of
    // getting a line of its own.
    EXPECT_EQ(Body("a|b"), Crlf("    <p>\n      a</p>\n    <p>\n      b</p>\n"));
}

TEST_F(OutputWriterTest, PlainTextKeepsRawTextAndEveryParagraph) {
    FConverter.SetConvertToPlainText(true);
    // Plain text leaves "<" unescaped, writes the tab as eight &nbsp;, drops the list markup
    // around "d", and keeps both trailing empty paragraphs. That makes five lines: "a<b", the tab
    // line, "d" and two empty ones.
    EXPECT_EQ(Body("a<b|\tc|*d||"), Crlf("a<b\n&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;c\nd\n\n\n"));
}

// The body of a document as the conversion writes it.
std::string WriteBody(TKWQuenbyXHTML& converter, std::shared_ptr<ISimpleDomDocument> document) {
    // Unlike Body, this sets no empty-paragraph or line-break options and returns the whole text
    // from TakeText instead of joining lines.
    converter.Translator().SetParagraphDefaults("<p", "");
    TQxOutputWriter writer(converter);
    writer.SetDocument(std::move(document));
    writer.SetPlainText(converter.ConvertToPlainText());
    writer.Execute();
    return writer.TakeText();
}

// The document with each counted run as that many runs of their own, as
// they were read.
std::shared_ptr<ISimpleDomDocument> Uncounted(const ISimpleDomDocument& counted) {
    // Paragraph 0 goes into the copy's LastParagraph and every later one into a new paragraph, so
    // the copy has as many paragraphs as the source when it starts with one.
    auto copy = std::make_shared<TSimpleDomDocument>();
    for (int p = 0; p < counted.ChildCount(); ++p) {
        ISimpleDomParagraph* from = counted.Paragraph(p);
        ISimpleDomParagraph* to = p == 0 ? copy->LastParagraph() : copy->AddParagraph();
        to->SetParagraphProperties(from->ParagraphProperties());
        for (int r = 0; r < from->ChildCount(); ++r) {
            const ISimpleDomTextNode* run = from->Run(r);
            // A run with Repeats n becomes n single runs. Each one shares the source run's
            // character properties object, so both documents format their text from the same
            // properties.
            for (std::size_t k = 0; k < run->Repeats(); ++k) {
                auto single = std::make_unique<TTextNode>();
                single->ShareCharacterProperties(run->SharedCharacterProperties());
                single->SetText(run->GetText());
                single->SetEncoded(run->GetEncoded());
                to->AppendChild(std::move(single));
            }
        }
    }
    return copy;
}

// A row of tabs of one format is one counted run: it reads as the tabs did
// as runs of their own, whatever changes a run's markup.
TEST(CountedTabs, ReadAsSeparateTabs) {
    // Each setting changes how a run's markup or text is produced. Equal output for both documents
    // under every setting shows a counted run is written like its separate runs.
    const std::pair<const char*, std::function<void(TKWQuenbyXHTML&)>> kSettings[] = {
        {"defaults", [](TKWQuenbyXHTML&) {}},
        {"spaces in the tab string",
         [](TKWQuenbyXHTML& c) {
             c.SetConvertSpaces(true);
             c.SetTabString("   x ");
         }},
        {"the default font style left out",
         [](TKWQuenbyXHTML& c) {
             c.OptionsOptimize().SetIncludeDefaultFontStyle(true);
             c.OptionsOptimize().SetDefaultFontColor("#ff0000");
         }},
        {"encoding events",
         [](TKWQuenbyXHTML& c) {
             // Both handlers act once per run: one flips bit 1 of Style and the other appends "|".
             // A counted run has to produce what the same events give when fired on each tab
             // separately.
             c.OnBeforeEncode = [](TObject*, ISimpleDomTextNode& run) { run.CharacterProperties().Style ^= 1; };
             c.OnAfterEncode = [](TObject*, ISimpleDomTextNode& run) { run.SetText(run.GetText() + u"|"); };
         }},
        {"plain text", [](TKWQuenbyXHTML& c) { c.SetConvertToPlainText(true); }},
    };
    for (const auto& [title, set] : kSettings) {
        SCOPED_TRACE(title);
        // A fresh converter per setting keeps one setting's options and handlers from leaking into
        // the next.
        TKWQuenbyXHTML converter;
        converter.SetFontConversionOptions({opFontColor, opFontName, opFontSize, opFontStyle});
        set(converter);
        TQxWriter builder(converter);
        auto write = [&builder](std::string_view bytes) {
            for (const char b : bytes) builder.WriteChar(static_cast<std::uint8_t>(b));
        };
        // Trace: "a" and two bold red tabs, then one more tab after the font change, makes a row
        // of 3. "\t\tb" in the plain style gives 2. After the line feed, "\t\t" gives 2. The
        // linked "\t\t" gives 2. The final lone tab has Repeats 1.
        builder.SetFontColor("#ff0000");
        builder.SetFontStyle(kStyleBold);
        write("a\t\t");
        builder.SetFontName("Arial");  // the tabs' runs have no font: the row goes on
        write("\t");
        builder.SetFontStyle(0);
        write("\t\tb\n\t\t");
        builder.SetHyperlink(u"http://example.com/");
        write("\t\t");
        builder.SetHyperlink(u"");
        write("\t");
        const std::shared_ptr<ISimpleDomDocument> counted = builder.GetDocument();
        // Only runs with Repeats above 1 are collected, so single runs such as "a", "b" and the
        // last tab don't show up in the list.
        std::vector<std::size_t> repeats;
        for (int p = 0; p < counted->ChildCount(); ++p)
            for (int r = 0; r < counted->Paragraph(p)->ChildCount(); ++r)
                if (const std::size_t n = counted->Paragraph(p)->Run(r)->Repeats(); n > 1) repeats.push_back(n);
        EXPECT_EQ(repeats, (std::vector<std::size_t>{3, 2, 2, 2}));
        const std::shared_ptr<ISimpleDomDocument> separate = Uncounted(*counted);
        // Both documents are written by the same converter, so any difference can only come from
        // counted runs versus separate runs.
        EXPECT_EQ(WriteBody(converter, counted), WriteBody(converter, separate));
    }
}

}  // namespace
}  // namespace kl
