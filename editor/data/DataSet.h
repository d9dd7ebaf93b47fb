// TDataSet: one list of the editor (the rows of one SQL statement) as a Qt
// table model. The rows, the edit buffer and the change log live in a
// TRowCache, read and written by a TRowStore; this class converts their
// values to and from QVariant, runs the list's events and tells the views
// what changed. Read-only lists (lookups, relation views) only fetch;
// editable lists write every change to their source table at once
// (ApplyUpdates after each post and delete).
//
// As QVariant, a null QVariant is SQL NULL, integers are int, text columns
// (short and BLOB) are QByteArray holding the database's Windows-1252 bytes
// unchanged, timestamps and numerics are double (timestamps as days since
// 1899-12-30).
#pragma once

#include <QAbstractTableModel>
#include <QByteArray>
#include <QVariant>
#include <functional>
#include <string>
#include <vector>

#include "db/firebird/FbDatabase.h"
#include "editor/data/RowCache.h"
#include "editor/data/RowStore.h"

namespace kl {

// What the update-error dialog is shown.
struct TReconcileInfo {
    std::string DataSetName;
    TUpdateKind Kind = TUpdateKind::ukModify;
    std::string Message;
    std::vector<std::pair<std::string, QString>> Values;  // field name, value as text
};

class TDataSet : public QAbstractTableModel {
    Q_OBJECT
public:
    // `database` must outlive the list. The list connects on demand.
    TDataSet(TFbDatabase& database, std::string name, QObject* parent = nullptr);
    ~TDataSet() override;

    // Setup ------------------------------------------------------------------
    [[nodiscard]] const std::string& Name() const { return FCache.Name(); }
    void SetSql(std::string sql) { FSql = std::move(sql); }
    [[nodiscard]] const std::string& Sql() const { return FSql; }
    // Integer parameters by position (0-based, in order of appearance).
    void SetParam(int index, int32_t value);
    void SetParams(std::vector<int32_t> values) { FParams = std::move(values); }
    [[nodiscard]] const std::vector<int32_t>& Params() const { return FParams; }
    // Makes the list editable: changes go to `table`, rows found by `keyField`.
    void SetUpdateTable(std::string table, std::string keyField) {
        FCache.SetUpdateTable(std::move(table), std::move(keyField));
    }
    [[nodiscard]] bool Editable() const { return FCache.Editable(); }
    [[nodiscard]] const std::string& UpdateTable() const { return FCache.Table(); }
    [[nodiscard]] const std::string& KeyField() const { return FCache.KeyField(); }
    [[nodiscard]] bool Writes(const TField& field) const { return FCache.Writes(field); }

    // Events (empty: none) ---------------------------------------------------
    std::function<void(TDataSet&)> OnNewRecord;   // fill defaults of a new row
    std::function<bool(TDataSet&)> BeforeDelete;  // false cancels silently
    std::function<bool(TDataSet&)> BeforeScroll;  // false keeps the current row
    std::function<bool(TDataSet&)> BeforePost;    // false: nothing posted (the handler told the user)
    std::function<void(TDataSet&)> AfterPost;     // after each post and delete
    std::function<void(TDataSet&, const std::string&)> OnPostError;
    std::function<TReconcileAction(const TReconcileInfo&)> OnReconcileError;
    // A value was refused before it reached the list (why, for the user).
    std::function<void(const QString&)> OnInvalidValue;

    // Opening -----------------------------------------------------------------
    // Runs the statement and caches all rows; the fields are made anew (so
    // grid labels must be prepared again). Throws EKestError.
    void Open();
    // Drops the cache, pending changes included. Never throws.
    void Close();
    [[nodiscard]] bool Active() const { return FCache.Active(); }
    [[nodiscard]] TDataSetState State() const { return FCache.State(); }
    // A row is being edited or inserted (its values sit in the edit buffer).
    [[nodiscard]] bool Editing() const { return FCache.Editing(); }

    // While false (database closed for a build) nothing can be opened,
    // edited, posted or deleted; the cached rows stay visible.
    void SetWritable(bool writable);
    [[nodiscard]] bool Writable() const { return FCache.Writable(); }
    [[nodiscard]] bool CanModify() const { return FCache.CanModify(); }

    // Fields and rows ----------------------------------------------------------
    [[nodiscard]] const std::vector<TField>& Fields() const { return FCache.Fields(); }
    [[nodiscard]] std::vector<TField>& Fields() { return FCache.Fields(); }
    // Case ignored, -1 if none.
    [[nodiscard]] int FindField(std::string_view name) const { return FCache.FindField(name); }
    [[nodiscard]] int RecordCount() const { return FCache.RecordCount(); }
    [[nodiscard]] bool IsEmpty() const { return FCache.IsEmpty(); }
    // Current row in view order; -1 when empty.
    [[nodiscard]] int RecNo() const { return FCache.RecNo(); }
    // Moves to a row (posting a pending edit first); false when refused.
    bool SetRecNo(int row);
    bool First() { return SetRecNo(0); }
    bool Prior() { return SetRecNo(RecNo() - 1); }
    bool Next() { return SetRecNo(RecNo() + 1); }
    bool Last() { return SetRecNo(RecordCount() - 1); }
    // Moves to the first row whose field equals the integer; false if none.
    bool Locate(std::string_view field, int32_t value);

    // Value of a field of the current row (the edit buffer while editing);
    // null when there is no current row.
    [[nodiscard]] QVariant Value(std::string_view field) const;
    [[nodiscard]] QVariant Value(int row, int field) const;
    // Integer value; `fallback` for NULL or no row.
    [[nodiscard]] int32_t AsInteger(std::string_view field, int32_t fallback = 0) const;
    // Text of a text field as Unicode (decoded from Windows-1252).
    [[nodiscard]] QString AsString(std::string_view field) const;
    // Sets a field of the current row, entering edit state when needed.
    // Returns false (and changes nothing) when the list cannot be modified.
    bool SetValue(std::string_view field, const QVariant& value);
    bool SetString(std::string_view field, const QString& text);

    // Editing -------------------------------------------------------------------
    bool Edit();
    bool Append();
    // Posts the edit buffer to the cache and applies it. False when nothing
    // could be posted (the list stays in edit state, the user was told).
    bool Post();
    void Cancel();
    bool Delete();
    // Posts when in edit or insert state; true when nothing is pending.
    bool CheckBrowseMode();
    // Writes the pending changes to the database; false when any stays pending.
    bool ApplyUpdates();
    [[nodiscard]] int ChangeCount() const { return FCache.ChangeCount(); }
    [[nodiscard]] bool HasPendingDeletes() const { return FCache.HasPendingDeletes(); }
    // Reads the rows without pending changes again (see TRowCache::RereadUnchanged).
    void RereadUnchangedRows();
    // Rows not in the database yet (see TRowCache::PendingRows).
    [[nodiscard]] std::vector<std::pair<TRow, bool>> PendingRows() const { return FCache.PendingRows(); }

    // Filter over the cache (empty: all rows); it is given the cache row
    // index (read it with CacheValue). An active filter replaces the previous
    // one and moves to the first row.
    void SetFilter(std::function<bool(const TDataSet&, int rowIndex)> filter);
    [[nodiscard]] bool Filtered() const { return FCache.Filtered(); }
    [[nodiscard]] QVariant CacheValue(int rowIndex, int field) const {
        return ToVariant(FCache.CacheValue(rowIndex, field));
    }

    // Text fields that hold HTML take characters Windows-1252 lacks as
    // numeric character references ("&#337;"); the others refuse them.
    [[nodiscard]] static bool TakesCharacterReferences(const TField& field);
    // `text` as a field stores it: HTML fields with character references
    // for what Windows-1252 lacks. Empty `error` when it can be stored;
    // otherwise why not (a character it cannot hold, more than its length).
    [[nodiscard]] static QString StorableText(const TField& field, const QString& text, QString* error);

    // Text form of a value for grids and dialogs.
    [[nodiscard]] static QString DisplayText(const TField& field, const QVariant& value);
    // Parses text typed into a grid cell for a field; null QVariant for empty.
    [[nodiscard]] static QVariant ParseText(const TField& field, const QString& text, bool* ok);
    // A cache value as QVariant, and back in the form of a field's column.
    [[nodiscard]] static QVariant ToVariant(const TFieldValue& value);
    [[nodiscard]] static TFieldValue FromVariant(const TField& field, const QVariant& value);

    // QAbstractTableModel --------------------------------------------------------
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    // Orders the rows by a column's stored values (posting a pending edit
    // first); column -1 restores the order of the statement.
    void sort(int column, Qt::SortOrder order) override;
    // Tells views that labels or widths changed.
    void FieldsChanged();

signals:
    void CurrentChanged(int row);       // another row became current (also after open/close)
    void StateChanged();                // state, writability or activity changed
    void FieldValueChanged(int field);  // a field of the current row was set
    // A row in edit or insert state is about to be posted: controls that
    // keep a change to themselves until then write it into the row now.
    void AboutToPost();

private:
    void SetCurrentInternal(int row);
    TReconcileAction Reconcile(TUpdateKind kind, const std::string& message, const TRow& values);
    void NotifyRow(int viewRow);

    TRowCache FCache;
    TRowStore FStore;
    std::string FSql;
    std::vector<int32_t> FParams;
    bool FRemovingRow = false;
};

}  // namespace kl
