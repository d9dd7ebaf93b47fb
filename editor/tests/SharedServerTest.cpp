// Two editors (two data modules in this process) on one project database
// held by a private Firebird server (testing/FirebirdServer.h): nobody's
// text is overwritten without an update error, and a connection the server
// dropped loses no edit.
#include "EditorTestSupport.h"
#include "common/FileUtil.h"
#include "db/DbScript.h"
#include "testing/FirebirdServer.h"

namespace kl::test {
namespace {

class SharedServer : public ::testing::Test {
protected:
    void SetUp() override {
        FServer = TFirebirdServer::Shared();
        if (FServer == nullptr) GTEST_SKIP() << TFirebirdServer::Unavailable();
        NewDatabase("");
    }

    // A fresh seeded database on the server, named after the test.
    void NewDatabase(const std::string& suffix) {
        FDatabase = FServer->Path(::testing::UnitTest::GetInstance()->current_test_info()->name() + suffix + ".fdb");
        CreateDatabase(Params(), std::string(SchemaSql()) + "\n" + kSeedSql);
    }

    [[nodiscard]] TFbConnectParams Params() const {
        TFbConnectParams params;
        params.Database = FDatabase;
        params.Password = TFirebirdServer::kPassword;
        params.Provider = TFbProvider::fpServer;
        return params;
    }

    // An editor on the server database, opened on project 1.
    std::unique_ptr<Tdm1> Editor(TRecordingPrompts& prompts) const {
        Tdm1::TOptions options;
        options.ProgramFolder = FBin.Path();
        options.Connection = {FDatabase, "SYSDBA", TFirebirdServer::kPassword, ""};
        auto dm = std::make_unique<Tdm1>(prompts.Prompts, options);
        EXPECT_TRUE(dm->OpenProjectList(1)) << (prompts.Errors.empty() ? "" : prompts.Errors[0].toStdString());
        dm->OpenProjectDetails(1);
        return dm;
    }

    [[nodiscard]] std::string Text(const std::string& sql) const {
        TFbDatabase db(Params());
        db.Connect();
        TFbTransaction tr(db, TFbTransactionKind::ftReadOnlySnapshot);
        TFbQuery query(db, tr, sql);
        query.Execute();
        return query.Fetch() ? query.AsText(0) : std::string("(no row)");
    }

    TFirebirdServer* FServer = nullptr;
    std::string FDatabase;
    TTempFolder FBin;
};

TEST_F(SharedServer, AnotherUsersChangeIsNeverOverwrittenSilently) {
    static const struct {
        const char* title;
        const char* theirColumn;  // what B changes and posts first
        const char* myColumn;     // what A then changes on its older copy; null: A deletes the row
    } kCases[] = {
        {"long text", "PAGE_BODY", "PAGE_BODY"},
        {"long text under a short edit", "PAGE_BODY", "PAGE_TITLE"},
        {"short column", "PAGE_TITLE", "PAGE_TITLE"},
        {"delete", "PAGE_BODY", nullptr},
    };
    int n = 0;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.title);
        NewDatabase(std::to_string(++n));
        TRecordingPrompts a, b;
        a.ReconcileAnswer = TReconcileAction::raAbort;
        const auto editorA = Editor(a);
        const auto editorB = Editor(b);
        TDataSet* pagesA = editorA->QryEditPage();
        TDataSet* pagesB = editorB->QryEditPage();
        ASSERT_TRUE(pagesA->Locate("PAGE_ID", 13));
        ASSERT_TRUE(pagesB->Locate("PAGE_ID", 13));
        const std::string theirs = std::string("B's ") + c.title;

        ASSERT_TRUE(pagesB->SetString(c.theirColumn, QString::fromStdString(theirs)));
        ASSERT_TRUE(pagesB->Post());
        ASSERT_TRUE(b.Reconciles.empty());

        if (c.myColumn != nullptr) {
            ASSERT_TRUE(pagesA->SetString(c.myColumn, "A's change"));
            ASSERT_TRUE(pagesA->Post());
        } else {
            ASSERT_TRUE(pagesA->Delete());
        }
        ASSERT_EQ(a.Reconciles.size(), 1u);
        EXPECT_EQ(a.Reconciles[0].Kind, c.myColumn != nullptr ? TUpdateKind::ukModify : TUpdateKind::ukDelete);
        EXPECT_NE(a.Reconciles[0].Message.find(std::string(c.theirColumn) + " (now \"" + theirs + "\")"),
                  std::string::npos)
            << a.Reconciles[0].Message;
        EXPECT_EQ(Text(std::string("select ") + c.theirColumn + " from CMS_PAGE where page_id = 13"), theirs);
        EXPECT_EQ(pagesA->ChangeCount(), 1) << "A's change waits for A's decision";

        // Refreshed, A works on B's row and writes without a conflict.
        a.ReconcileAnswer = TReconcileAction::raRefresh;
        a.Reconciles.clear();
        EXPECT_TRUE(editorA->PostPendingEdits());
        ASSERT_TRUE(pagesA->Locate("PAGE_ID", 13));
        EXPECT_EQ(pagesA->AsString(c.theirColumn).toStdString(), theirs);
        ASSERT_TRUE(pagesA->SetString("PAGE_KEYWORDS", "after refresh"));
        ASSERT_TRUE(pagesA->Post());
        EXPECT_EQ(Text("select page_keywords from CMS_PAGE where page_id = 13"), "after refresh");
        EXPECT_EQ(Text(std::string("select ") + c.theirColumn + " from CMS_PAGE where page_id = 13"), theirs);
    }
}

TEST_F(SharedServer, AnEditPendingWhileTheServerWasAwayIsWrittenAfterwards) {
    TRecordingPrompts a;
    a.ReconcileAnswer = TReconcileAction::raAbort;
    const auto editor = Editor(a);
    EXPECT_TRUE(editor->UsesServer());
    const auto environment = editor->BuilderEnvironment();
    EXPECT_EQ(environment.front(), (std::pair<std::string, std::string>{"KESTLOOMZ_DATABASE", FDatabase}))
        << "the builder is told the connection through its environment";
    TDataSet* pages = editor->QryEditPage();
    int reconnects = 0;
    QObject::connect(editor.get(), &Tdm1::Reconnected, [&] { ++reconnects; });

    // The server went away and came back while the user typed.
    ASSERT_TRUE(pages->Locate("PAGE_ID", 13));
    ASSERT_TRUE(pages->SetString("PAGE_TITLE", "Typed across a restart"));
    FServer->Kill();
    FServer->Start();
    ASSERT_TRUE(pages->Post());
    EXPECT_TRUE(a.Reconciles.empty()) << a.Reconciles[0].Message;
    EXPECT_EQ(Text("select page_title from CMS_PAGE where page_id = 13"), "Typed across a restart");
    EXPECT_EQ(reconnects, 1) << "the user is told";

    // Still away when the user posts: the edit waits and goes once it is back.
    ASSERT_TRUE(pages->SetString("PAGE_TITLE", "Posted while away"));
    FServer->Kill();
    ASSERT_TRUE(pages->Post());
    ASSERT_EQ(a.Reconciles.size(), 1u);
    EXPECT_EQ(pages->ChangeCount(), 1);
    FServer->Start();
    EXPECT_TRUE(editor->PostPendingEdits());
    EXPECT_EQ(pages->ChangeCount(), 0);
    EXPECT_EQ(Text("select page_title from CMS_PAGE where page_id = 13"), "Posted while away");
}

// The documented setup: a person's own login with the editor's role does
// all the editor does (generators included); without the role nothing.
TEST_F(SharedServer, APersonalLoginWithTheEditorRoleEdits) {
    {
        TFbDatabase owner(Params());
        owner.Connect();
        ExecuteScript(owner, ReadFileBytes(KL_SERVER_ROLES_SQL));
        TFbTransaction tr(owner, TFbTransactionKind::ftReadWrite);
        ExecuteSql(owner, tr, "CREATE OR ALTER USER anna PASSWORD 'anna-pw'");
        ExecuteSql(owner, tr, "GRANT KL_EDITOR TO anna");
        tr.Commit();
    }
    TRecordingPrompts prompts;
    Tdm1::TOptions options;
    options.ProgramFolder = FBin.Path();
    options.Connection = {FDatabase, "anna", "anna-pw", ""};
    {
        Tdm1 withoutRole(prompts.Prompts, options);
        EXPECT_FALSE(withoutRole.OpenProjectList(1));
        ASSERT_EQ(prompts.Errors.size(), 1u);
        EXPECT_TRUE(prompts.Errors[0].contains(QStringLiteral("no permission"))) << prompts.Errors[0].toStdString();
    }
    options.Connection.Role = "KL_EDITOR";
    Tdm1 dm(prompts.Prompts, options);
    ASSERT_TRUE(dm.OpenProjectList(1)) << prompts.Errors.back().toStdString();
    dm.OpenProjectDetails(1);
    ASSERT_TRUE(dm.QryEditPage()->Append());
    ASSERT_TRUE(dm.QryEditPage()->SetString("PAGE_NAME", "anna.html"));
    ASSERT_TRUE(dm.QryEditPage()->Post());
    EXPECT_EQ(Text("select count(*) from CMS_PAGE where page_name = 'anna.html'"), "1");
}

// A server login without a password asks for it once, masked, and keeps it
// for the session (the builder gets it through its environment).
TEST_F(SharedServer, AMissingPasswordIsAskedFor) {
    TRecordingPrompts prompts;
    std::vector<QString> asked;
    prompts.Prompts.AskPassword = [&](const QString& text) {
        asked.push_back(text);
        return asked.size() == 1 ? QStringLiteral("mistyped") : QString::fromLatin1(TFirebirdServer::kPassword);
    };
    Tdm1::TOptions options;
    options.ProgramFolder = FBin.Path();
    options.Connection = {FDatabase, "SYSDBA", "", ""};
    Tdm1 dm(prompts.Prompts, options);
    EXPECT_FALSE(dm.OpenProjectList(1));
    ASSERT_EQ(prompts.Errors.size(), 1u);
    EXPECT_TRUE(prompts.Errors[0].contains(QStringLiteral("password"))) << prompts.Errors[0].toStdString();
    ASSERT_TRUE(dm.OpenProjectList(1)) << prompts.Errors.back().toStdString();
    ASSERT_EQ(asked.size(), 2u) << "a mistyped password is asked for again";
    EXPECT_TRUE(asked[0].contains(QString::fromStdString(FDatabase)));
    dm.DisconnectDatabase();
    ASSERT_TRUE(dm.OpenProjectList(1));
    EXPECT_EQ(asked.size(), 2u) << "then kept for the session";
    const auto environment = dm.BuilderEnvironment();
    EXPECT_NE(std::find(environment.begin(), environment.end(),
                        std::pair<std::string, std::string>{"ISC_PASSWORD", TFirebirdServer::kPassword}),
              environment.end());
}

// The database's own reaction to a delete (a home page reference set to
// NULL) is not another user's change: the single user goes on without an
// update error.
class ConflictCheck : public TEditorFixture {};

TEST_F(ConflictCheck, DeletingTheHomePageLeavesNoFalseConflict) {
    MakeDatabase();
    Exec("update CMS_PROJECT set fk_page_id = 13 where project_id = 1");
    Exec("update CMS_COLLECTION set fk_page_id = 13 where fk_project_id = 1");
    Tdm1& dm = Module();
    ASSERT_TRUE(dm.OpenProjectList(1));
    dm.OpenProjectDetails(1);
    ASSERT_TRUE(dm.QryEditPage()->Locate("PAGE_ID", 13));
    ASSERT_TRUE(dm.QryEditPage()->Delete());
    EXPECT_TRUE(dm.QryEditProject()->Value("FK_PAGE_ID").isNull());

    ASSERT_TRUE(dm.QryEditProject()->SetString("PROJECT_NAME", "Renamed"));
    ASSERT_TRUE(dm.QryEditProject()->Post());
    ASSERT_FALSE(dm.QryEditCollection()->IsEmpty());
    ASSERT_TRUE(dm.QryEditCollection()->SetString("COLLECTION_NAME", "Renamed too"));
    ASSERT_TRUE(dm.QryEditCollection()->Post());
    EXPECT_TRUE(Recorder.Reconciles.empty()) << Recorder.Reconciles[0].Message;
    EXPECT_EQ(Text("select project_name from CMS_PROJECT where project_id = 1"), "Renamed");
}

}  // namespace
}  // namespace kl::test
