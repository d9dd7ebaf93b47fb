// TNewProjectWiz: the new-project wizard (welcome, project name, page
// name). It is made once and kept hidden between runs: its texts and the
// page it was left on stay, so a second run offers what the first entered.
// Each name page shows why a name is refused while it is typed; Next and
// Finish stay enabled and, for a refused name, keep the page and put the
// focus back in the field.
#pragma once

#include <QString>
#include <QWizard>
#include <functional>

class QLabel;
class QLineEdit;

namespace kl {

class TNewProjectWiz : public QWizard {
    Q_OBJECT
public:
    enum TPageId { kWelcomePage = 0, kProjectPage = 1, kPagePage = 2 };

    explicit TNewProjectWiz(QWidget* parent = nullptr);
    ~TNewProjectWiz() override;

    // Why a name is refused (empty: accepted). Unset: every name is taken.
    std::function<QString(const QString&)> CheckProjectName;
    std::function<QString(const QString&)> CheckPageName;
    // The help button.
    std::function<void()> OnHelp;
    [[nodiscard]] static QString HelpText();

    [[nodiscard]] QLineEdit* EditProject() const { return FEditProject; }
    [[nodiscard]] QLineEdit* EditPage() const { return FEditPage; }
    [[nodiscard]] QLabel* ProjectError() const { return FProjectError; }
    [[nodiscard]] QLabel* PageError() const { return FPageError; }

    void ToStartPage();
    // Goes forward page by page; stops at a page whose name is refused.
    void ToLastPage();
    // Where a new run begins: the project name page.
    void ToProjectPage();
    // Shows the current verdict on both names.
    void UpdateErrors();

    // Cancel and closing keep the page and the texts (no reset).
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FocusField();

    QLineEdit* FEditProject = nullptr;
    QLineEdit* FEditPage = nullptr;
    QLabel* FProjectError = nullptr;
    QLabel* FPageError = nullptr;
};

}  // namespace kl
