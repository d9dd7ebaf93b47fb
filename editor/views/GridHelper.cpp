/*
 * Sets up QTableViews over a TDataSet. PrepareGrid copies labels and widths from the field
 * defaults into the fields, then hides technical columns and sizes the rest in average character
 * widths. BindGrid installs a key filter for row commands, sets the model, and keeps the selection
 * model's current row and the data set's record number in step both ways. When the data set
 * refuses a move, the grid goes back to the data set's row. Its modelReset connection reruns
 * PrepareGrid on every reopen, and StyleGrid sets the shared look and edit triggers.
 */
#include "editor/views/GridHelper.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPointer>
#include <QTableView>
#include <QTimer>

#include "editor/data/DataSet.h"
#include "editor/data/FieldDefaults.h"

namespace kl {
namespace {

// Case-sensitive: "FK_ORDER" and "ORDER_ID" are hidden, "Order_id" is not.
bool HiddenLabel(const std::string& label) {
    const auto endsWith = [&](std::string_view suffix) {
        return label.size() >= suffix.size() && label.compare(label.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    return label.rfind("FK_", 0) == 0 || endsWith("_ID") || label == "*";
}

}  // namespace

void PrepareGrid(QTableView* grid) {
    auto* dataSet = grid ? qobject_cast<TDataSet*>(grid->model()) : nullptr;
    if (!dataSet) return;
    // Only visible fields take defaults; FieldsChanged is called once after the loop, not once per
    // field.
    for (TField& field : dataSet->Fields()) {
        if (!field.Visible) continue;
        TFieldDef def;
        GetFieldDefault(field, def);
        field.DisplayLabel = def.DisplayLabel;
        field.DisplayWidth = def.DisplayWidth;
    }
    dataSet->FieldsChanged();

    // Width is DisplayWidth characters, at least 4, plus 8 pixels: DisplayWidth 10 at an average
    // char width of 7 gives 10*7+8 = 78 pixels, and DisplayWidth 2 is raised to 4*7+8 = 36.
    const int charWidth = grid->fontMetrics().averageCharWidth();
    const auto& fields = dataSet->Fields();
    for (int col = 0; col < static_cast<int>(fields.size()); ++col) {
        const TField& field = fields[static_cast<std::size_t>(col)];
        // The hidden flag is set for every column on each run, so a column hidden before a reopen
        // shows again if its new field is visible.
        const bool hide = !field.Visible || HiddenLabel(field.Label());
        grid->setColumnHidden(col, hide);
        if (hide) continue;
        grid->setColumnWidth(col, std::max(field.DisplayWidth, 4) * charWidth + 8);
    }
}

namespace {

// Makes `row` current, keeping the current column (0 when there is none) and selecting the whole
// row; a negative row only clears the selection.
void SelectRow(QTableView* grid, int row) {
    if (!grid->model() || !grid->selectionModel()) return;
    if (row < 0) {
        grid->selectionModel()->clearSelection();
        return;
    }
    const QModelIndex current = grid->selectionModel()->currentIndex();
    // When the row is already current, the current cell stays where the user left it.
    if (current.isValid() && current.row() == row) return;
    const int column = current.isValid() ? current.column() : 0;
    grid->selectionModel()->setCurrentIndex(grid->model()->index(row, column),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

}  // namespace

namespace {

// The keys of a data grid: Insert adds a row, Ctrl+Delete deletes it (the
// list asks first), Down on the last row appends one, Esc cancels the
// row's edit and Enter posts it (F2 opens the cell editor, as in any view).
// A cell editor that is open gets its keys first.
class TGridKeys : public QObject {
public:
    // Parented to the grid, so the filter is deleted with it.
    TGridKeys(QTableView* grid, TDataSet* dataSet, std::function<void(const QString&)> onError)
        : QObject(grid), FGrid(grid), FDataSet(dataSet), FOnError(std::move(onError)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only key presses sent to the grid itself are handled; every other event passes
        // untouched.
        if (watched != FGrid || event->type() != QEvent::KeyPress) return false;
        // A throwing data set command goes to FOnError and its key is still consumed, so the
        // exception never leaves the Qt event handler.
        try {
            return HandleKey(static_cast<QKeyEvent*>(event));
        } catch (const std::exception& e) {
            if (FOnError) FOnError(QString::fromLocal8Bit(e.what()));
            return true;
        }
    }

private:
    bool HandleKey(const QKeyEvent* key) {
        // Keys a cell editor passes on are not the grid's.
        if (QApplication::focusWidget() != FGrid) return false;
        // Keypad keys carry KeypadModifier, so removing it makes keypad Enter or Insert count as
        // unmodified.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        // With a list that cannot be modified, every key is left to the view.
        if (!FDataSet->CanModify()) return false;
        switch (key->key()) {
            case Qt::Key_Insert:
                if (mods != Qt::NoModifier) return false;
                FDataSet->Append();
                return true;
            case Qt::Key_Delete:
                if (mods != Qt::ControlModifier) return false;
                // Ctrl+Delete is consumed even on an empty list.
                if (FDataSet->RecordCount() > 0) FDataSet->Delete();
                return true;
            case Qt::Key_Down:
                // RecNo counts from 0, so with 5 records only RecNo 4 appends; on RecNo 3 the view
                // moves down as usual.
                if (mods != Qt::NoModifier || FDataSet->RecNo() != FDataSet->RecordCount() - 1) return false;
                // A new row nobody typed into yet is not followed by another.
                if (FDataSet->State() == TDataSetState::dsInsert) return true;
                FDataSet->Append();
                return true;
            case Qt::Key_Escape:
                // Esc and Enter reach the view when no row is being edited.
                if (!FDataSet->Editing()) return false;
                FDataSet->Cancel();
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                if (!FDataSet->Editing()) return false;
                FDataSet->Post();
                return true;
            default:
                return false;
        }
    }

    QTableView* FGrid;
    TDataSet* FDataSet;
    std::function<void(const QString&)> FOnError;
};

}  // namespace

void BindGrid(QTableView* grid, TDataSet* dataSet, std::function<void(const QString&)> onError) {
    // setModel must run before the connection below, which uses the selection model the view has
    // after it.
    grid->installEventFilter(new TGridKeys(grid, dataSet, std::move(onError)));
    grid->setModel(dataSet);
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, dataSet,
                     [grid = QPointer<QTableView>(grid), dataSet](const QModelIndex& current) {
                         // A change that already matches RecNo comes from SelectRow after the data
                         // set moved first, so nothing is done.
                         if (!grid || !current.isValid() || current.row() == dataSet->RecNo()) return;
                         // When the data set refuses the move, the grid goes back to RecNo on the
                         // next event-loop pass, not inside the selection model's own signal; the
                         // QPointer skips this if the grid is gone.
                         if (!dataSet->SetRecNo(current.row()))
                             QTimer::singleShot(0, grid, [grid, dataSet] { SelectRow(grid, dataSet->RecNo()); });
                     });
    // The other direction: a record move in the data set selects the matching grid row.
    QObject::connect(dataSet, &TDataSet::CurrentChanged, grid, [grid](int row) { SelectRow(grid, row); });
    // A reopened list has new fields: titles, widths and hidden columns come
    // back with every reopen, whoever reopened it.
    QObject::connect(dataSet, &QAbstractItemModel::modelReset, grid, [grid] { PrepareGrid(grid); });
    // Starts the grid on the data set's current record.
    SelectRow(grid, dataSet->RecNo());
}

// Keys that TGridKeys does not consume reach the view, where any key, F2 or a double-click opens
// the cell editor.
void StyleGrid(QTableView* grid) {
    grid->verticalHeader()->setDefaultSectionSize(19);
    grid->verticalHeader()->setMinimumSectionSize(17);
    grid->verticalHeader()->hide();
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setAlternatingRowColors(true);
    grid->setMouseTracking(true);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
}

}  // namespace kl
