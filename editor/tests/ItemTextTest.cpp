// The item text editor on the main window's real items list: what reaches
// DATA_TEXT (nothing unless the user changed the text, once per change, RTF
// or plain as the text was), undo, read-only states and paste, typed and
// clicked the way a user does. A trigger counts the rows' updates.
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextTable>
#include <QToolButton>
#include <map>
#include <optional>

#include "MainWindowFixture.h"
#include "editor/DataModule.h"
#include "editor/richtext/RichTextCodec.h"
#include "editor/views/DbRichEdit.h"
#include "editor/views/RichPopupMenu.h"
#include "editor/views/RichTextEdit.h"
#include "editor/views/StyleBar.h"

namespace kl::test {
namespace {

// Items of every kind of stored text, and a trigger that counts updates.
const std::string kItemSeed = std::string(kSeedSql) + R"SQL(
INSERT INTO CMS_DATA (DATA_ID, FK_PROJECT_ID, DATA_NAME, DATA_TEXT) VALUES (43, 1, 'Third, empty', NULL);
INSERT INTO CMS_DATA (DATA_ID, FK_PROJECT_ID, DATA_NAME, DATA_TEXT) VALUES (44, 1, 'Fourth, blank', '');
INSERT INTO CMS_DATA (DATA_ID, FK_PROJECT_ID, DATA_NAME, DATA_TEXT)
  VALUES (45, 1, 'Fifth, picture', '{\rtf1\ansi Before {\pict\pngblip\picw1\pich1 89504e470d0a1a0a}after\par}');
INSERT INTO CMS_DATA (DATA_ID, FK_PROJECT_ID, DATA_NAME, DATA_TEXT)
  VALUES (46, 1, 'Sixth, spaced', '{\rtf1\ansi\deff0{\fonttbl{\f0\fswiss Arial;}}\pard\sb240\sa120\tx720 Spaced\tab text\par}');
CREATE TABLE TEXT_WRITES (DATA_ID INTEGER);
COMMIT;
SET TERM ^ ;
CREATE TRIGGER COUNT_TEXT_WRITES FOR CMS_DATA AFTER UPDATE AS
BEGIN
  INSERT INTO TEXT_WRITES (DATA_ID) VALUES (NEW.DATA_ID);
END^
SET TERM ; ^
COMMIT;
)SQL";

// The six items of the seed: 43 to 46 are inserted above, and 41 and 42 come from kSeedSql.
constexpr int kAllItems[] = {41, 42, 43, 44, 45, 46};

// What the item text loader makes of `rtf`.
TRichLoadResult Loaded(const char* rtf, QString* text = nullptr) {
    // A throwaway document is used, so the load flags (such as DropsFormatting) can be checked
    // apart from the editor on the window.
    QTextDocument doc;
    const TRichLoadResult result = LoadRtf(QByteArray(rtf), doc);
    if (text) *text = doc.toPlainText();
    return result;
}

// Each test opens the window on its own database. Writes and Stored read that database directly,
// so they see only what the editor actually posted.
class ItemText : public TMainWindowFixture {
protected:
    // The editor showing item `id` (its tab current).
    TKWJclDbRichEdit& ShowItem(int id) {
        // These fixed tab indexes select the page that holds the item text. Locate makes the row
        // current, and Idle lets the editor load it before it is returned.
        Window->MainTabs()->setCurrentIndex(3);
        Window->LowerTabs(3)->setCurrentIndex(0);
        EXPECT_TRUE(Dm->QryEditItem()->Locate("DATA_ID", id));
        Idle();
        return *Window->ItemTextEditor();
    }
    // Clicks into the text and puts the cursor at its end.
    QTextEdit& ClickIntoText() {
        QTextEdit* text = Window->ItemTextEditor()->Editor();
        // A popup menu may still hold activation, and without this the click would not give the
        // text the focus.
        QApplication::setActiveWindow(Window.get());  // back from a menu
        QTest::mouseClick(text->viewport(), Qt::LeftButton);
        // Ctrl+End moves the cursor to the end, so the keys typed afterwards append to the
        // existing text.
        QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
        Idle();
        EXPECT_TRUE(text->hasFocus());
        return *text;
    }
    // Counts the rows that the COUNT_TEXT_WRITES trigger inserted, so any UPDATE of the row
    // counts, whether or not the bytes changed.
    int Writes(int id) const { return Count("select count(*) from TEXT_WRITES where data_id = " + std::to_string(id)); }
    // DATA_TEXT as stored; nullopt for NULL.
    std::optional<std::string> Stored(int id) const {
        const std::string where = " from CMS_DATA where data_id = " + std::to_string(id);
        // NULL is tested apart from the text, so item 43 (NULL) and item 44 ('') stay distinct
        // when compared.
        if (Count("select count(*)" + where + " and data_text is null") == 1) return std::nullopt;
        return Text("select data_text" + where);
    }
    // The window goes before the data module that it uses, and the database file is deleted so the
    // next Open in the same test starts from the seed.
    void Fresh() {
        Window.reset();
        Dm.reset();
        std::filesystem::remove(DatabaseFile());
    }
};

// For every item, actions that look like editing but change nothing (the popup menu, the Edit
// action, moving and selecting with the cursor, leaving the editor, changing rows, closing) must
// never update the row.
TEST_F(ItemText, OpenedAndLeftEveryTextKeepsItsBytes) {
    TMainForm& w = Open(kItemSeed);
    std::map<int, std::optional<std::string>> before;
    for (int id : kAllItems) before[id] = Stored(id);
    for (int id : kAllItems) {
        SCOPED_TRACE("item " + std::to_string(id));
        TKWJclDbRichEdit& editor = ShowItem(id);
        QTextEdit& text = ClickIntoText();
        // The menu by key, edit state by the menu's action, cursor moves:
        // none of them is a change.
        QTest::keyClick(&text, Qt::Key_F10, Qt::ShiftModifier);
        // Shift+F10 is the keyboard way to open the editor's popup menu.
        EXPECT_TRUE(editor.PopupMenu()->isVisible());
        editor.PopupMenu()->hide();
        text.setFocus();
        // Putting the dataset into edit state by the action must not count as a change of the
        // text.
        w.DataSetEdit2()->trigger();
        EXPECT_TRUE(Dm->QryEditItem()->Editing());
        QTest::keyClick(&text, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(&text, Qt::Key_Right, Qt::ShiftModifier);
        EXPECT_FALSE(editor.HasChange());
        w.GridItems()->setFocus();  // the editor loses the focus
        Idle();
    }
    ASSERT_TRUE(Dm->QryEditItem()->Locate("DATA_ID", 41));  // and the current item changes
    EXPECT_TRUE(w.close());
    for (int id : kAllItems) {
        // A count of zero proves no UPDATE ran at all, which is stricter than the bytes being
        // equal.
        EXPECT_EQ(Writes(id), 0) << id;
        EXPECT_EQ(Stored(id), before[id]) << id;
    }
}

// The load mode of each item decides read-only, whether the style bar is enabled, rich-text
// acceptance, and the bar offering a way out.
TEST_F(ItemText, OpensEachKindOfTextInItsMode) {
    Open(kItemSeed);
    const struct {
        int Id;
        TItemTextMode Mode;
        bool ReadOnly;
        const char* Button;  // of the bar over the text; empty: no bar
    } kCases[] = {
        {41, TItemTextMode::tmRich, false, ""},
        {42, TItemTextMode::tmPlain, false, "Make rich text"},
        {43, TItemTextMode::tmRich, false, ""},
        {44, TItemTextMode::tmRich, false, ""},
        {45, TItemTextMode::tmLocked, true, "Edit as simplified text"},
        {46, TItemTextMode::tmRich, false, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE("item " + std::to_string(c.Id));
        TKWJclDbRichEdit& editor = ShowItem(c.Id);
        EXPECT_EQ(editor.Mode(), c.Mode);
        EXPECT_EQ(editor.Editor()->isReadOnly(), c.ReadOnly);
        EXPECT_EQ(editor.StyleBar()->isEnabled(), c.Mode == TItemTextMode::tmRich);
        EXPECT_EQ(editor.Editor()->acceptRichText(), c.Mode != TItemTextMode::tmPlain);
        // The bar is expected exactly when Button is non-empty, which is tested by its first
        // character.
        EXPECT_EQ(editor.InfoBar()->isVisible(), *c.Button != 0);
        if (*c.Button) {
            EXPECT_EQ(editor.InfoButton()->text(), c.Button);
        }
        // Loading a text must leave no undo step behind, otherwise the first Ctrl+Z would undo the
        // load itself.
        EXPECT_FALSE(editor.Editor()->document()->isUndoAvailable());
        EXPECT_EQ(editor.Editor()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    }
    EXPECT_EQ(ShowItem(42).Editor()->toPlainText(), "Plain text");
}

// Each way of leaving writes the change once, as RTF; coming back shows it
// and writes nothing more.
TEST_F(ItemText, AChangeIsWrittenOnceWhenLeaving) {
    // Each way the text can lose its item or the editor, all of which must post a pending change.
    enum class TLeave { lFocus, lRow, lFilter, lProject, lPost, lBuildPost, lClose };
    static const struct {
        const char* Title;
        TLeave Leave;
    } kWays[] = {
        {"focus to the grid", TLeave::lFocus},  {"another row", TLeave::lRow},
        {"a filter", TLeave::lFilter},          {"another project", TLeave::lProject},
        {"the Post action", TLeave::lPost},     {"posting all (as a build does)", TLeave::lBuildPost},
        {"closing the window", TLeave::lClose},
    };
    for (const auto& way : kWays) {
        SCOPED_TRACE(way.Title);
        // Every way starts on a fresh database, which Fresh deletes at the end of the iteration,
        // so the write counts start at zero.
        TMainForm& w = Open(kItemSeed);
        // Item 43 holds NULL, so any stored text proves that a write happened.
        TKWJclDbRichEdit& editor = ShowItem(43);
        QTextEdit& text = ClickIntoText();
        QTest::keyClicks(&text, "Hello");
        EXPECT_TRUE(editor.HasChange());
        EXPECT_EQ(Writes(43), 0);  // typing alone writes nothing
        switch (way.Leave) {
            case TLeave::lFocus:
                w.GridItems()->setFocus();
                break;
            case TLeave::lRow:
                Dm->QryEditItem()->Locate("DATA_ID", 41);
                break;
            case TLeave::lFilter:
                w.ActionFilterShowDated()->trigger();
                break;
            case TLeave::lProject:
                Dm->QryEditProject()->Locate("PROJECT_ID", 2);
                break;
            case TLeave::lPost:
                w.DataSetPost2()->trigger();
                break;
            case TLeave::lBuildPost:
                EXPECT_TRUE(Dm->PostPendingEdits());
                break;
            case TLeave::lClose:
                EXPECT_TRUE(w.close());
                break;
        }
        Idle();
        EXPECT_EQ(Writes(43), 1);
        const std::string stored = Stored(43).value_or("NULL");
        // rfind with position 0 is a starts-with test: text typed into a NULL item is stored as
        // RTF with a Windows-1252 code page header.
        EXPECT_EQ(stored.rfind("{\\rtf1\\ansi\\ansicpg1252\\deff0", 0), 0u) << stored;
        EXPECT_NE(stored.find("Hello"), std::string::npos) << stored;
        // Closing destroyed the editor, so there is nothing to come back to.
        if (way.Leave == TLeave::lClose) {
            Fresh();
            continue;
        }
        // After Post the editor keeps the same document, so undo and further typing carry on, and
        // the next leave writes a second time.
        if (way.Leave == TLeave::lPost) {
            // The cursor stayed where the typing goes on, the history with it.
            EXPECT_TRUE(text.document()->isUndoAvailable());
            QTest::keyClicks(&text, " world");
            EXPECT_EQ(text.toPlainText(), "Hello world");
            w.GridItems()->setFocus();
            Idle();
            EXPECT_EQ(Writes(43), 2);
            EXPECT_NE(Stored(43).value_or("").find("Hello world"), std::string::npos);
        }
        // Back again: the written text, and nothing more written.
        const int writes = Writes(43);
        // The filter and project ways left item 43 out of view, so the view is reset to show all
        // items of project 1 again.
        w.ActionFilterShowAll()->trigger();
        ASSERT_TRUE(Dm->QryEditProject()->Locate("PROJECT_ID", 1));
        Idle();
        // Passing through item 41 makes item 43 load again from the database instead of keeping
        // the edited document.
        ShowItem(41);
        ShowItem(43);
        EXPECT_TRUE(editor.Editor()->toPlainText().contains("Hello"));
        EXPECT_FALSE(editor.HasChange());
        EXPECT_TRUE(w.close());
        // Neither reloading nor closing may post a text that is unchanged since its last write.
        EXPECT_EQ(Writes(43), writes);
        Fresh();
    }
}

// A write the database refuses is reported; the text stays in the editor,
// and closing asks before it is put aside for the next start.
TEST_F(ItemText, AFailedWriteKeepsTheTextAndClosingAsks) {
    TMainForm& w = Open(kItemSeed);
    ShowItem(43);
    QTextEdit& text = ClickIntoText();
    QTest::keyClicks(&text, "Hello");
    // Changing the row behind the dataset's back makes its later write of the text fail, and that
    // failure is reported once through Recorder.Reconciles.
    Exec("update CMS_DATA set data_name = 'Renamed elsewhere' where data_id = 43");  // another writer
    w.GridItems()->setFocus();
    Idle();
    EXPECT_EQ(Recorder.Reconciles.size(), 1u);
    EXPECT_EQ(Stored(43), std::nullopt);
    EXPECT_EQ(text.toPlainText(), "Hello");
    // Answering No to the close question keeps the window open and the unwritten text in the
    // editor.
    Recorder.Answer = false;
    EXPECT_FALSE(w.close());
    ASSERT_FALSE(Recorder.Questions.empty());
    EXPECT_TRUE(Recorder.Questions.back().contains("could not be written"));
    EXPECT_EQ(text.toPlainText(), "Hello");
    // Answering Yes closes without writing to the row, and the text is kept in a .recovery file
    // next to the database.
    Recorder.Answer = true;
    EXPECT_TRUE(w.close());
    EXPECT_EQ(Stored(43), std::nullopt);
    bool kept = false;
    for (const auto& entry : std::filesystem::directory_iterator(DatabaseFile().parent_path()))
        kept = kept || entry.path().extension() == ".recovery";
    EXPECT_TRUE(kept);
}

// Typing and formatting taken back with undo leave the stored text alone;
// undo and redo go one action at a time, and each item has its own history.
TEST_F(ItemText, UndoneChangesWriteNothingAndUndoGoesByAction) {
    TMainForm& w = Open(kItemSeed);
    // Items 41 (rich), 42 (plain) and 43 (NULL) each get typing and bold, then undo all of it.
    for (int id : {41, 42, 43}) {
        SCOPED_TRACE("item " + std::to_string(id));
        const std::optional<std::string> before = Stored(id);
        TKWJclDbRichEdit& editor = ShowItem(id);
        const QString shown = editor.Editor()->toPlainText();
        QTextEdit& text = ClickIntoText();
        QTest::keyClicks(&text, "xy");
        QTest::keyClick(&text, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&text, Qt::Key_B, Qt::ControlModifier);
        // Undo runs until nothing is left. The bound of 10 keeps the loop finite if undo never
        // runs out.
        for (int i = 0; i < 10 && text.document()->isUndoAvailable(); ++i)
            QTest::keyClick(&text, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(text.toPlainText(), shown);
        EXPECT_FALSE(editor.HasChange());
        w.GridItems()->setFocus();
        // Moving to item 44 is a write point, so a change wrongly kept would show up as a write
        // here.
        ASSERT_TRUE(Dm->QryEditItem()->Locate("DATA_ID", 44));
        Idle();
        EXPECT_EQ(Writes(id), 0);
        EXPECT_EQ(Stored(id), before);
    }

    TKWJclDbRichEdit& editor = ShowItem(43);
    QTextEdit& text = ClickIntoText();
    QTest::keyClicks(&text, "ab");
    QTest::keyClick(&text, Qt::Key_A, Qt::ControlModifier);
    // QTextCursor::charFormat gives the format of the character before the position, so boldAt(1)
    // reads the first character, 'a'.
    const auto boldAt = [&text](int pos) {
        QTextCursor c(text.document());
        c.setPosition(pos);
        return c.charFormat().fontWeight() > QFont::Normal;
    };
    QTest::keyClick(&text, Qt::Key_B, Qt::ControlModifier);
    ASSERT_TRUE(boldAt(1));
    // This single Ctrl+Z must take back only the bold, leaving the typed "ab" in place.
    QTest::keyClick(&text, Qt::Key_Z, Qt::ControlModifier);  // the formatting, not the typing
    EXPECT_FALSE(boldAt(1));
    EXPECT_EQ(text.toPlainText(), "ab");
    // Ctrl+Shift+Z redoes the bold that was just undone.
    QTest::keyClick(&text, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(boldAt(1));
    QTest::keyClick(&text, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&text, Qt::Key_I, Qt::ControlModifier);
    QTest::keyClick(&text, Qt::Key_U, Qt::ControlModifier);
    QTextCursor probe(text.document());
    probe.setPosition(1);
    EXPECT_TRUE(probe.charFormat().fontItalic());
    EXPECT_TRUE(probe.charFormat().fontUnderline());
    // Another item: its own (empty) history; the change was written on the way.
    ShowItem(41);
    EXPECT_FALSE(editor.Editor()->document()->isUndoAvailable());
    EXPECT_EQ(Writes(43), 1);
    // Back at it: the item's history is there again; a step back is a
    // change, written when moving on.
    ShowItem(43);
    // Coming back restores the item's own history. The restore itself writes nothing, so the count
    // stays at 1.
    EXPECT_TRUE(editor.Editor()->document()->isUndoAvailable());
    EXPECT_EQ(Writes(43), 1);
    QTextEdit& again = ClickIntoText();
    QTest::keyClick(&again, Qt::Key_Z, Qt::ControlModifier);
    QTextCursor undone(again.document());
    undone.setPosition(1);
    // The last action, the underline, is the one undone, and that undo is a change of its own.
    EXPECT_FALSE(undone.charFormat().fontUnderline());
    ShowItem(41);
    // The undone state counts as a change and is posted on leaving item 43, giving a second write.
    EXPECT_EQ(Writes(43), 2);
    // The style combo follows the bar in the tab order, the text after it.
    editor.StyleBar()->StyleCombo()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), editor.Editor());
    QTest::keyClick(editor.Editor(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(editor.StyleBar()->StyleCombo()->isAncestorOf(QApplication::focusWidget()) ||
                QApplication::focusWidget() == editor.StyleBar()->StyleCombo());
}

TEST_F(ItemText, PlainTextStaysPlainUntilMadeRich) {
    TMainForm& w = Open(kItemSeed);
    TKWJclDbRichEdit& editor = ShowItem(42);
    QTextEdit& text = ClickIntoText();
    // In plain mode the typed tags stay literal characters instead of becoming formatting.
    QTest::keyClicks(&text, "<b>x</b>");
    TypeText(&text, QString::fromUtf8("\u2192"));  // shown as stored, as a reference
    EXPECT_EQ(text.toPlainText(), "Plain text<b>x</b>&#8594;");
    QTest::keyClick(&text, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&text, Qt::Key_B, Qt::ControlModifier);  // no formatting in plain text
    QTextCursor probe(text.document());
    probe.setPosition(2);
    // Ctrl+B has no effect in plain mode, so the text stays at normal weight.
    EXPECT_EQ(probe.charFormat().fontWeight(), QFont::Normal);
    w.GridItems()->setFocus();
    Idle();
    // The plain text is stored exactly as shown, with no RTF wrapper.
    EXPECT_EQ(Stored(42), "Plain text<b>x</b>&#8594;");

    // "Make rich text" asks first; No keeps it plain.
    Recorder.Answer = false;
    // The first click is answered No, so the mode stays plain.
    QTest::mouseClick(editor.InfoButton(), Qt::LeftButton);
    EXPECT_EQ(editor.Mode(), TItemTextMode::tmPlain);
    Recorder.Answer = true;
    QTest::mouseClick(editor.InfoButton(), Qt::LeftButton);
    ASSERT_EQ(Recorder.Questions.size(), 2u);
    EXPECT_TRUE(Recorder.Questions[1].contains("RTF"));
    EXPECT_EQ(editor.Mode(), TItemTextMode::tmRich);
    EXPECT_TRUE(editor.StyleBar()->isEnabled());
    // The single write so far is the plain text posted above, so the switch itself posted nothing.
    EXPECT_EQ(Writes(42), 1);  // asked, not yet written
    // Moving to item 41 posts the converted text: it is RTF, and the former tags and reference
    // remain literal characters in it.
    ASSERT_TRUE(Dm->QryEditItem()->Locate("DATA_ID", 41));
    const std::string stored = Stored(42).value_or("");
    EXPECT_EQ(stored.rfind("{\\rtf1", 0), 0u) << stored;
    EXPECT_NE(stored.find("Plain text<b>x</b>&#8594;"), std::string::npos) << stored;
    EXPECT_EQ(Writes(42), 2);
}

TEST_F(ItemText, ReadOnlyWhileTheDatabaseIsClosedAndWithoutAnItem) {
    // The same checks run against two causes: a closed database, and a project that has no item.
    for (const bool building : {true, false}) {
        SCOPED_TRACE(building ? "database closed for a build" : "project without items");
        Open(kItemSeed);
        TKWJclDbRichEdit& editor = ShowItem(43);
        QTextEdit& text = ClickIntoText();
        if (building) {
            // Disconnecting the database, as a build does, must make the editor read-only.
            Dm->DisconnectDatabase();
        } else {
            ASSERT_TRUE(Dm->QryEditProject()->Locate("PROJECT_ID", 2));
            Idle();
            // Project 2 has no items, so the editor has no row to edit.
            ASSERT_EQ(Dm->QryEditItem()->RecordCount(), 0);
        }
        Idle();
        EXPECT_TRUE(text.isReadOnly());
        EXPECT_FALSE(editor.StyleBar()->isEnabled());
        const QString before = text.toPlainText();
        text.setFocus();
        // Every way of editing is tried in turn: typing, paste, bold, style bar buttons, the style
        // combo and the popup menu, whose items listed here must all be disabled.
        QTest::keyClicks(&text, "zz");
        QApplication::clipboard()->setText("pasted");
        QTest::keyClick(&text, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(&text, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&text, Qt::Key_B, Qt::ControlModifier);
        for (int b : {0, 3, 4}) editor.StyleBar()->Button(b)->click();
        editor.StyleBar()->StyleCombo()->ApplyStyle("Standard");
        TKWJclRichPopUpMenu* menu = editor.PopupMenu();
        menu->SetControl(&text);
        menu->Prepare();
        for (int item : {1, 3, 5, 6, 9, 11, 19, 20}) EXPECT_FALSE(menu->Item(item)->isEnabled()) << item;
        // Triggering a disabled menu item directly must still change nothing.
        menu->Item(20)->trigger();
        EXPECT_EQ(text.toPlainText(), before);
        EXPECT_FALSE(editor.HasChange());
        EXPECT_EQ(Dm->QryEditItem()->State(), TDataSetState::dsBrowse);
        // The window and module are destroyed first, so the counts are read after every pending
        // write had its chance to run.
        Window.reset();
        Dm.reset();
        EXPECT_EQ(Count("select count(*) from CMS_DATA"), 6);
        EXPECT_EQ(Count("select count(*) from TEXT_WRITES"), 0);
        std::filesystem::remove(DatabaseFile());
    }
}

// What the editor cannot hold it shows read-only; simplified editing writes
// only after a change.
TEST_F(ItemText, TextWithAPictureIsKeptUntilTheUserChangesIt) {
    TMainForm& w = Open(kItemSeed);
    TKWJclDbRichEdit& editor = ShowItem(45);
    ASSERT_EQ(editor.Mode(), TItemTextMode::tmLocked);
    EXPECT_TRUE(editor.InfoText()->text().contains("picture")) << editor.InfoText()->text().toStdString();
    // Declining keeps the text locked and read-only.
    Recorder.Answer = false;
    QTest::mouseClick(editor.InfoButton(), Qt::LeftButton);
    EXPECT_TRUE(editor.Editor()->isReadOnly());
    Recorder.Answer = true;
    QTest::mouseClick(editor.InfoButton(), Qt::LeftButton);
    ASSERT_EQ(Recorder.Questions.size(), 2u);
    EXPECT_TRUE(Recorder.Questions[1].contains("picture"));
    EXPECT_FALSE(editor.Editor()->isReadOnly());
    // Clicking into the text without typing is not a change, so leaving it writes nothing.
    QTextEdit& text = ClickIntoText();
    w.GridItems()->setFocus();
    Idle();
    EXPECT_EQ(Writes(45), 0);  // agreed, but not changed
    text.setFocus();
    QTest::keyClicks(&text, "!");
    w.GridItems()->setFocus();
    Idle();
    EXPECT_EQ(Writes(45), 1);
    EXPECT_EQ(editor.Mode(), TItemTextMode::tmRich);  // an ordinary text from now on
    EXPECT_FALSE(editor.InfoBar()->isVisible());
    const std::string stored = Stored(45).value_or("");
    // The picture is dropped from the stored RTF, and the text on either side of it stays joined.
    EXPECT_EQ(stored.find("\\pict"), std::string::npos);
    EXPECT_NE(stored.find("Before after"), std::string::npos) << stored;
    EXPECT_NE(stored.find('!'), std::string::npos) << stored;

    // Formatting nobody sees goes at the first change, with a note once.
    const TRichLoadResult spaced = Loaded(
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
        "\\pard\\sb240\\sa120\\tx720 Spaced\\tab text\\par}");
    ShowItem(46);
    // At load the dropped formatting is not announced yet; the note appears only with the first
    // change.
    EXPECT_FALSE(editor.InfoBar()->isVisible());
    QTest::keyClicks(&ClickIntoText(), "!");
    ASSERT_TRUE(spaced.DropsFormatting);
    EXPECT_TRUE(editor.InfoBar()->isVisible());
    EXPECT_TRUE(editor.InfoText()->text().contains("dropped"));
    EXPECT_EQ(Writes(46), 0);  // a note, no write yet
    EXPECT_TRUE(Recorder.Errors.empty());
}

// Pasting a picture alone into the empty item 43 inserts nothing, explains why in the status line,
// and leaves nothing to write.
TEST_F(ItemText, APasteThatLeavesSomethingOutSaysSoInTheStatusLine) {
    TMainForm& w = Open(kItemSeed);
    ShowItem(43);
    QTextEdit& text = ClickIntoText();
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QApplication::clipboard()->setImage(image);
    QTest::keyClick(&text, Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(w.statusBar()->currentMessage().contains("%name.ext%"))
        << w.statusBar()->currentMessage().toStdString();
    EXPECT_TRUE(text.toPlainText().isEmpty());
    w.GridItems()->setFocus();
    Idle();
    EXPECT_EQ(Writes(43), 0);
}

// Paste into the text area alone: what each clipboard brings, one undo step.
TEST(ItemTextPaste, KeepsTextAndFormattingAndLeavesPicturesAndTablesOut) {
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    static const struct {
        const char* Title;
        const char* Type;  // MIME type, "image" for a picture
        const char* Data;
        bool Plain;        // the editor is in plain-text mode
        const char* Text;  // the editor's text after the paste
        int BoldAt;        // a position that is bold, -1: none is
        const char* Note;  // in the status note; empty: no note
    } kCases[] = {
        {"RTF", "text/rtf", "{\\rtf1\\ansi Pasted {\\b bold}\\par}", false, "Pasted bold", 8, ""},
        {"HTML", "text/html", "<p>Pasted <b>bold</b></p>", false, "Pasted bold", 8, ""},
        {"HTML with a table and a picture", "text/html",
         "<p>A</p><table><tr><td>c1</td><td>c2</td></tr></table><p>B<img src=\"x.png\"></p>", false, "A\nc1\tc2\nB", -1,
         "a picture and a table"},
        {"HTML with nested tables", "text/html",
         "<table><tr><td>out</td><td><table><tr><td>in1</td><td>in2</td></tr></table></td></tr></table>", false,
         "out\tin1\tin2", -1, "2 tables"},
        {"plain text", "text/plain", "Plain <b>tag</b>", false, "Plain <b>tag</b>", -1, ""},
        {"a picture alone", "image", "", false, "", -1, "a picture"},
        {"HTML into plain text", "text/html", "<p>Pasted <b>bold</b></p>", true, "Pasted bold", -1, ""},
    };
    // Each case uses its own TRichTextEdit, with no database and no window, so only the paste is
    // under test.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.Title);
        TRichTextEdit edit;
        edit.SetPlainMode(c.Plain);
        QString note;
        edit.OnPasteNote = [&note](const QString& text) { note = text; };
        edit.show();
        // The clipboard takes ownership of the QMimeData it is given, so it is not deleted here.
        auto* mime = new QMimeData;
        if (std::string(c.Type) == "image")
            mime->setImageData(image);
        else
            mime->setData(QString::fromLatin1(c.Type), QByteArray(c.Data));
        // The HTML cases also carry a plain-text form, as real clipboards do, which a plain-mode
        // editor can use.
        if (std::string(c.Type) == "text/html") mime->setText(QTextDocumentFragment::fromHtml(c.Data).toPlainText());
        QApplication::clipboard()->setMimeData(mime);
        QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(edit.toPlainText().trimmed(), QString::fromUtf8(c.Text));
        if (c.BoldAt >= 0) {
            QTextCursor probe(edit.document());
            // The +1 is needed because charFormat reads the character before the position: for
            // "Pasted bold", BoldAt 8 gives position 9, which reads the 'o' inside "bold".
            probe.setPosition(c.BoldAt + 1);
            EXPECT_GT(probe.charFormat().fontWeight(), QFont::Normal);
        }
        // Every fragment of every block is checked, so no picture may survive the paste anywhere.
        for (QTextBlock b = edit.document()->begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it) EXPECT_FALSE(it.fragment().charFormat().isImageFormat());
        EXPECT_TRUE(edit.document()->rootFrame()->childFrames().isEmpty());  // no table
        if (*c.Note) {
            EXPECT_TRUE(note.contains(c.Note)) << note.toStdString();
            // Every note names what was left out and also carries the "%name.ext%" text.
            EXPECT_TRUE(note.contains("%name.ext%")) << note.toStdString();
        } else {
            EXPECT_TRUE(note.isEmpty()) << note.toStdString();
        }
        if (!edit.toPlainText().isEmpty()) {
            // A single Ctrl+Z removes the whole paste, so the paste counts as one undo step.
            QTest::keyClick(&edit, Qt::Key_Z, Qt::ControlModifier);  // one step
            EXPECT_EQ(edit.toPlainText(), "");
        }
    }
}

}  // namespace
}  // namespace kl::test
