// Edits that could not be written when the editor had to end are kept in
// files next to the database and offered again at the next start.
#include <sys/stat.h>

#include <fstream>

#include "MainWindowFixture.h"

namespace kl::test {
namespace {

class Recovery : public TMainWindowFixture {
protected:
    // Starts the editor again on the same database.
    void Restart() {
        Window.reset();
        Dm.reset();
        Module();
        Window = std::make_unique<TMainForm>(*Dm);
        Window->SetShowTipsOnShow(false);
        Window->show();
        Idle();
    }
};

TEST_F(Recovery, KeptEditsAreOfferedAtTheNextStartAndWrittenWhenTheUserSaysSo) {
    Open();
    // An edit in progress and a new row, neither written.
    ASSERT_TRUE(Dm->QryEditSnippet()->SetString("SNIPPET_TEXT", QString::fromUtf8("<b>kept \u00e9</b>")));
    ASSERT_TRUE(Dm->QryEditPage()->Append());
    const int32_t newPage = Dm->QryEditPage()->AsInteger("PAGE_ID");
    ASSERT_TRUE(Dm->QryEditPage()->SetString("PAGE_NAME", "new.html"));

    const std::vector<std::filesystem::path> files = Dm->KeepPendingEdits();
    ASSERT_EQ(files.size(), 2u);
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        EXPECT_EQ(file.parent_path(), DatabaseFile().parent_path());
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);  // the owner's only
    }
    EXPECT_TRUE(std::filesystem::exists(DatabaseFile().parent_path() / "CMS_SNIPPET-61.recovery"));
    EXPECT_TRUE(
        std::filesystem::exists(DatabaseFile().parent_path() / ("CMS_PAGE-" + std::to_string(newPage) + ".recovery")));

    // Next start, the user says no: asked, nothing written, the files stay.
    Recorder.Answer = false;
    Restart();
    ASSERT_EQ(Recorder.Questions.size(), 1u);
    EXPECT_TRUE(Recorder.Questions[0].contains("CMS_SNIPPET-61.recovery"));
    EXPECT_EQ(Text("select snippet_text from CMS_SNIPPET where snippet_id = 61"), "<i>foot</i>");
    for (const auto& file : files) EXPECT_TRUE(std::filesystem::exists(file));

    // Next start, yes: written byte for byte, the files go, the lists show it.
    Recorder.Answer = true;
    Restart();
    EXPECT_EQ(Recorder.Questions.size(), 2u);
    EXPECT_TRUE(Recorder.Errors.empty()) << Recorder.Errors.front().toStdString();
    EXPECT_EQ(Text("select snippet_text from CMS_SNIPPET where snippet_id = 61"), "<b>kept \xe9</b>");
    EXPECT_EQ(Count("select count(*) from CMS_PAGE where page_name = 'new.html' and fk_project_id = 1"), 1);
    for (const auto& file : files) EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(Dm->QryEditSnippet()->AsString("SNIPPET_TEXT"), QString::fromUtf8("<b>kept \u00e9</b>"));

    // A third start asks nothing.
    Restart();
    EXPECT_EQ(Recorder.Questions.size(), 2u);
}

TEST_F(Recovery, DamagedOrForeignFilesAreLeftAlone) {
    MakeDatabase();
    const auto folder = DatabaseFile().parent_path();
    static const struct {
        const char* Name;
        const char* Text;
    } kFiles[] = {
        {"empty.recovery", ""},
        {"other.recovery", "not ours\n"},
        {"sql.recovery",
         "KestLoomz recovery 1\ntable CMS_PAGE;drop\nkey PAGE_ID 11\nstate edit\nfield PAGE_NAME 1 s41\n"},
        {"badhex.recovery",
         "KestLoomz recovery 1\ntable CMS_PAGE\nkey PAGE_ID 11\nstate edit\nfield PAGE_NAME 1 szz\n"},
    };
    for (const auto& f : kFiles) std::ofstream(folder / f.Name) << f.Text;
    Module();
    EXPECT_EQ(Dm->OfferRecovery(), 0);
    EXPECT_TRUE(Recorder.Questions.empty());
    EXPECT_EQ(Text("select page_name from CMS_PAGE where page_id = 11"), "index.html");
}

}  // namespace
}  // namespace kl::test
