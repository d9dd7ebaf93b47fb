#include "editor/views/GridHelper.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>
#include <QTableView>
#include <QTimer>

#include "editor/data/DataSet.h"
#include "editor/data/FieldDefaults.h"

namespace kl {
namespace {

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
    for (TField& field : dataSet->Fields()) {
        if (!field.Visible) continue;
        TFieldDef def;
        GetFieldDefault(field, def);
        field.DisplayLabel = def.DisplayLabel;
        field.DisplayWidth = def.DisplayWidth;
    }
    dataSet->FieldsChanged();

    const int charWidth = grid->fontMetrics().averageCharWidth();
    const auto& fields = dataSet->Fields();
    for (int col = 0; col < static_cast<int>(fields.size()); ++col) {
        const TField& field = fields[static_cast<std::size_t>(col)];
        const bool hide = !field.Visible || HiddenLabel(field.Label());
        grid->setColumnHidden(col, hide);
        if (hide) continue;
        grid->setColumnWidth(col, std::max(field.DisplayWidth, 4) * charWidth + 8);
    }
}

namespace {

void SelectRow(QTableView* grid, int row) {
    if (!grid->model() || !grid->selectionModel()) return;
    if (row < 0) {
        grid->selectionModel()->clearSelection();
        return;
    }
    const QModelIndex current = grid->selectionModel()->currentIndex();
    if (current.isValid() && current.row() == row) return;
    const int column = current.isValid() ? current.column() : 0;
    grid->selectionModel()->setCurrentIndex(grid->model()->index(row, column),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

}  // namespace

void BindGrid(QTableView* grid, TDataSet* dataSet) {
    grid->setModel(dataSet);
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, dataSet,
                     [grid = QPointer<QTableView>(grid), dataSet](const QModelIndex& current) {
                         if (!grid || !current.isValid() || current.row() == dataSet->RecNo()) return;
                         if (!dataSet->SetRecNo(current.row()))
                             QTimer::singleShot(0, grid, [grid, dataSet] { SelectRow(grid, dataSet->RecNo()); });
                     });
    QObject::connect(dataSet, &TDataSet::CurrentChanged, grid, [grid](int row) { SelectRow(grid, row); });
    SelectRow(grid, dataSet->RecNo());
}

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
