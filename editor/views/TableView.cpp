/*
 * Binds a data set to a read-only grid, reopens the data set with positional integer parameters
 * while the grid's repainting is paused, and reads field values; a missing data set or grid is
 * tolerated.
 */
#include "editor/views/TableView.h"

#include <QTableView>

#include "editor/data/DataSet.h"
#include "editor/views/GridHelper.h"

namespace kl {

void TTableView::Init() {
    if (!FGrid || !FDataSet) return;
    BindGrid(FGrid, FDataSet);
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void TTableView::Reload(const std::vector<int32_t>& values) {
    if (!FDataSet) return;
    if (FGrid) FGrid->setUpdatesEnabled(false);
    try {
        FDataSet->Close();
        for (std::size_t i = 0; i < values.size(); ++i) FDataSet->SetParam(static_cast<int>(i), values[i]);
        FDataSet->Open();
    } catch (...) {
        // Repainting is turned back on before rethrowing, so a failed reopen never leaves the grid
        // frozen.
        if (FGrid) FGrid->setUpdatesEnabled(true);
        throw;
    }
    if (FGrid) {
        FGrid->setUpdatesEnabled(true);
        PrepareGrid(FGrid);
    }
}

QVariant TTableView::FieldByName(std::string_view name) const { return FDataSet ? FDataSet->Value(name) : QVariant(); }

}  // namespace kl
