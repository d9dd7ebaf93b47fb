// The assignment dialogs and item links on a real database, driven through
// the main window's actions with the user's clicks played in the real dialogs.
#include <QAction>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>

#include "MainWindowFixture.h"
#include "common/FileUtil.h"
#include "editor/dialogs/DBDualListDialog.h"
#include "editor/dialogs/EditItemLinks.h"
#include "testing/Programs.h"

// Readable failures for lists of texts.
inline void PrintTo(const QStringList& list, std::ostream* os) { *os << '"' << list.join("|").toStdString() << '"'; }

namespace kl::test {
namespace {

// Project 1 "Site": collections Guide (32) and News (31); items Alpha 41,
// Bravo 42 (in News), Charlie 43 (in Guide), Delta 44; templates of every
// naming kind, LIST and %GUIDE_LINKS% assigned to News; one link
// News/Alpha -> News/Bravo with a title set elsewhere. Project 2 has an item
// and a template that must never be offered.
const char* const kRelationsSeed = R"SQL(
INSERT INTO CMS_PROJECT (PROJECT_ID, PROJECT_NAME) VALUES (1, 'Site');
INSERT INTO CMS_PROJECT (PROJECT_ID, PROJECT_NAME) VALUES (2, 'Other');
INSERT INTO CMS_PAGE (PAGE_ID, FK_PROJECT_ID, PAGE_NAME, PAGE_TITLE, PAGE_BODY) VALUES (11, 1, 'index.html', 'Home', '%NEWS_LIST%');
UPDATE CMS_PROJECT SET FK_PAGE_ID = 11 WHERE PROJECT_ID = 1;
INSERT INTO CMS_COLLECTION (COLLECTION_ID, FK_PROJECT_ID, COLLECTION_CODE, COLLECTION_NAME, FK_PAGE_ID) VALUES (31, 1, 'NEWS', 'News', 11);
INSERT INTO CMS_COLLECTION (COLLECTION_ID, FK_PROJECT_ID, COLLECTION_CODE, COLLECTION_NAME, FK_PAGE_ID) VALUES (32, 1, 'GUIDE', 'Guide', 11);
INSERT INTO CMS_DATA (DATA_ID, FK_PROJECT_ID, DATA_NAME) VALUES (41, 1, 'Alpha');
INSERT INTO CMS_DATA (DATA_ID, FK_PROJECT_ID, DATA_NAME) VALUES (42, 1, 'Bravo');
INSERT INTO CMS_DATA (DATA_ID, FK_PROJECT_ID, DATA_NAME) VALUES (43, 1, 'Charlie');
INSERT INTO CMS_DATA (DATA_ID, FK_PROJECT_ID, DATA_NAME) VALUES (44, 1, 'Delta');
INSERT INTO CMS_DATA (DATA_ID, FK_PROJECT_ID, DATA_NAME) VALUES (45, 2, 'Foreign');
INSERT INTO CMS_COLLECTION_DATA (FK_COLLECTION_ID, FK_DATA_ID) VALUES (31, 41);
INSERT INTO CMS_COLLECTION_DATA (FK_COLLECTION_ID, FK_DATA_ID) VALUES (31, 42);
INSERT INTO CMS_COLLECTION_DATA (FK_COLLECTION_ID, FK_DATA_ID) VALUES (32, 43);
INSERT INTO CMS_TEMPLATE (TEMPLATE_ID, FK_PROJECT_ID, TEMPLATE_NAME, TEMPLATE_BODY) VALUES (51, 1, 'LIST', '<p>%NAME%</p>%GUIDE_LINKS%');
INSERT INTO CMS_TEMPLATE (TEMPLATE_ID, FK_PROJECT_ID, TEMPLATE_NAME) VALUES (52, 1, '%NEWS_LINKS%');
INSERT INTO CMS_TEMPLATE (TEMPLATE_ID, FK_PROJECT_ID, TEMPLATE_NAME) VALUES (53, 1, 'A_LINKS_');
INSERT INTO CMS_TEMPLATE (TEMPLATE_ID, FK_PROJECT_ID, TEMPLATE_NAME) VALUES (54, 1, 'XLINKSY');
INSERT INTO CMS_TEMPLATE (TEMPLATE_ID, FK_PROJECT_ID, TEMPLATE_NAME) VALUES (55, 1, 'ITEMS');
INSERT INTO CMS_TEMPLATE (TEMPLATE_ID, FK_PROJECT_ID, TEMPLATE_NAME) VALUES (56, 1, 'LINKS');
INSERT INTO CMS_TEMPLATE (TEMPLATE_ID, FK_PROJECT_ID, TEMPLATE_NAME) VALUES (57, 1, 'LINKS_');
INSERT INTO CMS_TEMPLATE (TEMPLATE_ID, FK_PROJECT_ID, TEMPLATE_NAME, TEMPLATE_HEADER, TEMPLATE_BODY, TEMPLATE_FOOTER)
  VALUES (58, 1, '%GUIDE_LINKS%', '<span class="links">', '<a href="%HOME%">link</a>', '</span>');
INSERT INTO CMS_TEMPLATE (TEMPLATE_ID, FK_PROJECT_ID, TEMPLATE_NAME) VALUES (59, 2, 'FOREIGN');
INSERT INTO CMS_COLLECTION_TEMPLATE (FK_COLLECTION_ID, FK_TEMPLATE_ID) VALUES (31, 51);
INSERT INTO CMS_COLLECTION_TEMPLATE (FK_COLLECTION_ID, FK_TEMPLATE_ID) VALUES (31, 58);
INSERT INTO CMS_DATA_DATA (FK_COLLECTION_ID_MASTER, FK_DATA_ID_MASTER, FK_COLLECTION_ID_DETAIL, FK_DATA_ID_DETAIL, DATA_SEQUENCE, DATA_LINKINFO)
  VALUES (31, 41, 31, 42, 7, 'kept');
COMMIT;
SET GENERATOR CMS_COLLECTION_ID TO 100;
)SQL";

// A refusing trigger: inserting item 44 into a collection fails.
const char* const kRefuseDelta = R"SQL(
CREATE EXCEPTION KL_REFUSED 'Delta is refused';
COMMIT;
SET TERM ^ ;
CREATE TRIGGER KL_REFUSE_DELTA FOR CMS_COLLECTION_DATA BEFORE INSERT AS
BEGIN
  IF (NEW.FK_DATA_ID = 44) THEN EXCEPTION KL_REFUSED;
END^
SET TERM ; ^
)SQL";

// The left list holds what can still be assigned and the right list what is assigned: for News,
// Charlie and Delta open on the left and Alpha and Bravo on the right.
constexpr TListSide kLeft = TListSide::lsSource;
constexpr TListSide kRight = TListSide::lsDest;

// One user step in a dual list: click the named entries of one side (Ctrl
// for the second and later) and press ">" or "<"; with no names, ">>" or "<<".
struct TMove {
    // The side whose entries are clicked; it also selects which side's move button is pressed.
    TListSide From;
    // Empty means no entry is clicked and the move-all button of that side is pressed instead.
    QStringList Names;
};

// Reads the display text of column 0 from the view's model row by row, so a filter applied to that
// model shows here: after typing "del" only Delta is left.
QStringList Entries(QListView* view) {
    QStringList out;
    for (int r = 0; r < view->model()->rowCount(); ++r) out << view->model()->index(r, 0).data().toString();
    return out;
}

// Clicks the first row whose text matches exactly; the first name of a move is clicked without
// modifiers so it replaces the selection, and later ones with Ctrl add to it.
void ClickEntry(QListView* view, const QString& name, Qt::KeyboardModifiers modifiers) {
    for (int r = 0; r < view->model()->rowCount(); ++r) {
        const QModelIndex index = view->model()->index(r, 0);
        if (index.data().toString() != name) continue;
        // The row is scrolled into view first so that its visual rectangle lies inside the
        // viewport and the click lands on it.
        view->scrollTo(index);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, view->visualRect(index).center());
        return;
    }
    // A non-fatal failure, so the remaining moves and the OK or Cancel click still run and the
    // dialog closes.
    ADD_FAILURE() << "no entry " << name.toStdString();
}

// What a dual-list dialog showed when it opened.
struct TSeen {
    // Title and both lists as read before any move is played; overwritten by every dual-list
    // dialog run.
    QString Title;
    QStringList Left, Right;
};

// Runs the real main window on the seeded database and plays the dialogs it opens through the
// recorder's modal hook.
class Assignments : public TMainWindowFixture {
protected:
    // The extra SQL is appended to the seed script, so it runs after the seed's COMMIT and
    // generator setting.
    void OpenSite(const std::string& extraSql = {}) {
        Open(std::string(kRelationsSeed) + extraSql);
        // News is the collection the tests work on (Guide comes first by name).
        if (Dm->QryEditCollection()->RecordCount() > 0) {
            ASSERT_TRUE(Dm->QryEditCollection()->Locate("COLLECTION_ID", 31));
        }
        // Lets queued events run so the actions and grids reflect News as the current collection.
        Idle();
    }
    // Plays the dialog: the moves, then OK (or Cancel).
    void PlayDualList(std::vector<TMove> moves, bool ok = true) {
        // The moves and the OK flag are captured by value, so the hook stays valid after this call
        // returns; it reports whether the dialog ended accepted.
        Recorder.Modal = [this, moves, ok](QDialog& dialog) {
            auto& window = dynamic_cast<TDualListWindow&>(dialog);
            window.show();
            // Recorded before the moves, so tests can check what the dialog offered when it
            // opened.
            Seen = {window.windowTitle(), Entries(window.ListView(kLeft)), Entries(window.ListView(kRight))};
            for (const TMove& move : moves) {
                for (int i = 0; i < move.Names.size(); ++i)
                    ClickEntry(window.ListView(move.From), move.Names[i],
                               i == 0 ? Qt::NoModifier : Qt::ControlModifier);
                // The second argument is true when no names were given, choosing ">>" or "<<" over
                // ">" or "<".
                QTest::mouseClick(window.MoveButton(move.From, move.Names.isEmpty()), Qt::LeftButton);
            }
            // The dialog is closed through its real button box, so OK and Cancel take the same
            // path as a user's click.
            QTest::mouseClick(
                window.findChild<QDialogButtonBox*>()->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel),
                Qt::LeftButton);
            return window.result() == QDialog::Accepted;
        };
    }
    // Ids of a relation in order, e.g. "41,42".
    std::string Ids(const std::string& column, const std::string& table, const std::string& where) const {
        // Firebird's LIST joins the column values with commas; the derived table is ordered so
        // that, for example, items 42 and 43 read "42,43".
        return Text("select list(x, ',') from (select " + column + " x from " + table + " where " + where +
                    " order by 1)");
    }
    // Display texts of one field for every record of a grid's data set; a field that is not found
    // gives an empty list instead of a failure.
    static QStringList Names(ITableView* view, const char* field) {
        QStringList out;
        TDataSet* ds = view->GetDataSet();
        const int f = ds->FindField(field);
        for (int r = 0; r < ds->RecordCount() && f >= 0; ++r)
            out << TDataSet::DisplayText(ds->Fields()[static_cast<std::size_t>(f)], ds->Value(r, f));
        return out;
    }
    // Brings up the tab holding the collections grid and, below it, the first lower tab, where the
    // collection items and item links grids are.
    void ShowCollectionItems() {
        Window->MainTabs()->setCurrentIndex(Window->MainTabs()->indexOf(Window->GridCollections()->parentWidget()));
        Window->LowerTabs(2)->setCurrentIndex(0);
        Idle();
    }
    // The single click makes the row current before the double-click, as a user's first click
    // would.
    static void DoubleClickCell(QTableView* grid, int row, int column) {
        const QPoint cell = grid->visualRect(grid->model()->index(row, column)).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell);
    }
    TSeen Seen;
};

// Charlie moves right and Alpha moves left: the relation for News goes from 41,42 to 42,43, and
// Guide keeps its own 43.
TEST_F(Assignments, CollectionItemsWriteExactlyTheDifferencesAndRefreshTheViews) {
    OpenSite();
    PlayDualList({{kLeft, {"Charlie"}}, {kRight, {"Alpha"}}});
    Window->ActionManageItems()->trigger();
    EXPECT_EQ(Seen.Title, "Items for \"News\"");
    EXPECT_EQ(Seen.Left, (QStringList{"Charlie", "Delta"}));  // nothing of the other project
    EXPECT_EQ(Seen.Right, (QStringList{"Alpha", "Bravo"}));
    EXPECT_EQ(Ids("fk_data_id", "cms_collection_data", "fk_collection_id=31"), "42,43");
    EXPECT_EQ(Ids("fk_data_id", "cms_collection_data", "fk_collection_id=32"), "43");
    // The collection's items grid must be refreshed from the database after the dialog closes.
    EXPECT_EQ(Names(Dm->CollectionItemsView(), "DATA_NAME"), (QStringList{"Bravo", "Charlie"}));
    // The item's own collections grid shows it too (the current item is Alpha).
    EXPECT_EQ(Dm->CurrentItemId(), 41);
    // Alpha was in News only, so once taken out its collections grid has no rows left.
    EXPECT_TRUE(Names(Dm->ItemCollectionsView(), "COLLECTION_NAME").isEmpty());
    EXPECT_TRUE(Recorder.Errors.empty());
}

// Each case ends with the same members as before, so the dialog must write no statement at all.
TEST_F(Assignments, NothingIsWrittenWithoutAChange) {
    OpenSite();
    static const struct {
        const char* Title;
        std::vector<TMove> Moves;
        bool Ok;
    } kCases[] = {
        {"OK without moves", {}, true},
        {"right and back", {{kLeft, {"Charlie", "Delta"}}, {kRight, {"Delta", "Charlie"}}}, true},
        {"cancel after moves", {{kLeft, {}}, {kRight, {"Alpha"}}}, false},
    };
    // The second case moves both entries right and back again, so the result matches the start;
    // the third moves everything right, Alpha back, then cancels.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.Title);
        // Every case starts from sequence 5, so a row that was deleted and inserted again would
        // show a different value.
        Exec("update cms_collection_data set data_sequence = 5 where fk_collection_id = 31");
        PlayDualList(c.Moves, c.Ok);
        Window->ActionManageItems()->trigger();
        // A rewritten row would have lost its sequence.
        EXPECT_EQ(Ids("fk_data_id || ':' || data_sequence", "cms_collection_data", "fk_collection_id=31"), "41:5,42:5");
    }
    // Every case opened the dialog, Cancel included.
    EXPECT_EQ(Recorder.ModalRuns, 3);
}

// Filtering, Enter, Ctrl+A, Escape and Shift with arrows are sent as keys to the real dialog.
TEST_F(Assignments, TheDualListWorksFromTheKeyboard) {
    OpenSite();
    const auto selected = [](QListView* view) {
        QStringList out;
        for (const QModelIndex& i : view->selectionModel()->selectedRows()) out << i.data().toString();
        out.sort();
        return out;
    };
    // Read by reference in the hook: the same steps are played twice, first ending with Escape,
    // then accepted.
    bool escape = false;
    Recorder.Modal = [&](QDialog& dialog) {
        auto& w = dynamic_cast<TDualListWindow&>(dialog);
        w.show();
        // Key events need an active window for the focus checks that follow.
        QApplication::setActiveWindow(&w);
        QListView* left = w.ListView(kLeft);
        QListView* right = w.ListView(kRight);
        // Filter, Enter into the list, Enter moves; the entry stays selected.
        TypeText(w.FilterEdit(kLeft), "del");
        EXPECT_EQ(Entries(left), QStringList{"Delta"});
        // Enter in the filter moves the focus into the filtered list; a second Enter in the list
        // moves its selection right.
        QTest::keyClick(w.FilterEdit(kLeft), Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), left);
        QTest::keyClick(left, Qt::Key_Return);
        EXPECT_EQ(Entries(right), (QStringList{"Alpha", "Bravo", "Delta"}));
        EXPECT_EQ(selected(right), QStringList{"Delta"});
        // Ctrl+A and Enter: everything back to the left.
        w.FilterEdit(kLeft)->clear();
        // The filter is cleared first so Ctrl+A selects every right entry, not only those matching
        // "del".
        right->setFocus();
        QTest::keyClick(right, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(right, Qt::Key_Return);
        EXPECT_EQ(Entries(left), (QStringList{"Alpha", "Bravo", "Charlie", "Delta"}));
        // The moved entries stay selected on the left; Charlie, already there, is not.
        EXPECT_EQ(selected(left), (QStringList{"Alpha", "Bravo", "Delta"}));
        // Arrows with Shift pick a run of entries.
        left->setFocus();
        // Home goes to Alpha, Down to Bravo, Shift+Down extends the selection to Charlie.
        QTest::keyClick(left, Qt::Key_Home);
        QTest::keyClick(left, Qt::Key_Down);
        QTest::keyClick(left, Qt::Key_Down, Qt::ShiftModifier);
        EXPECT_EQ(selected(left), (QStringList{"Bravo", "Charlie"}));
        QTest::keyClick(left, Qt::Key_Return);
        // Bravo and Charlie end on the right, so an accepted run writes 42,43.
        EXPECT_EQ(Entries(right), (QStringList{"Bravo", "Charlie"}));
        if (escape)
            QTest::keyClick(right, Qt::Key_Escape);
        else
            w.accept();
        return w.result() == QDialog::Accepted;
    };
    escape = true;
    Window->ActionManageItems()->trigger();
    // The run closed with Escape wrote nothing.
    EXPECT_EQ(Ids("fk_data_id", "cms_collection_data", "fk_collection_id=31"), "41,42");
    escape = false;
    Window->ActionManageItems()->trigger();
    // Accepted: Alpha removed and Charlie added.
    EXPECT_EQ(Ids("fk_data_id", "cms_collection_data", "fk_collection_id=31"), "42,43");
}

// Double-click, drag and drop are played on the lists' views and models directly.
TEST_F(Assignments, DoubleClickAndDropMoveEntries) {
    OpenSite();
    Recorder.Modal = [](QDialog& dialog) {
        auto& w = dynamic_cast<TDualListWindow&>(dialog);
        w.show();
        QListView* left = w.ListView(kLeft);
        QListView* right = w.ListView(kRight);
        // A double-click moves the entry under the mouse.
        const QRect charlie = left->visualRect(left->model()->index(0, 0));
        QTest::mouseClick(left->viewport(), Qt::LeftButton, {}, charlie.center());
        QTest::mouseDClick(left->viewport(), Qt::LeftButton, {}, charlie.center());
        EXPECT_EQ(Entries(right), (QStringList{"Alpha", "Bravo", "Charlie"}));
        // What is dragged from the right and dropped on the left moves there;
        // a drop back on its own list is refused.
        right->selectionModel()->select(right->model()->index(0, 0), QItemSelectionModel::ClearAndSelect);
        // The mime data for Alpha, the right list's first row, is owned here and freed at the end
        // of the hook.
        std::unique_ptr<QMimeData> drag(right->model()->mimeData({right->model()->index(0, 0)}));
        // Dropping on the list the entry came from must be refused, while the left list takes it.
        EXPECT_FALSE(right->model()->canDropMimeData(drag.get(), Qt::MoveAction, -1, -1, {}));
        EXPECT_TRUE(left->model()->dropMimeData(drag.get(), Qt::MoveAction, -1, -1, {}));
        EXPECT_EQ(Entries(left), (QStringList{"Alpha", "Delta"}));
        w.accept();
        return true;
    };
    Window->ActionManageItems()->trigger();
    // Charlie in and Alpha out, as in the button test.
    EXPECT_EQ(Ids("fk_data_id", "cms_collection_data", "fk_collection_id=31"), "42,43");
}

// Delta (44) is in no collection, so both collections of the project are offered and ">>" assigns
// it to both.
TEST_F(Assignments, ItemCollectionsAssignTheCurrentItem) {
    OpenSite();
    ASSERT_TRUE(Dm->QryEditItem()->Locate("DATA_ID", 44));
    Idle();
    // No names: the left side's move-all button.
    PlayDualList({{kLeft, {}}});  // ">>"
    Window->ActionManageItemCollections()->trigger();
    EXPECT_EQ(Seen.Title, "Collections for \"Delta\"");
    EXPECT_EQ(Seen.Left, (QStringList{"Guide", "News"}));
    EXPECT_EQ(Ids("fk_collection_id", "cms_collection_data", "fk_data_id=44"), "31,32");
    // The item's collections grid lists both after the dialog closes.
    EXPECT_EQ(Names(Dm->ItemCollectionsView(), "COLLECTION_NAME"), (QStringList{"Guide", "News"}));
    // The collection's items grid shows the new member as well.
    EXPECT_TRUE(Names(Dm->CollectionItemsView(), "DATA_NAME").contains("Delta"));
}

// Templates whose names hold LINKS after other characters are kept off the left list; names
// starting with LINKS, and other names, are offered.
TEST_F(Assignments, TemplateOfferLeavesOutLinkTemplatesButKeepsAssignedOnes) {
    OpenSite();
    static const struct {
        const char* Name;
        bool Offered;
    } kNames[] = {
        {"%NEWS_LINKS%", false}, {"A_LINKS_", false}, {"XLINKSY", false},
        {"LINKS_", true},        {"ITEMS", true},     {"LINKS", true},
    };
    // The assigned link template can be taken off the collection.
    PlayDualList({{kRight, {"%GUIDE_LINKS%"}}});
    Window->ActionManageCollectionTemplates()->trigger();
    EXPECT_EQ(Seen.Title, "Templates for \"News\"");
    // The assigned link template is listed on the right even though it would not be offered on the
    // left.
    EXPECT_EQ(Seen.Right, (QStringList{"%GUIDE_LINKS%", "LIST"}));
    for (const auto& n : kNames) {
        SCOPED_TRACE(n.Name);
        EXPECT_EQ(Seen.Left.contains(QString::fromLatin1(n.Name)), n.Offered);
    }
    // Template 59 belongs to project 2.
    EXPECT_FALSE(Seen.Left.contains("FOREIGN"));
    // Only template 58 was removed from News, leaving LIST (51).
    EXPECT_EQ(Ids("fk_template_id", "cms_collection_template", "fk_collection_id=31"), "51");
    EXPECT_EQ(Names(Dm->CollectionTemplatesView(), "TEMPLATE_NAME"), (QStringList{"LIST"}));
}

// The trigger refuses inserting item 44, the last statement of the dialog's batch, so the delete
// and insert before it must be undone too.
TEST_F(Assignments, AFailingStatementLeavesTheRelationAsItWas) {
    OpenSite(kRefuseDelta);
    // Statements: delete Alpha, insert Charlie, insert Delta (refused).
    PlayDualList({{kRight, {"Alpha"}}, {kLeft, {"Charlie", "Delta"}}});
    // Meanwhile another program takes Bravo out: the grid must show that too.
    Recorder.Modal = [this, play = Recorder.Modal](QDialog& dialog) {
        // Runs through the fixture while the dialog is open, before any move is played.
        Exec("DELETE FROM CMS_COLLECTION_DATA WHERE FK_DATA_ID = 42");
        return play(dialog);
    };
    Window->ActionManageItems()->trigger();
    // Alpha was not deleted, Charlie not inserted, and Bravo is gone because of the other delete.
    EXPECT_EQ(Ids("fk_data_id", "cms_collection_data", "fk_collection_id=31"), "41");
    // One message carries both the editor's note and the trigger's exception text.
    ASSERT_EQ(Recorder.Errors.size(), 1u);
    EXPECT_TRUE(Recorder.Errors[0].contains("nothing was changed")) << Recorder.Errors[0].toStdString();
    EXPECT_TRUE(Recorder.Errors[0].contains("Delta is refused")) << Recorder.Errors[0].toStdString();
    // The grid is reread after the failure, so it shows Bravo's removal as well.
    EXPECT_EQ(Names(Dm->CollectionItemsView(), "DATA_NAME"), QStringList{"Alpha"});
}

// The new collection is appended but not posted; opening the items dialog must post it first.
TEST_F(Assignments, APendingNewCollectionIsPostedBeforeItsItemsAreAssigned) {
    OpenSite();
    TDataSet* collections = Dm->QryEditCollection();
    ASSERT_TRUE(collections->Append());
    collections->SetString("COLLECTION_NAME", "Fresh");
    // The id is read while the row is pending and must be the one it keeps once posted; the seed
    // sets the generator to 100, away from 31 and 32.
    const int32_t id = Dm->CurrentCollectionId();
    PlayDualList({{kLeft, {"Delta"}}});
    Window->ActionManageItems()->trigger();
    EXPECT_EQ(Seen.Title, "Items for \"Fresh\"");
    // One row with that id proves the collection was posted before its items were written.
    EXPECT_EQ(Count("select count(*) from cms_collection where collection_id = " + std::to_string(id)), 1);
    EXPECT_EQ(Ids("fk_data_id", "cms_collection_data", "fk_collection_id=" + std::to_string(id)), "44");
}

// Every collection insert is refused, so posting the pending collection fails.
TEST_F(Assignments, ACollectionThatCannotBeWrittenOpensNoDialog) {
    OpenSite(R"SQL(
CREATE EXCEPTION KL_NO_COLLECTION 'collections are refused';
COMMIT;
SET TERM ^ ;
CREATE TRIGGER KL_REFUSE_COLLECTION FOR CMS_COLLECTION BEFORE INSERT AS
BEGIN
  EXCEPTION KL_NO_COLLECTION;
END^
SET TERM ; ^
)SQL");
    TDataSet* collections = Dm->QryEditCollection();
    ASSERT_TRUE(collections->Append());
    collections->SetString("COLLECTION_NAME", "Refused");
    const int32_t id = Dm->CurrentCollectionId();
    Window->ActionManageItems()->trigger();
    // The dialog never ran, the failed post went through reconciliation, and an error was shown.
    EXPECT_EQ(Recorder.ModalRuns, 0);
    EXPECT_FALSE(Recorder.Reconciles.empty());
    ASSERT_FALSE(Recorder.Errors.empty());
    // No items were written for the refused collection.
    EXPECT_EQ(Count("select count(*) from cms_collection_data where fk_collection_id = " + std::to_string(id)), 0);
}

TEST_F(Assignments, WithoutACurrentRowTheActionsAreOff) {
    // With no collections and no items there is no current row for any of the four actions.
    OpenSite("DELETE FROM CMS_COLLECTION; DELETE FROM CMS_DATA;");
    for (QAction* a : {Window->ActionManageItems(), Window->ActionManageCollectionTemplates(),
                       Window->ActionAddItemLinks(), Window->ActionManageItemCollections()}) {
        SCOPED_TRACE(a->text().toStdString());
        EXPECT_FALSE(a->isEnabled());
        // Each disabled action is still triggered, and afterwards no dialog may have run.
        a->trigger();
    }
    EXPECT_EQ(Recorder.ModalRuns, 0);
    // Calling the data module directly also refuses and opens no dialog.
    EXPECT_FALSE(Dm->EditCollectionItems());
    EXPECT_EQ(Recorder.ModalRuns, 0);
    EXPECT_EQ(Count("select count(*) from cms_collection_data"), 0);
}

// Item links --------------------------------------------------------------------------------

class ItemLinks : public Assignments {
protected:
    // Plays the picker: each name is double-clicked ("Collection/Item"), or
    // chosen with the filter and Enter when it starts with "?".
    void PlayPicker(QStringList picks) {
        // The picker's labels, caption and visible column headers are read before any pick, and
        // its log after the last one.
        Recorder.Modal = [this, picks](QDialog& dialog) {
            auto& form = dynamic_cast<TEditItemLinksForm&>(dialog);
            form.show();
            Master = form.MasterLabel()->text();
            // Window title and group box title joined by "|", so one comparison checks both.
            Caption = form.windowTitle() + "|" + form.findChild<QGroupBox*>()->title();
            // Hidden columns are skipped, so only what the user sees is compared.
            for (int c = 0; c < form.Grid()->model()->columnCount(); ++c)
                if (!form.Grid()->isColumnHidden(c))
                    Columns << form.Grid()->model()->headerData(c, Qt::Horizontal).toString();
            for (QString pick : picks) {
                const bool byKey = pick.startsWith('?');
                // The "?" only marks the keyboard route and is removed before the name is split.
                if (byKey) pick.remove(0, 1);
                const QStringList parts = pick.split('/');
                QTableView* grid = form.Grid();
                if (byKey) {
                    form.FilterEdit()->setFocus();
                    // Only the part after the last "/" is typed, so "?Charlie" filters by the item
                    // name.
                    TypeText(form.FilterEdit(), parts.last());
                    QTest::keyClick(form.FilterEdit(), Qt::Key_Return);
                    QTest::keyClick(grid, Qt::Key_Return);
                    // Cleared so the next pick searches all rows again.
                    form.FilterEdit()->clear();
                    continue;
                }
                // Searches the grid's data set for a row matching both the collection name and the
                // item name.
                auto* ds = qobject_cast<TDataSet*>(grid->model());
                const int c = ds->FindField("COLLECTION_NAME"), d = ds->FindField("DATA_NAME");
                bool found = false;
                for (int r = 0; r < ds->rowCount() && !found; ++r) {
                    if (ds->index(r, c).data().toString() != parts[0] || ds->index(r, d).data().toString() != parts[1])
                        continue;
                    found = true;
                    // The click and double-click go to the item name cell of that row.
                    const QRect cell = grid->visualRect(ds->index(r, d));
                    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
                    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
                }
                EXPECT_TRUE(found) << pick.toStdString();
            }
            for (int i = 0; i < form.Log()->count(); ++i) Log << form.Log()->item(i)->text();
            // The picker is closed with reject; links written by the picks stay in the database,
            // as the tests check after it.
            form.reject();
            return false;
        };
    }
    // Every link row as master collection/item, ">", detail collection/item, e.g. "31/41>31/42".
    std::string Links() const {
        return Ids(
            "fk_collection_id_master || '/' || fk_data_id_master || '>' || fk_collection_id_detail || '/' || "
            "fk_data_id_detail",
            "cms_data_data", "1=1");
    }
    QString Master, Caption;
    QStringList Log, Columns;
};

// Picks: Alpha itself, Guide's Charlie, Bravo already linked by the seed, then Charlie again by
// keyboard.
TEST_F(ItemLinks, PickerLinksTheSelectedCollectionItem) {
    OpenSite();
    ShowCollectionItems();
    // A double-click on News/Alpha in the "Collection Items" grid opens the picker.
    PlayPicker({"News/Alpha", "Guide/Charlie", "News/Bravo", "?Charlie"});
    // Row 0, column 1 of the collection items grid is Alpha, the first item of News.
    DoubleClickCell(Window->GridCollectionItems(), 0, 1);
    EXPECT_EQ(Recorder.ModalRuns, 1);
    EXPECT_EQ(Master, "Links from \"Alpha\" in the collection \"News\"");
    EXPECT_EQ(Caption, "Edit Web Item Links| Double-click to add a link to the selected item ");
    EXPECT_EQ(Columns, (QStringList{"Collection name", "Item name"}));
    // To itself, to another collection's item; the existing one and a
    // second pick write nothing and show no error box.
    EXPECT_EQ(Links(), "31/41>31/41,31/41>31/42,31/41>32/43");
    // The seed's link keeps its info text, so the existing link was not rewritten.
    EXPECT_EQ(Text("select data_linkinfo from cms_data_data where fk_data_id_detail = 42"), "kept");
    EXPECT_TRUE(Recorder.Errors.empty());
    // One log line per pick; the Guide/Charlie line is not checked here.
    ASSERT_EQ(Log.size(), 4);
    EXPECT_EQ(Log[0], "Linked to \"Alpha\" in \"News\".");
    EXPECT_EQ(Log[2], "Already linked to \"Bravo\" in \"News\".");
    EXPECT_EQ(Log[3], "Already linked to \"Charlie\" in \"Guide\".");
    // The links grid of Alpha now shows all three links.
    EXPECT_EQ(Dm->ItemLinksView()->GetDataSet()->RecordCount(), 3);
    // Every list the picker read is closed again.
    EXPECT_FALSE(Dm->QryAllCollectionItems()->Active());
}

TEST_F(ItemLinks, NoSelectedCollectionItemLinksNothing) {
    // With News emptied there is no collection item for a link to start from.
    OpenSite("DELETE FROM CMS_COLLECTION_DATA WHERE FK_COLLECTION_ID = 31;");
    PlayPicker({"Guide/Charlie"});
    Window->ActionAddItemLinks()->trigger();
    EXPECT_TRUE(Master.startsWith("No collection item is selected"));
    EXPECT_EQ(Log, QStringList{"Nothing linked: no collection item is selected."});
    EXPECT_EQ(Count("select count(*) from cms_data_data"), 1);  // the seed's own
    // The data module refuses the same way when called directly.
    EXPECT_EQ(Dm->AddItemLink(32, 43), Tdm1::TLinkResult::lrNoMaster);
}

// Removing a link from the links grid asks first, both on a double-click and on the Delete key.
TEST_F(ItemLinks, RemovingAsksFirst) {
    OpenSite();
    ShowCollectionItems();
    QTableView* links = Window->GridItemLinks();
    ASSERT_EQ(Dm->ItemLinksView()->GetDataSet()->RecordCount(), 1);
    // The first question is answered no, so the link must stay.
    Recorder.Answer = false;
    DoubleClickCell(links, 0, 5);
    ASSERT_EQ(Recorder.Questions.size(), 1u);
    EXPECT_EQ(Recorder.Questions[0], "Remove the link to \"Bravo\"?");
    EXPECT_EQ(Count("select count(*) from cms_data_data"), 1);
    Recorder.Answer = true;
    links->setFocus();
    QTest::keyClick(links, Qt::Key_Delete);  // the Delete key does the same
    EXPECT_EQ(Recorder.Questions.size(), 2u);
    EXPECT_EQ(Count("select count(*) from cms_data_data"), 0);
    EXPECT_EQ(Dm->ItemLinksView()->GetDataSet()->RecordCount(), 0);
    // An empty links grid removes nothing and asks nothing.
    QTest::mouseDClick(links->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    // With no link row the direct call also returns false.
    EXPECT_FALSE(Dm->RemoveItemLink());
    EXPECT_EQ(Recorder.Questions.size(), 2u);
}

TEST_F(ItemLinks, NothingReachesTheDatabaseWhileItIsClosedForABuild) {
    OpenSite();
    ShowCollectionItems();
    // Closes the connection as for a build; every action that would reach the database must be
    // off.
    Dm->DisconnectDatabase();
    Idle();
    for (QAction* a : {Window->ActionManageItems(), Window->ActionManageCollectionTemplates(),
                       Window->ActionAddItemLinks(), Window->ActionManageItemCollections(), Window->NewProject()})
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    QTableView* links = Window->GridItemLinks();
    // Double-clicks on both grids must neither ask nor open the picker.
    DoubleClickCell(links, 0, 5);
    DoubleClickCell(Window->GridCollectionItems(), 0, 1);
    EXPECT_TRUE(Recorder.Questions.empty());
    EXPECT_EQ(Recorder.ModalRuns, 0);
    EXPECT_FALSE(Dm->IsConnected());
    // A direct call returns no master and does not reconnect.
    EXPECT_EQ(Dm->AddItemLink(32, 43), Tdm1::TLinkResult::lrNoMaster);
    EXPECT_FALSE(Dm->IsConnected());
    // Reopening the project list reconnects and turns the actions back on.
    ASSERT_TRUE(Dm->OpenProjectList(1));
    Idle();
    EXPECT_TRUE(Window->ActionAddItemLinks()->isEnabled());
    EXPECT_TRUE(Window->NewProject()->isEnabled());
}

// The link reaches the site: the real builder, run from the editor, puts
// it in the item's link group.
class RunBuildLinks : public ItemLinks {
protected:
    // Remembers the working directory, which the test changes to Bin().
    void SetUp() override { FOldDir = std::filesystem::current_path(); }
    void TearDown() override {
        // The window is destroyed before the working directory is restored.
        Window.reset();
        std::filesystem::current_path(FOldDir);
    }

private:
    std::filesystem::path FOldDir;
};

TEST_F(RunBuildLinks, ALinkAddedInTheEditorIsBuilt) {
    // Skipped, not failed, when the builder program is not present.
    const std::filesystem::path builder = ProgramPath("LoomzBuilder");
    if (!std::filesystem::exists(builder)) GTEST_SKIP() << "LoomzBuilder is not built: " << builder;
    // The build is started with Bin() as the working directory and a link to the builder there.
    std::filesystem::create_symlink(builder, Bin() / "LoomzBuilder");
    std::filesystem::current_path(Bin());
    OpenSite();
    PlayPicker({"Guide/Charlie"});
    Window->ActionAddItemLinks()->trigger();
    ASSERT_EQ(Log, QStringList{"Linked to \"Charlie\" in \"Guide\"."});
    // On failure the build's own errors are printed.
    ASSERT_TRUE(Window->RunBuild(false)) << Window->LastBuild().Errors.toStdString();
    // index.html is rendered from %NEWS_LIST% through LIST, whose body holds %GUIDE_LINKS%,
    // template 58 with its span header.
    const std::string page = ReadFileBytes(Root() / "www" / "Site" / "index.html");
    // find takes the first link group on the page.
    const std::size_t group = page.find("<span class=\"links\">");
    ASSERT_NE(group, std::string::npos) << page;
    // The group is cut before its footer: header plus one link, where the body's %HOME% must have
    // become "index.html#item_43", Charlie's item.
    EXPECT_EQ(page.substr(group, page.find("</span>", group) - group),
              "<span class=\"links\"><a href=\"index.html#item_43\">link</a>");
    // The editor is back on the database and the link is still there.
    EXPECT_TRUE(Window->ActionAddItemLinks()->isEnabled());
    // After the build both the seed's link and the new one to Guide/Charlie are still stored.
    EXPECT_EQ(Links(), "31/41>31/42,31/41>32/43");
}

}  // namespace
}  // namespace kl::test
