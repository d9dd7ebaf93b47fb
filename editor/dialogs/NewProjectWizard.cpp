/*
 * Asks for a new project's name and its first page's name. It has a welcome page and two TNamePage
 * pages, each checked by a callback that returns an empty string when the name is accepted. The
 * callbacks call the wizard's CheckProjectName and CheckPageName, and a missing one refuses every
 * name. Checks run on each keystroke, when a page is entered, on Next and whenever the wizard is
 * shown. The page-name check also rechecks the project name. The custom buttons jump to the start,
 * or forward as far as the checks allow, and Cancel keeps the wizard on its page.
 */
#include "editor/dialogs/NewProjectWizard.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QWizardPage>

namespace kl {
namespace {

// Page titles stand out: bold, 16 pixels high.
QString TitleText(const QString& title) {
    // The title is HTML-escaped, so a title with "<" or "&" shows literally in the rich-text
    // title.
    return QStringLiteral("<span style=\"font-size:16px; font-weight:bold\">%1</span>").arg(title.toHtmlEscaped());
}

// A page with one name field and the reason it is refused beside it.
class TNamePage final : public QWizardPage {
public:
    // `problem` returns the reason for refusing the field's text. An empty string means the text
    // is accepted.
    TNamePage(const QString& title, const QString& subTitle, const QString& caption, const QString& text,
              std::function<QString()> problem)
        : FProblem(std::move(problem)) {
        setTitle(TitleText(title));
        setSubTitle(subTitle);
        auto* layout = new QGridLayout(this);
        Edit = new QLineEdit(text);
        Error = new QLabel;
        Error->setStyleSheet(QStringLiteral("color: #b00000"));
        Error->setWordWrap(true);
        auto* label = new QLabel(caption);
        label->setBuddy(Edit);
        layout->addWidget(label, 0, 0);
        layout->addWidget(Edit, 1, 0);
        layout->addWidget(Error, 1, 1);
        layout->setColumnStretch(0, 1);
        layout->setColumnStretch(1, 1);
        layout->setRowStretch(2, 1);
    }

    // Shows why the text is refused; true when it is accepted.
    bool Check() {
        const QString problem = FProblem();
        Error->setText(problem);
        return problem.isEmpty();
    }
    bool validatePage() override {
        if (Check()) return true;
        // On refusal the whole text is selected, so typing replaces it.
        Edit->setFocus();
        Edit->selectAll();
        return false;
    }
    // Going back or starting over keeps what was typed.
    void cleanupPage() override {}
    // Entering the page shows the current verdict at once.
    void initializePage() override { Check(); }

    // Public so the wizard can name them and read them in its checks.
    QLineEdit* Edit = nullptr;
    QLabel* Error = nullptr;

private:
    std::function<QString()> FProblem;
};

}  // namespace

TNewProjectWiz::TNewProjectWiz(QWidget* parent) : QWizard(parent) {
    setObjectName(QStringLiteral("NewProjectWiz"));
    setWindowTitle(tr("New Project"));
    resize(613, 404);
    setWizardStyle(QWizard::ModernStyle);
    setTitleFormat(Qt::RichText);
    setOptions(QWizard::HaveHelpButton | QWizard::HaveCustomButton1 | QWizard::HaveCustomButton2);
    setButtonText(QWizard::CustomButton1, tr("To &Start Page"));
    setButtonText(QWizard::CustomButton2, tr("To &Last Page"));
    setButtonText(QWizard::BackButton, tr("< &Back"));
    setButtonText(QWizard::NextButton, tr("&Next >"));
    setButtonText(QWizard::FinishButton, tr("&Finish"));
    setButtonText(QWizard::CancelButton, tr("Cancel"));
    setButtonText(QWizard::HelpButton, tr("&Hilfe"));
    // The jump buttons sit at the left, apart from the usual buttons at the right.
    setButtonLayout({QWizard::CustomButton1, QWizard::CustomButton2, QWizard::Stretch, QWizard::BackButton,
                     QWizard::NextButton, QWizard::FinishButton, QWizard::CancelButton, QWizard::HelpButton});
    for (QWizard::WizardButton b : {QWizard::CustomButton1, QWizard::CustomButton2}) button(b)->setMinimumWidth(85);
    for (QWizard::WizardButton b :
         {QWizard::BackButton, QWizard::NextButton, QWizard::FinishButton, QWizard::CancelButton, QWizard::HelpButton})
        button(b)->setMinimumWidth(75);

    auto* welcome = new QWizardPage;
    welcome->setTitle(TitleText(tr("Welcome")));
    welcome->setSubTitle(tr("This wizard will guide you through the creation of a new Web Project"));
    setPage(kWelcomePage, welcome);

    const auto checked = [](const std::function<QString(const QString&)>& check, const QString& text) {
        // Without a check function every name is refused, so Next and Finish cannot pass
        // unchecked.
        return check ? check(text) : tr("The name cannot be checked.");
    };
    auto* project =
        new TNamePage(tr("Project name"), tr("Choose a name for the new project"), tr("Project name"),
                      tr("New Project"), [this, checked] { return checked(CheckProjectName, FEditProject->text()); });
    FEditProject = project->Edit;
    FEditProject->setObjectName(QStringLiteral("EditProject"));
    FProjectError = project->Error;
    FProjectError->setObjectName(QStringLiteral("ProjectError"));
    setPage(kProjectPage, project);

    auto* page = new TNamePage(tr("Web Page"), tr("Name of a default web page"), tr("Page name"),
                               QStringLiteral("index.html"), [this, checked, project]() -> QString {
                                   // The page name is checked first. Only when it passes is the
                                   // project name checked again, and that call also updates the
                                   // project page's error label.
                                   const QString pageProblem = checked(CheckPageName, FEditPage->text());
                                   if (!pageProblem.isEmpty()) return pageProblem;
                                   // The project name may have been taken since it was accepted.
                                   if (!project->Check())
                                       return tr("The project name is refused: ") + FProjectError->text();
                                   return {};
                               });
    FEditPage = page->Edit;
    FEditPage->setObjectName(QStringLiteral("EditPage"));
    FPageError = page->Error;
    FPageError->setObjectName(QStringLiteral("PageError"));
    setPage(kPagePage, page);

    // Every keystroke rechecks its own page, so the error beside the field is always current.
    connect(FEditProject, &QLineEdit::textChanged, project, [project] { project->Check(); });
    connect(FEditPage, &QLineEdit::textChanged, page, [page] { page->Check(); });
    connect(this, &QWizard::customButtonClicked, this, [this](int which) {
        if (which == QWizard::CustomButton1)
            ToStartPage();
        else if (which == QWizard::CustomButton2)
            ToLastPage();
    });
    connect(this, &QWizard::helpRequested, this, [this] {
        if (OnHelp) OnHelp();
    });
    // Every page change moves the focus to that page's field.
    connect(this, &QWizard::currentIdChanged, this, [this] { FocusField(); });
    // restart goes to the start page and next moves one page on. The wizard opens there, on the
    // project name.
    ToProjectPage();
}

TNewProjectWiz::~TNewProjectWiz() = default;

QString TNewProjectWiz::HelpText() {
    return tr(
        "The project name names the new web project and its output folder: the site is built into "
        "www/<project name>/ beside the program folder, so no two projects may share a name (letter case "
        "does not count), and it may not contain \"/\" or \"\\\".\n\n"
        "The page name is the file name of the project's first page, its home page, for example "
        "index.html. The page gets the project name as its title.");
}

void TNewProjectWiz::ToStartPage() { restart(); }

// Calls next until the page-name page. If a refused name keeps the wizard on its page, the id does
// not change and the loop stops instead of spinning forever.
void TNewProjectWiz::ToLastPage() {
    while (currentId() != kPagePage) {
        const int before = currentId();
        next();
        if (currentId() == before) break;  // a refused name keeps its page
    }
}

void TNewProjectWiz::ToProjectPage() {
    restart();
    next();
}

void TNewProjectWiz::UpdateErrors() {
    for (int id : {kProjectPage, kPagePage})
        if (auto* p = dynamic_cast<TNamePage*>(page(id))) p->Check();
}

// Name pages focus their field. Any other page focuses Next, when that button exists.
void TNewProjectWiz::FocusField() {
    if (currentId() == kProjectPage)
        FEditProject->setFocus();
    else if (currentId() == kPagePage)
        FEditPage->setFocus();
    else if (QAbstractButton* b = button(QWizard::NextButton))
        b->setFocus();
}

void TNewProjectWiz::showEvent(QShowEvent* event) {
    QWizard::showEvent(event);
    // Another project may have taken the name since the last run.
    UpdateErrors();
    FocusField();
}

// Only Rejected bypasses QWizard::done. Every other result goes through it.
void TNewProjectWiz::done(int result) {
    if (result == QDialog::Rejected) {
        QDialog::done(result);  // QWizard would start over and forget the page
        return;
    }
    QWizard::done(result);
}

}  // namespace kl
