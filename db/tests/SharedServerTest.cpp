// The project database on a private Firebird server (testing/FirebirdServer.h):
// creating it there, the engine's words when a server holds a file, and a
// connection the server dropped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <sstream>

#include "common/StringList.h"
#include "db/ProjectFolders.h"
#include "db/firebird/FbDatabase.h"
#include "db/tools/CreateDbTool.h"
#include "testing/FirebirdServer.h"
#include "testing/TestDatabase.h"

namespace kl {
namespace {

// A variable of this process set for one test.
class TScopedEnv {
public:
    // Keeps the variable's earlier value, when it has one, before overwriting it for the test.
    TScopedEnv(const char* name, const std::string& value) : FName(name) {
        if (const char* old = std::getenv(name)) FOld = old;
        ::setenv(name, value.c_str(), 1);
    }
    // Puts back the recorded value, or removes the variable when no value was recorded, so the
    // next test sees the process environment as it was.
    ~TScopedEnv() {
        if (FOld.empty())
            ::unsetenv(FName);
        else
            ::setenv(FName, FOld.c_str(), 1);
    }

private:
    const char* FName;
    std::string FOld;
};

class SharedServer : public ::testing::Test {
protected:
    // Tests are skipped, not failed, when no shared server is available. The password goes into
    // ISC_PASSWORD so that the tool finds it and never asks on the terminal; the optional ends
    // with the fixture and restores the variable.
    void SetUp() override {
        FServer = test::TFirebirdServer::Shared();
        if (FServer == nullptr) GTEST_SKIP() << test::TFirebirdServer::Unavailable();
        FPassword.emplace("ISC_PASSWORD", test::TFirebirdServer::kPassword);
    }

    // Connects through the server provider with the test password; the user is left to its
    // default.
    [[nodiscard]] TFbConnectParams Params(const std::string& database) const {
        TFbConnectParams params;
        params.Database = database;
        params.Password = test::TFirebirdServer::kPassword;
        params.Provider = TFbProvider::fpServer;
        return params;
    }

    // Runs the tool in-process, dropping its normal output and keeping only the error text for the
    // assertion messages.
    int RunTool(const std::vector<std::string>& args, std::string& err) const {
        std::ostringstream out, errors;
        const int status = RunCreateDb(args, out, errors);
        err = errors.str();
        return status;
    }

    // An empty project database at `database` on the server.
    void Create(const std::string& database) const {
        std::string err;
        // A fatal assertion here only leaves this helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        ASSERT_EQ(RunTool({"--database", database}, err), 0) << err;
    }

    test::TFirebirdServer* FServer = nullptr;
    std::optional<TScopedEnv> FPassword;
};

TEST_F(SharedServer, CreatesTheProjectDatabaseOnTheServerAndNothingLocal) {
    // Lists the names in the working folder; the list taken afterwards must match it, which shows
    // that no local folder or file was made for a server path.
    const auto here = [] {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(std::filesystem::current_path()))
            names.push_back(e.path().filename().string());
        return names;
    };
    const std::vector<std::string> before = here();
    // The same checks run once for a file path on the server and once for an alias.
    for (const std::string& database : {FServer->Path("created.fdb"), FServer->AliasPath()}) {
        SCOPED_TRACE(database);
        std::string err;
        ASSERT_EQ(RunTool({"--demo", "--user", "SYSDBA", "--database", database}, err), 0) << err;

        TFbDatabase db(Params(database));
        db.Connect();
        TFbTransaction tr(db, TFbTransactionKind::ftReadOnlySnapshot);
        EXPECT_EQ(test::Count(db, tr, "select count(*) from cms_project where project_id = 1"), 1);
        TFbQuery charset(db, tr, "select rdb$character_set_name from rdb$database");
        charset.Execute();
        ASSERT_TRUE(charset.Fetch());
        // Trim removes the padding of the fixed-width system column before the name is compared.
        EXPECT_EQ(std::string(Trim(charset.AsText(0))), "NONE") << "the same character set as an embedded database";

        // A second run without --force fails with status 1 because the server refuses to create
        // over the existing database.
        EXPECT_EQ(RunTool({"--database", database}, err), 1) << "an existing database stays";
        // With --force on a server the tool stops with status 1 before connecting and tells the
        // user to drop the database on the server.
        EXPECT_EQ(RunTool({"--force", "--database", database}, err), 1);
        EXPECT_NE(err.find("drop it there first"), std::string::npos) << err;
    }
    // The alias form is expected to have produced kltest.fdb in the server's database folder.
    EXPECT_TRUE(std::filesystem::exists(FServer->DatabaseFolder() / "kltest.fdb"));
    EXPECT_EQ(here(), before) << "no local folder named like the server path";
}

TEST_F(SharedServer, AFileTheServerHoldsIsReportedAsInUse) {
    const std::string held = FServer->Path("held.fdb");
    ASSERT_NO_FATAL_FAILURE(Create(held));
    // This server attachment stays open, so the server holds the file while the embedded engine
    // tries to open it.
    TFbDatabase server(Params(held));
    server.Connect();
    TFbDatabase embedded(test::ParamsFor(FServer->DatabaseFolder() / "held.fdb"));
    try {
        embedded.Connect();
        ADD_FAILURE() << "the embedded engine opened a file the server holds";
    } catch (const EKestError& e) {
        // rfind with position 0 checks that the message starts with this text.
        EXPECT_EQ(std::string(e.what()).rfind("The project database is in use by another program (", 0), 0u)
            << e.what();
        EXPECT_NE(std::string(e.what()).find("); close it or use a server"), std::string::npos) << e.what();
    }
}

TEST_F(SharedServer, ADroppedConnectionIsMadeAgain) {
    const std::string dropped = FServer->Path("dropped.fdb");
    ASSERT_NO_FATAL_FAILURE(Create(dropped));
    TFbDatabase db(Params(dropped));
    db.Connect();
    // Calls Connect before each query. The test expects this to keep an attachment that still
    // counts as connected, even a dead one, so only WithReconnect recovers from a lost connection.
    const auto count = [&] {
        db.Connect();
        TFbTransaction tr(db, TFbTransactionKind::ftReadWrite);
        return test::Count(db, tr, "select count(*) from rdb$database");
    };
    ASSERT_EQ(count(), 1);

    // The restart gives a live server, but the old attachment is gone.
    FServer->Kill();
    FServer->Start();
    EXPECT_THROW(count(), EFbConnectionLost) << "the dead attachment is noticed";
    EXPECT_TRUE(db.Connected()) << "and kept until someone drops it";
    EXPECT_EQ(WithReconnect(db, count), 1);

    FServer->Kill();
    // With the server left down, WithReconnect must give up with an error, and within 30 seconds.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(WithReconnect(db, count), EKestError) << "a server that stays away is an error";
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    FServer->Start();
    // Once the server is back, a plain Connect in count attaches again without WithReconnect.
    EXPECT_EQ(count(), 1) << "the next action connects again";
}

}  // namespace
}  // namespace kl
