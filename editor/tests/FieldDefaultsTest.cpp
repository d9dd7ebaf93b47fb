#include <gtest/gtest.h>

#include "editor/data/DataSet.h"
#include "editor/data/FieldDefaults.h"

namespace kl {
namespace {

TEST(FieldDefaults, LabelsAndWidths) {
    static const struct {
        const char* Name;
        const char* CurrentLabel;  // "" = none set
        const char* Label;
        int Width;
    } kCases[] = {
        {"PAGE_TITLE", "", "Title", 35},
        {"DATA_VERSION", "", "Version", 20},
        {"DATA_DATETIME", "", "Timestamp", 20},
        {"SNIPPET_NAME", "", "Snippet Name", 50},
        {"DATA_TEXT", "", "*", 0},
        {"LAST_UPDATED", "", "*", 0},
        {"DATA_ABSTRACT", "", "Description", 50},
        {"COLLECTION_ABSTRACT", "", "Description", 50},
        {"SOME_CODE_X", "", "Code", 50},
        {"COLLECTION_CODE", "", "Code", 50},
        // Not in the table: keeps its own label and width.
        {"PAGE_ID", "", "PAGE_ID", 7},
        {"ID", "", "ID", 7},
        // Lookup is exact and case-sensitive.
        {"page_title", "", "page_title", 7},
        // The table and the code/abstract rule win over a label set elsewhere.
        {"PAGE_TITLE", "Custom", "Title", 35},
        {"DATA_ABSTRACT", "Custom", "Description", 50},
        // Running again on a prepared field changes nothing.
        {"PAGE_TITLE", "Title", "Title", 35},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.Name) + " / " + c.CurrentLabel);
        TField field;
        field.FieldName = c.Name;
        field.DisplayLabel = c.CurrentLabel;
        field.DisplayWidth = std::string_view(c.CurrentLabel) == "Title" ? 35 : 7;
        TFieldDef def;
        GetFieldDefault(field, def);
        EXPECT_EQ(def.DisplayLabel, c.Label);
        EXPECT_EQ(def.DisplayWidth, c.Width);
    }
}

}  // namespace
}  // namespace kl
