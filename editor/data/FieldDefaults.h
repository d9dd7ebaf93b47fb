// Default column titles and widths of the editor's grids.
#pragma once

#include <string>

namespace kl {

struct TField;

// Label and width to use for one column. A label of "*" means: do not show it.
struct TFieldDef {
    std::string FieldName;
    std::string DisplayLabel;
    int DisplayWidth = 0;  // in characters
};

// Fills `def` for `field`: columns ending in a code or an abstract get the
// generic titles, the rest are looked up in the default table by exact
// (upper-case) name; a field without a match keeps its own label and width.
void GetFieldDefault(const TField& field, TFieldDef& def);

}  // namespace kl
