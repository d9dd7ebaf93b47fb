/*
 * Tests the database creation tool, mostly by calling RunCreateDb in-process with its output
 * captured, and once by running the kl-createdb program. The tests cover creating in new folders,
 * refusing to overwrite without --force and replacing with it, and refusing while the file is open
 * or is a folder. They also cover keeping the old database when a script fails, usage errors and
 * their exit statuses, the character set of seed scripts, and the lock folder named by the
 * environment.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "common/FileUtil.h"
#include "db/firebird/FbDatabase.h"
#include "db/tools/CreateDbTool.h"
#include "testing/ProgramRun.h"
#include "testing/Programs.h"
#include "testing/TestDatabase.h"

namespace kl {
namespace {

// Holds the exit status and the captured standard output and error of one in-process run.
struct TRun {
    int status;
    std::string out, err;
};

TRun CreateDb(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int status = RunCreateDb(args, out, err);
    return {status, out.str(), err.str()};
}

// Counts the projects by opening the file with the test parameters in a read-only snapshot.
int32_t Projects(const std::filesystem::path& file) {
    TFbDatabase db(test::ParamsFor(file));
    db.Connect();
    TFbTransaction tr(db, TFbTransactionKind::ftReadOnlySnapshot);
    return test::Count(db, tr, "select count(*) from cms_project");
}

TEST(CreateDbTool, CreatesRefusesToOverwriteAndReplacesWhenForced) {
    test::TTempFolder dir;
    const auto file = dir.Path() / "new" / "folder" / "KestLoomz.gdb";

    // The parent folders do not exist yet, so creation has to make them.
    TRun run = CreateDb({file.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Created "), std::string::npos);
    EXPECT_EQ(Projects(file), 0);

    const std::string before = ReadFileBytes(file);
    // Without --force, the existing file is refused with status 1 and a message pointing to
    // --force. The file's bytes are compared to show that nothing was written.
    run = CreateDb({"--demo", file.string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("--force"), std::string::npos) << run.err;
    EXPECT_TRUE(ReadFileBytes(file) == before) << "an existing database stays untouched";

    const auto extra = dir.Path() / "extra.sql";
    WriteFileAtomic(extra, "INSERT INTO CMS_PROJECT (PROJECT_ID, PROJECT_NAME) VALUES (7, 'Extra');");
    // A forced run with --demo and an extra script leaves two projects.
    run = CreateDb({"--force", "--demo", "--script", extra.string(), file.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Projects(file), 2);

    // A database that a program has open is not replaced under it.
    {
        TFbDatabase open(test::ParamsFor(file));
        open.Connect();
        // The open connection makes a forced replace fail with an in-use message.
        run = CreateDb({"--force", file.string()});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("in use"), std::string::npos) << run.err;
    }
    EXPECT_EQ(Projects(file), 2);

    // A failing script keeps the database that was there.
    WriteFileAtomic(extra, "INSERT INTO NOSUCH VALUES (1);");
    // The script fails on the unknown table. The error names that table, the count is unchanged,
    // and no file with the .new suffix is left behind.
    run = CreateDb({"--force", "--script", extra.string(), file.string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("NOSUCH"), std::string::npos) << run.err;
    EXPECT_EQ(Projects(file), 2);
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".new"));
}

TEST(CreateDbTool, RejectsBadCommandLines) {
    test::TTempFolder dir;
    static const struct {
        std::vector<std::string> args;
        int status;
    } kCases[] = {
        {{"--frobnicate"}, 2},
        {{"a.gdb", "b.gdb"}, 2},
        {{"--script", "/nonexistent/seed.sql", "x.gdb"}, 1},
        {{"--password", "secret", "x.gdb"}, 2},
        {{"--database", "a.gdb", "b.gdb"}, 2},
    };
    // Usage errors exit with 2, while a missing script file is a runtime failure that exits with
    // 1. Each case must also write an error message.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.args[0]);
        std::vector<std::string> args = c.args;
        for (auto& a : args) {
            // Database names are moved into the temporary folder, so the emptiness check below can
            // see that nothing was created.
            if (a.ends_with(".gdb")) a = (dir.Path() / a).string();
        }
        const TRun run = CreateDb(args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_FALSE(run.err.empty());
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << "nothing is created on a bad call";

    // A folder in the database's place is never replaced, --force or not.
    std::filesystem::create_directory(dir.Path() / "folder.gdb");
    EXPECT_EQ(CreateDb({"--force", (dir.Path() / "folder.gdb").string()}).status, 1);
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path() / "folder.gdb"));
}

// Seeds typed in a UTF-8 editor land as the Windows-1252 the database holds;
// older Windows-1252 seeds keep their bytes; a character Windows-1252 lacks
// is refused with its line instead of turning into something else.
TEST(CreateDbTool, SeedsAreReadAsUtf8WhenTheyAreUtf8) {
    static const struct {
        const char* title;
        std::string seedName;  // the project name as written in the file
        int status;
        std::string stored;  // PROJECT_NAME bytes
    } kCases[] = {
        {"UTF-8", "Caf\xC3\xA9 \xE2\x82\xAC", 0, "Caf\xE9 \x80"},
        {"Windows-1252", "Caf\xE9 \x80", 0, "Caf\xE9 \x80"},
        {"plain ASCII", "Cafe", 0, "Cafe"},
        {"UTF-8 beyond Windows-1252", "Arrow \xE2\x86\x92", 1, ""},
    };
    // Each case runs in its own folder, so a refused case can show that no database file is left.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.title);
        test::TTempFolder dir;
        const auto seed = dir.Write("seed.sql",
                                    "-- a comment line\nINSERT INTO CMS_PROJECT (PROJECT_ID, PROJECT_NAME) "
                                    "VALUES (5, '" +
                                        c.seedName + "');\n");
        const auto file = dir.Path() / "seeded.gdb";
        const TRun run = CreateDb({"--script", seed, file.string()});
        ASSERT_EQ(run.status, c.status) << run.err;
        if (c.status != 0) {
            EXPECT_NE(run.err.find("seed.sql line 2: the character U+2192"), std::string::npos) << run.err;
            EXPECT_FALSE(std::filesystem::exists(file));
            continue;
        }
        TFbDatabase db(test::ParamsFor(file));
        db.Connect();
        TFbTransaction tr(db, TFbTransactionKind::ftReadOnlySnapshot);
        TFbQuery query(db, tr, "select project_name from cms_project where project_id = 5");
        query.Execute();
        ASSERT_TRUE(query.Fetch());
        // The column's bytes must equal the expected stored bytes of each case.
        EXPECT_EQ(query.AsText(0), c.stored);
    }
}

// A lock folder named by the environment is the one the engine uses: every
// program that opens one file must agree on it.
TEST(CreateDbTool, TheEnvironmentsLockFolderIsKept) {
    test::TTempFolder dir;
    const auto locks = dir.Path() / "locks";
    std::filesystem::create_directory(locks);
    std::filesystem::create_directory(dir.Path() / "work");
    // The tool runs as a separate program in its own work folder with FIREBIRD_LOCK in its
    // environment. Files appearing in the locks folder show that the engine used it.
    const test::TProgramRun run = test::RunProgram(test::ProgramPath("kl-createdb"), {(dir.Path() / "x.gdb").string()},
                                                   dir.Path() / "work", {"FIREBIRD_LOCK=" + locks.string()});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_FALSE(std::filesystem::is_empty(locks)) << "the engine kept its locks where it was told";
}

}  // namespace
}  // namespace kl
