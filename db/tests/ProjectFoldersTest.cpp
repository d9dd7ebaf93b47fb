#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "common/KestError.h"
#include "db/DbScript.h"
#include "db/ProjectFolders.h"
#include "db/tools/ProjectFolderTool.h"
#include "testing/TestDatabase.h"

namespace kl {
namespace {

// "/opt/KL/dist/bin/../bin" normalises to /opt/KL/dist/bin, whose parent /opt/KL/dist gets
// www/News/. For "/" the parent is "/" itself. The name is appended as stored, keeping case,
// spaces and leading dots.
TEST(ProjectFolders, OutputFolderKeepsCaseAndNormalises) {
    static const struct {
        const char* programFolder;
        const char* projectName;
        const char* expected;
    } kCases[] = {
        {"/home/Ann/Site/bin", "MyHome", "/home/Ann/Site/www/MyHome/"},
        {"/home/Ann/Site/bin/", "MyHome", "/home/Ann/Site/www/MyHome/"},
        {"/home/Ann/Site/bin//", "My Site", "/home/Ann/Site/www/My Site/"},
        {"/opt/KL/dist/bin/../bin", "News", "/opt/KL/dist/www/News/"},
        {"/opt/KL/./dist/tools/../bin", "x", "/opt/KL/dist/www/x/"},
        {"/bin", "Root", "/www/Root/"},
        {"/", "Top", "/www/Top/"},
        {"/srv/site/bin", "Caf\xe9 Ol\xe9", "/srv/site/www/Caf\xe9 Ol\xe9/"},  // bytes kept as stored
        {"/srv/site/bin", "..hidden", "/srv/site/www/..hidden/"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.programFolder) + " + " + c.projectName);
        EXPECT_EQ(ProjectOutputFolder(c.programFolder, c.projectName), c.expected);
    }

    // A relative program folder is taken from the current directory.
    const std::string cwd = std::filesystem::current_path().lexically_normal().generic_string();
    const std::string parent = std::filesystem::path(cwd).parent_path().generic_string();
    EXPECT_EQ(ProjectOutputFolder("bin", "P"), cwd + (cwd == "/" ? "" : "/") + "www/P/");
    EXPECT_EQ(ProjectOutputFolder(".", "P"), (parent == "/" ? "" : parent) + "/www/P/");
}

TEST(ProjectFolders, NamesThatWouldLeaveTheWwwFolderAreRefused) {
    // The empty name, the dot names, and any name holding a slash must throw.
    for (const char* name : {"", ".", "..", "../etc", "a/b", "/abs"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW((void)ProjectOutputFolder("/srv/site/bin", name), EKestError);
    }
}

TEST(ProjectFolders, DatabasePathIsRelativeToTheWorkingDirectory) {
    EXPECT_EQ(kDatabasePath, "../db/KestLoomz.gdb");
    const std::string parent = std::filesystem::current_path().lexically_normal().parent_path().generic_string();
    // ../db/KestLoomz.gdb resolves against the current directory, giving the parent of cwd
    // followed by /db/KestLoomz.gdb.
    EXPECT_EQ(AbsoluteDatabasePath(), (parent == "/" ? "" : parent) + "/db/KestLoomz.gdb");
    const std::string program = ProgramFolder().generic_string();
    EXPECT_EQ(program.back(), '/');
    // ProgramFolder ends in a slash and holds this test binary, db_tests.
    EXPECT_TRUE(std::filesystem::exists(program + "db_tests"));
}

// The folder tool reads the project's name from the database.
TEST(ProjectFolderTool, PrintsFolderAndHomePageOfAProject) {
    test::TTempFolder dir;
    const auto file = test::MakeDatabase(dir, DemoProjectSql());
    static const struct {
        std::vector<std::string> args;
        int status;
        const char* out;  // expected output, or part of the error
    } kCases[] = {
        {{"1"}, 0, "/Site/www/DemoSite/\n"}, {{"--home", "1"}, 0, "/Site/www/DemoSite/index.html\n"},
        {{"2"}, 1, "no project 2"},          {{"x1"}, 2, "Not a project id"},
        {{}, 2, "Not a project id"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.out);
        std::vector<std::string> args = {"--database", file.string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::ostringstream out, err;
        // The parent of /Site/Bin/ is /Site, so the folder is /Site/www/DemoSite/. Status 0 writes
        // to out, 1 means no such project, and 2 means an argument that is not an id. For failures
        // only a substring of err is checked.
        EXPECT_EQ(RunProjectFolder(args, "/Site/Bin/", out, err), c.status);
        if (c.status == 0) {
            EXPECT_EQ(out.str(), c.out);
        } else {
            EXPECT_NE(err.str().find(c.out), std::string::npos) << err.str();
        }
    }
}

}  // namespace
}  // namespace kl
