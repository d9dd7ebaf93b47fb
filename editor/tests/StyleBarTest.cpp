// Named styles on a rich-text editor, with the styles file in a temporary
// program folder: applying, saving, deleting and the names and files that
// are refused. Keys and clicks go to the real widgets.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QLineEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextList>
#include <QToolButton>
#include <algorithm>
#include <fstream>
#include <sstream>

#include "editor/IniFile.h"
#include "editor/views/StyleBar.h"
#include "testing/TempFolder.h"

namespace kl::test {
namespace {

// Three sections are listed under StyleSheets, so the combo shows only Standard, Quote and A.B.
// The unlisted Bad and Big sections can still be applied by name. The quote section uses lowercase
// and uppercase spellings of its section and key names. Bad holds an empty face, a non-numeric
// size, "yes" for a flag and 2 for an alignment flag. The tests expect the built-in defaults for
// Bad and for Big. Lines end in CRLF, and the file is compared byte for byte later.
const char* const kStyles =
    "[StyleSheets]\r\nStandard=Standard\r\nQuote=Quote\r\nA.B=A.B\r\n\r\n"
    "[Standard]\r\nStyleName=Standard\r\nFontFace=Times New Roman\r\nFontSize=12\r\n\r\n"
    "[quote]\r\nstylename=Quote\r\nFONTFACE=Courier New\r\nFontSize=14\r\nColor=16711680\r\nBold=1\r\nItalic=1\r\n"
    "Underline=1\r\nStrikeout=1\r\nAlignLeft=0\r\nAlignCenter=1\r\nAlignRight=0\r\nBullet=1\r\n\r\n"
    "[Bad]\r\nFontFace=\r\nFontSize=big\r\nColor=-16777201\r\nBold=yes\r\nAlignRight=2\r\n\r\n"
    "[Big]\r\nColor=16777216\r\nFontSize=0\r\n";

// The look of the character after `pos` and of its paragraph.
struct TLook {
    QString Face;
    int Size;
    QColor Color;
    bool Bold, Italic, Underline, Strikeout;
    Qt::Alignment Align;
    bool Bullet;
};
// A QTextCursor reports the format of the character before it, so the cursor is placed at pos + 1.
// For example, LookAt(Edit, 6) reads the "b" of "beta" in "alpha beta".
TLook LookAt(QTextEdit& edit, int pos) {
    QTextCursor c(edit.document());
    c.setPosition(pos + 1);
    const QTextCharFormat f = c.charFormat();
    // value(0) returns an empty string when no family is set, so a missing face compares as ""
    // rather than failing.
    const QStringList families = f.fontFamilies().toStringList();
    const QTextList* list = c.currentList();
    // Bold counts any weight above Normal. Bullet is true only for a disc-style list, so other
    // list styles read as false.
    return {families.value(0),
            qRound(f.fontPointSize()),
            f.foreground().color(),
            f.fontWeight() > QFont::Normal,
            f.fontItalic(),
            f.fontUnderline(),
            f.fontStrikeOut(),
            c.blockFormat().alignment() & Qt::AlignHorizontal_Mask,
            list && list->format().style() == QTextListFormat::ListDisc};
}

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class StyleBar : public ::testing::Test {
protected:
    // A bar on an editor holding "alpha beta", the styles file as given.
    void SetUpBar(const char* styles) {
        // A null styles argument leaves the folder without a Styles.ini, which the no-file tests
        // rely on.
        if (styles) Folder.Write("Styles.ini", styles);
        // The program folder is set before the file name, and the bar resolves the name against
        // it.
        Bar.StyleCombo()->SetProgramFolder(QString::fromStdString(Folder.Path().string()));
        Bar.SetStylesFile(QStringLiteral("Styles.ini"));
        Bar.SetRichEdit(&Edit);
        Bar.StyleCombo()->ShowError = [this](const QString& text) { Errors << text; };
        // Answer is read when the question is asked, not when the lambda is made, so a test can
        // change it per case.
        Bar.StyleCombo()->AskYesNo = [this](const QString& text) {
            Questions << text;
            return Answer;
        };
        // The editor is shown before typing so the simulated key events reach it.
        Edit.show();
        QTest::keyClicks(&Edit, "alpha beta");
    }
    // Selects "beta" with keys.
    void SelectBeta() {
        QTest::keyClick(&Edit, Qt::Key_End);
        // After End, four Shift+Left presses select positions 6 to 10, which is exactly "beta".
        for (int i = 0; i < 4; ++i) QTest::keyClick(&Edit, Qt::Key_Left, Qt::ShiftModifier);
    }
    // Replaces the combo's text by typing.
    void TypeName(const QString& name) {
        QLineEdit* line = Bar.StyleCombo()->lineEdit();
        line->selectAll();
        // Select-all followed by Delete empties the line edit, so the new name replaces the old
        // text instead of appending to it.
        QTest::keyClick(line, Qt::Key_Delete);
        // Control characters cannot be typed; they come by pasting.
        if (std::any_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 32; }))
            line->insert(name);
        else
            QTest::keyClicks(line, name);
    }
    [[nodiscard]] std::string StylesPath() const { return Folder / "Styles.ini"; }
    TTempFolder Folder;
    QTextEdit Edit;
    // Bar is declared after Edit, so it is destroyed first, while the editor it was given still
    // exists.
    TKWUniRichButtonBar Bar;
    QStringList Errors, Questions;
    // Answer defaults to yes for tests that never set it.
    bool Answer = true;
};

TEST_F(StyleBar, ApplyReadsEveryKeyAndFallsBackToDefaults) {
    static const struct {
        const char* Title;
        const char* Style;
        TLook Expected;
    } kCases[] = {
        {"every key, names in any case",
         "Quote",
         {"Courier New", 14, QColor(0, 0, 255), true, true, true, true, Qt::AlignHCenter, true}},
        {"missing section",
         "Nowhere",
         {"Arial", 10, QColor(0, 0, 0), false, false, false, false, Qt::AlignLeft, false}},
        {"bad values", "Bad", {"Arial", 10, QColor(0, 0, 0), false, false, false, false, Qt::AlignLeft, false}},
        {"out of range", "Big", {"Arial", 10, QColor(0, 0, 0), false, false, false, false, Qt::AlignLeft, false}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.Title);
        // Each case starts from an empty editor and a freshly written styles file, so no look
        // carries over from the case before.
        Edit.clear();
        SetUpBar(kStyles);
        SelectBeta();
        Bar.StyleCombo()->ApplyStyle(QString::fromLatin1(c.Style));
        const TLook got = LookAt(Edit, 6);
        EXPECT_EQ(got.Face, c.Expected.Face);
        EXPECT_EQ(got.Size, c.Expected.Size);
        EXPECT_EQ(got.Color, c.Expected.Color);
        EXPECT_EQ(got.Bold, c.Expected.Bold);
        EXPECT_EQ(got.Italic, c.Expected.Italic);
        EXPECT_EQ(got.Underline, c.Expected.Underline);
        EXPECT_EQ(got.Strikeout, c.Expected.Strikeout);
        // Only the centre and right bits are compared. Left alignment and no alignment both give 0
        // here, so either passes for the Arial cases.
        EXPECT_EQ(got.Align & (Qt::AlignHCenter | Qt::AlignRight),
                  c.Expected.Align & (Qt::AlignHCenter | Qt::AlignRight));
        EXPECT_EQ(got.Bullet, c.Expected.Bullet);
        // The word before keeps its look.
        EXPECT_FALSE(LookAt(Edit, 0).Bold);
        // The whole style is one undo step.
        Edit.undo();
        // After a single undo, neither the bold nor the bullet from Quote remains.
        EXPECT_FALSE(LookAt(Edit, 6).Bold);
        EXPECT_FALSE(LookAt(Edit, 6).Bullet);
    }
}

TEST_F(StyleBar, TheListComesFromTheFileAndSResets) {
    SetUpBar(kStyles);
    TKWUniStyleCombo* combo = Bar.StyleCombo();
    // The first listed style, Standard, is selected when the file loads.
    EXPECT_EQ(combo->currentText(), "Standard");
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(2), "A.B");
    SelectBeta();
    // In this test, button 0 makes the selection bold, button 3 adds the bullet list, and button 4
    // applies Standard.
    QTest::mouseClick(Bar.Button(0), Qt::LeftButton);
    EXPECT_TRUE(LookAt(Edit, 6).Bold);
    QTest::mouseClick(Bar.Button(3), Qt::LeftButton);
    EXPECT_TRUE(LookAt(Edit, 6).Bullet);
    QTest::mouseClick(Bar.Button(4), Qt::LeftButton);
    // Button 4 takes Standard's face and size from the file and clears the bold and bullet set by
    // the other buttons.
    EXPECT_EQ(LookAt(Edit, 6).Face, "Times New Roman");
    EXPECT_EQ(LookAt(Edit, 6).Size, 12);
    EXPECT_FALSE(LookAt(Edit, 6).Bold);
    EXPECT_FALSE(LookAt(Edit, 6).Bullet);
    EXPECT_EQ(combo->currentText(), "Standard");
    EXPECT_EQ(Bar.Button(3)->text(), QString(QChar(0x2022)));
    EXPECT_EQ(Bar.Button(4)->toolTip(), "Standard style");
}

TEST_F(StyleBar, SWithoutStandardAppliesTheDefaults) {
    SetUpBar(nullptr);  // no styles file at all
    EXPECT_EQ(Bar.StyleCombo()->count(), 0);
    SelectBeta();
    // Button 2 underlines the selection; button 4 must then clear it even though no Standard
    // section exists.
    QTest::mouseClick(Bar.Button(2), Qt::LeftButton);
    ASSERT_TRUE(LookAt(Edit, 6).Underline);
    QTest::mouseClick(Bar.Button(4), Qt::LeftButton);
    EXPECT_EQ(LookAt(Edit, 6).Face, "Arial");
    EXPECT_EQ(LookAt(Edit, 6).Size, 10);
    EXPECT_FALSE(LookAt(Edit, 6).Underline);
    EXPECT_EQ(Bar.StyleCombo()->currentIndex(), -1);
    // Applying the defaults never creates the styles file.
    EXPECT_FALSE(std::filesystem::exists(StylesPath()));
}

TEST_F(StyleBar, SavingCreatesTheFileAndReadsBackTheSameLook) {
    SetUpBar(nullptr);
    SelectBeta();
    // Button 1 sets italic, which the saved style must keep.
    QTest::mouseClick(Bar.Button(1), Qt::LeftButton);
    QTextCharFormat f;
    f.setForeground(QColor(0x12, 0x34, 0x56));
    f.setFontFamilies({QStringLiteral("Verdana")});
    f.setFontPointSize(9);
    Edit.mergeCurrentCharFormat(f);
    Edit.setAlignment(Qt::AlignRight);
    // The leading and trailing spaces are trimmed, so the section is saved as "Fine print".
    TypeName(QStringLiteral("  Fine print "));
    QTest::keyClick(Bar.StyleCombo()->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
    ASSERT_TRUE(std::filesystem::exists(StylesPath()));
    TIniFile ini(QString::fromStdString(StylesPath()));
    ASSERT_TRUE(ini.Load());
    EXPECT_EQ(ini.ReadSection("stylesheets"), QStringList({"Fine print"}));
    // QColor(0x12, 0x34, 0x56) is stored as 0x563412, so the red component sits in the lowest byte
    // of the number.
    EXPECT_EQ(ini.ReadString("Fine print", "Color", ""), QString::number(0x563412));
    // Reading the style back in capitals shows that section lookup ignores case.
    const TNamedStyle s = ReadNamedStyle(ini, "FINE PRINT");
    EXPECT_EQ(s.FontFace, "Verdana");
    EXPECT_EQ(s.FontSize, 9);
    EXPECT_TRUE(s.Italic);
    EXPECT_FALSE(s.Bold);
    EXPECT_TRUE(s.AlignRight);
    EXPECT_FALSE(s.AlignLeft || s.AlignCenter || s.Bullet);
    EXPECT_EQ(Bar.StyleCombo()->count(), 1);

    // Applied to the other word, it gives the same look.
    QTest::keyClick(&Edit, Qt::Key_Home);
    // Home followed by five Shift+Right presses selects "alpha".
    for (int i = 0; i < 5; ++i) QTest::keyClick(&Edit, Qt::Key_Right, Qt::ShiftModifier);
    Bar.StyleCombo()->ApplyStyle("Fine print");
    const TLook a = LookAt(Edit, 0), b = LookAt(Edit, 6);
    EXPECT_EQ(a.Face, b.Face);
    EXPECT_EQ(a.Size, b.Size);
    EXPECT_EQ(a.Color, b.Color);
    EXPECT_EQ(a.Italic, b.Italic);
}

TEST_F(StyleBar, DeletingAsksOnlyForSavedStylesOtherThanStandard) {
    static const struct {
        const char* Title;
        const char* Name;
        Qt::Key Key;  // Backspace or "."
        bool Answer;
        bool Asked;
        const char* TextAfter;
        bool QuoteKept;
    } kCases[] = {
        {"full stop, yes", "Quote", Qt::Key_Period, true, true, "Standard", false},
        {"backspace, yes, other case", "quote", Qt::Key_Backspace, true, true, "Standard", false},
        {"no lets the key through", "Quote", Qt::Key_Period, false, true, "Quote.", true},
        {"Standard types", "Standard", Qt::Key_Period, true, false, "Standard.", true},
        {"unsaved name types", "Quo", Qt::Key_Backspace, true, false, "Qu", true},
        {"a saved name with a dot", "A.B", Qt::Key_Backspace, true, true, "Standard", true},
        {"a dot in a new name types", "v1", Qt::Key_Period, true, false, "v1.", true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.Title);
        Questions.clear();
        Answer = c.Answer;
        // The file is removed and rewritten each round, so a deletion from an earlier case cannot
        // affect the next one.
        std::filesystem::remove(StylesPath());
        Edit.clear();
        SetUpBar(kStyles);
        Bar.StyleCombo()->SetFilename("Other.ini");  // reload from the file
        Bar.StyleCombo()->SetFilename("Styles.ini");
        TypeName(QString::fromLatin1(c.Name));
        // Questions is cleared after typing the name, so only a question raised by the deleting
        // key is counted.
        Questions.clear();
        QTest::keyClick(Bar.StyleCombo()->lineEdit(), c.Key, Qt::NoModifier);
        EXPECT_EQ(Questions.size(), c.Asked ? 1 : 0);
        EXPECT_EQ(Bar.StyleCombo()->currentText(), QString::fromLatin1(c.TextAfter));
        TIniFile ini(QString::fromStdString(StylesPath()));
        ASSERT_TRUE(ini.Load());
        // The style's section and its entry in the StyleSheets list must be removed or kept
        // together.
        EXPECT_EQ(ini.SectionExists("Quote"), c.QuoteKept);
        EXPECT_EQ(ini.ReadSection("StyleSheets").contains("Quote"), c.QuoteKept);
        // No case may touch Standard, including the cases that delete Quote.
        EXPECT_TRUE(ini.SectionExists("Standard"));
        EXPECT_EQ(ini.ReadString("Standard", "FontFace", ""), "Times New Roman");
        EXPECT_EQ(Bar.StyleCombo()->findText("Quote") >= 0, c.QuoteKept);
    }
}

TEST_F(StyleBar, RefusedNamesWriteNothing) {
    SetUpBar(kStyles);
    SelectBeta();
    // Each name is refused with exactly one error. "StyleSheets" is the name of the section that
    // lists the styles.
    for (const char* name : {"", "   ", "a=b", "[x", "x]", ";note", "#note", "tab\there", "StyleSheets"}) {
        SCOPED_TRACE(name);
        Errors.clear();
        TypeName(QString::fromLatin1(name));
        QTest::keyClick(Bar.StyleCombo()->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(Errors.size(), 1);
        // The file must stay byte-identical, CRLFs included, after every refusal.
        EXPECT_EQ(FileText(StylesPath()), kStyles);
        EXPECT_EQ(Bar.StyleCombo()->count(), 3);
    }
}

TEST_F(StyleBar, AFileThatCannotBeWrittenIsReported) {
    SetUpBar(kStyles);
    SelectBeta();
    // A folder that is a file: nobody can write there, root included.
    Folder.Write("plain-file", "x");
    // Nothing can be created beneath a path that names a plain file.
    Bar.StyleCombo()->SetProgramFolder(QString::fromStdString(Folder / "plain-file"));
    TypeName("Fresh");
    QTest::keyClick(Bar.StyleCombo()->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(Errors.size(), 1);
    // A style that failed to save is not added to the combo.
    EXPECT_EQ(Bar.StyleCombo()->findText("Fresh"), -1);

    // A read-only program folder keeps its file as it was (root writes anyway).
    if (geteuid() != 0) {
        Errors.clear();
        Bar.StyleCombo()->SetProgramFolder(QString::fromStdString(Folder.Path().string()));
        // Owner read and execute still allow reading Styles.ini but forbid creating or replacing
        // files in the folder.
        std::filesystem::permissions(Folder.Path(),
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        // The line edit still holds "Fresh" from the failed attempt above, so Return tries to save
        // it again.
        QTest::keyClick(Bar.StyleCombo()->lineEdit(), Qt::Key_Return);
        // Write permission is restored right after the key press and before any check, so the
        // temporary folder can still be cleaned up.
        std::filesystem::permissions(Folder.Path(), std::filesystem::perms::owner_all);
        EXPECT_EQ(Errors.size(), 1);
        EXPECT_EQ(FileText(StylesPath()), kStyles);
        EXPECT_EQ(Bar.StyleCombo()->findText("Fresh"), -1);
    }
}

TEST_F(StyleBar, ReadOnlyEditorTakesNoStyle) {
    SetUpBar(kStyles);
    SelectBeta();
    // While the editor is read-only, applying a style by name, clicking the bold button and saving
    // a new name all leave the text and the file unchanged.
    Edit.setReadOnly(true);
    Bar.StyleCombo()->ApplyStyle("Quote");
    QTest::mouseClick(Bar.Button(0), Qt::LeftButton);
    EXPECT_FALSE(LookAt(Edit, 6).Bold);
    TypeName("Fresh");
    QTest::keyClick(Bar.StyleCombo()->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(FileText(StylesPath()), kStyles);
}

// The styles shipped next to the program: "Standard" first, every listed
// style with a section of plain values.
TEST(ShippedStyles, EveryListedStyleIsComplete) {
    // The path is built by concatenating string literals, so the checked Styles.ini is the one
    // beside the test sources.
    TIniFile ini(QStringLiteral(QT_TESTCASE_SOURCEDIR "/Styles.ini"));
    ASSERT_TRUE(ini.Load());
    const QStringList names = ini.ReadSection("StyleSheets");
    ASSERT_GE(names.size(), 3);
    EXPECT_EQ(names.first(), "Standard");
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        // Each listed name must have a section whose StyleName repeats it exactly.
        EXPECT_EQ(ini.ReadString(name, "StyleName", ""), name);
        // StyleNameError must return an empty string for every shipped name.
        EXPECT_EQ(StyleNameError(name), QString());
        // The default "missing" is returned only when the key is absent.
        for (const char* key : {"FontSize", "Color", "Bold", "Bullet"})
            EXPECT_NE(ini.ReadString(name, key, "missing"), "missing") << key;
    }
}

}  // namespace
}  // namespace kl::test
