/*
 * Tests of the main form on the seeded test database, each built by the fixture's Open and driven
 * the way a user would drive it, through focus, actions, mouse clicks and key events. Two helpers
 * turn grid headers and tab bars into string lists, so whole layouts can be compared in one
 * expectation. After each step a test checks the window, the edit datasets reached through Dm, and
 * the stored rows through the Count and Text queries. The tests set fields of Recorder beforehand
 * to choose what prompts return, and afterwards read the errors, questions and opened links it has
 * collected.
 */
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <functional>

#include "EditorTestSupport.h"
#include "MainWindowFixture.h"
#include "editor/MainWindow.h"
#include "editor/dialogs/SplashForm.h"
#include "editor/dialogs/TipsWindow.h"
#include "editor/views/DbRichEdit.h"
#include "editor/views/GridDelegate.h"
#include "editor/views/RichTextEdit.h"

namespace kl::test {

// Visible column titles of a grid, in order.
QStringList VisibleTitles(const QTableView* grid) {
    QStringList titles;
    // Columns are walked by logical index, so the titles follow the model's column order, not any
    // order in which header sections might have been dragged; hidden columns are skipped.
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (!grid->isColumnHidden(c)) titles << grid->model()->headerData(c, Qt::Horizontal).toString();
    // An empty model gives an empty list, so a grid with no columns fails the comparison instead
    // of passing it.
    return titles;
}

// Captions in tab index order, exactly as tabText returns them, so any access-key ampersand stays
// in the text.
QStringList TabCaptions(const QTabWidget* tabs) {
    QStringList captions;
    for (int i = 0; i < tabs->count(); ++i) captions << tabs->tabText(i);
    return captions;
}

// Adds nothing to the fixture; each test gets its own database and window through Open, and
// TearDown releases the window.
class MainWindow : public TMainWindowFixture {};

TEST_F(MainWindow, OpensWithTabsAndGridColumns) {
    TMainForm& w = Open();
    // The caption ends with the name of the project that is current when the window opens, the
    // first one of the seed.
    EXPECT_EQ(w.windowTitle(), QString::fromUtf8("KestLoomz 1.5.22 – Demo Site"));  // the current project
    EXPECT_TRUE(w.MainTabs()->isVisible());
    // Other tests select main tabs by index (1 pages, 3 items, 5 snippets), so they depend on this
    // order.
    EXPECT_EQ(TabCaptions(w.MainTabs()), QStringList({"Web Projects", "Web Pages", "Web Collections", "Web Items",
                                                      "Web Templates", "Web Snippets", "Upload"}));
    static const struct {
        int Tab;
        QStringList Captions;
    } kLowerTabs[] = {
        {0, {"Project Properties"}},
        {1, {"Page Code", "Page Properties"}},
        {2, {"Collection Items", "Collection Templates", "Collection Properties"}},
        {3, {"Web Item Text", "Web Item Collections"}},
        {4, {"Template Definition"}},
        {5, {"Snippet Text"}},
        {6, {"References"}},
    };
    // SCOPED_TRACE tags any failure with the main tab index, because the caption lists alone would
    // not show which tab broke.
    for (const auto& t : kLowerTabs) {
        SCOPED_TRACE(t.Tab);
        EXPECT_EQ(TabCaptions(w.LowerTabs(t.Tab)), t.Captions);
    }
    static const struct {
        // A pointer to a const getter, so one table can name every grid; it is called as
        // (w.*g.Grid)().
        QTableView* (TMainForm::*Grid)() const;
        QStringList Titles;
        int Rows;
    } kGrids[] = {
        {&TMainForm::GridProjects, {"Project name", "URL", "Last upload"}, 2},
        {&TMainForm::GridPages, {"Page name", "Title", "Description"}, 3},
        {&TMainForm::GridCollections, {"Code", "Collection name", "Description"}, 1},
        {&TMainForm::GridItems, {"Item name", "Version", "Timestamp", "URL", "File", "Description"}, 2},
        {&TMainForm::GridTemplates, {"Template name"}, 1},
        {&TMainForm::GridSnippets, {"Snippet Name"}, 1},
        {&TMainForm::GridCollectionItems, {"Item name", "Description"}, 2},
        {&TMainForm::GridItemLinks, {"Collection name", "Item name"}, 1},
        {&TMainForm::GridCollectionTemplates, {"Template name"}, 1},
        {&TMainForm::GridItemCollections, {"Collection name"}, 1},
    };
    // Row counts are the seed's rows for the first project; for example, the three pages match the
    // home page picker's four entries, which are no page plus three pages.
    for (const auto& g : kGrids) {
        const QTableView* grid = (w.*g.Grid)();
        SCOPED_TRACE(VisibleTitles(grid).join(',').toStdString());
        EXPECT_EQ(VisibleTitles(grid), g.Titles);
        EXPECT_EQ(grid->model()->rowCount(), g.Rows);
    }
}

// Shortcuts are compared through QKeySequence::toString, which gives the portable form such as
// Ctrl+F9; an empty string means the action has no shortcut.
TEST_F(MainWindow, ActionsCarryCaptionsShortcutsAndHints) {
    TMainForm& w = Open();
    static const struct {
        QAction* (TMainForm::*Action)() const;
        const char* Caption;
        const char* Shortcut;
        const char* Hint;
    } kActions[] = {
        {&TMainForm::ActBuild, "&Build", "Ctrl+F9", "Build project"},
        {&TMainForm::ActPreview, "&Preview", "F9", "Run project"},
        {&TMainForm::ActConnect, "&Connect", "F5", "Connect to FTP server"},
        {&TMainForm::ActUpload, "&Transfer", "F6", "Transfer files to FTP server"},
        {&TMainForm::ActSettings, "&Settings...", "Ctrl+T", "Settings..."},
        {&TMainForm::ActQuit, "&Quit", "Ctrl+Q", "Close the application"},
        {&TMainForm::EditCopy1, "&Copy", "Ctrl+C", "Copy"},
        {&TMainForm::DataSetInsert2, "&Insert", "", "Insert"},
        {&TMainForm::ActionFilterShowLinked, "S&how items with URL", "", "Display items with an URL"},
        {&TMainForm::NewProject, "Add Web Project", "", "Creates a new web project with default home page"},
        // The collection-templates tab shows "&Manage ..."; the menu keeps its own access key.
        {&TMainForm::ActionManageCollectionTemplates, "M&anage Collection Templates ...", "",
         "Manage Collection Templates ..."},
    };
    for (const auto& a : kActions) {
        SCOPED_TRACE(a.Caption);
        const QAction* action = (w.*a.Action)();
        EXPECT_EQ(action->text(), a.Caption);
        EXPECT_EQ(action->shortcut().toString(), a.Shortcut);
        EXPECT_EQ(action->statusTip(), a.Hint);
    }
    // Build is on from the start, while Transfer stays off right after opening.
    EXPECT_FALSE(w.ActUpload()->isEnabled());  // enabled by the upload workflow only
    EXPECT_TRUE(w.ActBuild()->isEnabled());
}

// The pending edit must be posted before the project switch reloads the lists; otherwise the typed
// text would be lost with the old records.
TEST_F(MainWindow, SwitchingProjectsPostsTypedTextAndReloadsTheLists) {
    TMainForm& w = Open();
    // Moving the page dataset to page 11 makes the page code editor show that page's body.
    ASSERT_TRUE(Dm->QryEditPage()->Locate("PAGE_ID", 11));
    Idle();
    // Text typed into the page code editor is in the edit buffer only...
    auto* body = w.LowerTabs(1)->widget(0)->findChild<QPlainTextEdit*>();
    // The editor is either the tab page itself or a child of it, the same two cases that
    // TextEditorOf handles.
    if (!body) body = qobject_cast<QPlainTextEdit*>(w.LowerTabs(1)->widget(0));
    ASSERT_NE(body, nullptr);
    ASSERT_FALSE(body->isReadOnly());
    // setPlainText by itself puts the page dataset into edit state, so changing the editor's text
    // writes into the edit buffer.
    body->setPlainText("<p>typed</p>");
    EXPECT_EQ(Dm->QryEditPage()->State(), TDataSetState::dsEdit);

    // ...and reaches the database before the other project's lists replace it.
    w.GridProjects()->selectRow(1);
    Idle();
    // Row 1 of the projects grid is project 2, and selecting it makes that project current.
    EXPECT_EQ(Dm->CurrentProjectId(), 2);
    // The database query proves the typed body was posted, not merely kept in memory.
    EXPECT_EQ(Count("select count(*) from CMS_PAGE where page_id = 11 and page_body = '<p>typed</p>'"), 1);
    // The second project's seed data holds one page and no items.
    EXPECT_EQ(w.GridPages()->model()->rowCount(), 1);
    EXPECT_EQ(w.GridItems()->model()->rowCount(), 0);
    EXPECT_EQ(Dm->QryPageLookup()->RecordCount(), 1);
    // The column captions survive the reload of the lists.
    EXPECT_EQ(VisibleTitles(w.GridPages()), QStringList({"Page name", "Title", "Description"}));

    // Returning loads the first project again, with the new text.
    w.GridProjects()->selectRow(0);
    Idle();
    // The lists were reloaded, so page 11 has to be located again before its body is read.
    ASSERT_TRUE(Dm->QryEditPage()->Locate("PAGE_ID", 11));
    EXPECT_EQ(Dm->QryEditPage()->AsString("PAGE_BODY"), "<p>typed</p>");
}

// Each way of reopening the lists must leave the same visible columns and captions on both grids.
TEST_F(MainWindow, GridCaptionsSurviveEveryReopen) {
    TMainForm& w = Open();
    const QStringList projects = {"Project name", "URL", "Last upload"};
    const QStringList pages = {"Page name", "Title", "Description"};
    static const struct {
        const char* Title;
        std::function<void(TMainForm&, Tdm1&)> Reopen;
    } kReopens[] = {
        // What a build, a preview and an upload do after the builder ends.
        {"project list reopened", [](TMainForm&, Tdm1& dm) { dm.ReopenCurrentProject(); }},
        {"Dataset > Refresh",
         [](TMainForm& form, Tdm1&) {
             // Refresh acts on the dataset of the focused control, so moving the focus first picks
             // the project list and then the page list.
             form.GridProjects()->setFocus();
             form.DataSetRefresh2()->trigger();
             form.GridPages()->setFocus();
             form.DataSetRefresh2()->trigger();
         }},
        {"same project's lists reloaded", [](TMainForm&, Tdm1& dm) { dm.OpenProjectDetails(dm.CurrentProjectId()); }},
    };
    // The reopens run one after another on the same window, so each one starts from the state the
    // one before it left.
    for (const auto& r : kReopens) {
        SCOPED_TRACE(r.Title);
        r.Reopen(w, *Dm);
        Idle();
        EXPECT_EQ(VisibleTitles(w.GridProjects()), projects);
        EXPECT_EQ(VisibleTitles(w.GridPages()), pages);
    }
}

TEST_F(MainWindow, CaptionFollowsTheCurrentProject) {
    TMainForm& w = Open();
    w.GridProjects()->selectRow(1);
    Idle();
    EXPECT_EQ(w.windowTitle(), QString::fromUtf8("KestLoomz 1.5.22 – Other"));
    // SetString alone changes the caption, before anything is posted.
    ASSERT_TRUE(Dm->QryEditProject()->SetString("PROJECT_NAME", "Renamed"));
    EXPECT_EQ(w.windowTitle(), QString::fromUtf8("KestLoomz 1.5.22 – Renamed"));
}

TEST_F(MainWindow, ToolBarIconsSayWhatTheyDo) {
    TMainForm& w = Open();
    // QIcon has no value comparison, so each icon is rendered to a 16-pixel image and the images
    // are compared.
    const auto image = [](const QIcon& icon) { return icon.pixmap(16).toImage(); };
    const struct {
        const char* Name;
        QAction* Action;
    } kActions[] = {
        {"Copy", w.EditCopy1()},      {"Cut", w.EditCut1()},          {"Paste", w.EditPaste1()},
        {"First", w.DataSetFirst2()}, {"Prior", w.DataSetPrior2()},   {"Next", w.DataSetNext2()},
        {"Last", w.DataSetLast2()},   {"Insert", w.DataSetInsert2()}, {"Delete", w.DataSetDelete2()},
        {"Post", w.DataSetPost2()},   {"Cancel", w.DataSetCancel2()},
    };
    // Each pair is compared once, with b after a: eleven actions give 55 comparisons.
    for (std::size_t a = 0; a < std::size(kActions); ++a) {
        SCOPED_TRACE(kActions[a].Name);
        EXPECT_FALSE(kActions[a].Action->icon().isNull());
        for (std::size_t b = a + 1; b < std::size(kActions); ++b)
            EXPECT_NE(image(kActions[a].Action->icon()), image(kActions[b].Action->icon())) << kActions[b].Name;
    }
    // Paste is not the dialogs' check mark.
    EXPECT_NE(image(w.EditPaste1()->icon()), image(w.style()->standardIcon(QStyle::SP_DialogApplyButton)));
}

TEST_F(MainWindow, HelpLinksSaySoWhenNothingCanOpenThem) {
    TMainForm& w = Open();
    // Each link is triggered twice: when it can be opened no error is recorded, and when it
    // cannot, exactly one error is recorded.
    for (QAction* link : {w.ActHome(), w.Mail()}) {
        SCOPED_TRACE(link->text().toStdString());
        Recorder.Errors.clear();
        Recorder.CanOpen = true;
        link->trigger();
        EXPECT_TRUE(Recorder.Errors.empty());
        Recorder.CanOpen = false;
        link->trigger();
        ASSERT_EQ(Recorder.Errors.size(), 1u);
        // Opened also records a URL that failed to open, and the error message has to quote that
        // last URL in its display form.
        EXPECT_TRUE(Recorder.Errors[0].contains(Recorder.Opened.back().toDisplayString()));
    }
}

TEST_F(MainWindow, ClickingAColumnTitleSortsByStoredValues) {
    TMainForm& w = Open();
    static const struct {
        QTableView* (TMainForm::*Grid)() const;
        int Tab;
        const char* Field;
        const char* Shown;  // first column value after one click, then after a second
        const char* ShownDescending;
    } kCases[] = {
        {&TMainForm::GridPages, 1, "PAGE_TITLE", "About", "News"},
        // Stored timestamps, not their texts; an empty one first.
        {&TMainForm::GridItems, 3, "DATA_DATETIME", "", "2024-05-01 10:00:00"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.Field);
        w.MainTabs()->setCurrentIndex(c.Tab);
        Idle();
        QTableView* grid = (w.*c.Grid)();
        auto* ds = qobject_cast<TDataSet*>(grid->model());
        // The field index serves as both the model column and the header's logical section, so the
        // test assumes the grid's columns follow the dataset's field order.
        const int column = ds->FindField(c.Field);
        QHeaderView* header = grid->horizontalHeader();
        // Clicks 5 pixels into the section at half the header's height; sectionViewportPosition
        // already allows for horizontal scrolling.
        const QPoint title(header->sectionViewportPosition(column) + 5, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, title);
        Idle();
        // Row 0 is read from the dataset itself after the click, which shows that the records were
        // reordered, not only the view.
        EXPECT_EQ(ds->data(ds->index(0, column), Qt::DisplayRole).toString(), c.Shown);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, title);
        Idle();
        // A second click on the same title reverses the order: for the timestamps, the empty one
        // comes first and the latest value comes last.
        EXPECT_EQ(ds->data(ds->index(0, column), Qt::DisplayRole).toString(), c.ShownDescending);
        // The grid and the list agree on the current row.
        EXPECT_EQ(grid->currentIndex().row(), ds->RecNo());
    }
}

TEST_F(MainWindow, TheRowBeingChangedIsMarkedUntilPosted) {
    TMainForm& w = Open();
    w.MainTabs()->setCurrentIndex(5);
    Idle();
    const QModelIndex cell = Cell(w.GridSnippets(), "SNIPPET_NAME");
    // The lambda reads the font role again each time, because the same cell changes from plain to
    // italic and back.
    const auto italic = [&] { return cell.data(Qt::FontRole).value<QFont>().italic(); };
    EXPECT_FALSE(italic());
    QPlainTextEdit* code = TextEditorOf(w.LowerTabs(5)->widget(0));
    // The click gives the code editor the focus, so the typed x goes into it and puts the snippet
    // into edit state.
    QTest::mouseClick(code->viewport(), Qt::LeftButton);
    QTest::keyClicks(code, "x");
    EXPECT_TRUE(italic());
    // Posting ends the edit, and the row loses its italic mark.
    w.DataSetPost2()->trigger();
    EXPECT_FALSE(italic());
}

TEST_F(MainWindow, ItemFiltersReplaceEachOther) {
    TMainForm& w = Open();
    static const struct {
        QAction* (TMainForm::*Action)() const;
        int Rows;
    } kSteps[] = {
        {&TMainForm::ActionFilterShowDated, 1},   // only 41 has a date
        {&TMainForm::ActionFilterShowFiles, 1},   // 41 has an empty file name
        {&TMainForm::ActionFilterShowLinked, 1},  // 42 has an empty URL
        {&TMainForm::ActionFilterShowAll, 2},
    };
    // Each filter is applied to the full item list, not to the result of the previous filter; two
    // rows means no filter is on, and the tab caption has no marker then.
    for (const auto& s : kSteps) {
        (w.*s.Action)()->trigger();
        EXPECT_EQ(w.GridItems()->model()->rowCount(), s.Rows) << (w.*s.Action)()->text().toStdString();
        // A filter that is on shows on the tab.
        EXPECT_EQ(w.MainTabs()->tabText(3), s.Rows == 2 ? "Web Items" : "Web Items (filtered)");
    }
}

TEST_F(MainWindow, FilterSubmenuOnlyOnTheItemsGrid) {
    TMainForm& w = Open();
    // PrepareGridPopup is given the control that the popup is for, and the filter submenu is
    // visible only for the items grid.
    w.PrepareGridPopup(w.GridItems());
    EXPECT_TRUE(w.FilterMenu()->menuAction()->isVisible());
    EXPECT_EQ(w.FilterMenu()->title(), "FiIter");
    w.PrepareGridPopup(w.MainTabs());
    EXPECT_FALSE(w.FilterMenu()->menuAction()->isVisible());
    w.PrepareGridPopup(w.GridPages());
    EXPECT_FALSE(w.FilterMenu()->menuAction()->isVisible());
}

TEST_F(MainWindow, RichTextIsNeverSavedAsPlainText) {
    TMainForm& w = Open();
    w.MainTabs()->setCurrentIndex(3);
    TKWJclDbRichEdit* editor = w.ItemTextEditor();
    ASSERT_NE(editor, nullptr);
    // In the seed, item 41 holds rich text and item 42 holds plain text.
    ASSERT_TRUE(Dm->QryEditItem()->Locate("DATA_ID", 41));
    Idle();
    EXPECT_NE(editor->Mode(), TItemTextMode::tmPlain);  // RTF
    EXPECT_TRUE(editor->Editor()->acceptRichText());
    ASSERT_TRUE(Dm->QryEditItem()->Locate("DATA_ID", 42));
    Idle();
    // Plain text stays editable rather than being locked; the mode records that it is to be saved
    // as plain text.
    EXPECT_FALSE(editor->Editor()->isReadOnly());  // plain text can be typed, as plain text
    EXPECT_EQ(editor->Mode(), TItemTextMode::tmPlain);
    EXPECT_EQ(editor->Editor()->toPlainText(), "Plain text");
}

TEST_F(MainWindow, HomePagePickersAndCollectionProperties) {
    TMainForm& w = Open();
    // Both pickers are found by object name, so renaming those objects would break these lookups.
    auto* home = w.findChild<QComboBox*>("HomePagePicker");
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->currentText(), "index.html");
    EXPECT_EQ(home->count(), 4);  // no page + three pages

    auto* collectionHome = w.findChild<QComboBox*>("CollectionHomePagePicker");
    ASSERT_NE(collectionHome, nullptr);
    EXPECT_EQ(collectionHome->currentText(), "news.html");
    // Ctrl+C clears the collection's home page.
    QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
    QApplication::sendEvent(collectionHome, &copy);
    // The key only clears the edit buffer's value; the explicit Post then writes NULL for
    // collection 31.
    EXPECT_TRUE(Dm->QryEditCollection()->Value("FK_PAGE_ID").isNull());
    ASSERT_TRUE(Dm->QryEditCollection()->Post());
    EXPECT_EQ(Count("select count(*) from CMS_COLLECTION where collection_id = 31 and fk_page_id is null"), 1);
}

TEST_F(MainWindow, DatePickerProposesTodayForAnEmptyDate) {
    TMainForm& w = Open();
    ASSERT_TRUE(Dm->QryEditItem()->Locate("DATA_ID", 42));  // no date
    // The model is the dataset, so the dataset's current row and the field index locate the cell.
    const QModelIndex cell =
        w.GridItems()->model()->index(Dm->QryEditItem()->RecNo(), Dm->QryEditItem()->FindField("DATA_DATETIME"));
    QStyleOptionViewItem option;
    // No view owns this editor, so the unique_ptr deletes it when the test ends; deleting it also
    // removes it from the viewport's children.
    std::unique_ptr<QWidget> editor(w.ItemsDelegate()->createEditor(w.GridItems()->viewport(), option, cell));
    auto* picker = qobject_cast<QDateTimeEdit*>(editor.get());
    ASSERT_NE(picker, nullptr);
    // An empty date loads as today's date, not as an invalid one.
    w.ItemsDelegate()->setEditorData(picker, cell);
    EXPECT_EQ(picker->date(), QDate::currentDate());
    picker->setDateTime(QDateTime(QDate(2024, 2, 29), QTime(12, 30)));
    // setModelData writes into the edit buffer only; the Post that follows stores the value.
    w.ItemsDelegate()->setModelData(picker, w.GridItems()->model(), cell);
    ASSERT_TRUE(Dm->QryEditItem()->Post());
    EXPECT_EQ(Text("select data_datetime from CMS_DATA where data_id = 42"), "2024-02-29 12:30:00");
}

TEST_F(MainWindow, FileButtonStoresThePathAndPostsIt) {
    TMainForm& w = Open();
    // The file prompt returns this path.
    Recorder.FileToChoose = "/home/user/report.pdf";
    const int file = Dm->QryEditItem()->FindField("DATA_FILE");
    const int name = Dm->QryEditItem()->FindField("DATA_NAME");
    // For any column other than the file column, the call returns false and changes nothing.
    EXPECT_FALSE(w.ItemsDelegate()->ChooseFileFor(w.GridItems()->model()->index(0, name)));  // another column: nothing
    // Row 0 is item 41, which the database check below reads back.
    ASSERT_TRUE(w.ItemsDelegate()->ChooseFileFor(w.GridItems()->model()->index(0, file)));
    // The dataset is back in browse state, so choosing the file has already posted it.
    EXPECT_EQ(Dm->QryEditItem()->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(Text("select data_file from CMS_DATA where data_id = 41"), "/home/user/report.pdf");
}

// The window is built directly rather than through Open, so the tips window is left on and appears
// when the window is shown.
TEST_F(MainWindow, TipsAndAboutBox) {
    MakeDatabase();
    Module();
    TMainForm w(*Dm);
    w.show();
    QApplication::processEvents();
    ASSERT_NE(w.TipsWindow(), nullptr);
    EXPECT_TRUE(w.TipsWindow()->isVisible());
    EXPECT_EQ(w.TipsWindow()->windowTitle(), "Tips and Tricks");
    EXPECT_TRUE(w.TipsWindow()->TipText().startsWith("KestLoomz uses the free FTP client"));
    // Three NextTip calls from tip 0 go 0, 1, 2 and then back to 0, so the tips wrap around.
    w.TipsWindow()->NextTip();
    EXPECT_EQ(w.TipsWindow()->TipText(),
              "Use \"%imagename.ext%\" to embed images automatically if the image file is in the images subfolder "
              "of the project directory");
    w.TipsWindow()->NextTip();
    w.TipsWindow()->NextTip();
    EXPECT_EQ(w.TipsWindow()->CurrentTip(), 0);

    w.ActionAbout()->trigger();
    ASSERT_NE(w.AboutBox(), nullptr);
    EXPECT_TRUE(w.AboutBox()->isVisible());
    EXPECT_EQ(w.AboutBox()->VersionText(), "KestLoomz 1.5.22");
    EXPECT_EQ(w.AboutBox()->size(), QSize(513, 385));
    // A mouse release anywhere in the about box closes it.
    QMouseEvent click(QEvent::MouseButtonRelease, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w.AboutBox(), &click);
    EXPECT_FALSE(w.AboutBox()->isVisible());
}

TEST_F(MainWindow, CommandsWorkOnTheFocusedControl) {
    TMainForm& w = Open();
    // Activating the window makes the focus changes below take effect while running offscreen.
    QApplication::setActiveWindow(&w);
    w.MainTabs()->setCurrentIndex(5);
    w.GridSnippets()->setFocus();
    QApplication::processEvents();
    // The focused grid decides which dataset the data commands act on.
    ASSERT_EQ(w.FocusedDataSet(), Dm->QryEditSnippet());
    EXPECT_TRUE(w.DataSetInsert2()->isEnabled());
    // Post stays disabled while nothing is being edited.
    EXPECT_FALSE(w.DataSetPost2()->isEnabled());
    w.DataSetInsert2()->trigger();
    EXPECT_EQ(Dm->QryEditSnippet()->State(), TDataSetState::dsInsert);
    EXPECT_TRUE(w.DataSetPost2()->isEnabled());
    w.DataSetCancel2()->trigger();
    EXPECT_EQ(Dm->QryEditSnippet()->State(), TDataSetState::dsBrowse);
    // After Cancel the list still holds only the one seeded snippet.
    EXPECT_EQ(Dm->QryEditSnippet()->RecordCount(), 1);
    // A cancelled new row never reaches the database.
    EXPECT_EQ(Count("select count(*) from CMS_SNIPPET"), 1);

    // The timestamp macros go into the focused text editor, as text.
    auto* code = qobject_cast<QPlainTextEdit*>(w.LowerTabs(5)->widget(0));
    ASSERT_NE(code, nullptr);
    code->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(w.FocusedDataSet(), Dm->QryEditSnippet());
    // With the cursor at the end, the macro is appended after the existing text.
    code->moveCursor(QTextCursor::End);
    w.ActInsertTimestampUTC()->trigger();
    // The macro goes in as literal text in the snippet's edit buffer and is not expanded.
    EXPECT_EQ(Dm->QryEditSnippet()->AsString("SNIPPET_TEXT"), "<i>foot</i>%TIMESTAMP_UTC%");
    w.DataSetPost2()->trigger();
    EXPECT_EQ(Text("select snippet_text from CMS_SNIPPET where snippet_id = 61"), "<i>foot</i>%TIMESTAMP_UTC%");
}

TEST_F(MainWindow, ClosingPostsTypedText) {
    TMainForm& w = Open();
    // The text is only in the edit buffer here; closing the window has to post it.
    ASSERT_TRUE(Dm->QryEditSnippet()->SetString("SNIPPET_TEXT", "<b>last words</b>"));
    EXPECT_TRUE(w.close());
    EXPECT_EQ(Text("select snippet_text from CMS_SNIPPET where snippet_id = 61"), "<b>last words</b>");
}

TEST_F(MainWindow, EmptyDatabaseKeepsTheTabsHidden) {
    // An empty seed creates no project, so no project is current and the page list is not opened.
    TMainForm& w = Open("");
    EXPECT_FALSE(w.MainTabs()->isVisible());
    EXPECT_EQ(Dm->CurrentProjectId(), -1);
    EXPECT_FALSE(Dm->QryEditPage()->Active());
}

}  // namespace kl::test
