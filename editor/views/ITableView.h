// ITableView: a read-only grid over a parameterised statement, refreshed
// with new integer parameter values.
#pragma once

#include <QVariant>
#include <cstdint>
#include <string_view>
#include <vector>

class QTableView;

namespace kl {

class TDataSet;

class ITableView {
public:
    virtual ~ITableView() = default;

    // The source list (not owned by the view; its owner keeps it alive).
    [[nodiscard]] virtual TDataSet* GetDataSet() const = 0;
    virtual void SetDataSet(TDataSet* dataSet) = 0;
    // The grid (not owned).
    [[nodiscard]] virtual QTableView* GetGrid() const = 0;
    virtual void SetGrid(QTableView* grid) = 0;
    // Binds the grid to the list. Call once, after SetDataSet and SetGrid.
    virtual void Init() = 0;
    // Runs the statement again with these parameter values (by position) and
    // prepares the grid's columns. Throws EKestError on database errors.
    virtual void Reload(const std::vector<int32_t>& values) = 0;
    // A column of the current row (null when there is none).
    [[nodiscard]] virtual QVariant FieldByName(std::string_view name) const = 0;
};

}  // namespace kl
