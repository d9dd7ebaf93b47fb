#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <fstream>

#include "EditorTestSupport.h"
#include "common/FileUtil.h"
#include "editor/BuildRunner.h"
#include "editor/MainWindow.h"
#include "editor/views/DbRichEdit.h"
#include "editor/views/RichTextEdit.h"
#include "testing/Programs.h"

namespace kl::test {
namespace {

// The builder built next to the test program (both land in <build>/bin).
std::filesystem::path BuiltBuilder() { return test::ProgramPath("LoomzBuilder"); }

// An installation in a private folder: bin/ (with the real builder linked
// in when wanted), db/KestLoomz.gdb, www/. The test runs in bin/, as the
// editor does, so the builder's "../db/KestLoomz.gdb" names the test database.
class RunBuild : public TEditorFixture {
protected:
    void SetUp() override { FOldDir = std::filesystem::current_path(); }
    void TearDown() override {
        Window.reset();
        std::filesystem::current_path(FOldDir);
    }
    TMainForm& Open(bool withBuilder, std::string_view seed = kSeedSql) {
        if (withBuilder) std::filesystem::create_symlink(BuiltBuilder(), Bin() / "LoomzBuilder");
        std::filesystem::current_path(Bin());
        MakeDatabase(seed);
        Module();
        Window = std::make_unique<TMainForm>(*Dm);
        Window->SetShowTipsOnShow(false);
        Window->show();
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        return *Window;
    }
    std::filesystem::path Site() const { return Root() / "www" / "Demo Site"; }

    std::unique_ptr<TMainForm> Window;

private:
    std::filesystem::path FOldDir;
};

bool HaveBuilder() { return std::filesystem::exists(BuiltBuilder()); }

// The runner alone, with shell scripts standing in for the builder.
class BuildRunner : public TEditorFixture {
protected:
    void WriteBuilder(const std::string& body, bool executable = true) const {
        std::ofstream(Bin() / "LoomzBuilder") << "#!/bin/sh\n" << body << "\n";
        if (executable) std::filesystem::permissions(Bin() / "LoomzBuilder", std::filesystem::perms::owner_all);
    }
};

TEST_F(BuildRunner, CollectsWhatTheBuilderDid) {
    static const struct {
        const char* Title;
        const char* Script;  // nullptr: no builder at all
        bool Executable;
        bool Started;
        bool Succeeded;
        int ExitCode;
        const char* Output;  // found in the output
        const char* Errors;  // found in the error output
    } kCases[] = {
        {"success", "echo \"building $1 into $2\"; echo careful >&2", true, true, true, 0, "building 7 into /out/Site/",
         "careful"},
        {"exit status", "echo half done; echo broken >&2; exit 3", true, true, false, 3, "half done", "broken"},
        {"crash", "echo before; kill -9 $$", true, true, false, -1, "before", ""},
        {"no builder", nullptr, false, false, false, -1, "", ""},
        {"not executable", "exit 0", false, false, false, -1, "", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.Title);
        std::filesystem::remove(Bin() / "LoomzBuilder");
        if (c.Script) WriteBuilder(c.Script, c.Executable);
        TBuildRunner runner(Bin());
        EXPECT_EQ(runner.Program().toStdString(), (Bin() / "LoomzBuilder").string());
        const TBuildResult result = runner.Run(7, "/out/Site/");
        EXPECT_EQ(result.Started, c.Started);
        EXPECT_EQ(result.StartError.isEmpty(), c.Started) << result.StartError.toStdString();
        EXPECT_EQ(result.Succeeded, c.Succeeded);
        EXPECT_EQ(result.ExitCode, c.ExitCode);
        EXPECT_FALSE(result.Stopped);
        EXPECT_TRUE(result.Output.contains(c.Output)) << result.Output.toStdString();
        EXPECT_TRUE(result.Errors.contains(c.Errors)) << result.Errors.toStdString();
        EXPECT_FALSE(runner.Running());
    }
}

TEST_F(BuildRunner, KeepsOnlyTheLastOutput) {
    WriteBuilder("head -c 200000 /dev/zero | tr '\\0' x; echo END");
    TBuildRunner runner(Bin());
    const TBuildResult result = runner.Run(1, "/tmp/");
    ASSERT_TRUE(result.Succeeded);
    EXPECT_EQ(result.Output.size(), 64 * 1024);
    EXPECT_TRUE(result.Output.endsWith("xxEND\n"));
}

TEST_F(BuildRunner, EventsRunWhileWaitingAndStopEndsTheBuilder) {
    WriteBuilder("exec sleep 60");
    TBuildRunner runner(Bin());
    runner.Stop();  // no run: nothing to stop
    EXPECT_FALSE(runner.StopRequested());
    bool runningSeen = false;
    QTimer::singleShot(100, &runner, [&] {
        runningSeen = runner.Running();
        runner.Stop();
    });
    QElapsedTimer timer;
    timer.start();
    const TBuildResult result = runner.Run(1, "/tmp/");
    EXPECT_LT(timer.elapsed(), 45000);  // the stand-in would sleep 60 s
    EXPECT_TRUE(runningSeen);
    EXPECT_TRUE(result.Started);
    EXPECT_TRUE(result.Stopped);
    EXPECT_FALSE(result.Succeeded);
    EXPECT_FALSE(runner.Running());
}

TEST_F(RunBuild, PreviewBuildsTheSiteWithTypedTextAndReopens) {
    if (!HaveBuilder()) GTEST_SKIP() << "LoomzBuilder is not built: " << BuiltBuilder();
    TMainForm& w = Open(true);
    // Typed but not posted: the build must still see it.
    ASSERT_TRUE(Dm->QryEditPage()->Locate("PAGE_ID", 11));
    ASSERT_TRUE(Dm->QryEditPage()->SetString("PAGE_BODY", "<h1>Typed just now</h1>%NEWS_LIST%"));

    // While the builder runs the window keeps working, with read-only lists.
    bool checked = false, writableDuringBuild = true, connectedDuringBuild = true;
    QTimer::singleShot(200, &w, [&] {
        checked = true;
        writableDuringBuild = Dm->QryEditPage()->CanModify() || Dm->QryEditPage()->SetString("PAGE_TITLE", "lost?");
        connectedDuringBuild = Dm->IsConnected();
        EXPECT_TRUE(w.BuildRunning());
        EXPECT_FALSE(w.ActBuild()->isEnabled());
        EXPECT_FALSE(w.RunBuild(false));  // no second build meanwhile
    });
    ASSERT_TRUE(w.RunBuild(true)) << w.LastBuild().Output.toStdString() << w.LastBuild().Errors.toStdString();
    EXPECT_TRUE(checked);
    EXPECT_FALSE(writableDuringBuild);
    EXPECT_FALSE(connectedDuringBuild);

    EXPECT_EQ(w.LastBuild().ExitCode, 0);
    EXPECT_TRUE(w.LastBuild().Output.contains("Build complete"));
    EXPECT_EQ(w.findChild<QLabel*>("DesktopAlert")->text(), "Build complete");
    const std::string page = ReadFileBytes(Site() / "index.html");
    EXPECT_NE(page.find("Typed just now"), std::string::npos);
    // Back on the built project, connected and editable again.
    EXPECT_TRUE(Dm->IsConnected());
    EXPECT_EQ(Dm->CurrentProjectId(), 1);
    EXPECT_TRUE(Dm->QryEditPage()->CanModify());
    EXPECT_EQ(w.MainTabs()->currentWidget(), w.UploadTab());
    // The preview opens the home page.
    ASSERT_EQ(Recorder.Opened.size(), 1u);
    EXPECT_EQ(Recorder.Opened[0], QUrl::fromLocalFile(QString::fromStdString((Site() / "index.html").string())));
    EXPECT_TRUE(Recorder.Errors.empty());
    EXPECT_TRUE(Recorder.Infos.empty());

    // Without a home page the preview opens the project folder itself.
    ASSERT_TRUE(Dm->QryEditProject()->SetValue("FK_PAGE_ID", QVariant()));
    ASSERT_TRUE(w.RunBuild(true));
    ASSERT_EQ(Recorder.Opened.size(), 2u);
    EXPECT_EQ(Recorder.Opened[1], QUrl::fromLocalFile(QString::fromStdString(Site().string() + "/")));
}

TEST_F(RunBuild, PreviewShowsItemTextTypedJustNow) {
    if (!HaveBuilder()) GTEST_SKIP() << "LoomzBuilder is not built: " << BuiltBuilder();
    // The news list shows each item's text; the second item has none yet.
    const std::string seed = std::string(kSeedSql) +
                             "UPDATE CMS_TEMPLATE SET TEMPLATE_BODY = '<li>%TEXT%</li>' WHERE TEMPLATE_ID = 51;\n"
                             "UPDATE CMS_DATA SET DATA_TEXT = NULL WHERE DATA_ID = 42;\nCOMMIT;\n";
    TMainForm& w = Open(true, seed);
    QApplication::setActiveWindow(&w);
    w.MainTabs()->setCurrentIndex(3);
    w.LowerTabs(3)->setCurrentIndex(0);
    ASSERT_TRUE(Dm->QryEditItem()->Locate("DATA_ID", 42));
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    QTextEdit* text = w.ItemTextEditor()->Editor();
    QTest::mouseClick(text->viewport(), Qt::LeftButton);
    QTest::keyClicks(text, "Typed item words");
    ASSERT_TRUE(text->hasFocus());  // still typing when the preview starts
    ASSERT_TRUE(w.RunBuild(true)) << w.LastBuild().Output.toStdString() << w.LastBuild().Errors.toStdString();
    const std::string page = ReadFileBytes(Site() / "index.html");
    EXPECT_NE(page.find("Typed item words"), std::string::npos) << page;
    EXPECT_EQ(Text("select data_text from CMS_DATA where data_id = 42").rfind("{\\rtf1", 0), 0u);
    EXPECT_TRUE(Recorder.Errors.empty());
}

TEST_F(RunBuild, FailingBuildIsReportedAsFailed) {
    if (!HaveBuilder()) GTEST_SKIP() << "LoomzBuilder is not built: " << BuiltBuilder();
    TMainForm& w = Open(true);
    Exec("update CMS_PAGE set page_name = '../evil.html' where page_id = 13");
    EXPECT_FALSE(w.RunBuild(true));
    EXPECT_EQ(w.LastBuild().ExitCode, 1);
    ASSERT_EQ(Recorder.Infos.size(), 1u);
    EXPECT_TRUE(Recorder.Infos[0].startsWith("Build failed|Build failed (exit status 1)."));
    EXPECT_TRUE(Recorder.Infos[0].contains("../evil.html")) << Recorder.Infos[0].toStdString();
    EXPECT_TRUE(Recorder.Opened.empty());                             // no preview of a failed build
    EXPECT_FALSE(w.findChild<QLabel*>("DesktopAlert")->isVisible());  // and no "Build complete"
    EXPECT_FALSE(std::filesystem::exists(Root() / "www" / "evil.html"));
    EXPECT_TRUE(Dm->IsConnected());
    EXPECT_TRUE(Dm->QryEditPage()->CanModify());
}

TEST_F(RunBuild, ClosingTheWindowCanStopABuilderThatHangs) {
    // A builder that never ends (the real one cannot be made to hang).
    std::ofstream(Bin() / "LoomzBuilder") << "#!/bin/sh\nexec sleep 60\n";
    std::filesystem::permissions(Bin() / "LoomzBuilder", std::filesystem::perms::owner_all);
    TMainForm& w = Open(false);
    Recorder.Answer = false;
    QTimer::singleShot(100, &w, [&] { EXPECT_FALSE(w.close()); });  // "No": the build goes on
    QTimer::singleShot(300, &w, [&] {
        Recorder.Answer = true;
        EXPECT_FALSE(w.close());  // "Yes": stopped, the window closes after the build step
    });
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(w.RunBuild(false));
    EXPECT_LT(timer.elapsed(), 45000);  // the stand-in would sleep 60 s
    EXPECT_TRUE(w.LastBuild().Stopped);
    EXPECT_EQ(Recorder.Questions.size(), 2u);
    EXPECT_TRUE(Recorder.Infos.empty());  // no "Build failed" for a stop the user asked for
    EXPECT_TRUE(Dm->IsConnected());       // the database was reopened before closing
    QApplication::processEvents();
    EXPECT_FALSE(w.isVisible());
}

TEST_F(RunBuild, ProblemsBeforeTheBuilderRuns) {
    static const struct {
        const char* Title;
        const char* Builder;      // content of bin/LoomzBuilder; nullptr = none
        const char* ProjectName;  // nullptr = keep
        const char* Message;
    } kCases[] = {
        {"no builder", nullptr, nullptr, "The site builder could not be started:"},
        {"builder not executable", "not a program", nullptr, "The site builder could not be started:"},
        {"name leaves the www folder", nullptr, "../../outside", "cannot name an output folder"},
        {"empty name", nullptr, "", "cannot name an output folder"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.Title);
        Window.reset();
        Dm.reset();
        std::filesystem::remove(DatabaseFile());
        std::filesystem::remove(Bin() / "LoomzBuilder");
        Recorder.Errors.clear();
        if (c.Builder) {
            std::ofstream(Bin() / "LoomzBuilder") << c.Builder;
        }
        // A name the editor would refuse can still come with the database.
        const std::string seed =
            std::string(kSeedSql) + (c.ProjectName ? "UPDATE CMS_PROJECT SET PROJECT_NAME = '" +
                                                         std::string(c.ProjectName) + "' WHERE PROJECT_ID = 1;"
                                                   : std::string());
        TMainForm& w = Open(false, seed);
        EXPECT_FALSE(w.RunBuild(false));
        ASSERT_EQ(Recorder.Errors.size(), 1u);
        EXPECT_TRUE(Recorder.Errors[0].contains(c.Message)) << Recorder.Errors[0].toStdString();
        EXPECT_TRUE(Recorder.Opened.empty());
        EXPECT_TRUE(Dm->DatabaseAvailable());
        EXPECT_FALSE(std::filesystem::exists(Root().parent_path() / "outside"));
    }
}

}  // namespace
}  // namespace kl::test
