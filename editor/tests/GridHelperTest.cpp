/*
 * Tests PrepareGrid on a QTableView over a TDataSet that has named fields and no rows. It checks
 * that technical columns are hidden, labels come from the field defaults, widths follow each
 * field's display width, and a second run changes nothing.
 */
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTableView>

#include "editor/data/DataSet.h"
#include "editor/views/GridHelper.h"

namespace kl {
namespace {

// A list with the given columns and no rows (never opened, no database needed).
struct TColumns {
    // The database object is built from default parameters and never connected; the list is never
    // opened.
    TColumns(std::initializer_list<const char*> names) : Db(TFbConnectParams{}), List(Db, "test") {
        for (const char* n : names) {
            TField f;
            f.FieldName = n;
            List.Fields().push_back(f);
        }
        // The model is set after the fields exist, so the grid sees every column.
        Grid.setModel(&List);
    }
    int Column(const char* name) const { return List.FindField(name); }
    TFbDatabase Db;
    TDataSet List;
    QTableView Grid;
};

// PAGE_ID, FK_PROJECT_ID and PAGE_BODY are hidden. A bare ID, the lower-case fk_page_id and X_ID_Y
// stay visible.
TEST(GridHelper, HidesTechnicalColumnsByLabel) {
    TColumns t{"PAGE_ID", "FK_PROJECT_ID", "ID", "PAGE_NAME", "PAGE_BODY", "DATA_ABSTRACT", "fk_page_id", "X_ID_Y"};
    PrepareGrid(&t.Grid);
    static const struct {
        const char* Name;
        bool Hidden;
    } kCases[] = {
        {"PAGE_ID", true},   {"FK_PROJECT_ID", true},  {"ID", false},         {"PAGE_NAME", false},
        {"PAGE_BODY", true}, {"DATA_ABSTRACT", false}, {"fk_page_id", false}, {"X_ID_Y", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(t.Grid.isColumnHidden(t.Column(c.Name)), c.Hidden);
    }
    EXPECT_EQ(t.Grid.model()->headerData(t.Column("PAGE_NAME"), Qt::Horizontal).toString(), "Page name");
    EXPECT_EQ(t.Grid.model()->headerData(t.Column("DATA_ABSTRACT"), Qt::Horizontal).toString(), "Description");
}

TEST(GridHelper, SecondRunChangesNothingAndWidthsFollowCharacters) {
    TColumns t{"PAGE_TITLE", "PAGE_NAME", "DATA_VERSION"};
    PrepareGrid(&t.Grid);
    const int title = t.Grid.columnWidth(t.Column("PAGE_TITLE"));
    const int name = t.Grid.columnWidth(t.Column("PAGE_NAME"));
    const int version = t.Grid.columnWidth(t.Column("DATA_VERSION"));
    // The expected order follows the display widths: 20 for DATA_VERSION, 35 for PAGE_TITLE, and a
    // wider one for PAGE_NAME.
    EXPECT_LT(version, title);
    EXPECT_LT(title, name);
    // A second run must keep the label, the width of 35 and the pixel width unchanged.
    PrepareGrid(&t.Grid);
    EXPECT_EQ(t.List.Fields()[0].DisplayLabel, "Title");
    EXPECT_EQ(t.List.Fields()[0].DisplayWidth, 35);
    EXPECT_EQ(t.Grid.columnWidth(t.Column("PAGE_TITLE")), title);
}

}  // namespace
}  // namespace kl
