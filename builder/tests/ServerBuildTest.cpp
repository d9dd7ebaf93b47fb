// LoomzBuilder on a project database held by a private Firebird server
// (testing/FirebirdServer.h): the same site as from the embedded file, a
// build while someone edits, and one clear message when the connection fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <thread>

#include "common/FileUtil.h"
#include "common/StringList.h"
#include "db/DbScript.h"
#include "db/firebird/FbDatabase.h"
#include "testing/FirebirdServer.h"
#include "testing/ProgramRun.h"
#include "testing/Programs.h"
#include "testing/TempFolder.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

// Every digit as "9": two builds differ only in their time stamps.
std::string DigitsAs9(std::string text) {
    for (char& c : text)
        if (c >= '0' && c <= '9') c = '9';
    return text;
}

// Each test gets the one shared server and its own temporary folder. Without a server the test is
// skipped, with the reason in the message.
class ServerBuild : public ::testing::Test {
protected:
    void SetUp() override {
        FServer = test::TFirebirdServer::Shared();
        if (FServer == nullptr) GTEST_SKIP() << test::TFirebirdServer::Unavailable();
        // bin is passed to every program run. db receives the embedded database file that the
        // first test creates.
        fs::create_directories(FDir.Path() / "bin");
        fs::create_directories(FDir.Path() / "db");
    }

    // A site folder with the demo's images, as scripts/demo lays it out.
    fs::path SiteFolder(const std::string& name) const {
        const fs::path site = FDir.Path() / "www" / name;
        for (const char* sub : {"images", "download"}) {
            // The target folder is created before each demo folder is copied into it.
            fs::create_directories(site / sub);
            fs::copy(fs::path(KL_DEMO_DIR) / sub, site / sub);
        }
        return site;
    }

    // The demo project created on the server by kl-createdb.
    std::string DemoOnServer(const std::string& name) const {
        const std::string database = FServer->Path(name);
        // EXPECT rather than ASSERT is used, because gtest's fatal assertions only work in
        // functions returning void.
        const test::TProgramRun run = Program("kl-createdb", {"--demo", "--user", "SYSDBA", "--database", database});
        EXPECT_EQ(run.Status, 0) << run.Err;
        return database;
    }

    test::TProgramRun Program(const std::string& name, const std::vector<std::string>& args,
                              const std::string& password = test::TFirebirdServer::kPassword) const {
        // ISC_PASSWORD gives the Firebird client the password, so it never appears on the command
        // line. TZ=UTC makes time stamps independent of the host's zone.
        return test::RunProgram(test::ProgramPath(name), args, FDir.Path() / "bin",
                                {"ISC_PASSWORD=" + password, "LOOMZBUILDER_PAUSES=0,0", "TZ=UTC"});
    }

    test::TProgramRun Build(const std::string& database, const fs::path& site,
                            const std::string& password = test::TFirebirdServer::kPassword) const {
        return Program("LoomzBuilder", {"--database", database, "--user", "SYSDBA", "1", site.string() + "/"},
                       password);
    }

    // The pages and feeds of a built site, by file name.
    static std::map<std::string, std::string> Pages(const fs::path& site) {
        std::map<std::string, std::string> pages;
        // Only regular files count, so the copied images and download folders stay out of the
        // comparison.
        for (const auto& e : fs::directory_iterator(site))
            if (e.is_regular_file()) pages[e.path().filename().string()] = ReadFileBytes(e.path());
        return pages;
    }

    test::TFirebirdServer* FServer = nullptr;
    test::TTempFolder FDir;
};

TEST_F(ServerBuild, TheDemoFromTheServerIsTheEmbeddedDemo) {
    // The embedded run gets no --database and finds this file on its own.
    CreateDatabase(FDir.Path() / "db/KestLoomz.gdb", std::string(SchemaSql()) + "\n" + std::string(DemoProjectSql()));
    const fs::path embeddedSite = SiteFolder("embedded");
    const test::TProgramRun embedded = Program("LoomzBuilder", {"1", embeddedSite.string() + "/"});
    ASSERT_EQ(embedded.Status, 0) << embedded.Err;

    const fs::path serverSite = SiteFolder("server");
    const test::TProgramRun server = Build(DemoOnServer("demo.fdb"), serverSite);
    ASSERT_EQ(server.Status, 0) << server.Out << server.Err;
    // A good server build must also write nothing to stderr.
    EXPECT_EQ(server.Err, "");

    const auto expected = Pages(embeddedSite);
    const auto built = Pages(serverSite);
    // Requiring at least five pages stops two empty builds from passing as equal.
    ASSERT_GE(expected.size(), 5u);
    ASSERT_EQ(built.size(), expected.size());
    for (const auto& [name, bytes] : expected) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(built.count(name));
        // The sizes are compared first, because DigitsAs9 would hide a change in digit count such
        // as "9" against "10".
        EXPECT_EQ(built.at(name).size(), bytes.size());
        EXPECT_EQ(DigitsAs9(built.at(name)), DigitsAs9(bytes));
    }
}

// Someone's open edit is neither waited for nor seen: the build reads one
// committed state, and two builds at once both finish with it.
TEST_F(ServerBuild, BuildsWhileAnEditIsOpenAndTwoAtOnce) {
    const std::string database = DemoOnServer("edited.fdb");
    TFbConnectParams params;
    params.Database = database;
    params.Password = test::TFirebirdServer::kPassword;
    params.Provider = TFbProvider::fpServer;
    TFbDatabase editor(params);
    editor.Connect();
    TFbTransaction edit(editor, TFbTransactionKind::ftReadWrite);
    // The update stays uncommitted, and its transaction keeps the changed rows held while both
    // builds run.
    ExecuteSql(editor, edit, "UPDATE CMS_PAGE SET PAGE_BODY = 'NOT YET COMMITTED' WHERE FK_PROJECT_ID = 1");

    const fs::path first = SiteFolder("first"), second = SiteFolder("second");
    test::TProgramRun a, b;
    // The second build runs on another thread at the same time. b is captured by reference and
    // read only after join.
    std::thread other([&] { b = Build(database, second); });
    a = Build(database, first);
    other.join();
    ASSERT_EQ(a.Status, 0) << a.Err;
    ASSERT_EQ(b.Status, 0) << b.Err;
    // Finishing well within 30 seconds shows the build did not wait on the open edit.
    EXPECT_LT(a.Seconds, 30);
    const auto pages = Pages(first);
    EXPECT_EQ(pages.size(), Pages(second).size());
    for (const auto& [name, bytes] : pages) {
        SCOPED_TRACE(name);
        // Neither build may contain the uncommitted body, and both must match apart from time
        // stamps.
        EXPECT_EQ(bytes.find("NOT YET COMMITTED"), std::string::npos);
        EXPECT_EQ(DigitsAs9(bytes), DigitsAs9(Pages(second).at(name)));
    }
    // The edit is rolled back explicitly, so the database ends with the committed demo.
    edit.Rollback();
}

TEST_F(ServerBuild, AFailedConnectionIsOneClearMessage) {
    const std::string database = DemoOnServer("failures.fdb");
    const std::string port = std::to_string(FServer->Port());
    static const struct {
        const char* title;
        std::string database;
        std::string user;
        std::string password;
        const char* says;
    } kCases[] = {
        {"wrong password", "", "SYSDBA", "not-the-password", "password"},
        {"unknown user", "", "NOBODY", test::TFirebirdServer::kPassword, "password"},
        {"unknown alias", "127.0.0.1/" + port + ":nosuchalias", "SYSDBA", test::TFirebirdServer::kPassword,
         "nosuchalias"},
        {"server down", "127.0.0.1/1:/srv/none.fdb", "SYSDBA", test::TFirebirdServer::kPassword, "network request"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.title);
        // An empty database in a case means the working demo, so only the user or password is
        // wrong.
        const std::string target = c.database.empty() ? database : c.database;
        const fs::path site = FDir.Path() / "www" / "failed";
        const test::TProgramRun run =
            Program("LoomzBuilder", {"--database", target, "--user", c.user, "1", site.string() + "/"}, c.password);
        EXPECT_EQ(run.Status, 1);
        EXPECT_LT(run.Seconds, 30);
        // rfind from position 0 tests for a prefix: the message must begin with this text and the
        // target.
        EXPECT_EQ(run.Err.rfind("Cannot open the project database " + target + ": ", 0), 0u) << run.Err;
        EXPECT_NE(run.Err.find(c.says), std::string::npos) << run.Err;
        // Exactly one newline means a single line of error with nothing else printed.
        EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << "one line: " << run.Err;
        // A failed connection must leave no site folder behind.
        EXPECT_FALSE(fs::exists(site));
    }
}

}  // namespace
}  // namespace kl
