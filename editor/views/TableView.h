// TTableView, the ITableView of the editor's relation grids.
#pragma once

#include <QPointer>
#include <QTableView>

#include "editor/views/ITableView.h"

namespace kl {

class TTableView final : public ITableView {
public:
    TTableView() = default;
    TTableView(TDataSet* dataSet, QTableView* grid) : FDataSet(dataSet), FGrid(grid) {}

    [[nodiscard]] TDataSet* GetDataSet() const override { return FDataSet; }
    void SetDataSet(TDataSet* dataSet) override { FDataSet = dataSet; }
    [[nodiscard]] QTableView* GetGrid() const override { return FGrid; }
    void SetGrid(QTableView* grid) override { FGrid = grid; }
    void Init() override;
    void Reload(const std::vector<int32_t>& values) override;
    [[nodiscard]] QVariant FieldByName(std::string_view name) const override;

private:
    TDataSet* FDataSet = nullptr;
    QPointer<QTableView> FGrid;  // the grid may go before the view (window before data module)
};

}  // namespace kl
