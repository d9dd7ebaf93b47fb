/*
 * Chooses the column title and width of a grid field: the field's own label, a generic title for
 * names containing _CODE or _ABSTRACT, or else a row of a fixed name table.
 */
#include "editor/data/FieldDefaults.h"

#include "editor/data/DataSet.h"

namespace kl {
namespace {

// One row of the name table; DisplayWidth counts characters.
struct TDefaultRow {
    const char* FieldName;
    const char* DisplayLabel;
    int DisplayWidth;
};

// Searched from the top; the long text columns are hidden because the lower
// tabs of the main window edit them.
constexpr TDefaultRow kFieldDefaults[] = {
    {"LAST_UPDATED", "*", 0},
    {"PROJECT_NAME", "Project name", 50},
    {"REMOTE_ROOT", "URL", 50},
    {"FTP_LAST_UPLOAD", "Last upload", 50},
    {"PAGE_TITLE", "Title", 35},
    {"PAGE_NAME", "Page name", 50},
    {"PAGE_KEYWORDS", "*", 0},
    {"PAGE_HEADTAGS", "*", 0},
    {"PAGE_BODY", "*", 0},
    {"PAGE_TEXT", "*", 0},
    {"PAGE_HEADER", "*", 0},
    {"COLLECTION_NAME", "Collection name", 50},
    {"COLLECTION_TEXT", "*", 0},
    {"COLLECTION_SORTDESC", "*", 0},
    {"COLLECTION_SORTBY", "*", 0},
    {"DATA_NAME", "Item name", 50},
    {"DATA_VERSION", "Version", 20},
    {"DATA_FILE", "File", 50},
    {"DATA_DATETIME", "Timestamp", 20},
    {"DATA_URL", "URL", 50},
    {"DATA_TEXT", "*", 0},
    {"TEMPLATE_NAME", "Template name", 50},
    {"TEMPLATE_HEADER", "*", 0},
    {"TEMPLATE_BODY", "*", 0},
    {"TEMPLATE_FOOTER", "*", 0},
    {"SNIPPET_NAME", "Snippet Name", 50},
    {"SNIPPET_TEXT", "*", 0},
};

}  // namespace

void GetFieldDefault(const TField& field, TFieldDef& def) {
    def.FieldName = field.FieldName;
    // A field without its own label starts with its name as its title.
    def.DisplayLabel = field.DisplayLabel.empty() ? field.FieldName : field.DisplayLabel;
    def.DisplayWidth = field.DisplayWidth;

    // A substring match, so "PROJECT_CODE" becomes "Code" at width 50; the table is then skipped
    // because the label no longer equals the field's own.
    if (field.FieldName.find("_CODE") != std::string::npos) {
        def.DisplayLabel = "Code";
        def.DisplayWidth = 50;
    } else if (field.FieldName.find("_ABSTRACT") != std::string::npos) {
        def.DisplayLabel = "Description";
        def.DisplayWidth = 50;
    }

    const std::string& current = field.DisplayLabel.empty() ? field.FieldName : field.DisplayLabel;
    if (def.DisplayLabel != current) return;
    // The first exact, case-sensitive name match wins. A "*" row with width 0, such as PAGE_BODY,
    // hides the column.
    for (const TDefaultRow& row : kFieldDefaults) {
        if (field.FieldName == row.FieldName) {
            def.DisplayLabel = row.DisplayLabel;
            def.DisplayWidth = row.DisplayWidth;
            return;
        }
    }
}

}  // namespace kl
