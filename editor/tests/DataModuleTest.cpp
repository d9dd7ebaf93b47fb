/*
 * Runs the editor's data module against a real database built from the schema and seed, and checks
 * it from both sides. One side is what its lists show: project selection, detail lists, new-row
 * ids, prompts before deletes, refused writes, a closed connection and relation views. The other
 * side is what reaches the tables. Every check on the tables goes through the fixture's Count,
 * Text and Exec, which open a connection of their own, so they see only what the module has
 * committed. A test that needs a second fresh database must reset Dm before it removes the file.
 */
#include <QTableView>

#include "EditorTestSupport.h"
#include "common/Cp1252.h"
#include "common/DateTime.h"
#include "db/DbScript.h"

namespace kl::test {
namespace {

class DataModule : public TEditorFixture {
protected:
    // Builds the seeded database first, then a fresh module, then opens the project list on
    // `project` and loads the detail lists for whichever project ended up current.
    Tdm1& OpenDemo(int32_t project = 1) {
        MakeDatabase();
        Tdm1& dm = Module();
        EXPECT_TRUE(dm.OpenProjectList(project));
        dm.OpenProjectDetails(dm.CurrentProjectId());
        return dm;
    }
    // Looks the field up by name and formats the cell through DisplayText, so the result is the
    // text a grid would show rather than the raw stored value.
    static QString Column(TDataSet* list, int row, const char* field) {
        const int f = list->FindField(field);
        return TDataSet::DisplayText(list->Fields()[static_cast<std::size_t>(f)], list->Value(row, f));
    }
};

TEST_F(DataModule, OpensProjectListAndTheProjectsLists) {
    MakeDatabase();
    Tdm1& dm = Module();
    EXPECT_FALSE(dm.IsConnected());  // not opened at creation
    // With -1 no project is asked for, and the list stays on its first row, which is project 1.
    ASSERT_TRUE(dm.OpenProjectList(-1));
    EXPECT_EQ(dm.CurrentProjectId(), 1);  // -1 stays on the first row
    ASSERT_TRUE(dm.OpenProjectList(2));
    EXPECT_EQ(dm.CurrentProjectId(), 2);
    // No project has id 999, so the list falls back to its first row rather than failing.
    ASSERT_TRUE(dm.OpenProjectList(999));
    EXPECT_EQ(dm.CurrentProjectId(), 1);
    // CurrentProjectId follows the list's cursor, not the id passed to OpenProjectList.
    dm.QryEditProject()->Last();
    EXPECT_EQ(dm.CurrentProjectId(), 2);

    dm.OpenProjectDetails(1);
    // Project 1 has pages 11, 12 and 13. Sorted by name, "about.html" comes before "index.html"
    // and "news.html".
    ASSERT_EQ(dm.QryEditPage()->RecordCount(), 3);
    EXPECT_EQ(Column(dm.QryEditPage(), 0, "PAGE_NAME"), "about.html");  // ordered by name
    EXPECT_EQ(dm.QryPageLookup()->RecordCount(), 3);
    EXPECT_EQ(dm.QryEditSnippet()->RecordCount(), 1);
    EXPECT_EQ(dm.QryEditTemplate()->RecordCount(), 1);
    // The seed has one collection (31) for project 1. Its first item is 41.
    EXPECT_EQ(dm.CurrentCollectionId(), 31);
    EXPECT_EQ(dm.CurrentItemId(), 41);
    // Text comes back as stored: the RTF keeps its Windows-1252 byte.
    EXPECT_EQ(dm.QryEditItem()->Value("DATA_TEXT").toByteArray(),
              QByteArray("{\\rtf1\\ansi Caf\xE9 \\b bold\\b0\\par}"));
    // AsString decodes the stored byte 0xE9 into the character é. The QString therefore compares
    // equal to the UTF-8 form.
    EXPECT_EQ(dm.QryEditItem()->AsString("DATA_TEXT"),
              QString::fromUtf8("{\\rtf1\\ansi Caf\xC3\xA9 \\b bold\\b0\\par}"));

    dm.OpenProjectDetails(2);
    EXPECT_EQ(dm.QryEditPage()->RecordCount(), 1);
    // Project 2 has no collection, so both current ids read 0 rather than a stale 31 or 41 from
    // project 1.
    EXPECT_EQ(dm.CurrentCollectionId(), 0);
    EXPECT_EQ(dm.CurrentItemId(), 0);
}

TEST_F(DataModule, EmptyProjectList) {
    // An empty seed gives the schema only. With no project rows, the current id is -1 and the
    // upload time is 0.
    MakeDatabase("");
    Tdm1& dm = Module();
    ASSERT_TRUE(dm.OpenProjectList(-1));
    EXPECT_EQ(dm.CurrentProjectId(), -1);
    EXPECT_EQ(dm.LastUploadTime(), 0.0);
}

TEST_F(DataModule, NewRowsTakeGeneratorIdsAndDefaults) {
    Tdm1& dm = OpenDemo();
    // Each case names a list getter through a member pointer, plus the key, name field and table,
    // so one loop covers every editable list.
    static const struct {
        TDataSet* (Tdm1::*List)() const;
        const char* Key;
        const char* NameField;
        const char* Table;
    } kCases[] = {
        {&Tdm1::QryEditPage, "PAGE_ID", "PAGE_NAME", "CMS_PAGE"},
        {&Tdm1::QryEditCollection, "COLLECTION_ID", "COLLECTION_NAME", "CMS_COLLECTION"},
        {&Tdm1::QryEditItem, "DATA_ID", "DATA_NAME", "CMS_DATA"},
        {&Tdm1::QryEditTemplate, "TEMPLATE_ID", "TEMPLATE_NAME", "CMS_TEMPLATE"},
        {&Tdm1::QryEditSnippet, "SNIPPET_ID", "SNIPPET_NAME", "CMS_SNIPPET"},
        {&Tdm1::QryEditProject, "PROJECT_ID", "PROJECT_NAME", "CMS_PROJECT"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.Table);
        TDataSet* list = (dm.*c.List)();
        ASSERT_TRUE(list->Append());
        EXPECT_EQ(list->State(), TDataSetState::dsInsert);
        // The seed sets every generator to 100, and each table has its own generator, so the first
        // Append on each list draws 101.
        EXPECT_EQ(list->AsInteger(c.Key), 101);  // drawn before anything is typed
        ASSERT_TRUE(list->SetString(c.NameField, QString::fromUtf8("Neu \xE2\x82\xAC")));  // the euro sign is 0x80
        ASSERT_TRUE(list->Post());
        EXPECT_EQ(list->ChangeCount(), 0);
        // For the page case this builds " from CMS_PAGE where PAGE_ID = 101", which both following
        // queries reuse.
        const std::string where = std::string(" from ") + c.Table + " where " + c.Key + " = 101";
        EXPECT_EQ(Text(std::string("select ") + c.NameField + where), "Neu \x80");
        // Project rows carry no fk_project_id column; every other new row must be tied to the open
        // project.
        if (list != dm.QryEditProject()) {
            EXPECT_EQ(Count(std::string("select fk_project_id") + where), 1);
        }
    }
    // A new collection starts with sortby 0 and sortdesc 0, and a new data row with an empty
    // version string.
    EXPECT_EQ(Count("select count(*) from CMS_COLLECTION where collection_id = 101 and collection_sortby = 0 "
                    "and collection_sortdesc = 0"),
              1);
    EXPECT_EQ(Count("select count(*) from CMS_DATA where data_id = 101 and data_version = ''"), 1);

    // A cancelled new row has still used its id.
    ASSERT_TRUE(dm.QryEditPage()->Append());
    // Cancel drops the row but not the id. Page 101 was posted above and 102 went to the cancelled
    // row, so the next Append gets 103.
    dm.QryEditPage()->Cancel();
    ASSERT_TRUE(dm.QryEditPage()->Append());
    EXPECT_EQ(dm.QryEditPage()->AsInteger("PAGE_ID"), 103);
}

TEST_F(DataModule, EditWritesOnlyWhatChanged) {
    Tdm1& dm = OpenDemo();
    // Kept to prove later that the RTF column, which is not edited, is not rewritten.
    const std::string rtfBefore = Text("select data_text from CMS_DATA where data_id = 41");
    ASSERT_TRUE(dm.QryEditItem()->Locate("DATA_ID", 41));
    ASSERT_TRUE(dm.QryEditItem()->SetString("DATA_NAME", QString::fromUtf8("Caf\xC3\xA9 news")));
    ASSERT_TRUE(dm.QryEditItem()->SetString("DATA_DATETIME", "2025-01-02 03:04:05"));
    // Moving to another row posts the edit and writes it at once.
    ASSERT_TRUE(dm.QryEditItem()->Next());
    // The name is stored in Windows-1252, so é arrives as the single byte 0xE9.
    EXPECT_EQ(Text("select data_name from CMS_DATA where data_id = 41"), "Caf\xE9 news");
    EXPECT_EQ(Text("select data_datetime from CMS_DATA where data_id = 41"), "2025-01-02 03:04:05");
    EXPECT_EQ(Text("select data_text from CMS_DATA where data_id = 41"), rtfBefore);

    // Saving a page name refreshes the home-page lookup at once.
    ASSERT_TRUE(dm.QryEditPage()->Locate("PAGE_ID", 13));
    // Page 13 is about.html; renaming it must show up in QryPageLookup without reopening that
    // list.
    ASSERT_TRUE(dm.QryEditPage()->SetString("PAGE_NAME", "contact.html"));
    ASSERT_TRUE(dm.QryEditPage()->Post());
    ASSERT_TRUE(dm.QryPageLookup()->Locate("PAGE_ID", 13));
    EXPECT_EQ(dm.QryPageLookup()->AsString("PAGE_NAME"), "contact.html");
}

TEST_F(DataModule, DeleteAsksFirst) {
    Tdm1& dm = OpenDemo();
    ASSERT_TRUE(dm.QryEditSnippet()->Locate("SNIPPET_ID", 61));
    // With Answer false the prompt refuses: Delete returns false, and the row stays in both the
    // table and the cache.
    Recorder.Answer = false;
    EXPECT_FALSE(dm.QryEditSnippet()->Delete());
    ASSERT_EQ(Recorder.Questions.size(), 1u);
    EXPECT_EQ(Recorder.Questions[0], "Delete this record?");
    EXPECT_EQ(Count("select count(*) from CMS_SNIPPET"), 1);
    Recorder.Answer = true;
    EXPECT_TRUE(dm.QryEditSnippet()->Delete());
    EXPECT_EQ(Count("select count(*) from CMS_SNIPPET"), 0);
    EXPECT_EQ(dm.QryEditSnippet()->RecordCount(), 0);
}

TEST_F(DataModule, DeletingAProjectTakesItsContentWithIt) {
    Tdm1& dm = OpenDemo();
    Recorder.Answer = false;
    // A project delete beeps before asking. Its question names the project, unlike the generic
    // question for other lists.
    EXPECT_FALSE(dm.QryEditProject()->Delete());
    EXPECT_EQ(Recorder.Beeps, 1);
    ASSERT_EQ(Recorder.Questions.size(), 1u);
    EXPECT_EQ(Recorder.Questions[0],
              "Are you sure? This will delete project \"Demo Site\"\n and all associated informations!");
    EXPECT_EQ(Count("select count(*) from CMS_PROJECT"), 2);

    Recorder.Answer = true;
    ASSERT_TRUE(dm.QryEditProject()->Delete());
    // With project 1 gone, the list moves on to project 2.
    EXPECT_EQ(dm.CurrentProjectId(), 2);
    // The three link tables have no project column. The seed links only project 1's rows, so a
    // total count of 0 shows the links went with the project.
    static const char* const kProjectRows[] = {
        "select count(*) from CMS_PAGE where fk_project_id = 1",
        "select count(*) from CMS_COLLECTION where fk_project_id = 1",
        "select count(*) from CMS_DATA where fk_project_id = 1",
        "select count(*) from CMS_TEMPLATE where fk_project_id = 1",
        "select count(*) from CMS_SNIPPET where fk_project_id = 1",
        "select count(*) from CMS_COLLECTION_DATA",
        "select count(*) from CMS_COLLECTION_TEMPLATE",
        "select count(*) from CMS_DATA_DATA",
    };
    for (const char* sql : kProjectRows) {
        SCOPED_TRACE(sql);
        EXPECT_EQ(Count(sql), 0);
    }
    // Project 2's single page must survive, so the delete is limited to the chosen project.
    EXPECT_EQ(Count("select count(*) from CMS_PAGE where fk_project_id = 2"), 1);
}

TEST_F(DataModule, RefusedWritesReachTheUpdateErrorDialog) {
    // Abort and Skip leave "Mine" cached with the change still pending. Cancel restores the value
    // first loaded ("About") and drops the change. Refresh loads the other writer's "Theirs".
    static const struct {
        TReconcileAction Action;
        const char* CachedAfter;  // name in the cache after the dialog
        int Pending;              // changes still waiting
    } kCases[] = {
        {TReconcileAction::raAbort, "Mine", 1},
        {TReconcileAction::raSkip, "Mine", 1},
        {TReconcileAction::raCancel, "About", 0},
        {TReconcileAction::raRefresh, "Theirs", 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(static_cast<int>(c.Action));
        // The old module must release the database before its file is removed, so each case starts
        // from a freshly seeded file.
        Dm.reset();
        std::filesystem::remove(DatabaseFile());
        Tdm1& dm = OpenDemo();
        Recorder.Reconciles.clear();
        Recorder.ReconcileAnswer = c.Action;
        ASSERT_TRUE(dm.QryEditPage()->Locate("PAGE_ID", 13));
        // Another writer changes the row after the editor loaded it.
        Exec("update CMS_PAGE set page_title = 'Theirs' where page_id = 13");
        ASSERT_TRUE(dm.QryEditPage()->SetString("PAGE_TITLE", "Mine"));
        // Post still returns true. The refused write is reported through ReconcileError, not
        // through Post's result.
        ASSERT_TRUE(dm.QryEditPage()->Post());
        ASSERT_EQ(Recorder.Reconciles.size(), 1u);
        EXPECT_EQ(Recorder.Reconciles[0].DataSetName, "QryEditPage");
        EXPECT_EQ(Recorder.Reconciles[0].Kind, TUpdateKind::ukModify);
        EXPECT_NE(Recorder.Reconciles[0].Message.find("changed by another user"), std::string::npos);
        // Whatever the answer, the other writer's value stays in the table.
        EXPECT_EQ(Text("select page_title from CMS_PAGE where page_id = 13"), "Theirs");
        ASSERT_TRUE(dm.QryEditPage()->Locate("PAGE_ID", 13));
        EXPECT_EQ(dm.QryEditPage()->AsString("PAGE_TITLE"), c.CachedAfter);
        EXPECT_EQ(dm.QryEditPage()->ChangeCount(), c.Pending);
    }

    // A database error (duplicate key) takes the same path, for an insert.
    Recorder.Reconciles.clear();
    Recorder.ReconcileAnswer = TReconcileAction::raCancel;
    // Uses the module left by the last case. Page id 11 already exists, so the insert fails on the
    // duplicate key.
    ASSERT_TRUE(Dm->QryEditPage()->Append());
    ASSERT_TRUE(Dm->QryEditPage()->SetValue("PAGE_ID", 11));
    ASSERT_TRUE(Dm->QryEditPage()->Post());
    ASSERT_EQ(Recorder.Reconciles.size(), 1u);
    EXPECT_EQ(Recorder.Reconciles[0].Kind, TUpdateKind::ukInsert);
    // Under raCancel the refused new row is removed, leaving project 1's three pages.
    EXPECT_EQ(Dm->QryEditPage()->RecordCount(), 3);  // the refused row left the cache
}

TEST_F(DataModule, StatementCheckFailsOnAnIncompleteDatabase) {
    MakeDatabase();
    // Dropped before the module exists, so the failure comes from opening the list, not from some
    // later query.
    Exec("drop table CMS_COLLECTION_TEMPLATE");
    Tdm1& dm = Module();
    // The failure is reported through ShowError, and the list stays closed with no current
    // project.
    EXPECT_FALSE(dm.OpenProjectList(-1));
    ASSERT_EQ(Recorder.Errors.size(), 1u);
    EXPECT_TRUE(Recorder.Errors[0].startsWith("An exception occured:\nEKestError: "))
        << Recorder.Errors[0].toStdString();
    EXPECT_TRUE(Recorder.Errors[0].contains("CMS_COLLECTION_TEMPLATE", Qt::CaseInsensitive));
    EXPECT_FALSE(dm.QryEditProject()->Active());
    EXPECT_EQ(dm.CurrentProjectId(), -1);
}

TEST_F(DataModule, ProjectFolderKeepsTheNameAsEntered) {
    Tdm1& dm = OpenDemo();
    // Every expected folder is www under the test root, with a trailing slash, followed by the
    // project name.
    const std::string www = (Root() / "www").string() + "/";
    static const struct {
        const char* Name;  // UTF-8
        const char* Folder;
    } kCases[] = {
        {"Demo Site", "Demo Site/"},
        {"MyHome", "MyHome/"},
        {"Caf\xC3\xA9", "Caf\xC3\xA9/"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.Name);
        // The edit is not posted, yet CurrentProjectFolder already follows the typed name; the
        // name is kept as typed, including a non-ASCII character.
        ASSERT_TRUE(dm.QryEditProject()->SetString("PROJECT_NAME", QString::fromUtf8(c.Name)));
        EXPECT_EQ(dm.CurrentProjectFolder(), www + c.Folder);
    }
    // Discards the typed names so nothing is written.
    dm.QryEditProject()->Cancel();
}

TEST_F(DataModule, UploadStampUsesTheServerTime) {
    Tdm1& dm = OpenDemo();
    EXPECT_EQ(dm.LastUploadTime(), 0.0);
    // MarkUploaded writes the stamp to the table but does not update the row already loaded in the
    // list.
    dm.MarkUploaded();
    EXPECT_EQ(dm.LastUploadTime(), 0.0);  // the cached row keeps its value...
    ASSERT_TRUE(dm.ReopenCurrentProject());
    EXPECT_EQ(dm.CurrentProjectId(), 1);
    // The reloaded stamp must lie within 1/24 of NowLocal().
    EXPECT_NEAR(dm.LastUploadTime(), NowLocal(), 1.0 / 24);  // ...until the list is reopened
}

// Only "-server" or "/server" counts, in any letter case, and only after the first argument.
// Prefixes, suffixes, "--" and a bare word do not.
TEST_F(DataModule, ServerSwitch) {
    static const struct {
        QStringList Arguments;
        bool Server;
    } kCases[] = {
        {{"KestLoomz"}, false},
        {{"KestLoomz", "-server"}, true},
        {{"KestLoomz", "-SERVER"}, true},
        {{"KestLoomz", "/server"}, true},
        {{"KestLoomz", "--server"}, false},
        {{"KestLoomz", "server"}, false},
        {{"KestLoomz", "-servers"}, false},
        {{"-server"}, false},  // the program's own name is no switch
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.Arguments.join(' ').toStdString());
        EXPECT_EQ(Tdm1::HasServerSwitch(c.Arguments), c.Server);
    }
    TEditorPrompts prompts;
    // The two modules differ only in the second option. Their client libraries must differ.
    Tdm1 embedded(prompts, {"x.gdb", false, "/"});
    Tdm1 server(prompts, {"x.gdb", true, "/"});
    EXPECT_NE(embedded.ClientLibrary(), server.ClientLibrary());
}

TEST_F(DataModule, ClosedDatabaseLeavesListsReadOnly) {
    Tdm1& dm = OpenDemo();
    // Typing puts the list into edit state without posting. PostPendingEdits must write it.
    ASSERT_TRUE(dm.QryEditPage()->SetString("PAGE_TITLE", "Typed"));  // pending, not posted
    ASSERT_TRUE(dm.PostPendingEdits());
    EXPECT_EQ(Count("select count(*) from CMS_PAGE where page_title = 'Typed'"), 1);

    ASSERT_TRUE(dm.QryEditPage()->SetString("PAGE_TITLE", "Late"));
    // Disconnects while an edit is pending, to show that it is neither sent nor lost.
    dm.DisconnectDatabase();
    EXPECT_FALSE(dm.IsConnected());
    EXPECT_EQ(dm.QryEditPage()->RecordCount(), 3);                // cached rows stay
    EXPECT_FALSE(dm.QryEditPage()->Post());                       // nothing goes to a closed connection...
    EXPECT_EQ(dm.QryEditPage()->State(), TDataSetState::dsEdit);  // ...and the typed text stays
    ASSERT_EQ(Recorder.Errors.size(), 1u);
    EXPECT_TRUE(Recorder.Errors[0].startsWith("QryEditPage (post): ")) << Recorder.Errors[0].toStdString();
    dm.QryEditPage()->Cancel();
    // After the cancel, every change is refused while disconnected: editing, appending, deleting
    // and the grid's editable flag.
    EXPECT_FALSE(dm.QryEditPage()->SetString("PAGE_TITLE", "Blocked"));
    EXPECT_FALSE(dm.QryEditPage()->Append());
    EXPECT_FALSE(dm.QryEditPage()->Delete());
    EXPECT_FALSE(dm.QryEditPage()->flags(dm.QryEditPage()->index(0, 2)).testFlag(Qt::ItemIsEditable));
    // Reopening a single list does not reconnect; it throws instead.
    EXPECT_THROW(dm.QryEditPage()->Open(), EKestError);
    EXPECT_FALSE(dm.IsConnected());

    // Reopening through the project list reconnects, and edits are written again.
    ASSERT_TRUE(dm.OpenProjectList(1));
    EXPECT_TRUE(dm.QryEditPage()->SetString("PAGE_TITLE", "Again"));
    EXPECT_TRUE(dm.QryEditPage()->Post());
    EXPECT_EQ(Count("select count(*) from CMS_PAGE where page_title = 'Again'"), 1);
}

TEST_F(DataModule, RelationViewsFollowTheCurrentRows) {
    Tdm1& dm = OpenDemo();
    QTableView itemsGrid, linksGrid;
    // The views are set up before the details are reloaded, so the reload's row changes fill them.
    // A null grid is accepted for the collections view.
    dm.SetupCollectionItemsView(&itemsGrid);
    dm.SetupItemLinksView(&linksGrid);
    dm.SetupItemCollectionsView(nullptr);
    dm.OpenProjectDetails(1);  // row changes refresh the views

    TDataSet* items = dm.CollectionItemsView()->GetDataSet();
    EXPECT_EQ(items->objectName(), "newdatasetCollItems");
    ASSERT_EQ(items->RecordCount(), 2);
    EXPECT_EQ(dm.CollectionItemsView()->FieldByName("DATA_ID").toInt(), 41);
    // After a refresh the grid shows labels again, though the columns are new.
    EXPECT_EQ(itemsGrid.model()->headerData(items->FindField("DATA_NAME"), Qt::Horizontal).toString(), "Item name");
    EXPECT_TRUE(itemsGrid.isColumnHidden(items->FindField("DATA_ID")));
    // Item 41 links to item 42.
    EXPECT_EQ(dm.ItemLinksView()->GetDataSet()->RecordCount(), 1);  // 41 -> 42
    EXPECT_EQ(dm.ItemLinksView()->FieldByName("DATA_NAME").toByteArray(), "Second news");
    items->Next();
    // Item 42 has no links of its own, but it still belongs to collection 31.
    EXPECT_EQ(dm.ItemLinksView()->GetDataSet()->RecordCount(), 0);
    EXPECT_EQ(dm.ItemCollectionsView()->GetDataSet()->RecordCount(), 1);
}

}  // namespace
}  // namespace kl::test
