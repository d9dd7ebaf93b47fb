// TEditItemLinksForm: the item-link picker. It lists every collection item
// of the current project (QryAllCollectionItems) and links the collection
// item selected on the "Collection Items" tab to the row the user
// double-clicks or presses Enter on; the window stays open for more.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QTableView;

namespace kl {

class Tdm1;

class TEditItemLinksForm : public QDialog {
    Q_OBJECT
public:
    // `dm` must outlive the window.
    TEditItemLinksForm(Tdm1& dm, QWidget* parent = nullptr);
    ~TEditItemLinksForm() override;

    // Loads the project's collection items into the grid and names the
    // item the links go from. Throws EKestError on database errors.
    void Open();
    // Closes the list again (the picker is done).
    void Release();
    // Links to the grid's current row and says so in a line of the log.
    void AddCurrent();

    [[nodiscard]] QTableView* Grid() const { return FGrid; }
    [[nodiscard]] QLineEdit* FilterEdit() const { return FFilter; }
    [[nodiscard]] QLabel* MasterLabel() const { return FMaster; }
    [[nodiscard]] QListWidget* Log() const { return FLog; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyFilter(const QString& text);

    Tdm1& FDm;
    QLabel* FMaster;
    QLineEdit* FFilter;
    QTableView* FGrid;
    QListWidget* FLog;
};

}  // namespace kl
