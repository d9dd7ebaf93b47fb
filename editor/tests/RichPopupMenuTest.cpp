// The rich-text context menu: which items an editor's state offers, the
// marks it shows, the keys that open it and what its formatting items do.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QTextList>
#include <set>

#include "editor/views/RichPopupMenu.h"

namespace kl::test {
namespace {

// Test fixture that links the menu to a shown QTextEdit and types "alpha beta" into it, so every
// test starts from the same ten characters. The menu's EnsureEditing hook only counts its calls,
// which lets the tests tell which actions ask for it.
struct TRichEditorWithMenu {
    TRichEditorWithMenu() {
        Menu.Attach(&Edit);
        Menu.SetControl(&Edit);
        Menu.EnsureEditing = [this](QWidget*) { ++EditStates; };
        Edit.show();
        // The text is typed with key events, so the document and its undo history are filled the
        // way a user's typing would fill them. The cursor ends after "beta".
        QTest::keyClicks(&Edit, "alpha beta");
    }
    // Selects "beta" with keys.
    void SelectBeta() {
        // End puts the cursor at position 10. Four Shift+Left presses then mark positions 6 to 10,
        // which are the four letters of "beta".
        QTest::keyClick(&Edit, Qt::Key_End);
        for (int i = 0; i < 4; ++i) QTest::keyClick(&Edit, Qt::Key_Left, Qt::ShiftModifier);
    }
    QTextCharFormat FormatOfBeta() {
        QTextCursor c(Edit.document());
        // A cursor's charFormat is the format of the character just before it. Position 8
        // therefore reads the "e" of "beta" (b=6, e=7), which lies inside the selection.
        c.setPosition(8);
        return c.charFormat();
    }
    QTextEdit Edit;
    TKWJclRichPopUpMenu Menu;
    int EditStates = 0;
};

// Each row of the table lists exactly which items are enabled and which are hidden. Every item
// from 1 to 20 that is not listed must come out disabled and visible.
TEST(RichPopupMenu, EditorStatesDecideEnabledAndVisibleItems) {
    enum TState { sEditable, sReadOnly, sPlainText };
    static const struct {
        const char* Title;
        TState State;
        int Select;  // 0 nothing, 1 "beta", 2 everything
        bool Clipboard;
        std::set<int> Enabled;
        std::set<int> Hidden;
    } kCases[] = {
        {"editable, selection, clipboard",
         sEditable,
         1,
         true,
         {1, 3, 4, 5, 6, 7, 9, 11, 12, 13, 15, 16, 17, 19, 20},
         {}},
        {"editable, nothing selected", sEditable, 0, false, {1, 7, 9, 11, 12, 13, 15, 16, 17, 19, 20}, {}},
        {"editable, all selected", sEditable, 2, false, {1, 3, 4, 6, 9, 11, 12, 13, 15, 16, 17, 19, 20}, {}},
        {"read-only", sReadOnly, 1, true, {4, 7}, {8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
        {"read-only, nothing selected", sReadOnly, 0, true, {7}, {8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
        {"plain-text mode", sPlainText, 1, true, {1, 3, 4, 5, 6, 7}, {}},
    };
    // Each case gets a fresh editor, so no selection, flag or undo step carries over from the case
    // before.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.Title);
        TRichEditorWithMenu e;
        if (c.Select == 1) e.SelectBeta();
        if (c.Select == 2) QTest::keyClick(&e.Edit, Qt::Key_A, Qt::ControlModifier);
        e.Edit.setReadOnly(c.State == sReadOnly);
        e.Edit.setAcceptRichText(c.State != sPlainText);
        // Comparing the first and third rows: item 5 is enabled only when the clipboard holds text
        // and the editor accepts edits. A clipboard filled by an earlier case would blur that, so
        // it is always set or cleared here.
        if (c.Clipboard)
            QApplication::clipboard()->setText("clip");
        else
            QApplication::clipboard()->clear();
        // Prepare reads the editor's current state into the items. Everything below checks the
        // result of that one call.
        e.Menu.Prepare();
        for (int k = 1; k <= 20; ++k) {
            QAction* item = e.Menu.Item(k);
            // Separators have no enabled state of their own, so only their visibility is compared.
            if (item->isSeparator()) {
                EXPECT_EQ(item->isVisible(), !c.Hidden.count(k)) << "separator " << k;
                continue;
            }
            EXPECT_EQ(item->isEnabled(), c.Enabled.count(k) == 1) << item->text().toStdString();
            EXPECT_EQ(item->isVisible(), !c.Hidden.count(k)) << item->text().toStdString();
        }
        EXPECT_EQ(e.EditStates, 0);  // looking changes nothing
    }
}

TEST(RichPopupMenu, MarksFollowTheSelectionAndItemsFormatIt) {
    TRichEditorWithMenu e;
    e.SelectBeta();
    e.Menu.Prepare();
    EXPECT_TRUE(e.Menu.Item(15)->isChecked());  // align left at start
    EXPECT_FALSE(e.Menu.Item(11)->isChecked());

    // Each of these four triggers calls EnsureEditing once, which is why the count below is 4.
    e.Menu.Item(11)->trigger();  // bold
    e.Menu.Item(16)->trigger();  // centred
    e.Menu.Item(19)->trigger();  // bullet
    e.Menu.Item(20)->trigger();  // hyperlink
    EXPECT_EQ(e.EditStates, 4);
    // Bold survives the hyperlink item, which adds a blue foreground and an underline on top of
    // it.
    const QTextCharFormat f = e.FormatOfBeta();
    EXPECT_EQ(f.fontWeight(), QFont::Bold);
    EXPECT_EQ(f.foreground().color(), QColor(0, 0, 255));
    EXPECT_TRUE(f.fontUnderline());
    // Preparing again reads the marks back from the formatted text. Item 15 loses its check when
    // item 16 gains one, so the alignment items act as a single choice.
    e.Menu.Prepare();
    EXPECT_TRUE(e.Menu.Item(11)->isChecked());
    EXPECT_TRUE(e.Menu.Item(12)->isChecked());
    EXPECT_FALSE(e.Menu.Item(13)->isChecked());
    EXPECT_TRUE(e.Menu.Item(16)->isChecked());
    EXPECT_FALSE(e.Menu.Item(15)->isChecked());
    EXPECT_TRUE(e.Menu.Item(19)->isChecked());

    // The font dialog, preset with the selection's font.
    QFont seen;
    e.Menu.FontDialog = [&seen](const QFont& initial) {
        seen = initial;
        return std::optional<QFont>(QFont(QStringLiteral("Courier New"), 17));
    };
    e.Menu.Item(9)->trigger();
    // The preset font is bold, which shows it was taken from the bold selection and not from a
    // default.
    EXPECT_TRUE(seen.bold());
    EXPECT_EQ(e.FormatOfBeta().font().pointSize(), 17);
    e.Menu.FontDialog = [](const QFont&) { return std::optional<QFont>(); };
    // A cancelled dialog leaves the selection's font as it was.
    e.Menu.Item(9)->trigger();
    EXPECT_EQ(e.FormatOfBeta().font().pointSize(), 17);

    // Undo from the menu takes back the font, then the link.
    e.Menu.Item(1)->trigger();
    EXPECT_NE(e.FormatOfBeta().font().pointSize(), 17);
}

TEST(RichPopupMenu, ShiftF10AndTheMenuKeyOpenIt) {
    for (const auto& [key, mods] :
         {std::pair{Qt::Key_F10, Qt::ShiftModifier}, std::pair{Qt::Key_Menu, Qt::NoModifier}}) {
        TRichEditorWithMenu e;
        // The control is cleared first, so the check below shows that the key press itself set the
        // control to the editor.
        e.Menu.SetControl(nullptr);
        QTest::keyClick(&e.Edit, key, mods);
        EXPECT_TRUE(e.Menu.isVisible());
        EXPECT_EQ(e.Menu.Control(), &e.Edit);
        e.Menu.hide();
        // Opening the menu by key must not type anything into the text.
        EXPECT_EQ(e.Edit.toPlainText(), "alpha beta");
    }
}

TEST(RichPopupMenu, CaptionsInEnglishAndGerman) {
    // This menu is attached to no editor. Its captions start in English, and SetLanguage changes
    // them in place on the existing items.
    TKWRichPopUpMenu menu;
    EXPECT_EQ(menu.Item(1)->text(), "Undo");
    EXPECT_EQ(menu.Item(17)->text(), "Align Right");
    EXPECT_TRUE(menu.Item(2)->isSeparator());
    EXPECT_TRUE(menu.Item(20)->statusTip().contains("names the target"));
    menu.SetLanguage(TRichPopupLanguage::roGerman);
    EXPECT_EQ(menu.Item(1)->text(), QString::fromUtf8("R\u00fcckg\u00e4ngig"));
    EXPECT_EQ(menu.Item(19)->text(), QString::fromUtf8("Aufz\u00e4hlung"));
}

}  // namespace
}  // namespace kl::test
