// What a user types lands where the cursor is and reaches the database as
// typed: key and mouse events into the real widgets of the main window, on
// a row that is not being edited yet, then Post.
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QTest>
#include <QTextEdit>

#include "MainWindowFixture.h"
#include "editor/views/GridDelegate.h"

namespace kl::test {
namespace {

// Seed additions: values to type into.
const std::string kTypingSeed = std::string(kSeedSql) + R"SQL(
UPDATE CMS_PAGE SET PAGE_ABSTRACT = 'How to reach us' WHERE PAGE_ID = 11;
UPDATE CMS_DATA SET DATA_FILE = '/srv/a.zip' WHERE DATA_ID = 41;
COMMIT;
)SQL";

enum class TWhere { wStart, wMiddle, wEnd, wSelection };

const char* Name(TWhere where) {
    switch (where) {
        case TWhere::wStart:
            return "start";
        case TWhere::wMiddle:
            return "middle";
        case TWhere::wEnd:
            return "end";
        default:
            return "selection";
    }
}

// `text` with "ABC" typed at `where`: the middle is after four characters,
// the selection the three characters after those.
QString Typed(const QString& text, TWhere where) {
    switch (where) {
        case TWhere::wStart:
            return "ABC" + text;
        case TWhere::wMiddle:
            return text.left(4) + "ABC" + text.mid(4);
        case TWhere::wEnd:
            return text + "ABC";
        default:
            return text.left(4) + "ABC" + text.mid(7);
    }
}

// Moves the cursor of a focused text control to `where` with keys.
void MoveTo(QWidget* w, TWhere where, bool multiLine) {
    const Qt::KeyboardModifiers docMod = multiLine ? Qt::ControlModifier : Qt::NoModifier;
    if (where == TWhere::wEnd) {
        QTest::keyClick(w, Qt::Key_End, docMod);
        return;
    }
    QTest::keyClick(w, Qt::Key_Home, docMod);
    if (where == TWhere::wStart) return;
    for (int i = 0; i < 4; ++i) QTest::keyClick(w, Qt::Key_Right);
    if (where == TWhere::wSelection)
        for (int i = 0; i < 3; ++i) QTest::keyClick(w, Qt::Key_Right, Qt::ShiftModifier);
}

QTextDocument* DocumentOf(QWidget* edit) {
    if (auto* code = qobject_cast<QPlainTextEdit*>(edit)) return code->document();
    return static_cast<QTextEdit*>(edit)->document();
}

class Typing : public TMainWindowFixture {
protected:
    // The multi-line editor of a page: plain-text code, or the item text.
    static QWidget* MultiLineEditorOf(QWidget* page) {
        if (QPlainTextEdit* code = TextEditorOf(page)) return code;
        return page->findChild<QTextEdit*>();
    }
    // Ends one case: the next Open makes a fresh database.
    void Close() {
        Window.reset();
        Dm.reset();
        std::filesystem::remove(DatabaseFile());
    }
};

constexpr TWhere kAllPlaces[] = {TWhere::wStart, TWhere::wMiddle, TWhere::wEnd, TWhere::wSelection};

// Detail editors below the grids: one-line and multi-line fields.
TEST_F(Typing, DetailFieldsKeepCursorSelectionAndUndo) {
    static const struct {
        const char* Control;
        QTableView* (TMainForm::*Grid)() const;
        int MainTab, LowerTab;
        const char* Table;
        const char* Field;
        const char* KeyField;
        int Key;
        bool MultiLine;
    } kFields[] = {
        {"page description", &TMainForm::GridPages, 1, 1, "CMS_PAGE", "PAGE_ABSTRACT", "PAGE_ID", 11, false},
        {"page code", &TMainForm::GridPages, 1, 0, "CMS_PAGE", "PAGE_BODY", "PAGE_ID", 11, true},
        {"snippet code", &TMainForm::GridSnippets, 5, 0, "CMS_SNIPPET", "SNIPPET_TEXT", "SNIPPET_ID", 61, true},
        {"item text", &TMainForm::GridItems, 3, 0, "CMS_DATA", "DATA_TEXT", "DATA_ID", 42, true},
    };
    for (const auto& f : kFields) {
        for (const TWhere where : kAllPlaces) {
            SCOPED_TRACE(std::string(f.Control) + " at the " + Name(where));
            TMainForm& w = Open(kTypingSeed);
            w.MainTabs()->setCurrentIndex(f.MainTab);
            w.LowerTabs(f.MainTab)->setCurrentIndex(f.LowerTab);
            TDataSet* ds = qobject_cast<TDataSet*>((w.*f.Grid)()->model());
            ASSERT_TRUE(ds->Locate(f.KeyField, f.Key));
            Idle();
            QWidget* page = w.LowerTabs(f.MainTab)->widget(f.LowerTab);
            QWidget* control =
                f.MultiLine ? MultiLineEditorOf(page) : static_cast<QWidget*>(page->findChild<QLineEdit*>(f.Field));
            ASSERT_NE(control, nullptr);
            const QString before = ds->AsString(f.Field);
            ASSERT_EQ(ds->State(), TDataSetState::dsBrowse);

            QTest::mouseClick(f.MultiLine ? static_cast<QAbstractScrollArea*>(control)->viewport() : control,
                              Qt::LeftButton);
            MoveTo(control, where, f.MultiLine);
            QTest::keyClicks(control, "ABC");
            const QString expected = Typed(before, where);
            const QString shown =
                f.MultiLine ? DocumentOf(control)->toPlainText() : static_cast<QLineEdit*>(control)->text();
            EXPECT_EQ(shown, expected);
            // Undo takes back what was typed, not a reload.
            const bool undo = f.MultiLine ? DocumentOf(control)->isUndoAvailable()
                                          : static_cast<QLineEdit*>(control)->isUndoAvailable();
            EXPECT_TRUE(undo);

            ASSERT_EQ(w.FocusedDataSet(), ds);
            w.DataSetPost2()->trigger();
            EXPECT_EQ(ds->State(), TDataSetState::dsBrowse);
            EXPECT_EQ(QString::fromStdString(Text(std::string("select ") + f.Field + " from " + f.Table + " where " +
                                                  f.KeyField + " = " + std::to_string(f.Key))),
                      expected);
            Close();
        }
    }
}

// In-place editors of the items grid: the file field and the date picker.
TEST_F(Typing, GridCellEditorsStoreWhatWasTyped) {
    for (const TWhere where : kAllPlaces) {
        SCOPED_TRACE(std::string("file cell at the ") + Name(where));
        TMainForm& w = Open(kTypingSeed);
        w.MainTabs()->setCurrentIndex(3);
        ASSERT_TRUE(Dm->QryEditItem()->Locate("DATA_ID", 41));
        Idle();
        QTableView* grid = w.GridItems();
        const QModelIndex cell = Cell(grid, "DATA_FILE");
        grid->setFocus();
        grid->setCurrentIndex(cell);
        QTest::keyClick(grid, Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        MoveTo(editor, where, false);
        QTest::keyClicks(editor, "ABC");
        QTest::keyClick(editor, Qt::Key_Return);
        Idle();
        w.DataSetPost2()->trigger();
        EXPECT_EQ(QString::fromStdString(Text("select data_file from CMS_DATA where data_id = 41")),
                  Typed("/srv/a.zip", where));
        Close();
    }

    // The date picker: digits typed over a section replace it; Up steps it.
    static const struct {
        const char* Title;
        int RightSteps;    // from the start, to reach the section
        int Select;        // characters selected from there
        const char* Keys;  // empty: the Up key
        const char* Stored;
    } kDates[] = {
        {"year at the start", 0, 4, "2023", "2023-05-01 10:00:00"},
        {"day in the middle", 8, 2, "17", "2024-05-17 10:00:00"},
        {"seconds at the end", 17, 2, "42", "2024-05-01 10:00:42"},
        {"month stepped up", 6, 0, "", "2024-06-01 10:00:00"},
    };
    for (const auto& d : kDates) {
        SCOPED_TRACE(d.Title);
        TMainForm& w = Open(kTypingSeed);
        w.MainTabs()->setCurrentIndex(3);
        ASSERT_TRUE(Dm->QryEditItem()->Locate("DATA_ID", 41));
        Idle();
        QTableView* grid = w.GridItems();
        grid->setFocus();
        grid->setCurrentIndex(Cell(grid, "DATA_DATETIME"));
        QTest::keyClick(grid, Qt::Key_F2);
        auto* picker = qobject_cast<QDateTimeEdit*>(QApplication::focusWidget());
        ASSERT_NE(picker, nullptr);
        QTest::keyClick(picker, Qt::Key_Home);
        for (int i = 0; i < d.RightSteps; ++i) QTest::keyClick(picker, Qt::Key_Right);
        for (int i = 0; i < d.Select; ++i) QTest::keyClick(picker, Qt::Key_Right, Qt::ShiftModifier);
        if (*d.Keys)
            QTest::keyClicks(picker, d.Keys);
        else
            QTest::keyClick(picker, Qt::Key_Up);
        QTest::keyClick(picker, Qt::Key_Return);
        Idle();
        w.DataSetPost2()->trigger();
        EXPECT_EQ(Text("select data_datetime from CMS_DATA where data_id = 41"), d.Stored);
        Close();
    }
}

}  // namespace
}  // namespace kl::test
