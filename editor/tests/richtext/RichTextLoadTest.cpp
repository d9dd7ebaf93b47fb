// Loading RTF into the editor's document: what it shows, and what it cannot hold.
#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include "editor/richtext/RichTextCodec.h"
#include "editor/richtext/RichTextFormat.h"

namespace kl {
namespace {

// A cursor's charFormat is the format of the character before its position, hence position + 1.
// QTextCursor needs a non-const document, hence the cast.
QTextCharFormat FormatAt(const QTextDocument& document, int position) {
    QTextCursor cursor(const_cast<QTextDocument*>(&document));
    cursor.setPosition(position + 1);
    return cursor.charFormat();
}

TEST(RichTextLoad, ShowsTextWithItsCharacterFormats) {
    QTextDocument document;
    // The text is a0 b1 c2 d3 e4, then \line as U+2028 at 5, f6, tab7, g8 and "2" at 9. \fs21
    // shows as 10.5 pt and keeps 21 in kRtfHalfPoints. Colour table entry 0 is empty, so \cf1 is
    // blue. Underline ends with its group, so e is plain.
    const TRichLoadResult result = LoadRtf(
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman\\fcharset0 Times New Roman;}}"
        "{\\colortbl;\\red0\\green0\\blue255;}"
        "a{\\b b}{\\i\\fs21 c}{\\f1\\cf1\\ul d}e\\line f\\tab g{\\super 2}}",
        document);
    EXPECT_TRUE(result.Editable());
    EXPECT_FALSE(result.DropsFormatting);
    EXPECT_EQ(document.toRawText(), QStringLiteral("abcde\u2028f\tg2"));
    EXPECT_EQ(FormatAt(document, 1).fontWeight(), QFont::Bold);
    EXPECT_TRUE(FormatAt(document, 2).fontItalic());
    EXPECT_EQ(FormatAt(document, 2).fontPointSize(), 10.5);
    EXPECT_EQ(FormatAt(document, 2).property(kRtfHalfPoints).toInt(), 21);
    const QTextCharFormat d = FormatAt(document, 3);
    EXPECT_EQ(d.fontFamilies().toStringList(), QStringList{QStringLiteral("Times New Roman")});
    EXPECT_EQ(d.property(kRtfFontFamily).toInt(), 1);
    EXPECT_EQ(d.foreground().color(), QColor(0, 0, 255));
    EXPECT_TRUE(d.fontUnderline());
    EXPECT_FALSE(FormatAt(document, 4).fontUnderline());
    EXPECT_EQ(FormatAt(document, 9).verticalAlignment(), QTextCharFormat::AlignSuperScript);
}

TEST(RichTextLoad, ParagraphsListsAndLinks) {
    QTextDocument document;
    // Five blocks: Title, one, two, the link paragraph and the empty block after the last \par.
    // \pnlvlblt reads as a disc list and \pnlvlbody\pndec as a decimal list.
    const TRichLoadResult result = LoadRtf(
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\qc Title\\par"
        "\\pard{\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}one\\par"
        "\\pard{\\*\\pn\\pnlvlbody\\pndec\\pnstart1}two\\par"
        "\\pard\\li720\\fi-360 {\\field{\\*\\fldinst{HYPERLINK \"http://example.org/\"}}{\\fldrslt{link}}}\\par}",
        document);
    EXPECT_TRUE(result.Editable());
    ASSERT_EQ(document.blockCount(), 5);
    EXPECT_EQ(document.begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    const QTextBlock one = document.begin().next();
    ASSERT_NE(one.textList(), nullptr);
    EXPECT_EQ(one.textList()->format().style(), QTextListFormat::ListDisc);
    EXPECT_EQ(one.text(), QStringLiteral("one"));
    const QTextBlock two = one.next();
    ASSERT_NE(two.textList(), nullptr);
    EXPECT_EQ(two.textList()->format().style(), QTextListFormat::ListDecimal);
    const QTextBlock link = two.next();
    // The twip values are kept as read. The field instruction is stored verbatim next to the
    // decoded address.
    EXPECT_EQ(link.blockFormat().property(kRtfLeftIndent).toInt(), 720);
    EXPECT_EQ(link.blockFormat().property(kRtfFirstIndent).toInt(), -360);
    const QTextCharFormat format = FormatAt(document, link.position());
    EXPECT_EQ(format.anchorHref(), QStringLiteral("http://example.org/"));
    EXPECT_EQ(format.property(kRtfFieldInstruction).toByteArray(), QByteArray("HYPERLINK \"http://example.org/\""));
}

// A list item's stored indents would add to the list's own indent: shown
// without them (as the page shows the item), saved with them.
TEST(RichTextLoad, ListItemsShowOnlyTheListIndent) {
    QTextDocument document;
    const QByteArray rtf =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}"
        "\\pard\\li720\\fi-360{\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}one\\par"
        "\\pard\\li720\\fi-360 after\\par}";
    ASSERT_TRUE(LoadRtf(rtf, document).Editable());
    const QTextBlock item = document.begin();
    ASSERT_NE(item.textList(), nullptr);
    // The list item shows no margin of its own, but keeps 720 in kRtfLeftIndent for saving.
    EXPECT_EQ(item.blockFormat().leftMargin(), 0);
    EXPECT_EQ(item.blockFormat().textIndent(), 0);
    EXPECT_EQ(item.blockFormat().property(kRtfLeftIndent).toInt(), 720);
    const QTextBlock after = item.next();
    // Outside a list the indents are shown: 720 twips / 15 = 48 and -360 / 15 = -24.
    EXPECT_EQ(after.blockFormat().leftMargin(), 48);
    EXPECT_EQ(after.blockFormat().textIndent(), -24);
    const QByteArray saved = SaveRtf(document);
    EXPECT_TRUE(saved.contains("\\pard\\li720\\fi-360{\\pntext")) << saved.constData();
    EXPECT_TRUE(saved.contains("\\pard\\li720\\fi-360 after\\par")) << saved.constData();

    // Taken out of the list, the item shows and saves no indent.
    item.textList()->remove(item);
    EXPECT_TRUE(SaveRtf(document).contains("\\pard one\\par")) << SaveRtf(document).constData();
}

TEST(RichTextLoad, NamesWhatItCannotHold) {
    struct TCase {
        const char* Rtf;
        QStringList Unsupported;
        bool DropsFormatting;
    };
    // A \shppict with a \nonshppict alternative counts as one picture. Stylesheet, info, \sb and
    // \tx are dropped without being named. The view, language and paper words cost nothing.
    const TCase cases[] = {
        {"{\\rtf1 a{\\pict\\pngblip 89504e47}b{\\pict\\pngblip 00}}", {"2 pictures"}, false},
        {"{\\rtf1 \\trowd\\cellx100 a\\cell\\row}", {"a table"}, false},
        {"{\\rtf1 a{\\footnote note}}", {"a footnote"}, false},
        {"{\\rtf1 {\\header head}a}", {"a header or footer"}, false},
        {"{\\rtf1 a{\\v hidden}}", {"hidden text"}, false},
        {"{\\rtf1 {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}}", {"a field"}, false},
        {"{\\rtf1 {\\object\\objemb{\\*\\objdata 00}}}", {"an object"}, false},
        {"{\\rtf1 {\\*\\shppict{\\pict\\pngblip 00}}{\\nonshppict{\\pict\\wmetafile8 00}}}", {"a picture"}, false},
        {"{\\rtf1 {\\pict\\pngblip 00}\\trowd\\cellx9 x\\cell\\row}", {"a picture", "a table"}, false},
        {"{\\rtf1{\\stylesheet{\\s0 Normal;}}{\\info{\\title t}}\\sb120\\tx720 a}", {}, true},
        {"{\\rtf1\\viewkind4\\deflang1031\\paperw12240 a}", {}, false},
    };
    for (const TCase& c : cases) {
        QTextDocument document;
        const TRichLoadResult result = LoadRtf(c.Rtf, document);
        EXPECT_EQ(result.Unsupported, c.Unsupported) << c.Rtf;
        EXPECT_EQ(result.DropsFormatting, c.DropsFormatting) << c.Rtf;
        EXPECT_FALSE(result.ReaderError) << c.Rtf;
    }
    // Two names are joined with "and". With three, commas come before the final "and".
    TRichLoadResult two;
    two.Unsupported = QStringList{"2 pictures", "a table"};
    EXPECT_EQ(two.Summary(), QStringLiteral("2 pictures and a table that this editor cannot edit"));
    two.Unsupported << "hidden text";
    EXPECT_EQ(two.Summary(), QStringLiteral("2 pictures, a table and hidden text that this editor cannot edit"));
}

TEST(RichTextLoad, PastesAtTheCursorNamingWhatItLeftOut) {
    QTextDocument document;
    document.setPlainText(QStringLiteral("Before after"));
    QTextCursor cursor(&document);
    // Position 7 is just after "Before ". The bold text and the new paragraph go in there, and the
    // picture is left out and named.
    cursor.setPosition(7);
    const TRichLoadResult result = InsertRtf("{\\rtf1 {\\b bold}{\\pict\\pngblip 00}\\par second }", cursor);
    EXPECT_EQ(result.Unsupported, QStringList{QStringLiteral("a picture")});
    EXPECT_EQ(document.toPlainText(), QStringLiteral("Before bold\nsecond after"));
    EXPECT_EQ(FormatAt(document, 7).fontWeight(), QFont::Bold);
}

TEST(RichTextLoad, DamageIsReadPastWithoutThrowing) {
    // The reader reads past damage with warnings: the text stays editable.
    const char* damaged[] = {
        "{", "{\\rtf1 a\\f99999999999 b", "{\\rtf1 {{{{{{a}", "{\\rtf1 \\'zz \\u99999 c}}}}", "{\\rtf1 \\bin5 ab",
    };
    for (const char* rtf : damaged) {
        QTextDocument document;
        const TRichLoadResult result = LoadRtf(rtf, document);
        EXPECT_TRUE(result.Editable()) << rtf;
    }
    // Groups nested far deeper than the reader keeps: read, saved, read again.
    const QByteArray deep = "{\\rtf1 " + QByteArray(20000, '{') + "\\b deep" + QByteArray(20000, '}') + "}";
    QTextDocument document;
    EXPECT_TRUE(LoadRtf(deep, document).Editable());
    EXPECT_EQ(document.toPlainText(), QStringLiteral("deep"));
    QTextDocument again;
    EXPECT_TRUE(LoadRtf(SaveRtf(document), again).Editable());
    EXPECT_EQ(again.toPlainText(), QStringLiteral("deep"));
}

}  // namespace
}  // namespace kl
