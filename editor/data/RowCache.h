// TRowCache: the rows of one list as read from the database, the edit buffer
// of the current row, the log of changes not yet written, and the statements
// that write those changes back. Plain C++ (no Qt, no database connection),
// so it can be tested on its own; TDataSet shows it in grids and TRowStore
// reads and writes it.
//
// Values keep the database's form: text columns (short and BLOB) hold the
// Windows-1252 bytes unchanged, timestamps and numerics are doubles
// (timestamps as days since 1899-12-30). Only columns the user really
// changed are written back, so a text that is never edited (an RTF item
// text, say) goes back to the database exactly as it came.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "db/firebird/FbDatabase.h"

namespace kl {

// One value: SQL NULL, an integer, a double or text bytes.
using TFieldValue = std::variant<std::monostate, int32_t, double, std::string>;
using TRow = std::vector<TFieldValue>;

[[nodiscard]] inline bool IsNull(const TFieldValue& value) { return std::holds_alternative<std::monostate>(value); }
// `value` in the form a column of `kind` keeps: integers for integer and
// boolean columns, doubles for numerics and timestamps, bytes for the rest
// (numbers become their decimal text, text its leading number). NULL stays NULL.
[[nodiscard]] TFieldValue ValueForKind(TFbFieldKind kind, TFieldValue value);

// One column of a list, with what the grid helpers set on it.
struct TField {
    std::string FieldName;     // as the database reports it (upper case)
    std::string DisplayLabel;  // empty: the field name
    int DisplayWidth = 0;      // in characters
    bool Visible = true;
    TFbFieldKind Kind = TFbFieldKind::fkOther;
    std::string Relation;  // source table, empty for expressions
    int Length = 0;        // declared length of a short text column in bytes (0: no limit)

    [[nodiscard]] const std::string& Label() const { return DisplayLabel.empty() ? FieldName : DisplayLabel; }
};

// Why a list cannot read or write while the builder has the database file.
inline constexpr const char* kDatabaseClosedText = "The database is closed while the site is being built.";

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };
enum class TUpdateKind { ukModify, ukInsert, ukDelete };
// What the user chose in the update-error dialog for one failing row.
enum class TReconcileAction {
    raSkip,     // keep the change pending in the cache, go on with the next row
    raAbort,    // keep it pending and stop applying
    raCancel,   // undo the change in the cache (the database keeps its row)
    raRefresh,  // undo it and read the row again from the database
};

// One named parameter of a statement, with the kind of its column.
struct TStatementParam {
    std::string Name;  // without the ":"
    TFbFieldKind Kind = TFbFieldKind::fkOther;
    TFieldValue Value;
};

// What an update or delete checks first: the row read again with a lock in
// the writing transaction must still hold every value the editor read, long
// texts included, or someone else changed it meanwhile.
struct TRowCheck {
    std::string Sql;  // select of all columns of the row by its key, WITH LOCK
    TStatementParam Key;
    std::vector<TField> Fields;
    TRow Expected;  // the row as last read from or written to the database
};

// A statement that writes one change or reads one row again.
struct TRowStatement {
    std::string Sql;  // empty: nothing to do
    std::vector<TStatementParam> Params;
    bool OneRow = false;             // must touch exactly one row, or the row changed meanwhile
    std::optional<TRowCheck> Check;  // updates and deletes
};

// Runs the cache's statements against the database.
class IRowWriter {
public:
    virtual ~IRowWriter() = default;
    // Runs one change in a transaction of its own; an error message, or
    // empty when it was written.
    virtual std::string Write(const TRowStatement& statement) = 0;
    // Runs a select of one row and reads it into `row` in the kinds of
    // `fields`; false when there is no such row or it cannot be read.
    virtual bool Reread(const TRowStatement& statement, const std::vector<TField>& fields, TRow& row) = 0;
};

class TRowCache {
public:
    explicit TRowCache(std::string name) : FName(std::move(name)) {}

    [[nodiscard]] const std::string& Name() const { return FName; }
    // Makes the list editable: changes go to `table`, rows found by `keyField`.
    void SetUpdateTable(std::string table, std::string keyField);
    [[nodiscard]] bool Editable() const { return !FTable.empty(); }
    [[nodiscard]] const std::string& Table() const { return FTable; }
    [[nodiscard]] const std::string& KeyField() const { return FKeyField; }
    // The column is one of the source table's (columns of joined tables and
    // expressions are never written).
    [[nodiscard]] bool Writes(const TField& field) const;

    // Filling ------------------------------------------------------------------
    // Takes freshly read fields and rows: browse state, pending changes
    // dropped, the filter kept, the first row current.
    void Load(std::vector<TField> fields, std::vector<TRow> rows);
    // Drops fields, rows and pending changes (inactive state).
    void Clear();

    [[nodiscard]] bool Active() const { return FState != TDataSetState::dsInactive; }
    [[nodiscard]] TDataSetState State() const { return FState; }
    [[nodiscard]] bool Editing() const { return FState == TDataSetState::dsEdit || FState == TDataSetState::dsInsert; }
    // While false nothing can be edited, posted or deleted.
    void SetWritable(bool writable) { FWritable = writable; }
    [[nodiscard]] bool Writable() const { return FWritable; }
    [[nodiscard]] bool CanModify() const { return Active() && Editable() && FWritable; }

    // Fields and rows --------------------------------------------------------------
    [[nodiscard]] const std::vector<TField>& Fields() const { return FFields; }
    [[nodiscard]] std::vector<TField>& Fields() { return FFields; }
    [[nodiscard]] int FindField(std::string_view name) const;  // case ignored, -1 if none
    // Rows passing the filter ("view rows"), in cache order.
    [[nodiscard]] int RecordCount() const { return static_cast<int>(FView.size()); }
    [[nodiscard]] bool IsEmpty() const { return FView.empty(); }
    // Current view row; -1 when empty.
    [[nodiscard]] int RecNo() const { return FCurrent; }
    // Makes a view row current as it is (no posting: the caller does that).
    void SetCurrent(int row) { FCurrent = row; }
    // First view row whose field holds the integer; -1 if none.
    [[nodiscard]] int FindRow(int field, int32_t value) const;
    // Value of a view row (the edit buffer for the row being edited); null
    // out of range.
    [[nodiscard]] const TFieldValue& Value(int row, int field) const;
    // Value of a cache row (filter or not), as last posted.
    [[nodiscard]] const TFieldValue& CacheValue(int rowIndex, int field) const {
        return FRows[static_cast<std::size_t>(rowIndex)].Values[static_cast<std::size_t>(field)];
    }

    // Rows whose changes are not in the database yet (the edit buffer for
    // the row being edited), each with whether it is a new row.
    [[nodiscard]] std::vector<std::pair<TRow, bool>> PendingRows() const;

    // Editing -----------------------------------------------------------------------
    // Copies the current row into the edit buffer; false when it cannot be modified.
    bool Edit();
    // Adds an empty row at the end of the view, current and in insert state.
    // Call only when CanModify and not editing.
    void AppendRow();
    // Sets a value in the edit buffer (in its column's form, see
    // ValueForKind); false when it was already that value. Call only while editing.
    bool SetBufferValue(int field, TFieldValue value);
    // Moves the edit buffer into the row; an edited row counts as modified
    // when a value differs. Call only while editing.
    void PostBuffer();
    // Drops the edit buffer of a row being edited.
    void CancelEdit();
    // Takes the row being inserted, at `viewRow`, out of the cache again (and
    // the edit buffer with it); the row after it (or the new last row)
    // becomes current.
    void CancelInsert(int viewRow);
    // Removes a row; one that reached the database is logged for a delete.
    // The row after it (or the new last row) becomes current.
    void DeleteRow(int viewRow);
    [[nodiscard]] int ChangeCount() const;

    // Filter over the cache (empty: all rows); it is given the cache row
    // index. Moves to the first row.
    void SetFilter(std::function<bool(int rowIndex)> filter);
    // Orders the view by the stored values of a field (-1: as loaded); the
    // current row stays on its record. The order survives reloads.
    void SetSort(int field, bool descending);
    [[nodiscard]] bool Filtered() const { return static_cast<bool>(FFilter); }

    // Writing -------------------------------------------------------------------------
    // The statement that writes one change. Only columns of the source table
    // are written: for an insert those that are not NULL, for an update only
    // those whose value differs from `original`. The row is found by its key
    // and, for an update, by the old values of the changed short columns; an
    // update or delete also carries a Check of every column (long texts
    // too), so a row another writer changed meanwhile is never overwritten. An update
    // with nothing changed has an empty Sql. Call only when KeyField() names a field.
    [[nodiscard]] TRowStatement ChangeStatement(TUpdateKind kind, const TRow& values, const TRow& original) const;
    // The select that reads the row with `original`'s key again.
    [[nodiscard]] TRowStatement RereadStatement(const TRow& original) const;

    // What to do with a change the database refused (message, the row's values).
    using TReconcile =
        std::function<TReconcileAction(TUpdateKind kind, const std::string& message, const TRow& values)>;
    // Writes the pending changes through `writer`, deletes first (so a key
    // freed by a delete can be inserted again); the row being edited waits.
    // `reshaped` tells that rows came back or left, so the caller must call
    // ResetView. Returns false when any change stays pending.
    bool ApplyUpdates(IRowWriter& writer, const TReconcile& reconcile, bool& reshaped);
    // Deletes logged and not written yet.
    [[nodiscard]] bool HasPendingDeletes() const { return !FDeleted.empty(); }
    // Reads every row without pending changes (and not being edited) again,
    // for values the database changed by itself (a reference set to NULL
    // when the row it named was deleted). Rows that are gone stay as they are.
    void RereadUnchanged(IRowWriter& writer);

    // Rebuilds the view after ApplyUpdates reshaped the cache, keeping the
    // current row where it can.
    void ResetView();

private:
    struct TCacheRow {
        TRow Values;
        TRow Original;  // as last read from / written to the database
        bool Inserted = false;
        bool Modified = false;
    };

    [[nodiscard]] int RowIndex(int viewRow) const { return FView[static_cast<std::size_t>(viewRow)]; }
    void RebuildView();
    // Takes a row out of the cache and the view; the row after it (or the
    // new last row) becomes current.
    TCacheRow TakeRow(int viewRow);
    // Applies one change; returns an error message or empty on success.
    std::string ApplyOne(IRowWriter& writer, TUpdateKind kind, const TRow& values, const TRow& original);
    bool RereadRow(IRowWriter& writer, int rowIndex);

    std::string FName;
    std::string FTable;
    std::string FKeyField;

    std::vector<TField> FFields;
    std::vector<TCacheRow> FRows;
    std::vector<TCacheRow> FDeleted;  // deletes not yet applied
    std::vector<int> FView;           // cache rows passing the filter, in order
    std::function<bool(int)> FFilter;
    std::string FSortName;  // field the view is ordered by; empty: as loaded
    bool FSortDescending = false;
    int FCurrent = -1;
    TDataSetState FState = TDataSetState::dsInactive;
    TRow FBuffer;  // edit buffer of the current row
    bool FWritable = true;
    bool FApplying = false;
};

}  // namespace kl
