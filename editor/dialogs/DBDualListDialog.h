// TDBDualListDialog: one assignment dialog. Two statements give the entries
// not assigned (SourceQuery) and assigned (DestQuery), each row an integer id
// and a text; the user moves entries between the two lists of a
// TDualListWindow, and after OK Lists() tells what to delete and insert.
//
// The window shows a TDualLists (which holds the list logic without a
// window): two multi-select lists with a filter field each, the buttons
// ">", ">>", "<", "<<", double-click, drag and drop, Enter to move the
// selection across, OK and Cancel.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "db/firebird/FbDatabase.h"
#include "editor/data/DualLists.h"

class QLineEdit;
class QListView;
class QPushButton;
class QSortFilterProxyModel;

namespace kl {

class TDualListModel;

// The dialog's window. It works on its own copy of the lists.
class TDualListWindow : public QDialog {
    Q_OBJECT
public:
    TDualListWindow(TDualLists lists, QWidget* parent = nullptr);
    ~TDualListWindow() override;

    [[nodiscard]] const TDualLists& Lists() const { return FLists; }
    [[nodiscard]] QListView* ListView(TListSide side) const;
    [[nodiscard]] QLineEdit* FilterEdit(TListSide side) const;
    // ">" and ">>" (lsSource), "<" and "<<" (lsDest).
    [[nodiscard]] QPushButton* MoveButton(TListSide from, bool all) const;

    // Moves the selected entries shown in one list across; they stay selected there.
    void MoveSelected(TListSide from);
    // Moves every entry the list shows (all of them without a filter).
    void MoveAllShown(TListSide from);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TSide {
        TDualListModel* Model = nullptr;
        QSortFilterProxyModel* Proxy = nullptr;
        QListView* View = nullptr;
        QLineEdit* Filter = nullptr;
        QPushButton* Move = nullptr;
        QPushButton* MoveAll = nullptr;
    };
    [[nodiscard]] const TSide& Side(TListSide side) const { return side == TListSide::lsSource ? FSource : FDest; }
    void Moved(TListSide from, const std::vector<int>& landed);
    void UpdateButtons();

    TDualLists FLists;
    TSide FSource, FDest;
};

class TDBDualListDialog {
public:
    using TParams = std::vector<std::pair<std::string, int32_t>>;

    // `database` must outlive the dialog.
    explicit TDBDualListDialog(TFbDatabase& database) : FDatabase(database) {}

    std::string SourceQuery;  // rows not assigned: id, text
    std::string DestQuery;    // rows assigned: id, text
    TParams SourceParams, DestParams;
    QString Title;
    QWidget* Parent = nullptr;

    // Fills the lists from both statements (one read transaction), shows the
    // window through `runModal` (true when the user pressed OK) and returns
    // whether it was confirmed; only then does Lists() hold the result.
    // Database errors throw EKestError before anything is shown.
    bool Execute(const std::function<bool(QDialog&)>& runModal);
    [[nodiscard]] const TDualLists& Lists() const { return FLists; }

private:
    TFbDatabase& FDatabase;
    TDualLists FLists;
};

}  // namespace kl
