// The HTML aids of the template and snippet editors: wrapping in tags,
// time-stamp placeholders and colour codes, typed and clicked the way a user
// does, alone on an editor and on the main window's real lists.
#include <QClipboard>
#include <QTextDocument>

#include "MainWindowFixture.h"
#include "editor/DataModule.h"
#include "editor/views/HtmlAids.h"

namespace kl::test {
namespace {

// Puts the cursor at `start` of the focused `edit` with keys and selects
// `length` characters from there (a negative length selects backwards).
void SelectWithKeys(QPlainTextEdit& edit, int start, int length) {
    QTest::keyClick(&edit, Qt::Key_Home, Qt::ControlModifier);
    for (int i = 0; i < start; ++i) QTest::keyClick(&edit, Qt::Key_Right);
    const Qt::Key way = length < 0 ? Qt::Key_Left : Qt::Key_Right;
    for (int i = 0; i < std::abs(length); ++i) QTest::keyClick(&edit, way, Qt::ShiftModifier);
}

// An editor with three lines typed into it and the menu set on it.
struct TEditorWithMenu {
    TEditorWithMenu() {
        Menu.Attach(&Edit);
        Menu.SetControl(&Edit);
        Edit.show();
        QTest::keyClicks(&Edit, "one");
        QTest::keyClick(&Edit, Qt::Key_Return);
        QTest::keyClicks(&Edit, "two");
        QTest::keyClick(&Edit, Qt::Key_Return);
        QTest::keyClicks(&Edit, "three");
        // What was typed is history the aid's step goes on top of.
        Typed = Edit.document()->availableUndoSteps();
    }
    // Undoes the aid's step; true when that restored the typed text and
    // the typing itself is still there to undo.
    bool UndoIsOneStep() {
        QTest::keyClick(&Edit, Qt::Key_Z, Qt::ControlModifier);
        return Edit.toPlainText() == QStringLiteral("one\ntwo\nthree") &&
               Edit.document()->availableUndoSteps() == Typed;
    }
    QPlainTextEdit Edit;
    THtmlPopupMenu Menu;
    int Typed = 0;
};

TEST(HtmlAids, WrappingPutsTheSelectionBetweenTagsAsOneUndoStep) {
    static const struct {
        const char* Title;
        const char* Tag;
        int Start, Length;
        const char* Result;
        int Cursor;  // where the cursor ends
    } kCases[] = {
        {"a word", "strong", 4, 3, "one\n<strong>two</strong>\nthree", 24},
        {"nothing selected", "em", 4, 0, "one\n<em></em>two\nthree", 8},
        {"at the very end", "li", 13, 0, "one\ntwo\nthree<li></li>", 17},
        {"several lines", "ul", 4, 9, "one\n<ul>two\nthree</ul>", 22},
        {"selected backwards", "h1", 7, -3, "one\n<h1>two</h1>\nthree", 16},
        {"the whole text", "p", 0, 13, "<p>one\ntwo\nthree</p>", 20},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.Title);
        TEditorWithMenu e;
        SelectWithKeys(e.Edit, c.Start, c.Length);
        QAction* item = e.Menu.TagAction(QString::fromLatin1(c.Tag));
        ASSERT_NE(item, nullptr);
        // A desktop style's access key on the caption does not reach the text.
        item->setText(QLatin1Char('&') + item->text());
        e.Menu.Prepare();
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
        EXPECT_EQ(e.Edit.toPlainText(), QString::fromLatin1(c.Result));
        EXPECT_EQ(e.Edit.textCursor().position(), c.Cursor);
        EXPECT_FALSE(e.Edit.textCursor().hasSelection());
        EXPECT_TRUE(e.UndoIsOneStep());
    }
}

TEST(HtmlAids, MenuOffersEveryTagOnceWithTheInsertItems) {
    THtmlPopupMenu menu;
    for (const char* tag : {"em", "code", "strong", "kbd", "samp", "var", "cite", "ul", "ol", "li", "b", "i", "u",
                            "small", "p", "h1", "h2", "h3", "h4"})
        EXPECT_NE(menu.TagAction(QString::fromLatin1(tag)), nullptr) << tag;
    EXPECT_EQ(menu.TagAction(QStringLiteral("script")), nullptr);
    QStringList captions;
    for (QAction* a : menu.actions()) captions << a->text();
    EXPECT_EQ(captions,
              QStringList({"&Copy", "&Paste", "Cu&t", "Logical HTML", "Physical HTML", "More HTML", "Insert"}));
    const QList<QAction*> insert = menu.actions().last()->menu()->actions();
    ASSERT_EQ(insert.size(), 3);
    EXPECT_EQ(insert[2]->text(), "Insert Color Code");
}

TEST(HtmlAids, InsertItemsReplaceTheSelectionWithPlaceholdersAndColourCodes) {
    std::optional<QColor> chosen;
    static const struct {
        const char* Title;
        QAction* (THtmlPopupMenu::*Item)() const;
        std::optional<QColor> Colour;
        const char* Result;
    } kCases[] = {
        {"time stamp", &THtmlPopupMenu::TimestampAction, {}, "one\n%TIMESTAMP%\nthree"},
        {"UTC time stamp", &THtmlPopupMenu::TimestampUTCAction, {}, "one\n%TIMESTAMP_UTC%\nthree"},
        {"colour code", &THtmlPopupMenu::ColorCodeAction, QColor(255, 128, 10), "one\n\"#FF800A\"\nthree"},
        {"colour dialog cancelled", &THtmlPopupMenu::ColorCodeAction, std::nullopt, "one\ntwo\nthree"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.Title);
        TEditorWithMenu e;
        e.Menu.ChooseColor = [&c] { return c.Colour; };
        SelectWithKeys(e.Edit, 4, 3);
        e.Menu.Prepare();
        QAction* item = (e.Menu.*c.Item)();
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
        EXPECT_EQ(e.Edit.toPlainText(), QString::fromLatin1(c.Result));
        if (e.Edit.toPlainText() != QStringLiteral("one\ntwo\nthree")) {
            EXPECT_TRUE(e.UndoIsOneStep());
        }
    }
}

TEST(HtmlAids, ShiftF10AndTheMenuKeyOpenTheMenu) {
    for (const auto& [key, mods] :
         {std::pair{Qt::Key_F10, Qt::ShiftModifier}, std::pair{Qt::Key_Menu, Qt::NoModifier}}) {
        TEditorWithMenu e;
        e.Menu.SetControl(nullptr);
        QTest::keyClick(&e.Edit, key, mods);
        EXPECT_TRUE(e.Menu.isVisible());
        EXPECT_EQ(e.Menu.Control(), &e.Edit);
        e.Menu.hide();
        EXPECT_EQ(e.Edit.toPlainText(), QStringLiteral("one\ntwo\nthree"));
    }
}

class HtmlAidsOnLists : public TMainWindowFixture {
protected:
    // The snippet editor, focused, with its list on the seeded snippet.
    QPlainTextEdit& SnippetEditor() {
        Window->MainTabs()->setCurrentIndex(5);
        Idle();
        auto* code = TextEditorOf(Window->LowerTabs(5)->widget(0));
        code->setFocus();
        Idle();
        return *code;
    }
    std::string Stored() const { return Text("select snippet_text from CMS_SNIPPET where snippet_id = 61"); }
};

TEST_F(HtmlAidsOnLists, OnlyTheAidWritesAndSelectionSurvivesEditState) {
    TMainForm& w = Open();
    QPlainTextEdit& code = SnippetEditor();
    TDataSet* snippets = Dm->QryEditSnippet();
    THtmlPopupMenu* menu = w.HtmlMenu();
    ASSERT_NE(menu, nullptr);

    // Opening and closing the menu changes nothing and starts no edit.
    QTest::keyClick(&code, Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(menu->isVisible());
    EXPECT_TRUE(menu->TagAction("b")->isEnabled());
    menu->hide();
    EXPECT_EQ(snippets->State(), TDataSetState::dsBrowse);

    // Typed and posted: the list is back in browse state, the typing in the
    // editor's history.
    QTest::keyClick(&code, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(&code, '!');
    w.DataSetPost2()->trigger();
    ASSERT_EQ(snippets->State(), TDataSetState::dsBrowse);
    ASSERT_EQ(Stored(), "<i>foot</i>!");

    // "<i>foot</i>!": select "foot" and make it bold. The list enters edit
    // state on the way without reloading the editor: selection and history
    // survive, and undo takes back the tags, then the typing.
    SelectWithKeys(code, 3, 4);
    menu->TagAction("b")->trigger();
    EXPECT_EQ(code.toPlainText(), "<i><b>foot</b></i>!");
    EXPECT_EQ(snippets->State(), TDataSetState::dsEdit);
    EXPECT_EQ(snippets->AsString("SNIPPET_TEXT"), "<i><b>foot</b></i>!");
    QTest::keyClick(&code, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(code.toPlainText(), "<i>foot</i>!");
    QTest::keyClick(&code, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(code.toPlainText(), "<i>foot</i>");
    QTest::keyClick(&code, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(&code, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(code.toPlainText(), "<i><b>foot</b></i>!");

    // A pasted character Windows-1252 cannot store shows as its reference.
    QApplication::clipboard()->setText(QString::fromUtf8("\u2192"));
    menu->Prepare();
    ASSERT_TRUE(menu->PasteAction()->isEnabled());
    menu->PasteAction()->trigger();
    EXPECT_EQ(code.toPlainText(), "<i><b>foot</b>&#8594;</i>!");
    w.DataSetPost2()->trigger();
    EXPECT_EQ(Stored(), "<i><b>foot</b>&#8594;</i>!");
}

TEST_F(HtmlAidsOnLists, ReadOnlyWithoutARowAndWhileTheDatabaseIsClosed) {
    // Database closed for a build, or a project without snippets.
    for (const bool building : {true, false}) {
        SCOPED_TRACE(building ? "database closed for a build" : "project without snippets");
        TMainForm& w = Open();
        QPlainTextEdit& code = SnippetEditor();
        if (building) {
            Dm->DisconnectDatabase();
        } else {
            ASSERT_TRUE(Dm->QryEditProject()->Locate("PROJECT_ID", 2));
            Idle();
            ASSERT_EQ(Dm->QryEditSnippet()->RecordCount(), 0);
        }
        Idle();
        EXPECT_TRUE(code.isReadOnly());
        THtmlPopupMenu* menu = w.HtmlMenu();
        menu->SetControl(&code);
        QApplication::clipboard()->setText("pasted");
        menu->Prepare();
        for (QAction* a : {menu->TagAction("strong"), menu->TimestampAction(), menu->TimestampUTCAction(),
                           menu->ColorCodeAction(), menu->PasteAction(), menu->CutAction()})
            EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
        for (QAction* a : menu->actions()) {  // nor do the submenus open
            if (a->menu()) {
                EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
            }
        }
        // Even run by hand, no aid changes the text or makes a row.
        const QString before = code.toPlainText();
        menu->WrapHTML("strong");
        menu->actInsertTimestampExecute();
        EXPECT_EQ(code.toPlainText(), before);
        EXPECT_EQ(Dm->QryEditSnippet()->State(), TDataSetState::dsBrowse);
        Window.reset();
        Dm.reset();
        EXPECT_EQ(Count("select count(*) from CMS_SNIPPET"), 1);
        EXPECT_EQ(Stored(), "<i>foot</i>");
        std::filesystem::remove(DatabaseFile());
    }
}

}  // namespace
}  // namespace kl::test
