// Tdm1: new projects from the wizard, and the rules project names follow.
#include <QLineEdit>

#include "common/Cp1252.h"
#include "editor/DataModule.h"
#include "editor/data/NameChecks.h"
#include "editor/dialogs/NewProjectWizard.h"

namespace kl {
namespace {

QString FromCp1252(const std::string& bytes) { return QString::fromStdU16String(Cp1252ToUtf16(bytes)); }
std::string ToCp1252(const QString& text) { return Utf16ToCp1252(text.toStdU16String()); }

// A refused name, told to the user as it is (no "exception" wording).
class ENameRefused : public EKestError {
public:
    using EKestError::EKestError;
};

// Writes the project, its home page and the link between them; all three
// or, when anything fails, none. Returns the new project's id.
int32_t CreateProject(TFbDatabase& database, const QString& projectName, const QString& pageName) {
    database.Connect();
    TFbTransaction transaction(database, TFbTransactionKind::ftReadWrite);
    {
        // What the database holds now decides, not the list the editor read.
        TFbQuery names(database, transaction, "select project_name from CMS_PROJECT");
        names.Execute();
        QStringList taken;
        while (names.Fetch()) taken << FromCp1252(names.AsText(0));
        names.Close();
        QString problem = ProjectNameProblem(projectName, taken);
        if (problem.isEmpty()) problem = PageNameProblem(pageName);
        if (!problem.isEmpty()) throw ENameRefused(problem.toStdString());
    }
    const int32_t projectId = GenId(database, transaction, "CMS_PROJECT_id");
    const int32_t pageId = GenId(database, transaction, "CMS_PAGE_id");
    TFbQuery project(database, transaction,
                     "insert into CMS_PROJECT (PROJECT_ID, PROJECT_NAME) values (:project_id, :project_name)");
    project.SetInteger("project_id", projectId);
    project.SetText("project_name", ToCp1252(projectName));
    project.Execute();
    // The page is written directly: on an empty database the page list is not open yet.
    TFbQuery page(database, transaction,
                  "insert into CMS_PAGE (PAGE_ID, FK_PROJECT_ID, PAGE_NAME, PAGE_TITLE) "
                  "values (:page_id, :project_id, :page_name, :page_title)");
    page.SetInteger("page_id", pageId);
    page.SetInteger("project_id", projectId);
    page.SetText("page_name", ToCp1252(pageName));
    page.SetText("page_title", ToCp1252(projectName));
    page.Execute();
    TFbQuery home(database, transaction, "update CMS_PROJECT set FK_PAGE_ID=:page_id where PROJECT_ID=:project_id");
    home.SetInteger("page_id", pageId);
    home.SetInteger("project_id", projectId);
    home.Execute();
    transaction.Commit();
    return projectId;
}

}  // namespace

QString Tdm1::ProjectNameError(const QString& name, int32_t exceptId) const {
    QStringList others;
    if (FQryEditProject->Active()) {
        const int idField = FQryEditProject->FindField("PROJECT_ID");
        const int nameField = FQryEditProject->FindField("PROJECT_NAME");
        for (int r = 0; r < FQryEditProject->RecordCount(); ++r) {
            if (FQryEditProject->Value(r, idField).toInt() == exceptId) continue;
            others << FromCp1252(FQryEditProject->Value(r, nameField).toByteArray().toStdString());
        }
    }
    return ProjectNameProblem(name, others);
}

void Tdm1::InstallProjectNameCheck() {
    // Only a name changed in this edit is checked: rows read as they are
    // (say two old projects sharing a name) can still get another URL.
    connect(FQryEditProject, &TDataSet::FieldValueChanged, this, [this](int field) {
        if (field == FQryEditProject->FindField("PROJECT_NAME")) FProjectNameEdited = true;
    });
    connect(FQryEditProject, &TDataSet::StateChanged, this, [this] {
        if (!FQryEditProject->Editing()) FProjectNameEdited = false;
    });
    FQryEditProject->BeforePost = [this](TDataSet& ds) {
        if (!FProjectNameEdited) return true;
        const QString problem = ProjectNameError(ds.AsString("PROJECT_NAME"), ds.AsInteger("PROJECT_ID", -1));
        if (problem.isEmpty()) return true;
        FPrompts.ShowError(problem);
        return false;
    };
}

TNewProjectWiz& Tdm1::NewProjectWiz() {
    if (!FNewProjectWiz) {
        FNewProjectWiz = std::make_unique<TNewProjectWiz>();
        FNewProjectWiz->CheckProjectName = [this](const QString& name) { return ProjectNameError(name); };
        FNewProjectWiz->CheckPageName = [](const QString& name) { return PageNameProblem(name); };
        FNewProjectWiz->OnHelp = [this] {
            if (FPrompts.ShowInfo) FPrompts.ShowInfo(tr("New Project"), TNewProjectWiz::HelpText());
        };
    }
    return *FNewProjectWiz;
}

bool Tdm1::NewProjectFromWizard() {
    if (!FAvailable || !PostPendingEdits()) return false;
    TNewProjectWiz& wizard = NewProjectWiz();
    if (FDialogParent) wizard.move(FDialogParent->geometry().center() - wizard.rect().center());
    wizard.setResult(QDialog::Rejected);
    if (!RunModal(wizard)) return false;
    const QString projectName = wizard.EditProject()->text().trimmed();
    const QString pageName = wizard.EditPage()->text().trimmed();
    int32_t id = -1;
    try {
        id = CreateProject(*FDatabase, projectName, pageName);
    } catch (const ENameRefused& e) {
        FPrompts.ShowError(QString::fromUtf8(e.what()));
        return false;
    } catch (const std::exception& e) {
        FPrompts.ShowError(tr("The project could not be created; nothing was written.") + QLatin1Char('\n') +
                           QString::fromLocal8Bit(e.what()));
        return false;
    }
    // The next run starts at the project name, which is now taken.
    wizard.ToProjectPage();
    OpenProjectList(id);
    return true;
}

}  // namespace kl
