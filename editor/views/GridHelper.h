// Column preparation of the editor's grids: titles and widths from the
// field defaults, technical columns hidden, the grids' common look.
#pragma once

#include <QString>
#include <functional>

class QTableView;

namespace kl {
class TDataSet;
}

namespace kl {

// Applies labels, widths and column visibility to a grid over a TDataSet.
// Hides a column whose label begins with "FK_", ends with "_ID" or is "*"
// (letter case counts). Running it again changes nothing; run it after every
// reopen, since a reopened list has new fields. (The "File" column's button
// comes from TGridDelegate, which reads the titles set here.)
void PrepareGrid(QTableView* grid);

// Shows `dataSet` in `grid` and keeps the grid's current row and the list's
// current row the same both ways; a row change the list refuses (a pending
// edit that cannot be posted) puts the grid back. Gives the grid the data
// keys: Insert, Ctrl+Delete, Down on the last row, Esc, Enter. Call once per
// grid. `onError` shows what a key's command failed with.
void BindGrid(QTableView* grid, TDataSet* dataSet, std::function<void(const QString&)> onError = {});

// The look every grid of the editor shares (row height, title font, whole-row
// highlight). Call once per grid.
void StyleGrid(QTableView* grid);

}  // namespace kl
