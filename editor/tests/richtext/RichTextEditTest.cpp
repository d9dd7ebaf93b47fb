// After edits in the editor, saving then loading gives the edited document;
// what the writer chooses for new content is what the pages need.
#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <functional>

#include "RoundTrip.h"
#include "editor/richtext/RichTextCodec.h"

namespace kl::test {
namespace {

// Every edit starts from a fresh load of this text. Its three paragraphs are blocks 0, 1 and 2,
// all in f0 at \fs20 (half points, so 10 pt). The words picked by Select occur once each. "one"
// first occurs in block 1.
const QByteArray kStart =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\\pard\\f0\\fs20 "
    "First paragraph with a word.\\par Second one.\\par Third one.\\par}";

// A missing text only adds a non-fatal failure naming the text. The cursor from find is still
// returned, so the edit goes on and the later checks also report.
QTextCursor Select(QTextDocument& document, const QString& text) {
    QTextCursor cursor = document.find(text);
    EXPECT_FALSE(cursor.isNull()) << text.toStdString();
    return cursor;
}

// Blocks are counted from zero. The cursor sits at the start of the block, before its first
// character.
QTextCursor BlockCursor(QTextDocument& document, int block) { return QTextCursor(document.findBlockByNumber(block)); }

struct TEdit {
    const char* Name;
    std::function<void(QTextDocument&)> Apply;
    const char* SavedContains;  // a piece the saved RTF must hold ("" for none)
};

// Each case loads kStart afresh, applies its edit and saves. It then checks that the saved RTF
// holds the expected piece. It reloads the saved text with no formatting dropped, compares the
// editor dumps, and checks that saving again gives the same bytes.
TEST(RichTextEdit, SaveThenLoadGivesTheEditedDocument) {
    const TEdit edits[] = {
        {"bold word",
         [](QTextDocument& d) {
             QTextCharFormat bold;
             bold.setFontWeight(QFont::Bold);
             Select(d, "word").mergeCharFormat(bold);
         },
         "{\\f0\\fs20\\b word}"},
        {"typed text beyond Windows-1252",
         [](QTextDocument& d) {
             QTextCursor cursor = BlockCursor(d, 1);
             cursor.movePosition(QTextCursor::EndOfBlock);
             cursor.insertText(QStringLiteral(" Gr\u00fc\u00dfe \u2013 \u201e\u20ac\u201c \u4e2d\u6587 \U0001F600"));
         },
         "Gr\\u252\\'fc\\u223\\'dfe \\u8211\\'96 \\u8222\\'84\\u8364\\'80\\u8220\\'93 \\u20013?\\u25991? "
         "\\u-10179?\\u-8704?"},
        {"make a list",
         [](QTextDocument& d) {
             QTextCursor cursor = BlockCursor(d, 1);
             // The selection runs from block 1 into block 2, so createList puts blocks 1 and 2
             // into one bullet list.
             cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
             cursor.createList(QTextListFormat::ListDisc);
         },
         "{\\pntext \\'b7\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}"},
        {"make a numbered list and end it",
         [](QTextDocument& d) {
             QTextCursor cursor = BlockCursor(d, 0);
             cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
             // Blocks 0 and 1 start as one numbered list. Block 1 is then taken out and its indent
             // set to 0, so only block 0 saves the decimal list marker.
             QTextList* list = cursor.createList(QTextListFormat::ListDecimal);
             list->remove(d.findBlockByNumber(1));
             QTextBlockFormat plain = d.findBlockByNumber(1).blockFormat();
             plain.setIndent(0);
             BlockCursor(d, 1).setBlockFormat(plain);
         },
         "{\\*\\pn\\pnlvlbody\\pndec{\\pntxta .}}"},
        {"nested list",
         [](QTextDocument& d) {
             // Block 1 gets its own lower-alpha list at indent 2. Block 2 then joins block 0's
             // outer list, so the inner item sits between two outer items and is saved at \ilvl1.
             BlockCursor(d, 0).createList(QTextListFormat::ListDisc);
             QTextListFormat inner;
             inner.setStyle(QTextListFormat::ListLowerAlpha);
             inner.setIndent(2);
             BlockCursor(d, 1).createList(inner);
             d.findBlockByNumber(0).textList()->add(d.findBlockByNumber(2));
         },
         "\\ls1\\ilvl1"},
        {"centre",
         [](QTextDocument& d) {
             QTextBlockFormat centred;
             centred.setAlignment(Qt::AlignHCenter);
             BlockCursor(d, 2).mergeBlockFormat(centred);
         },
         "\\pard\\qc"},
        {"colour",
         [](QTextDocument& d) {
             QTextCharFormat red;
             red.setForeground(QColor(200, 0, 0));
             Select(d, "Second").mergeCharFormat(red);
         },
         "\\red200\\green0\\blue0;"},
        {"link",
         [](QTextDocument& d) {
             QTextCharFormat link;
             link.setAnchor(true);
             // The address holds double quotes. In the expected RTF, "\\" is a literal backslash,
             // so the field instruction reads each quote as \" inside the quoted address.
             link.setAnchorHref(QStringLiteral("http://example.org/\"q\""));
             Select(d, "Third").mergeCharFormat(link);
         },
         "{\\field{\\*\\fldinst{HYPERLINK \"http://example.org/\\\\\"q\\\\\"\"}}{\\fldrslt{\\f0\\fs20 Third}}}"},
        {"font of the editor's choice",
         [](QTextDocument& d) {
             QTextCharFormat font;
             font.setFontFamilies(QStringList{QStringLiteral("Courier New")});
             // The picked font is saved as \f1, because \f0 already holds Arial from kStart.
             font.setFontPointSize(13.5);
             Select(d, "one").mergeCharFormat(font);
         },
         "{\\f1\\fmodern\\fcharset0 Courier New;}"},
        {"blue underlined mark",
         [](QTextDocument& d) {
             QTextCharFormat mark;
             mark.setForeground(QColor(0, 0, 255));
             mark.setFontUnderline(true);
             Select(d, "paragraph").mergeCharFormat(mark);
         },
         "\\red0\\green0\\blue255;"},
        {"escapes, tab and line break",
         [](QTextDocument& d) {
             QTextCursor cursor = BlockCursor(d, 2);
             // The text goes in at the start of block 2. The backslash, the braces and the tab are
             // written as \\, \{, \} and \tab. U+2028 is written as \line.
             cursor.insertText(QStringLiteral("a\\b{c}\td\u2028e "));
         },
         "a\\\\b\\{c\\}\\tab d\\line e"},
    };
    for (const TEdit& edit : edits) {
        QTextDocument document;
        ASSERT_TRUE(LoadRtf(kStart, document).Editable());
        edit.Apply(document);
        const QByteArray saved = SaveRtf(document);
        EXPECT_TRUE(saved.contains(edit.SavedContains)) << edit.Name << "\n" << saved.toStdString();
        QTextDocument reloaded;
        const TRichLoadResult result = LoadRtf(saved, reloaded);
        EXPECT_TRUE(result.Editable() && !result.DropsFormatting) << edit.Name;
        EXPECT_EQ(EditorDump(reloaded), EditorDump(document)) << edit.Name << "\n" << saved.toStdString();
        EXPECT_EQ(SaveRtf(reloaded), saved) << edit.Name;
    }
}

TEST(RichTextEdit, AnAddressBeyondWindows1252IsSavedPercentEncoded) {
    QTextDocument document;
    ASSERT_TRUE(LoadRtf(kStart, document).Editable());
    QTextCharFormat link;
    link.setAnchor(true);
    // U+2192 is outside Windows-1252, so it is saved as its UTF-8 bytes percent-encoded
    // (%E2%86%92). é is inside, so it is saved as \'e9. On reload the percent-encoding stays and é
    // comes back as a character.
    link.setAnchorHref(QStringLiteral("http://example.org/\u2192?q=\u00e9"));
    Select(document, "Third").mergeCharFormat(link);
    const QByteArray saved = SaveRtf(document);
    EXPECT_TRUE(saved.contains("{\\field{\\*\\fldinst{HYPERLINK \"http://example.org/%E2%86%92?q=\\'e9\"}}"))
        << saved.toStdString();
    QTextDocument reloaded;
    ASSERT_TRUE(LoadRtf(saved, reloaded).Editable());
    EXPECT_EQ(Select(reloaded, "Third").charFormat().anchorHref(),
              QStringLiteral("http://example.org/%E2%86%92?q=\u00e9"));
}

TEST(RichTextEdit, AFontPickedInTheEditorGetsTheFamilyOfItsKind) {
    const std::pair<const char*, const char*> fonts[] = {
        {"Courier New", "\\fmodern"},    {"DejaVu Sans Mono", "\\fmodern"}, {"Georgia", "\\froman"},
        {"Times New Roman", "\\froman"}, {"Verdana", "\\fswiss"},           {"DejaVu Sans", "\\fswiss"},
    };
    // Each name must get its family keyword in the saved font table.
    for (const auto& [name, family] : fonts) {
        QTextDocument document;
        ASSERT_TRUE(LoadRtf(kStart, document).Editable());
        QTextCharFormat font;
        font.setFontFamilies(QStringList{QString::fromLatin1(name)});
        Select(document, "word").mergeCharFormat(font);
        const QByteArray saved = SaveRtf(document);
        EXPECT_TRUE(saved.contains(QByteArray("{\\f1") + family + "\\fcharset0 " + name + ";}")) << name << "\n"
                                                                                                 << saved.toStdString();
        // The font read from the text keeps the family it was written with.
        EXPECT_TRUE(saved.contains("{\\f0\\fswiss\\fcharset0 Arial;}")) << saved.toStdString();
    }
}

}  // namespace
}  // namespace kl::test
