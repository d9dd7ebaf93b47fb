// The schema as both programs use it: their statements prepare against it,
// the defaults the editor relies on are there, and deleting a project takes
// everything of that project with it and nothing else.
#include <gtest/gtest.h>

#include <string>

#include "db/firebird/FbDatabase.h"
#include "testing/TestDatabase.h"

namespace kl {
namespace {

using test::Count;
using test::ParamsFor;

// Two projects with rows in every table; project 2's rows mirror project
// 1's with ids + 100, and one reference of project 2 points into project 1's
// ids only through its own rows.
const char* const kTwoProjects = R"sql(
INSERT INTO CMS_PROJECT (PROJECT_ID, PROJECT_NAME, REMOTE_ROOT) VALUES (1, 'One', 'http://one.example/');
INSERT INTO CMS_PROJECT (PROJECT_ID, PROJECT_NAME, REMOTE_ROOT) VALUES (2, 'Two', 'http://two.example/');
INSERT INTO CMS_PAGE (PAGE_ID, FK_PROJECT_ID, PAGE_NAME, PAGE_BODY) VALUES (1, 1, 'index.html', '%NEWS_LIST%');
INSERT INTO CMS_PAGE (PAGE_ID, FK_PROJECT_ID, PAGE_NAME, PAGE_BODY) VALUES (2, 1, 'more.html', 'more');
INSERT INTO CMS_PAGE (PAGE_ID, FK_PROJECT_ID, PAGE_NAME, PAGE_BODY) VALUES (101, 2, 'index.html', '%NEWS_LIST%');
UPDATE CMS_PROJECT SET FK_PAGE_ID = 1 WHERE PROJECT_ID = 1;
UPDATE CMS_PROJECT SET FK_PAGE_ID = 101 WHERE PROJECT_ID = 2;
INSERT INTO CMS_COLLECTION (COLLECTION_ID, FK_PROJECT_ID, COLLECTION_CODE, FK_PAGE_ID) VALUES (1, 1, 'NEWS', 1);
INSERT INTO CMS_COLLECTION (COLLECTION_ID, FK_PROJECT_ID, COLLECTION_CODE, FK_PAGE_ID) VALUES (2, 1, 'DOCS', 2);
INSERT INTO CMS_COLLECTION (COLLECTION_ID, FK_PROJECT_ID, COLLECTION_CODE, FK_PAGE_ID) VALUES (101, 2, 'NEWS', 101);
INSERT INTO CMS_DATA (DATA_ID, FK_PROJECT_ID, DATA_NAME) VALUES (1, 1, 'a');
INSERT INTO CMS_DATA (DATA_ID, FK_PROJECT_ID, DATA_NAME) VALUES (2, 1, 'b');
INSERT INTO CMS_DATA (DATA_ID, FK_PROJECT_ID, DATA_NAME) VALUES (101, 2, 'a');
INSERT INTO CMS_DATA (DATA_ID, FK_PROJECT_ID, DATA_NAME) VALUES (102, 2, 'b');
INSERT INTO CMS_TEMPLATE (TEMPLATE_ID, FK_PROJECT_ID, TEMPLATE_NAME) VALUES (1, 1, 'LIST');
INSERT INTO CMS_TEMPLATE (TEMPLATE_ID, FK_PROJECT_ID, TEMPLATE_NAME) VALUES (101, 2, 'LIST');
INSERT INTO CMS_SNIPPET (SNIPPET_ID, FK_PROJECT_ID, SNIPPET_NAME) VALUES (1, 1, 'FOOT');
INSERT INTO CMS_SNIPPET (SNIPPET_ID, FK_PROJECT_ID, SNIPPET_NAME) VALUES (101, 2, 'FOOT');
INSERT INTO CMS_COLLECTION_DATA (FK_COLLECTION_ID, FK_DATA_ID) VALUES (1, 1);
INSERT INTO CMS_COLLECTION_DATA (FK_COLLECTION_ID, FK_DATA_ID) VALUES (2, 2);
INSERT INTO CMS_COLLECTION_DATA (FK_COLLECTION_ID, FK_DATA_ID) VALUES (101, 101);
INSERT INTO CMS_COLLECTION_DATA (FK_COLLECTION_ID, FK_DATA_ID) VALUES (101, 102);
INSERT INTO CMS_COLLECTION_TEMPLATE (FK_COLLECTION_ID, FK_TEMPLATE_ID) VALUES (1, 1);
INSERT INTO CMS_COLLECTION_TEMPLATE (FK_COLLECTION_ID, FK_TEMPLATE_ID) VALUES (101, 101);
INSERT INTO CMS_DATA_DATA (FK_COLLECTION_ID_MASTER, FK_DATA_ID_MASTER, FK_COLLECTION_ID_DETAIL, FK_DATA_ID_DETAIL) VALUES (1, 1, 2, 2);
INSERT INTO CMS_DATA_DATA (FK_COLLECTION_ID_MASTER, FK_DATA_ID_MASTER, FK_COLLECTION_ID_DETAIL, FK_DATA_ID_DETAIL) VALUES (101, 101, 101, 102);
)sql";

// Rows per table that belong to project `id`.
int RowsOfProject(TFbDatabase& db, TFbTransaction& tr, int id) {
    // Sums counts over the nine tables. The association tables have no project column, so their
    // rows are counted through the project's collections, and CMS_DATA_DATA through its master
    // collection.
    const std::string p = std::to_string(id);
    const std::string collections = "(select collection_id from cms_collection where fk_project_id = " + p + ")";
    int total = 0;
    for (const std::string& sql : {
             "select count(*) from cms_project where project_id = " + p,
             "select count(*) from cms_page where fk_project_id = " + p,
             "select count(*) from cms_collection where fk_project_id = " + p,
             "select count(*) from cms_data where fk_project_id = " + p,
             "select count(*) from cms_template where fk_project_id = " + p,
             "select count(*) from cms_snippet where fk_project_id = " + p,
             "select count(*) from cms_collection_data where fk_collection_id in " + collections,
             "select count(*) from cms_collection_template where fk_collection_id in " + collections,
             "select count(*) from cms_data_data where fk_collection_id_master in " + collections,
         }) {
        total += Count(db, tr, sql);
    }
    return total;
}

TEST(Schema, DeletingAProjectDeletesAllOfItAndNothingElse) {
    test::TTempFolder dir;
    const auto file = test::MakeDatabase(dir, kTwoProjects);
    TFbDatabase db(ParamsFor(file, "WIN1252"));
    db.Connect();
    TFbTransaction tr(db, TFbTransactionKind::ftReadWrite);
    // Project 1 has 1 project, 2 pages, 2 collections, 2 items, 1 template, 1 snippet, 2
    // memberships, 1 template assignment and 1 item link: 13 rows.
    ASSERT_EQ(RowsOfProject(db, tr, 1), 1 + 2 + 2 + 2 + 1 + 1 + 2 + 1 + 1);
    // Project 2's total, 11 rows, is taken before the delete to compare after it.
    const int projectTwo = RowsOfProject(db, tr, 2);

    TFbQuery del(db, tr, "DELETE FROM CMS_PROJECT WHERE PROJECT_ID = :ID");
    del.SetInteger("ID", 1);
    // Only the project row is deleted. The rest of it must go with it through the schema, checked
    // after commit in a restarted transaction.
    del.Execute();
    tr.Commit();
    tr.Restart();

    EXPECT_EQ(RowsOfProject(db, tr, 1), 0);
    EXPECT_EQ(RowsOfProject(db, tr, 2), projectTwo);
    // Project 2 still points to its own home page, 101.
    EXPECT_EQ(Count(db, tr, "select count(*) from cms_project where fk_page_id = 101"), 1);
    // Nothing is left over that no project owns.
    EXPECT_EQ(Count(db, tr, "select count(*) from cms_collection_data"), 2);
    EXPECT_EQ(Count(db, tr, "select count(*) from cms_data_data"), 1);
}

TEST(Schema, DeletingPagesCollectionsAndItemsKeepsTheRestConsistent) {
    test::TTempFolder dir;
    const auto file = test::MakeDatabase(dir, kTwoProjects);
    TFbDatabase db(ParamsFor(file, "WIN1252"));
    db.Connect();
    TFbTransaction tr(db, TFbTransactionKind::ftReadWrite);

    // A deleted home page only unsets the references to it.
    ExecuteSql(db, tr, "DELETE FROM CMS_PAGE WHERE PAGE_ID = 1");
    EXPECT_EQ(Count(db, tr, "select count(*) from cms_project where project_id = 1 and fk_page_id is null"), 1);
    EXPECT_EQ(Count(db, tr, "select count(*) from cms_collection where collection_id = 1 and fk_page_id is null"), 1);
    // Both collections of project 1 survive; only their page reference is cleared.
    EXPECT_EQ(Count(db, tr, "select count(*) from cms_collection where fk_project_id = 1"), 2);

    // A deleted item leaves no membership or reference behind; a deleted
    // collection none of its template assignments.
    ExecuteSql(db, tr, "DELETE FROM CMS_DATA WHERE DATA_ID = 2");
    EXPECT_EQ(Count(db, tr, "select count(*) from cms_collection_data where fk_data_id = 2"), 0);
    // The link from 1,1 to 2,2 named item 2 as its detail, so it is gone although its master item
    // still exists.
    EXPECT_EQ(Count(db, tr, "select count(*) from cms_data_data where fk_collection_id_master = 1"), 0);
    ExecuteSql(db, tr, "DELETE FROM CMS_COLLECTION WHERE COLLECTION_ID = 1");
    EXPECT_EQ(Count(db, tr, "select count(*) from cms_collection_template where fk_collection_id = 1"), 0);
    // Template 1 survives the deletion of its collection; only the assignment goes.
    EXPECT_EQ(Count(db, tr, "select count(*) from cms_template where template_id = 1"), 1);

    // Rows must belong to an existing project and refer to existing rows.
    EXPECT_THROW(ExecuteSql(db, tr, "INSERT INTO CMS_PAGE (PAGE_ID, FK_PROJECT_ID) VALUES (7, 42)"), EKestError);
    EXPECT_THROW(ExecuteSql(db, tr, "INSERT INTO CMS_COLLECTION_DATA (FK_COLLECTION_ID, FK_DATA_ID) VALUES (2, 999)"),
                 EKestError);
    // The pair (101, 101) already exists from kTwoProjects.
    EXPECT_THROW(ExecuteSql(db, tr, "INSERT INTO CMS_COLLECTION_DATA (FK_COLLECTION_ID, FK_DATA_ID) VALUES (101, 101)"),
                 EKestError)
        << "the pair is the key";
}

// The editor inserts association rows with only their ids and relies on the
// column defaults; new collections and items start as the editor expects.
TEST(Schema, ColumnDefaults) {
    test::TTempFolder dir;
    const auto file = test::MakeDatabase(dir, kTwoProjects);
    TFbDatabase db(ParamsFor(file, "WIN1252"));
    db.Connect();
    TFbTransaction tr(db, TFbTransactionKind::ftReadWrite);
    // data_enabled is bound to an explicit NULL, so its default does not apply and it reads back
    // NULL. The omitted columns take their defaults.
    TFbQuery insert(db, tr,
                    "insert into cms_data_data(fk_collection_id_master, fk_data_id_master, "
                    "fk_collection_id_detail, fk_data_id_detail, data_enabled) "
                    "values(:fk_collection_id_master, :fk_data_id_master, :fk_collection_id_detail, "
                    ":fk_data_id_detail, NULL)");
    insert.SetInteger("fk_collection_id_master", 1);
    insert.SetInteger("fk_data_id_master", 1);
    insert.SetInteger("fk_collection_id_detail", 1);
    insert.SetInteger("fk_data_id_detail", 1);
    insert.Execute();
    ExecuteSql(db, tr, "INSERT INTO CMS_COLLECTION (COLLECTION_ID, FK_PROJECT_ID) VALUES (9, 1)");
    ExecuteSql(db, tr, "INSERT INTO CMS_DATA (DATA_ID, FK_PROJECT_ID) VALUES (9, 1)");

    // The conditions pick one row from each table: the new link (master collection 1, detail item
    // 1), the new collection 9, the new item 9, and collection 1's one membership from
    // kTwoProjects, inserted without a sequence.
    TFbQuery query(db, tr,
                   "select d.data_sequence, d.data_linkinfo, d.data_enabled, "
                   "c.collection_sortby, c.collection_sortdesc, i.data_version, cd.data_sequence as member_seq "
                   "from cms_data_data d, cms_collection c, cms_data i, cms_collection_data cd "
                   "where d.fk_collection_id_master = 1 and d.fk_data_id_detail = 1 "
                   "and c.collection_id = 9 and i.data_id = 9 and cd.fk_collection_id = 1");
    query.Execute();
    ASSERT_TRUE(query.Fetch());
    // DATA_SEQUENCE defaults to 0, and DATA_LINKINFO to empty text rather than NULL.
    EXPECT_EQ(query.AsInteger("DATA_SEQUENCE"), 0);
    EXPECT_FALSE(query.IsNull("DATA_LINKINFO"));
    EXPECT_EQ(query.AsText("DATA_LINKINFO"), "");
    EXPECT_TRUE(query.IsNull("DATA_ENABLED"));
    EXPECT_EQ(query.AsInteger("COLLECTION_SORTBY"), 0);
    EXPECT_EQ(query.AsInteger("COLLECTION_SORTDESC"), 0);
    EXPECT_FALSE(query.IsNull("DATA_VERSION"));
    EXPECT_EQ(query.AsInteger("MEMBER_SEQ"), 0);
}

// Exactly the columns the programs know, per table.
TEST(Schema, TablesHaveTheirColumns) {
    static const struct {
        const char* table;
        const char* columns;  // in declaration order
    } kTables[] = {
        {"CMS_PROJECT", "PROJECT_ID PROJECT_NAME REMOTE_ROOT FTP_LAST_UPLOAD FK_PAGE_ID"},
        {"CMS_PAGE", "PAGE_ID FK_PROJECT_ID PAGE_NAME PAGE_TITLE PAGE_BODY PAGE_KEYWORDS PAGE_ABSTRACT PAGE_HEADTAGS"},
        {"CMS_COLLECTION",
         "COLLECTION_ID FK_PROJECT_ID COLLECTION_CODE COLLECTION_NAME COLLECTION_ABSTRACT "
         "COLLECTION_TEXT COLLECTION_SORTBY COLLECTION_SORTDESC FK_PAGE_ID"},
        {"CMS_DATA",
         "DATA_ID FK_PROJECT_ID DATA_NAME DATA_VERSION DATA_DATETIME DATA_URL DATA_FILE "
         "DATA_ABSTRACT DATA_TEXT"},
        {"CMS_TEMPLATE", "TEMPLATE_ID FK_PROJECT_ID TEMPLATE_NAME TEMPLATE_HEADER TEMPLATE_BODY TEMPLATE_FOOTER"},
        {"CMS_SNIPPET", "SNIPPET_ID FK_PROJECT_ID SNIPPET_NAME SNIPPET_TEXT"},
        {"CMS_COLLECTION_DATA", "FK_COLLECTION_ID FK_DATA_ID DATA_SEQUENCE"},
        {"CMS_COLLECTION_TEMPLATE", "FK_COLLECTION_ID FK_TEMPLATE_ID"},
        {"CMS_DATA_DATA",
         "FK_COLLECTION_ID_MASTER FK_DATA_ID_MASTER FK_COLLECTION_ID_DETAIL "
         "FK_DATA_ID_DETAIL DATA_ENABLED DATA_SEQUENCE DATA_LINKINFO"},
    };
    test::TTempFolder dir;
    const auto file = test::MakeDatabase(dir);
    TFbDatabase db(ParamsFor(file));
    db.Connect();
    TFbTransaction tr(db, TFbTransactionKind::ftReadOnlySnapshot);
    // The escape makes the underscore literal, so only names beginning with CMS_ count, and there
    // must be exactly nine.
    EXPECT_EQ(Count(db, tr, "select count(*) from rdb$relations where rdb$relation_name like 'CMS\\_%' escape '\\'"),
              9);
    // rdb$system_flag = 0 leaves out the system generators, leaving the schema's six, one per
    // table with its own id.
    EXPECT_EQ(Count(db, tr, "select count(*) from rdb$generators where rdb$system_flag = 0"), 6);
    for (const auto& t : kTables) {
        SCOPED_TRACE(t.table);
        // trim removes the blank padding of system-table names before they are joined with single
        // spaces.
        TFbQuery query(db, tr,
                       "select trim(rdb$field_name) from rdb$relation_fields "
                       "where rdb$relation_name = :table order by rdb$field_position");
        query.SetText("table", t.table);
        query.Execute();
        std::string columns;
        while (query.Fetch()) columns += (columns.empty() ? "" : " ") + query.AsText(0);
        EXPECT_EQ(columns, t.columns);
    }
}

// The builder sorts a collection's members by data_sequence over the join of
// memberships and items: the column must be the membership's own, so each
// collection has its own order. (The programs check their own statements
// against the schema: the builder's load statements in its tests, the
// editor's when it opens a project.)
TEST(Schema, SequenceSortOrdersEachCollectionByItsOwnRows) {
    // The unqualified data_sequence is unambiguous, since CMS_DATA has no such column in the table
    // list above.
    const char* const kMembersBySequence =
        "select * from cms_collection_data join cms_data on data_id = fk_data_id "
        "where fk_collection_id = :collection_id order by data_sequence ";
    test::TTempFolder dir;
    const auto file = test::MakeDatabase(dir, kTwoProjects);
    TFbDatabase db(ParamsFor(file));
    db.Connect();
    TFbTransaction tr(db, TFbTransactionKind::ftReadWrite);
    // In collection 101, item 101 gets sequence 5 and item 102 gets 1, so the rows must come back
    // as 102 and then 101.
    ExecuteSql(db, tr, "UPDATE CMS_COLLECTION_DATA SET DATA_SEQUENCE = 5 WHERE FK_DATA_ID = 101");
    ExecuteSql(db, tr, "UPDATE CMS_COLLECTION_DATA SET DATA_SEQUENCE = 1 WHERE FK_DATA_ID = 102");
    TFbQuery members(db, tr, kMembersBySequence);
    members.SetInteger("collection_id", 101);
    members.Execute();
    ASSERT_TRUE(members.Fetch());
    EXPECT_EQ(members.AsInteger("FK_DATA_ID"), 102);
    EXPECT_EQ(members.AsText("DATA_NAME"), "b");
    ASSERT_TRUE(members.Fetch());
    EXPECT_EQ(members.AsInteger("FK_DATA_ID"), 101);
    EXPECT_FALSE(members.Fetch());
}

}  // namespace
}  // namespace kl
