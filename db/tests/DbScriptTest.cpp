/*
 * Tests the script runner. SplitSqlScript cuts a script into statements. Seeds passed to
 * test::MakeDatabase run after the schema and keep their bytes. ExecuteScript names a failing
 * statement by its number and rolls back the statements before it. CreateDatabase refuses a file
 * that already exists and removes a database it only partly built.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/DbScript.h"
#include "testing/ErrorCheck.h"
#include "testing/TestDatabase.h"

namespace kl {
namespace {

using test::Count;
using test::ParamsFor;

// Each case pairs a script with the statements expected back. Terminators inside quotes,
// double-quoted identifiers and comments don't split. Empty statements vanish and surrounding
// blanks are trimmed. A comment before a statement stays with it, as "-- z;\nb" shows, while a
// tail that is only comments yields nothing. SET TERM lines produce no statement themselves; they
// switch the terminator to ^ and back.
TEST(DbScript, SplitsAtTerminatorsOutsideLiteralsAndComments) {
    using V = std::vector<std::string>;
    static const struct {
        const char* title;
        const char* script;
        V expected;
    } kCases[] = {
        {"plain", "a;b;\n  c  ;", V{"a", "b", "c"}},
        {"empty statements dropped", ";;\n;a;;", V{"a"}},
        {"no final terminator", "a;\nb", V{"a", "b"}},
        {"semicolon in literal", "insert 'x;y''z;';b", V{"insert 'x;y''z;'", "b"}},
        {"semicolon in quoted identifier", "select \"a;b\" from t;c", V{"select \"a;b\" from t", "c"}},
        {"semicolon in comments", "a /* x; y */;-- z;\nb", V{"a /* x; y */", "-- z;\nb"}},
        {"trailing comment only", "a;\n/* the end */\n-- bye", V{"a"}},
        {"CR LF inside literal kept", "v 'l1\r\nl2';", V{"v 'l1\r\nl2'"}},
        {"set term", "SET TERM ^ ;\ncreate trigger t as begin x; y; end^\nSET TERM ; ^\nz;",
         V{"create trigger t as begin x; y; end", "z"}},
    };
    for (const auto& c : kCases) {
        // The trace names the failing case, since all cases share one test.
        SCOPED_TRACE(c.title);
        EXPECT_EQ(SplitSqlScript(c.script), c.expected);
    }
}

// Seeds keep their bytes: Windows-1252 letters and CR LF in BLOB text.
TEST(DbScript, SeedsRunAfterTheSchemaWithBytesUnchanged) {
    // MakeDatabase builds the schema first, so the seed inserts can satisfy its foreign keys and
    // generators.
    test::TTempFolder dir;
    const auto file =
        test::MakeDatabase(dir,
                           "INSERT INTO CMS_PROJECT (PROJECT_ID, PROJECT_NAME) VALUES (1, 'Caf\xe9 \x80\x81\x9d');\n"
                           "INSERT INTO CMS_SNIPPET (SNIPPET_ID, FK_PROJECT_ID, SNIPPET_NAME, SNIPPET_TEXT)\n"
                           "  VALUES (1, 1, 'FOOT', '<p>line 1; \xa9 2024</p>\r\n<p>it''s \xfc</p>');\n"
                           "COMMIT;\n"
                           "SET GENERATOR CMS_SNIPPET_ID TO 1;\n");
    TFbDatabase db(ParamsFor(file));
    db.Connect();
    TFbTransaction tr(db, TFbTransactionKind::ftReadOnlySnapshot);
    // One project and one snippet give the cross join exactly one row.
    TFbQuery query(db, tr, "select project_name, snippet_text from cms_project, cms_snippet");
    query.Execute();
    ASSERT_TRUE(query.Fetch());
    EXPECT_EQ(query.AsText(0), "Caf\xe9 \x80\x81\x9d");
    // The doubled quote comes back as one, and the semicolon inside the literal did not split the
    // INSERT.
    EXPECT_EQ(query.AsText(1), "<p>line 1; \xa9 2024</p>\r\n<p>it's \xfc</p>");
    // SET GENERATOR ... TO 1 in the seed makes the next drawn value 2.
    EXPECT_EQ(GenId(db, tr, "CMS_SNIPPET_ID"), 2);
}

TEST(DbScript, AFailingStatementIsNamedAndItsDataRolledBack) {
    test::TTempFolder dir;
    const auto file = test::MakeDatabase(dir);
    TFbDatabase db(ParamsFor(file));
    db.Connect();
    // The second statement breaks a foreign key.
    EXPECT_TRUE(test::ThrowsErrorWith(
        [&] {
            // Statements are counted from 1. The error must carry both the violated constraint and
            // the numbered statement with its opening text.
            ExecuteScript(db,
                          "INSERT INTO CMS_PROJECT (PROJECT_ID) VALUES (1);\n"
                          "INSERT INTO CMS_PAGE (PAGE_ID, FK_PROJECT_ID) VALUES (1, 99);\n");
        },
        {"FK_CMS_PAGE_PROJECT", "statement 2: INSERT INTO CMS_PAGE"}));
    // A fresh snapshot sees no project, so the first INSERT, which succeeded on its own, was
    // rolled back with the failed one.
    TFbTransaction tr(db, TFbTransactionKind::ftReadOnlySnapshot);
    EXPECT_EQ(Count(db, tr, "select count(*) from cms_project"), 0);
}

TEST(DbScript, CreateDatabaseNeverOverwritesAndCleansUpAfterAFailure) {
    test::TTempFolder dir;
    const auto file = test::MakeDatabase(dir);
    // MakeDatabase already made this file, so CreateDatabase must throw and leave it where it is.
    EXPECT_THROW(CreateDatabase(file, SchemaSql()), EKestError);
    EXPECT_TRUE(std::filesystem::exists(file));

    const auto broken = dir.Path() / "broken.gdb";
    // The second CREATE TABLE fails on a duplicate name, and the partly built file must then be
    // gone.
    EXPECT_THROW(CreateDatabase(broken, "CREATE TABLE X (A INTEGER);\nCREATE TABLE X (A INTEGER);"), EKestError);
    EXPECT_FALSE(std::filesystem::exists(broken));
}

}  // namespace
}  // namespace kl
