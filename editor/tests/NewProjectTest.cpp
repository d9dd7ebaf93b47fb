// The new-project wizard and the names it accepts, on a real database.
#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QLineEdit>

#include "MainWindowFixture.h"
#include "editor/data/NameChecks.h"
#include "editor/dialogs/NewProjectWizard.h"

namespace kl::test {
namespace {

// Each wizard run is scripted with Play before the NewProject action is triggered; the run itself
// happens inside that trigger.
class NewProject : public TMainWindowFixture {
protected:
    // Plays one run of the wizard with `play` and returns whether it finished.
    void Play(std::function<void(TNewProjectWiz&)> play) {
        // Recorder.Modal is handed the dialog to run; this lambda shows the dialog, plays the
        // script, and reports Accepted as a finished run.
        Recorder.Modal = [play](QDialog& dialog) {
            // A reference dynamic_cast throws std::bad_cast if any other kind of dialog reaches
            // this point.
            auto& wizard = dynamic_cast<TNewProjectWiz&>(dialog);
            wizard.show();
            QApplication::setActiveWindow(&wizard);
            play(wizard);
            // The result is read while the wizard is still shown; it is hidden afterwards so the
            // next run can show it again.
            const bool finished = wizard.result() == QDialog::Accepted;
            wizard.hide();
            return finished;
        };
    }
    static void Click(TNewProjectWiz& wizard, QWizard::WizardButton which) {
        QTest::mouseClick(wizard.button(which), Qt::LeftButton);
    }
    // Ctrl+A followed by Backspace clears the field the way a user would; TypeText then sends
    // characters beyond ASCII as text-only key events.
    static void Retype(QLineEdit* edit, const QString& text) {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Backspace);
        TypeText(edit, text);
    }
    int32_t Projects() const { return Count("select count(*) from cms_project"); }
};

TEST(NameChecks, ProjectAndPageNames) {
    // The taken name " Other " has spaces and mixed case; names are compared trimmed and without
    // regard to case, and the message quotes the trimmed stored name "Other".
    const QStringList taken = {"Demo Site", " Other "};
    static const struct {
        const char* Name;
        const char* ProjectProblem;  // part of the message; "" when accepted
        const char* PageProblem;
    } kCases[] = {
        {"My Site", "", ""},
        {"  Padded  ", "", ""},
        {"Caf\xc3\xa9", "", ""},
        {"", "is empty", "is empty"},
        {"   ", "is empty", "is empty"},
        {".", "cannot be a project name", "cannot be a page name"},
        {" .. ", "cannot be a project name", "cannot be a page name"},
        {"a/b", "\"/\" or \"\\\"", "\"/\" or \"\\\""},
        {"a\\b", "\"/\" or \"\\\"", "\"/\" or \"\\\""},
        {"tab\there", "control characters", "control characters"},
        {"line\nbreak", "control characters", "control characters"},
        {"\xc5\x90z", "cannot hold the character \"\xc5\x90\"", "cannot hold the character"},
        {"demo site", "already a project named \"Demo Site\"", ""},
        {" OTHER", "already a project named \"Other\"", ""},
    };
    // An empty expected text means the name is accepted; contains("") is always true, so the
    // second check only has force when a problem is expected.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.Name);
        const QString name = QString::fromUtf8(c.Name);
        const QString project = ProjectNameProblem(name, taken);
        const QString page = PageNameProblem(name);
        EXPECT_EQ(project.isEmpty(), *c.ProjectProblem == 0) << project.toStdString();
        EXPECT_TRUE(project.contains(QString::fromUtf8(c.ProjectProblem))) << project.toStdString();
        EXPECT_EQ(page.isEmpty(), *c.PageProblem == 0) << page.toStdString();
        EXPECT_TRUE(page.contains(QString::fromUtf8(c.PageProblem))) << page.toStdString();
    }
}

TEST_F(NewProject, FinishWithTheInitialTexts) {
    Open();
    // The run starts on tab 2; a finished wizard switches the main tabs to tab 0.
    Window->MainTabs()->setCurrentIndex(2);
    Play([](TNewProjectWiz& wizard) {
        EXPECT_EQ(wizard.currentId(), TNewProjectWiz::kProjectPage);
        EXPECT_EQ(QApplication::focusWidget(), wizard.EditProject());
        // Enter in the project name field acts as Next, and the focus moves to the page name
        // field.
        QTest::keyClick(wizard.EditProject(), Qt::Key_Return);  // Enter means Next
        EXPECT_EQ(wizard.currentId(), TNewProjectWiz::kPagePage);
        EXPECT_EQ(QApplication::focusWidget(), wizard.EditPage());
        QTest::keyClick(wizard.EditPage(), Qt::Key_Return);  // and Finish
    });
    Window->NewProject()->trigger();
    Idle();
    // The default texts produce the project "New Project", whose home page is index.html with the
    // project name as its title.
    ASSERT_EQ(Count("select count(*) from cms_project where project_name = 'New Project'"), 1);
    EXPECT_EQ(Text("select p.page_name || '|' || p.page_title from cms_project j join cms_page p on "
                   "p.page_id = j.fk_page_id and p.fk_project_id = j.project_id where j.project_name = 'New Project'"),
              "index.html|New Project");
    EXPECT_EQ(Dm->QryEditProject()->AsString("PROJECT_NAME"), "New Project");
    // The new project becomes current, and its lists hold only its home page.
    EXPECT_EQ(Dm->QryEditPage()->RecordCount(), 1);
    EXPECT_EQ(Window->MainTabs()->currentIndex(), 0);
    EXPECT_TRUE(Recorder.Errors.empty());
}

TEST_F(NewProject, CancelOrClosingCreatesNothing) {
    Open();
    const std::function<void(TNewProjectWiz&)> kEnds[] = {
        [](TNewProjectWiz& w) { Click(w, QWizard::CancelButton); },
        [](TNewProjectWiz& w) { w.close(); },
        [](TNewProjectWiz& w) {
            Click(w, QWizard::NextButton);
            QTest::keyClick(w.EditPage(), Qt::Key_Escape);
        },
    };
    for (const auto& end : kEnds) {
        Play(end);
        Window->NewProject()->trigger();
        // The seed has two projects, so none of the three endings adds a row.
        EXPECT_EQ(Projects(), 2);
    }
    // The run ended on the page name page and the next one opens there.
    EXPECT_EQ(Dm->NewProjectWiz().currentId(), TNewProjectWiz::kPagePage);
    EXPECT_EQ(Recorder.ModalRuns, 3);
}

TEST_F(NewProject, ASecondRunKeepsTheTextsAndRefusesTheTakenName) {
    Open();
    Play([](TNewProjectWiz& w) {
        Retype(w.EditProject(), "alpha");
        Click(w, QWizard::NextButton);
        // A page name with surrounding spaces is accepted and stored trimmed, as the query below
        // shows.
        Retype(w.EditPage(), " home.html ");
        Click(w, QWizard::FinishButton);
    });
    Window->NewProject()->trigger();
    EXPECT_EQ(Text("select p.page_name from cms_project j join cms_page p on p.page_id = j.fk_page_id "
                   "where j.project_name = 'alpha'"),
              "home.html");
    // The second run finds the texts of the first run still in the fields.
    Play([](TNewProjectWiz& w) {
        // The name just used is taken: said at once, and Next stays on the page.
        EXPECT_EQ(w.currentId(), TNewProjectWiz::kProjectPage);
        EXPECT_EQ(w.EditProject()->text(), "alpha");
        EXPECT_TRUE(w.ProjectError()->text().contains("already a project named \"alpha\""));
        // Next stays enabled even though the name is taken, but clicking it keeps the wizard on
        // the same page.
        EXPECT_TRUE(w.button(QWizard::NextButton)->isEnabled());
        Click(w, QWizard::NextButton);
        EXPECT_EQ(w.currentId(), TNewProjectWiz::kProjectPage);
        EXPECT_EQ(QApplication::focusWidget(), w.EditProject());
        // Names differing only in case are refused.
        Retype(w.EditProject(), "ALPHA");  // case does not make it another folder
        EXPECT_FALSE(w.ProjectError()->text().isEmpty());
        Retype(w.EditProject(), "beta");
        EXPECT_TRUE(w.ProjectError()->text().isEmpty());
        QTest::keyClick(w.EditProject(), Qt::Key_Return);
        // The field keeps the text as it was typed, spaces included; only the stored name is
        // trimmed.
        EXPECT_EQ(w.EditPage()->text(), " home.html ");  // the first run's page name
        Retype(w.EditPage(), "a/b.html");
        // Finish is refused because of the slash, so the wizard stays on the page name page.
        Click(w, QWizard::FinishButton);  // refused: stays
        EXPECT_EQ(w.currentId(), TNewProjectWiz::kPagePage);
        EXPECT_FALSE(w.PageError()->text().isEmpty());
        Retype(w.EditPage(), "b.html");
        Click(w, QWizard::FinishButton);
    });
    Window->NewProject()->trigger();
    EXPECT_EQ(Count("select count(*) from cms_project where project_name = 'beta'"), 1);
    // Two seeded projects plus alpha and beta make four.
    EXPECT_EQ(Projects(), 4);
}

TEST_F(NewProject, TheFirstProjectOfAnEmptyDatabase) {
    Open("");
    EXPECT_EQ(Dm->CurrentProjectId(), -1);
    Play([](TNewProjectWiz& w) {
        // CustomButton2 jumps straight to the last page, so Finish uses both default names.
        Click(w, QWizard::CustomButton2);  // To Last Page
        Click(w, QWizard::FinishButton);
    });
    Window->NewProject()->trigger();
    Idle();
    EXPECT_EQ(Projects(), 1);
    EXPECT_EQ(Count("select count(*) from cms_page"), 1);
    EXPECT_EQ(Dm->QryEditProject()->AsString("PROJECT_NAME"), "New Project");
    EXPECT_EQ(Dm->QryEditPage()->AsString("PAGE_NAME"), "index.html");
    // Once a project exists, the main tabs that the empty database kept hidden are shown.
    EXPECT_TRUE(Window->MainTabs()->isVisible());
}

TEST_F(NewProject, AFailingPageInsertLeavesNoRow) {
    // The appended trigger raises an exception on every insert into CMS_PAGE, so creating the home
    // page always fails.
    Open(std::string(kSeedSql) + R"SQL(
CREATE EXCEPTION KL_NO_PAGE 'pages are refused';
COMMIT;
SET TERM ^ ;
CREATE TRIGGER KL_REFUSE_PAGE FOR CMS_PAGE BEFORE INSERT AS
BEGIN
  EXCEPTION KL_NO_PAGE;
END^
SET TERM ; ^
)SQL");
    Play([](TNewProjectWiz& w) {
        Retype(w.EditProject(), "Doomed");
        Click(w, QWizard::NextButton);
        Click(w, QWizard::FinishButton);
    });
    Window->NewProject()->trigger();
    // The project row does not remain either: the count is still the seed's two.
    EXPECT_EQ(Projects(), 2);
    ASSERT_EQ(Recorder.Errors.size(), 1u);
    // The database's own message reaches the error the user sees.
    EXPECT_TRUE(Recorder.Errors[0].contains("pages are refused")) << Recorder.Errors[0].toStdString();
    // The wizard keeps the typed name, so the user can try again without retyping it.
    EXPECT_EQ(Dm->NewProjectWiz().EditProject()->text(), "Doomed");
    // The project that was current before the failed run stays current.
    EXPECT_EQ(Dm->CurrentProjectId(), 1);
}

TEST_F(NewProject, HelpTellsAboutTheNames) {
    Open();
    Play([](TNewProjectWiz& w) { Click(w, QWizard::HelpButton); });
    Window->NewProject()->trigger();
    ASSERT_EQ(Recorder.Infos.size(), 1u);
    // The help text names the folder layout that the project name becomes part of.
    EXPECT_TRUE(Recorder.Infos[0].contains("www/<project name>/"));
}

TEST_F(NewProject, RenamingAProjectFollowsTheSameRules) {
    // Two old projects whose names differ only in case.
    Open(std::string(kSeedSql) + "UPDATE CMS_PROJECT SET PROJECT_NAME = 'DEMO SITE' WHERE PROJECT_ID = 2;");
    TDataSet* projects = Dm->QryEditProject();
    ASSERT_TRUE(projects->Locate("PROJECT_ID", 1));
    // Another column of such a project can still be changed.
    ASSERT_TRUE(projects->SetString("REMOTE_ROOT", "http://example.org/new/"));
    EXPECT_TRUE(projects->Post());
    static const struct {
        const char* Name;
        const char* Problem;  // "" when accepted
    } kCases[] = {
        {"demo site", "already a project named \"DEMO SITE\""},
        {" ", "is empty"},
        {"up/down", "\"/\" or \"\\\""},
        {"Demo Site 2", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.Name);
        Recorder.Errors.clear();
        ASSERT_TRUE(projects->SetString("PROJECT_NAME", c.Name));
        // A refused Post returns false and records exactly one error; Cancel then restores the row
        // before the next case.
        const bool posted = projects->Post();
        EXPECT_EQ(posted, *c.Problem == 0);
        if (!posted) {
            ASSERT_EQ(Recorder.Errors.size(), 1u);
            EXPECT_TRUE(Recorder.Errors[0].contains(QString::fromUtf8(c.Problem))) << Recorder.Errors[0].toStdString();
            projects->Cancel();
        }
    }
    // Only the last accepted name and the earlier URL change are stored.
    EXPECT_EQ(Text("select project_name || '|' || remote_root from cms_project where project_id = 1"),
              "Demo Site 2|http://example.org/new/");
}

}  // namespace
}  // namespace kl::test
