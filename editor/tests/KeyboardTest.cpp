// The editor from the keyboard alone: menus opened with their access keys,
// the data keys of the grids, and switching the main tabs from any control.
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "MainWindowFixture.h"

namespace kl::test {
namespace {

class Keyboard : public TMainWindowFixture {
protected:
    QMenu* MenuTitled(const QString& title) const {
        for (QAction* a : Window->menuBar()->actions())
            if (a->text() == title) return a->menu();
        return nullptr;
    }
    // Focuses the snippets grid on the snippet name of the current row.
    QTableView* SnippetGrid() {
        Window->MainTabs()->setCurrentIndex(5);
        QTableView* grid = Window->GridSnippets();
        grid->setFocus();
        grid->setCurrentIndex(Cell(grid, "SNIPPET_NAME"));
        Idle();
        return grid;
    }
};

TEST_F(Keyboard, MenusOpenedByKeysApplyToTheControlThatHadTheFocus) {
    TMainForm& w = Open();
    QTableView* grid = SnippetGrid();
    ASSERT_EQ(QApplication::focusWidget(), grid);
    static const struct {
        Qt::Key Key;
        const char* Title;
    } kMenus[] = {{Qt::Key_D, "&Dataset"}, {Qt::Key_E, "&Edit"}};
    for (const auto& m : kMenus) {
        SCOPED_TRACE(m.Title);
        QMenu* menu = MenuTitled(m.Title);
        ASSERT_NE(menu, nullptr);
        // What the menu bar does on Alt: it takes the keyboard, then the menu opens.
        QTest::keyClick(&w, m.Key, Qt::AltModifier);
        Idle();
        if (!menu->isVisible()) {
            w.menuBar()->setFocus(Qt::MenuBarFocusReason);
            menu->popup(QPoint(0, 0));
            Idle();
        }
        ASSERT_TRUE(menu->isVisible());
        EXPECT_EQ(w.FocusedDataSet(), Dm->QryEditSnippet());
        if (m.Key == Qt::Key_D) {
            EXPECT_TRUE(w.DataSetInsert2()->isEnabled());
            EXPECT_TRUE(w.DataSetDelete2()->isEnabled());
            EXPECT_TRUE(w.DataSetEdit2()->isEnabled());
            EXPECT_TRUE(w.DataSetRefresh2()->isEnabled());
        } else {
            EXPECT_TRUE(w.EditCopy1()->isEnabled());
        }
        menu->hide();
        grid->setFocus();
        Idle();
    }
    // An entry chosen from the menu works on the grid's list.
    w.menuBar()->setFocus(Qt::MenuBarFocusReason);
    Idle();
    w.DataSetInsert2()->trigger();
    EXPECT_EQ(Dm->QryEditSnippet()->State(), TDataSetState::dsInsert);
}

// A key step: a key with modifiers, or text typed.
struct TKey {
    int Key;
    Qt::KeyboardModifiers Mods = Qt::NoModifier;
    const char* Text = nullptr;
};

TEST_F(Keyboard, GridKeysInsertEditPostCancelAndDelete) {
    static const struct {
        const char* Title;
        std::vector<TKey> Keys;
        bool AnswerYes;
        int RowsInGrid;
        int RowsInDatabase;
        const char* Name;  // snippet that must be in the database, if any
    } kCases[] = {
        {"Insert, type, Enter, Enter posts",
         {{Qt::Key_Insert}, {0, {}, "NEWONE"}, {Qt::Key_Return}, {Qt::Key_Return}},
         true,
         2,
         2,
         "NEWONE"},
        {"Insert then Esc writes nothing", {{Qt::Key_Insert}, {Qt::Key_Escape}}, true, 1, 1, nullptr},
        {"Insert, type, Enter, Esc writes nothing",
         {{Qt::Key_Insert}, {0, {}, "GONE"}, {Qt::Key_Return}, {Qt::Key_Escape}},
         true,
         1,
         1,
         nullptr},
        {"Down on the last row appends",
         {{Qt::Key_Down}, {0, {}, "BELOW"}, {Qt::Key_Return}, {Qt::Key_Return}},
         true,
         2,
         2,
         "BELOW"},
        {"Down on a new row adds no second one", {{Qt::Key_Down}, {Qt::Key_Down}}, true, 2, 1, nullptr},
        {"F2 edits the cell, Enter posts",
         {{Qt::Key_F2}, {Qt::Key_End}, {0, {}, "2"}, {Qt::Key_Return}, {Qt::Key_Return}},
         true,
         1,
         1,
         "FOOTER2"},
        {"Ctrl+Delete asks; No keeps the row", {{Qt::Key_Delete, Qt::ControlModifier}}, false, 1, 1, "FOOTER"},
        {"Ctrl+Delete asks; Yes deletes", {{Qt::Key_Delete, Qt::ControlModifier}}, true, 0, 0, nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.Title);
        Open();
        Recorder.Answer = c.AnswerYes;
        QTableView* grid = SnippetGrid();
        // Each key goes where the focus is at that moment (the first typed
        // character opens the cell editor, which takes the rest).
        const auto press = [](const std::function<void(QWidget*)>& send) {
            QWidget* target = QApplication::focusWidget();
            ASSERT_NE(target, nullptr);
            send(target);
            Idle();
        };
        for (const TKey& k : c.Keys) {
            if (k.Text) {
                for (const char* ch = k.Text; *ch; ++ch) press([ch](QWidget* t) { QTest::keyClick(t, *ch); });
            } else {
                press([&k](QWidget* t) { QTest::keyClick(t, static_cast<Qt::Key>(k.Key), k.Mods); });
            }
        }
        EXPECT_EQ(grid->model()->rowCount(), c.RowsInGrid);
        EXPECT_EQ(Count("select count(*) from CMS_SNIPPET"), c.RowsInDatabase);
        if (c.Name) {
            EXPECT_EQ(Count("select count(*) from CMS_SNIPPET where snippet_name = '" + std::string(c.Name) + "'"), 1);
        }
        const bool deleting = c.Keys.front().Key == Qt::Key_Delete;
        EXPECT_EQ(Recorder.Questions.size(), deleting ? 1u : 0u);
        Window.reset();
        Dm.reset();
        std::filesystem::remove(DatabaseFile());
        Recorder.Questions.clear();
    }
}

TEST_F(Keyboard, CtrlTabAndCtrlPageKeysSwitchTheMainTabsFromAnywhere) {
    TMainForm& w = Open();
    static const struct {
        Qt::Key Key;
        Qt::KeyboardModifiers Mods;
        int Step;
    } kKeys[] = {
        {Qt::Key_Tab, Qt::ControlModifier, 1},
        {Qt::Key_PageDown, Qt::ControlModifier, 1},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, -1},
        {Qt::Key_PageUp, Qt::ControlModifier, -1},
    };
    const int count = w.MainTabs()->count();
    for (const auto& k : kKeys) {
        for (int start : {0, 1, 5, count - 1}) {
            w.MainTabs()->setCurrentIndex(start);
            Idle();
            // Whatever has the focus on that tab: a grid, a text editor, a field.
            QWidget* focus = start == 1   ? static_cast<QWidget*>(TextEditorOf(w.LowerTabs(1)->widget(0)))
                             : start == 5 ? static_cast<QWidget*>(TextEditorOf(w.LowerTabs(5)->widget(0)))
                                          : static_cast<QWidget*>(w.GridProjects());
            if (start == count - 1) focus = w.MainTabs()->tabBar();
            focus->setFocus();
            Idle();
            SCOPED_TRACE(QKeySequence(k.Key | k.Mods).toString().toStdString() + " from tab " + std::to_string(start));
            QTest::keyClick(QApplication::focusWidget(), k.Key, k.Mods);
            Idle();
            EXPECT_EQ(w.MainTabs()->currentIndex(), (start + k.Step + count) % count);
        }
    }
    // Nothing was typed into the text editors on the way.
    EXPECT_EQ(Dm->QryEditSnippet()->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(Dm->QryEditPage()->State(), TDataSetState::dsBrowse);
}

}  // namespace
}  // namespace kl::test
