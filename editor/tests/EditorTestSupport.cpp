/*
 * Builds the editor test fixture: a temporary folder laid out with bin, db and www, a database
 * made from the schema plus a seed, and a recorder whose callbacks log each prompt and return
 * answers the test set. Count, Text and Exec each run one statement on a connection of their own,
 * opened and closed per call, and only Exec commits. main forces an offscreen platform when none
 * is set, and points the session bus at a path that does not exist before Qt starts.
 */
#include "EditorTestSupport.h"

#include <QApplication>
#include <random>

#include "db/DbScript.h"
#include "testing/TestDatabase.h"

namespace kl::test {

// Project 1's pages are inserted before its FK_PAGE_ID is set, so the home page exists when
// referenced. The generators are set to 100 after the commit, so the first new row in each table
// gets 101.
const char* const kSeedSql = R"SQL(
INSERT INTO CMS_PROJECT (PROJECT_ID, PROJECT_NAME, REMOTE_ROOT) VALUES (1, 'Demo Site', 'http://example.org/');
INSERT INTO CMS_PROJECT (PROJECT_ID, PROJECT_NAME, REMOTE_ROOT) VALUES (2, 'Other', 'http://other.example.org/');
INSERT INTO CMS_PAGE (PAGE_ID, FK_PROJECT_ID, PAGE_NAME, PAGE_TITLE, PAGE_BODY)
  VALUES (11, 1, 'index.html', 'Home', '<h1>Home</h1>%NEWS_LIST%');
INSERT INTO CMS_PAGE (PAGE_ID, FK_PROJECT_ID, PAGE_NAME, PAGE_TITLE, PAGE_BODY)
  VALUES (12, 1, 'news.html', 'News', '<p>News</p>');
INSERT INTO CMS_PAGE (PAGE_ID, FK_PROJECT_ID, PAGE_NAME, PAGE_TITLE, PAGE_BODY)
  VALUES (13, 1, 'about.html', 'About', '<p>About %FOOTER%</p>');
INSERT INTO CMS_PAGE (PAGE_ID, FK_PROJECT_ID, PAGE_NAME, PAGE_TITLE, PAGE_BODY)
  VALUES (21, 2, 'start.html', 'Start', '<p>Other</p>');
UPDATE CMS_PROJECT SET FK_PAGE_ID = 11 WHERE PROJECT_ID = 1;
INSERT INTO CMS_COLLECTION (COLLECTION_ID, FK_PROJECT_ID, COLLECTION_CODE, COLLECTION_NAME, FK_PAGE_ID, COLLECTION_SORTBY, COLLECTION_SORTDESC)
  VALUES (31, 1, 'NEWS', 'News', 12, 2, 1);
INSERT INTO CMS_DATA (DATA_ID, FK_PROJECT_ID, DATA_NAME, DATA_DATETIME, DATA_URL, DATA_FILE, DATA_TEXT)
  VALUES (41, 1, 'First news', '2024-05-01 10:00:00', 'http://example.org/a', '', '{\rtf1\ansi Caf' || ASCII_CHAR(233) || ' \b bold\b0\par}');
INSERT INTO CMS_DATA (DATA_ID, FK_PROJECT_ID, DATA_NAME, DATA_URL, DATA_FILE, DATA_TEXT)
  VALUES (42, 1, 'Second news', '', '/tmp/file.zip', 'Plain text');
INSERT INTO CMS_COLLECTION_DATA (FK_COLLECTION_ID, FK_DATA_ID) VALUES (31, 41);
INSERT INTO CMS_COLLECTION_DATA (FK_COLLECTION_ID, FK_DATA_ID) VALUES (31, 42);
INSERT INTO CMS_DATA_DATA (FK_COLLECTION_ID_MASTER, FK_DATA_ID_MASTER, FK_COLLECTION_ID_DETAIL, FK_DATA_ID_DETAIL)
  VALUES (31, 41, 31, 42);
INSERT INTO CMS_TEMPLATE (TEMPLATE_ID, FK_PROJECT_ID, TEMPLATE_NAME, TEMPLATE_HEADER, TEMPLATE_BODY, TEMPLATE_FOOTER)
  VALUES (51, 1, 'LIST', '<ul>', '<li>%DATA_NAME%</li>', '</ul>');
INSERT INTO CMS_COLLECTION_TEMPLATE (FK_COLLECTION_ID, FK_TEMPLATE_ID) VALUES (31, 51);
INSERT INTO CMS_SNIPPET (SNIPPET_ID, FK_PROJECT_ID, SNIPPET_NAME, SNIPPET_TEXT) VALUES (61, 1, 'FOOTER', '<i>foot</i>');
COMMIT;
SET GENERATOR CMS_PROJECT_ID TO 100;
SET GENERATOR CMS_PAGE_ID TO 100;
SET GENERATOR CMS_COLLECTION_ID TO 100;
SET GENERATOR CMS_DATA_ID TO 100;
SET GENERATOR CMS_TEMPLATE_ID TO 100;
SET GENERATOR CMS_SNIPPET_ID TO 100;
)SQL";

// Each callback captures this, so the recorder must stay at its address while Prompts is in use.
TRecordingPrompts::TRecordingPrompts() {
    Prompts.AskYesNo = [this](const QString& text) {
        Questions.push_back(text);
        return Answer;
    };
    Prompts.ShowError = [this](const QString& text) { Errors.push_back(text); };
    Prompts.ShowInfo = [this](const QString& title, const QString& text) { Infos.push_back(title + "|" + text); };
    Prompts.ReconcileError = [this](const TReconcileInfo& info) {
        Reconciles.push_back(info);
        return ReconcileAnswer;
    };
    Prompts.ChooseFile = [this] { return FileToChoose; };
    Prompts.OpenDocument = [this](const QUrl& url) {
        Opened.push_back(url);
        return CanOpen;
    };
    Prompts.Beep = [this] { ++Beeps; };
    // With no Modal handler the run is counted but the dialog counts as cancelled.
    Prompts.RunModal = [this](QDialog& dialog) {
        ++ModalRuns;
        return Modal ? Modal(dialog) : false;
    };
}

// FTemp is declared before FRoot, so the folder exists when FRoot takes its path.
TEditorFixture::TEditorFixture() : FRoot(FTemp.Path()) {
    std::filesystem::create_directories(FRoot / "bin");
    std::filesystem::create_directories(FRoot / "db");
    std::filesystem::create_directories(FRoot / "www");
}

// Members are destroyed in reverse order, which would remove FTemp before Dm, so the module is
// released first here to close its connection.
TEditorFixture::~TEditorFixture() { Dm.reset(); }

// The seed follows the schema after a newline; an empty seed leaves the tables empty.
void TEditorFixture::MakeDatabase(std::string_view seed) {
    std::string script(SchemaSql());
    script += "\n";
    script += seed;
    CreateDatabase(DatabaseFile(), script);
}

Tdm1& TEditorFixture::Module() {
    Tdm1::TOptions options;
    options.DatabasePath = DatabaseFile().string();
    options.ProgramFolder = Bin();
    // Each call replaces any earlier module, destroying it.
    Dm = std::make_unique<Tdm1>(Recorder.Prompts, options);
    return *Dm;
}

namespace {

// Runs `sql` on a connection of its own; `use` reads the result (or commits).
template <class Use>
auto RunQuery(const std::filesystem::path& file, std::string_view sql, Use use) {
    TFbDatabase db(ParamsFor(file));
    db.Connect();
    // Each call uses its own connection and read-write transaction. Only a `use` that calls Commit
    // makes changes last.
    TFbTransaction tr(db, TFbTransactionKind::ftReadWrite);
    TFbQuery q(db, tr, sql);
    q.Execute();
    return use(q, tr);
}

}  // namespace

int32_t TEditorFixture::Count(std::string_view sql) const {
    // -1 means the query returned no row.
    return RunQuery(DatabaseFile(), sql, [](TFbQuery& q, TFbTransaction&) { return q.Fetch() ? q.AsInteger(0) : -1; });
}

std::string TEditorFixture::Text(std::string_view sql) const {
    return RunQuery(DatabaseFile(), sql,
                    [](TFbQuery& q, TFbTransaction&) { return q.Fetch() ? q.AsText(0) : std::string(); });
}

void TEditorFixture::Exec(std::string_view sql) const {
    RunQuery(DatabaseFile(), sql, [](TFbQuery&, TFbTransaction& tr) { tr.Commit(); });
}

}  // namespace kl::test

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never the user's own keyring: the FTP password stays in the test's settings file.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kestloomz-tests-bus");
    // QApplication is created before InitGoogleTest so that widgets exist for the tests that build
    // them.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
