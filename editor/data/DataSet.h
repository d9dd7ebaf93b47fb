// TDataSet: a client-side row cache over one SQL statement, shown in grids as
// a Qt table model. Read-only lists (lookups, relation views) only fetch;
// editable lists also keep a change log and write every change to their
// source table at once (ApplyUpdates after each post and delete).
//
// Values live in the cache as QVariant: a null QVariant is SQL NULL, integers
// are int, text columns (short and BLOB) are QByteArray holding the
// database's Windows-1252 bytes unchanged, timestamps and numerics are
// double (timestamps as days since 1899-12-30). Only columns the user really
// changed are written back, so a text that is never edited (an RTF item
// text, say) goes back to the database exactly as it came.
#pragma once

#include <QAbstractTableModel>
#include <QByteArray>
#include <QVariant>

#include <functional>
#include <string>
#include <vector>

#include "db/firebird/FbDatabase.h"

namespace kl {

// One column of a list, with what the grid helpers set on it.
struct TField {
    std::string FieldName;     // as the database reports it (upper case)
    std::string DisplayLabel;  // empty: the field name
    int DisplayWidth = 0;      // in characters
    bool Visible = true;
    TFbFieldKind Kind = TFbFieldKind::fkOther;
    std::string Relation;      // source table, empty for expressions

    [[nodiscard]] const std::string& Label() const { return DisplayLabel.empty() ? FieldName : DisplayLabel; }
};

using TRow = std::vector<QVariant>;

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
    [[nodiscard]] const std::string& Name() const { return FName; }
    void SetSql(std::string sql) { FSql = std::move(sql); }
    [[nodiscard]] const std::string& Sql() const { return FSql; }
    // Integer parameters by position (0-based, in order of appearance).
    void SetParam(int index, int32_t value);
    void SetParams(std::vector<int32_t> values) { FParams = std::move(values); }
    [[nodiscard]] const std::vector<int32_t>& Params() const { return FParams; }
    // Makes the list editable: changes go to `table`, rows found by `keyField`.
    void SetUpdateTable(std::string table, std::string keyField);
    [[nodiscard]] bool Editable() const { return !FTable.empty(); }

    // Events (empty: none) ---------------------------------------------------
    std::function<void(TDataSet&)> OnNewRecord;          // fill defaults of a new row
    std::function<bool(TDataSet&)> BeforeDelete;         // false cancels silently
    std::function<bool(TDataSet&)> BeforeScroll;         // false keeps the current row
    std::function<void(TDataSet&)> AfterPost;            // after each post and delete
    std::function<void(TDataSet&, const std::string&)> OnPostError;
    std::function<TReconcileAction(const TReconcileInfo&)> OnReconcileError;

    // Opening -----------------------------------------------------------------
    // Runs the statement and caches all rows; the fields are made anew (so
    // grid labels must be prepared again). Throws EKestError.
    void Open();
    // Drops the cache, pending changes included. Never throws.
    void Close();
    [[nodiscard]] bool Active() const { return FState != TDataSetState::dsInactive; }
    [[nodiscard]] TDataSetState State() const { return FState; }
    // A row is being edited or inserted (its values sit in the edit buffer).
    [[nodiscard]] bool Editing() const { return FState == TDataSetState::dsEdit || FState == TDataSetState::dsInsert; }

    // While false (database closed for a build) nothing can be opened,
    // edited, posted or deleted; the cached rows stay visible.
    void SetWritable(bool writable);
    [[nodiscard]] bool Writable() const { return FWritable; }
    [[nodiscard]] bool CanModify() const { return Active() && Editable() && FWritable; }

    // Fields and rows ----------------------------------------------------------
    [[nodiscard]] const std::vector<TField>& Fields() const { return FFields; }
    [[nodiscard]] std::vector<TField>& Fields() { return FFields; }
    [[nodiscard]] int FindField(std::string_view name) const;  // case ignored, -1 if none
    [[nodiscard]] int RecordCount() const { return static_cast<int>(FView.size()); }
    [[nodiscard]] bool IsEmpty() const { return FView.empty(); }
    // Current row in view order; -1 when empty.
    [[nodiscard]] int RecNo() const { return FCurrent; }
    // Moves to a row (posting a pending edit first); false when refused.
    bool SetRecNo(int row);
    bool First() { return SetRecNo(0); }
    bool Prior() { return SetRecNo(FCurrent - 1); }
    bool Next() { return SetRecNo(FCurrent + 1); }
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
    [[nodiscard]] int ChangeCount() const;

    // Filter over the cache (empty: all rows); it is given the cache row
    // index (read it with CacheValue). An active filter replaces the previous
    // one and moves to the first row.
    void SetFilter(std::function<bool(const TDataSet&, int rowIndex)> filter);
    [[nodiscard]] bool Filtered() const { return static_cast<bool>(FFilter); }
    [[nodiscard]] const QVariant& CacheValue(int rowIndex, int field) const {
        return FRows[static_cast<std::size_t>(rowIndex)].Values[static_cast<std::size_t>(field)];
    }

    // Text form of a value for grids and dialogs.
    [[nodiscard]] static QString DisplayText(const TField& field, const QVariant& value);
    // Parses text typed into a grid cell for a field; null QVariant for empty.
    [[nodiscard]] static QVariant ParseText(const TField& field, const QString& text, bool* ok);

    // QAbstractTableModel --------------------------------------------------------
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    // Tells views that labels or widths changed.
    void FieldsChanged();

signals:
    void CurrentChanged(int row);      // another row became current (also after open/close)
    void StateChanged();               // state, writability or activity changed
    void FieldValueChanged(int field); // a field of the current row was set

private:
    struct TCacheRow {
        TRow Values;
        TRow Original;  // as last read from / written to the database
        bool Inserted = false;
        bool Modified = false;
    };

    [[nodiscard]] int RowIndex(int viewRow) const { return FView[static_cast<std::size_t>(viewRow)]; }
    void RebuildView();
    void SetCurrentInternal(int row);
    void ReadRow(TFbQuery& query, TRow& row) const;
    // Applies one change; returns an error message or empty on success.
    std::string ApplyOne(TUpdateKind kind, const TRow& values, const TRow& original);
    void BindValue(TFbQuery& query, const std::string& param, const TField& field, const QVariant& value) const;
    bool RereadRow(int rowIndex);
    TReconcileAction Reconcile(TUpdateKind kind, const std::string& message, const TRow& values);
    void NotifyRow(int viewRow);

    TFbDatabase& FDatabase;
    std::string FName;
    std::string FSql;
    std::vector<int32_t> FParams;
    std::string FTable;
    std::string FKeyField;

    std::vector<TField> FFields;
    std::vector<TCacheRow> FRows;
    std::vector<TCacheRow> FDeleted;  // deletes not yet applied
    std::vector<int> FView;           // cache rows passing the filter, in order
    std::function<bool(const TDataSet&, int)> FFilter;
    int FCurrent = -1;
    TDataSetState FState = TDataSetState::dsInactive;
    TRow FBuffer;          // edit buffer of the current row
    bool FWritable = true;
    bool FApplying = false;
};

}  // namespace kl
