/*
 * Caches a query's rows with their loaded and current values and shows them through a filtered,
 * sorted index view with a current position. Rows are edited one at a time through a buffer, and
 * pending deletes, inserts and changes are written back through an IRowWriter. FView holds FRows
 * indices and FCurrent a position in FView. Edit or AppendRow fill FBuffer, SetBufferValue changes
 * it, and PostBuffer or CancelEdit end it. ApplyUpdates needs SetUpdateTable first.
 */
#include "editor/data/RowCache.h"

#include <algorithm>
#include <charconv>
#include <sstream>

#include "common/StringList.h"

namespace kl {
namespace {

// ":N3" and the like; built by appending (GCC 12 warns falsely about
// const char* + std::string temporaries under -O2).
std::string Param(char prefix, std::size_t index) {
    // Returns the name without the colon; callers add ':' where the SQL needs it.
    std::string name(1, prefix);
    name += std::to_string(index);
    return name;
}

const TFieldValue kNull;

// The number at the start of `text` (spaces skipped), 0 when there is none;
// never the user's locale, the database does not use it either.
template <class T>
T LeadingNumber(const std::string& text) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    while (begin != end && *begin == ' ') ++begin;
    T number{};
    // On no digits, or a number out of range, from_chars leaves the zero. Parsing stops at the
    // first character that does not fit, so "12abc" gives 12 and, for int32_t, "3.5" gives 3.
    std::from_chars(begin, end, number);
    return number;
}

}  // namespace

TFieldValue ValueForKind(TFbFieldKind kind, TFieldValue value) {
    if (IsNull(value)) return value;
    switch (kind) {
        case TFbFieldKind::fkInteger:
        case TFbFieldKind::fkBoolean:
            // Doubles are truncated toward zero: 2.9 becomes 2 and -2.9 becomes -2.
            if (const auto* d = std::get_if<double>(&value)) return static_cast<int32_t>(*d);
            if (const auto* s = std::get_if<std::string>(&value)) return LeadingNumber<int32_t>(*s);
            return value;
        case TFbFieldKind::fkNumeric:
        case TFbFieldKind::fkTimestamp:
            if (const auto* i = std::get_if<int32_t>(&value)) return static_cast<double>(*i);
            if (const auto* s = std::get_if<std::string>(&value)) return LeadingNumber<double>(*s);
            return value;
        default:
            if (const auto* i = std::get_if<int32_t>(&value)) return std::to_string(*i);
            // Default stream formatting with six significant digits: 1234567.0 becomes
            // "1.23457e+06".
            if (const auto* d = std::get_if<double>(&value)) {
                std::ostringstream text;
                text << *d;
                return text.str();
            }
            return value;
    }
}

void TRowCache::SetUpdateTable(std::string table, std::string keyField) {
    FTable = std::move(table);
    FKeyField = std::move(keyField);
}

// Only fields with no relation, or with the update table's relation compared ASCII
// case-insensitively, go into INSERT and UPDATE statements.
bool TRowCache::Writes(const TField& field) const {
    return field.Relation.empty() || SameTextAscii(field.Relation, FTable);
}

// Filling ------------------------------------------------------------------------------

void TRowCache::Load(std::vector<TField> fields, std::vector<TRow> rows) {
    // Original gets a copy before Values takes the moved data. The filter and sort settings are
    // kept, so the new rows show filtered and sorted at once.
    FFields = std::move(fields);
    FRows.clear();
    FRows.reserve(rows.size());
    for (TRow& values : rows) {
        TCacheRow row;
        row.Original = values;
        row.Values = std::move(values);
        FRows.push_back(std::move(row));
    }
    FDeleted.clear();
    FBuffer.clear();
    FState = TDataSetState::dsBrowse;
    RebuildView();
    FCurrent = FView.empty() ? -1 : 0;
}

void TRowCache::Clear() {
    FRows.clear();
    FDeleted.clear();
    FView.clear();
    FFields.clear();
    FBuffer.clear();
    FCurrent = -1;
    FState = TDataSetState::dsInactive;
}

// Fields and rows ------------------------------------------------------------------------

int TRowCache::FindField(std::string_view name) const {
    for (std::size_t i = 0; i < FFields.size(); ++i)
        if (SameTextAscii(FFields[i].FieldName, name)) return static_cast<int>(i);
    return -1;
}

void TRowCache::RebuildView() {
    FView.clear();
    for (std::size_t i = 0; i < FRows.size(); ++i)
        if (!FFilter || FFilter(static_cast<int>(i))) FView.push_back(static_cast<int>(i));
    // The sort is remembered by name, so it still applies after a Load with another field order. A
    // name that is no longer found leaves the view in FRows order.
    const int field = FSortName.empty() ? -1 : FindField(FSortName);
    if (field < 0) return;
    const auto f = static_cast<std::size_t>(field);
    // Empty values first, then by value (numbers as numbers, texts by their bytes).
    std::stable_sort(FView.begin(), FView.end(), [&](int a, int b) {
        const TFieldValue& va = FRows[static_cast<std::size_t>(a)].Values[f];
        const TFieldValue& vb = FRows[static_cast<std::size_t>(b)].Values[f];
        // Stable, so rows with equal values keep their FRows order in both directions.
        return FSortDescending ? vb < va : va < vb;
    });
}

void TRowCache::SetSort(int field, bool descending) {
    // The FRows index of the current row, found again after the rebuild so the same row stays
    // current. An out-of-range field turns sorting off.
    const int current =
        FCurrent >= 0 && FCurrent < static_cast<int>(FView.size()) ? FView[static_cast<std::size_t>(FCurrent)] : -1;
    FSortName = field >= 0 && field < static_cast<int>(FFields.size())
                    ? FFields[static_cast<std::size_t>(field)].FieldName
                    : std::string();
    FSortDescending = descending;
    RebuildView();
    const auto it = std::find(FView.begin(), FView.end(), current);
    FCurrent = it != FView.end() ? static_cast<int>(it - FView.begin()) : (FView.empty() ? -1 : 0);
}

int TRowCache::FindRow(int field, int32_t value) const {
    if (field < 0 || field >= static_cast<int>(FFields.size())) return -1;
    for (int r = 0; r < RecordCount(); ++r) {
        const TFieldValue& v = CacheValue(RowIndex(r), field);
        // Searches in view order and returns a view position. Only int32_t cells can match, and
        // the edit buffer is not consulted.
        if (const auto* i = std::get_if<int32_t>(&v); i && *i == value) return r;
    }
    return -1;
}

const TFieldValue& TRowCache::Value(int row, int field) const {
    if (row < 0 || row >= RecordCount() || field < 0 || field >= static_cast<int>(FFields.size())) return kNull;
    // While the current row is being edited its cells come from the buffer, so readers see
    // unposted input.
    if (row == FCurrent && Editing()) return FBuffer[static_cast<std::size_t>(field)];
    return CacheValue(RowIndex(row), field);
}

// Editing ----------------------------------------------------------------------------------

bool TRowCache::Edit() {
    if (Editing()) return true;
    if (!CanModify() || FCurrent < 0) return false;
    FBuffer = FRows[static_cast<std::size_t>(RowIndex(FCurrent))].Values;
    FState = TDataSetState::dsEdit;
    return true;
}

// The new row goes to the end of FRows and of FView whatever the sort and filter, and it becomes
// current. Its cells and Original all start null.
void TRowCache::AppendRow() {
    TCacheRow row;
    row.Values.assign(FFields.size(), TFieldValue());
    row.Original = row.Values;
    row.Inserted = true;
    FBuffer = row.Values;
    FRows.push_back(std::move(row));
    FView.push_back(static_cast<int>(FRows.size()) - 1);
    FState = TDataSetState::dsInsert;
    FCurrent = RecordCount() - 1;
}

bool TRowCache::SetBufferValue(int field, TFieldValue value) {
    // Converted before comparing, so text "5" typed into an integer field that already holds 5
    // reports no change. Expects an edit in progress and `field` in range.
    value = ValueForKind(FFields[static_cast<std::size_t>(field)].Kind, std::move(value));
    TFieldValue& slot = FBuffer[static_cast<std::size_t>(field)];
    if (slot == value) return false;
    slot = std::move(value);
    return true;
}

void TRowCache::PostBuffer() {
    TCacheRow& row = FRows[static_cast<std::size_t>(RowIndex(FCurrent))];
    // After an insert the row stays marked Inserted. After an edit it is marked Modified only when
    // a value really changed.
    if (FState == TDataSetState::dsEdit && FBuffer != row.Values) row.Modified = true;
    row.Values = std::move(FBuffer);
    FBuffer.clear();
    FState = TDataSetState::dsBrowse;
}

// An appended row stays in FRows with its null cells; CancelInsert is what removes it.
void TRowCache::CancelEdit() {
    FState = TDataSetState::dsBrowse;
    FBuffer.clear();
}

TRowCache::TCacheRow TRowCache::TakeRow(int viewRow) {
    const int rowIndex = RowIndex(viewRow);
    TCacheRow taken = std::move(FRows[static_cast<std::size_t>(rowIndex)]);
    FRows.erase(FRows.begin() + rowIndex);
    FView.erase(FView.begin() + viewRow);
    // The erase moved every later FRows index down by one. Example: FView 2, 0, 3 minus view row 0
    // leaves 0, 3, which is renumbered to 0, 2.
    for (int& r : FView)
        if (r > rowIndex) --r;
    // The same view position stays current, or the last one if the taken row was the last.
    FCurrent = FView.empty() ? -1 : std::min(viewRow, RecordCount() - 1);
    return taken;
}

std::vector<std::pair<TRow, bool>> TRowCache::PendingRows() const {
    std::vector<std::pair<TRow, bool>> rows;
    // FRows index of the row being edited. That row is reported with the buffer's values even when
    // nothing in it changed; the bool tells whether it is new.
    const int editing = Editing() && FCurrent >= 0 ? FView[static_cast<std::size_t>(FCurrent)] : -1;
    for (std::size_t i = 0; i < FRows.size(); ++i) {
        const TCacheRow& row = FRows[i];
        if (static_cast<int>(i) == editing)
            rows.emplace_back(FBuffer, row.Inserted || FState == TDataSetState::dsInsert);
        else if (row.Inserted || row.Modified)
            rows.emplace_back(row.Values, row.Inserted);
    }
    return rows;
}

void TRowCache::CancelInsert(int viewRow) {
    TakeRow(viewRow);
    FState = TDataSetState::dsBrowse;
    FBuffer.clear();
}

void TRowCache::DeleteRow(int viewRow) {
    TCacheRow removed = TakeRow(viewRow);
    // A row that never reached the database needs no delete.
    if (!removed.Inserted) FDeleted.push_back(std::move(removed));
}

int TRowCache::ChangeCount() const {
    int count = static_cast<int>(FDeleted.size());
    for (const TCacheRow& row : FRows)
        if (row.Inserted || row.Modified) ++count;
    return count;
}

void TRowCache::SetFilter(std::function<bool(int)> filter) {
    FFilter = std::move(filter);
    RebuildView();
    FCurrent = FView.empty() ? -1 : 0;
}

// Writing --------------------------------------------------------------------------------------

TRowStatement TRowCache::ChangeStatement(TUpdateKind kind, const TRow& values, const TRow& original) const {
    // Expects the key field to exist; ApplyOne checks this first.
    const auto key = static_cast<std::size_t>(FindField(FKeyField));
    std::vector<std::size_t> cols;
    std::vector<std::size_t> compared;
    for (std::size_t i = 0; i < FFields.size(); ++i) {
        const TField& f = FFields[i];
        if (!Writes(f)) continue;
        // Null columns are left out of the INSERT.
        if (kind == TUpdateKind::ukInsert && !IsNull(values[i])) cols.push_back(i);
        if (kind == TUpdateKind::ukModify && values[i] != original[i]) {
            cols.push_back(i);
            // Long texts cannot be compared in a WHERE; the statement's
            // Check compares them (and every other column) by content.
            if (f.Kind != TFbFieldKind::fkBlobText && f.Kind != TFbFieldKind::fkBlob && i != key) compared.push_back(i);
        }
    }
    TRowStatement statement;
    // A modification with no changed writable column yields an empty statement, which ApplyOne
    // treats as done.
    if (kind == TUpdateKind::ukModify && cols.empty()) return statement;
    if (kind == TUpdateKind::ukInsert) {
        std::string names, params;
        for (std::size_t i : cols) {
            names += (names.empty() ? "" : ", ") + FFields[i].FieldName;
            params += params.empty() ? ":" : ", :";
            params += Param('N', i);
        }
        statement.Sql = "INSERT INTO " + FTable + " (" + names + ") VALUES (" + params + ")";
    } else if (kind == TUpdateKind::ukModify) {
        std::string sets;
        for (std::size_t i : cols) {
            if (!sets.empty()) sets += ", ";
            sets += FFields[i].FieldName;
            sets += " = :";
            sets += Param('N', i);
        }
        // The key is bound to its original value, so an edit that changes the key still finds its
        // row. Example: ID 5 with NAME (field 1) changed from "a" to "b" gives "UPDATE T SET NAME
        // = :N1 WHERE ID = :K AND NAME IS NOT DISTINCT FROM :O1", which also matches a null old
        // value.
        statement.Sql = "UPDATE " + FTable + " SET " + sets + " WHERE " + FFields[key].FieldName + " = :K";
        for (std::size_t i : compared)
            statement.Sql += " AND " + FFields[i].FieldName + " IS NOT DISTINCT FROM :" + Param('O', i);
    } else {
        statement.Sql = "DELETE FROM " + FTable + " WHERE " + FFields[key].FieldName + " = :K";
    }
    for (std::size_t i : cols) statement.Params.push_back({Param('N', i), FFields[i].Kind, values[i]});
    for (std::size_t i : compared) statement.Params.push_back({Param('O', i), FFields[i].Kind, original[i]});
    if (kind != TUpdateKind::ukInsert) {
        statement.Params.push_back({"K", FFields[key].Kind, original[key]});
        TRowStatement reread = RereadStatement(original);
        // The Check pairs the locking reread with its key parameter, the fields and the loaded
        // values.
        statement.Check = TRowCheck{reread.Sql + " WITH LOCK", reread.Params.front(), FFields, original};
    }
    statement.OneRow = kind != TUpdateKind::ukInsert;
    return statement;
}

TRowStatement TRowCache::RereadStatement(const TRow& original) const {
    const auto key = static_cast<std::size_t>(FindField(FKeyField));
    std::string select;
    // Every cached field in FFields order, so the result fills a TRow by index.
    for (const TField& f : FFields) select += (select.empty() ? "" : ", ") + f.FieldName;
    TRowStatement statement;
    statement.Sql = "SELECT " + select + " FROM " + FTable + " WHERE " + FFields[key].FieldName + " = :K";
    statement.Params.push_back({"K", FFields[key].Kind, original[key]});
    statement.OneRow = true;
    return statement;
}

std::string TRowCache::ApplyOne(IRowWriter& writer, TUpdateKind kind, const TRow& values, const TRow& original) {
    if (FindField(FKeyField) < 0) return "The list " + FName + " has no key field " + FKeyField + ".";
    const TRowStatement statement = ChangeStatement(kind, values, original);
    if (statement.Sql.empty()) return {};
    return writer.Write(statement);
}

bool TRowCache::RereadRow(IRowWriter& writer, int rowIndex) {
    if (FindField(FKeyField) < 0) return false;
    TCacheRow& row = FRows[static_cast<std::size_t>(rowIndex)];
    TRow values;
    // The row is found by its loaded key, and on failure it is left as it was. On success both
    // value sets are replaced and the row counts as unchanged.
    if (!writer.Reread(RereadStatement(row.Original), FFields, values)) return false;
    row.Values = std::move(values);
    row.Original = row.Values;
    row.Modified = false;
    row.Inserted = false;
    return true;
}

bool TRowCache::ApplyUpdates(IRowWriter& writer, const TReconcile& reconcile, bool& reshaped) {
    reshaped = false;
    // A nested call, or a cache that cannot be edited, writes nothing and only reports whether
    // nothing is pending.
    if (FApplying || !Editable()) return ChangeCount() == 0;
    FApplying = true;
    bool aborted = false;
    const auto decide = [&](TUpdateKind kind, const std::string& error, const TRow& values) {
        return reconcile ? reconcile(kind, error, values) : TReconcileAction::raAbort;
    };

    // Deletes go first, then inserts and modifications in FRows order. After an erase the index is
    // not advanced, because the next row has moved into its place.
    for (std::size_t i = 0; i < FDeleted.size() && !aborted;) {
        TCacheRow& row = FDeleted[i];
        const std::string error = ApplyOne(writer, TUpdateKind::ukDelete, row.Original, row.Original);
        if (error.empty()) {
            FDeleted.erase(FDeleted.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        const TReconcileAction action = decide(TUpdateKind::ukDelete, error, row.Original);
        if (action == TReconcileAction::raAbort) aborted = true;
        // Cancel and refresh put the deleted row back at the end of FRows; a refresh that cannot
        // reread it drops the row entirely. Every other action leaves it pending.
        if (action == TReconcileAction::raCancel || action == TReconcileAction::raRefresh) {
            // The row comes back into the cache.
            FRows.push_back(std::move(row));
            FDeleted.erase(FDeleted.begin() + static_cast<std::ptrdiff_t>(i));
            if (action == TReconcileAction::raRefresh && !RereadRow(writer, static_cast<int>(FRows.size()) - 1))
                FRows.pop_back();
            reshaped = true;
            continue;
        }
        ++i;
    }
    for (std::size_t i = 0; i < FRows.size() && !aborted;) {
        TCacheRow& row = FRows[i];
        // The row under edit is skipped, and its buffer is not posted here.
        const bool editingThis = FCurrent >= 0 && RowIndex(FCurrent) == static_cast<int>(i) && Editing();
        if ((!row.Inserted && !row.Modified) || editingThis) {
            ++i;
            continue;
        }
        const TUpdateKind kind = row.Inserted ? TUpdateKind::ukInsert : TUpdateKind::ukModify;
        const std::string error = ApplyOne(writer, kind, row.Values, row.Original);
        if (error.empty()) {
            row.Original = row.Values;
            row.Inserted = row.Modified = false;
            ++i;
            continue;
        }
        const TReconcileAction action = decide(kind, error, row.Values);
        if (action == TReconcileAction::raAbort) aborted = true;
        if (action == TReconcileAction::raCancel || action == TReconcileAction::raRefresh) {
            // A failed insert that is cancelled or refreshed is dropped from the cache.
            if (kind == TUpdateKind::ukInsert) {
                FRows.erase(FRows.begin() + static_cast<std::ptrdiff_t>(i));
                reshaped = true;
                continue;
            }
            // A failed modification goes back to its loaded values. A refresh then rereads it and
            // drops it if that fails.
            row.Values = row.Original;
            row.Modified = false;
            if (action == TReconcileAction::raRefresh && !RereadRow(writer, static_cast<int>(i))) {
                FRows.erase(FRows.begin() + static_cast<std::ptrdiff_t>(i));
                reshaped = true;
                continue;
            }
            reshaped = true;
        }
        ++i;
    }
    // reshaped tells the caller that FRows gained, lost or replaced rows. FView is not rebuilt
    // here; ResetView rebuilds it.
    FApplying = false;
    return ChangeCount() == 0;
}

// Refreshes each row without pending changes, one reread per row. A row that fails to reread keeps
// its cached values.
void TRowCache::RereadUnchanged(IRowWriter& writer) {
    for (std::size_t i = 0; i < FRows.size(); ++i) {
        const TCacheRow& row = FRows[i];
        const bool editingThis = FCurrent >= 0 && RowIndex(FCurrent) == static_cast<int>(i) && Editing();
        if (!row.Inserted && !row.Modified && !editingThis) RereadRow(writer, static_cast<int>(i));
    }
}

void TRowCache::ResetView() {
    RebuildView();
    // Keeps the current position where possible: position 7 with five visible rows becomes 4.
    FCurrent = FView.empty() ? -1 : std::clamp(FCurrent, 0, RecordCount() - 1);
}

}  // namespace kl
