#include "editor/data/DataSet.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>

#include "common/Cp1252.h"
#include "common/StringList.h"

namespace kl {
namespace {

QString FromCp1252(const QByteArray& bytes) {
    const std::u16string text = Cp1252ToUtf16(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QByteArray ToCp1252(const QString& text) {
    const std::string bytes = Utf16ToCp1252(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                                                static_cast<std::size_t>(text.size())));
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

bool IsTextKind(TFbFieldKind kind) {
    return kind == TFbFieldKind::fkText || kind == TFbFieldKind::fkBlobText || kind == TFbFieldKind::fkBlob;
}

// ":N3" and the like; built by appending (GCC 12 warns falsely about
// const char* + std::string temporaries under -O2).
std::string Param(char prefix, std::size_t index) {
    std::string name(1, prefix);
    name += std::to_string(index);
    return name;
}

bool SameValue(const QVariant& a, const QVariant& b) {
    if (a.isNull() || b.isNull()) return a.isNull() == b.isNull();
    return a == b;
}

}  // namespace

TDataSet::TDataSet(TFbDatabase& database, std::string name, QObject* parent)
    : QAbstractTableModel(parent), FDatabase(database), FName(std::move(name)) {}

TDataSet::~TDataSet() = default;

void TDataSet::SetParam(int index, int32_t value) {
    if (index < 0) return;
    if (FParams.size() <= static_cast<std::size_t>(index)) FParams.resize(static_cast<std::size_t>(index) + 1, 0);
    FParams[static_cast<std::size_t>(index)] = value;
}

void TDataSet::SetUpdateTable(std::string table, std::string keyField) {
    FTable = std::move(table);
    FKeyField = std::move(keyField);
}

// Opening ----------------------------------------------------------------------

void TDataSet::ReadRow(TFbQuery& query, TRow& row) const {
    row.assign(FFields.size(), QVariant());
    for (std::size_t i = 0; i < FFields.size(); ++i) {
        const int col = static_cast<int>(i);
        if (query.IsNull(col)) continue;
        switch (FFields[i].Kind) {
        case TFbFieldKind::fkInteger:
        case TFbFieldKind::fkBoolean: row[i] = query.AsInteger(col); break;
        case TFbFieldKind::fkNumeric: row[i] = query.AsDouble(col); break;
        case TFbFieldKind::fkTimestamp: row[i] = query.AsDateTime(col); break;
        default: {
            const std::string text = query.AsText(col);
            row[i] = QByteArray(text.data(), static_cast<qsizetype>(text.size()));
        }
        }
    }
}

void TDataSet::Open() {
    if (!FWritable) throw EKestError(kDatabaseClosedText);
    beginResetModel();
    FRows.clear();
    FDeleted.clear();
    FView.clear();
    FFields.clear();
    FCurrent = -1;
    FState = TDataSetState::dsInactive;
    try {
        FDatabase.Connect();
        TFbTransaction transaction(FDatabase, TFbTransactionKind::ftReadWrite);
        TFbQuery query(FDatabase, transaction, FSql);
        for (int i = 0; i < query.ParamCount(); ++i)
            query.SetInteger(i, static_cast<std::size_t>(i) < FParams.size() ? FParams[static_cast<std::size_t>(i)] : 0);
        query.Execute();
        for (int i = 0; i < query.FieldCount(); ++i) {
            const TFbField& f = query.Field(i);
            TField field;
            field.FieldName = f.Name;
            field.Kind = f.Kind;
            field.Relation = f.Relation;
            field.DisplayWidth = f.Kind == TFbFieldKind::fkText ? static_cast<int>(std::min(f.Length, 50u)) : 10;
            FFields.push_back(std::move(field));
        }
        while (query.Fetch()) {
            TCacheRow row;
            ReadRow(query, row.Values);
            row.Original = row.Values;
            FRows.push_back(std::move(row));
        }
        query.Close();
        transaction.Commit();
    } catch (...) {
        FFields.clear();
        FRows.clear();
        endResetModel();
        emit StateChanged();
        emit CurrentChanged(-1);
        throw;
    }
    FState = TDataSetState::dsBrowse;
    RebuildView();
    FCurrent = FView.empty() ? -1 : 0;
    endResetModel();
    emit StateChanged();
    emit CurrentChanged(FCurrent);
}

void TDataSet::Close() {
    if (!Active() && FRows.empty() && FFields.empty()) return;
    beginResetModel();
    FRows.clear();
    FDeleted.clear();
    FView.clear();
    FFields.clear();
    FBuffer.clear();
    FCurrent = -1;
    FState = TDataSetState::dsInactive;
    endResetModel();
    emit StateChanged();
    emit CurrentChanged(-1);
}

void TDataSet::SetWritable(bool writable) {
    if (FWritable == writable) return;
    FWritable = writable;
    emit StateChanged();
    if (!FView.empty()) emit dataChanged(index(0, 0), index(RecordCount() - 1, columnCount() - 1));
}

// Fields and rows ------------------------------------------------------------------

int TDataSet::FindField(std::string_view name) const {
    for (std::size_t i = 0; i < FFields.size(); ++i)
        if (SameTextAscii(FFields[i].FieldName, name)) return static_cast<int>(i);
    return -1;
}

void TDataSet::RebuildView() {
    FView.clear();
    for (std::size_t i = 0; i < FRows.size(); ++i)
        if (!FFilter || FFilter(*this, static_cast<int>(i))) FView.push_back(static_cast<int>(i));
}

void TDataSet::SetCurrentInternal(int row) {
    if (row == FCurrent) return;
    FCurrent = row;
    emit CurrentChanged(row);
}

bool TDataSet::SetRecNo(int row) {
    if (!Active() || FView.empty()) return false;
    row = std::clamp(row, 0, RecordCount() - 1);
    if (row == FCurrent) return true;
    if (BeforeScroll && !BeforeScroll(*this)) return false;
    if (!CheckBrowseMode()) return false;
    SetCurrentInternal(row);
    return true;
}

bool TDataSet::Locate(std::string_view field, int32_t value) {
    const int f = FindField(field);
    if (f < 0) return false;
    for (int r = 0; r < RecordCount(); ++r) {
        const QVariant& v = FRows[static_cast<std::size_t>(RowIndex(r))].Values[static_cast<std::size_t>(f)];
        if (!v.isNull() && v.toInt() == value) return SetRecNo(r);
    }
    return false;
}

QVariant TDataSet::Value(int row, int field) const {
    if (row < 0 || row >= RecordCount() || field < 0 || field >= static_cast<int>(FFields.size())) return {};
    if (row == FCurrent && Editing())
        return FBuffer[static_cast<std::size_t>(field)];
    return FRows[static_cast<std::size_t>(RowIndex(row))].Values[static_cast<std::size_t>(field)];
}

QVariant TDataSet::Value(std::string_view field) const { return Value(FCurrent, FindField(field)); }

int32_t TDataSet::AsInteger(std::string_view field, int32_t fallback) const {
    const QVariant v = Value(field);
    return v.isNull() ? fallback : v.toInt();
}

QString TDataSet::AsString(std::string_view field) const {
    const QVariant v = Value(field);
    if (v.isNull()) return {};
    const int f = FindField(field);
    return DisplayText(FFields[static_cast<std::size_t>(f)], v);
}

bool TDataSet::SetValue(std::string_view field, const QVariant& value) {
    const int f = FindField(field);
    if (f < 0 || FCurrent < 0) return false;
    if (FState == TDataSetState::dsBrowse && !Edit()) return false;
    if (!Editing()) return false;
    if (SameValue(FBuffer[static_cast<std::size_t>(f)], value)) return true;
    FBuffer[static_cast<std::size_t>(f)] = value;
    emit dataChanged(index(FCurrent, f), index(FCurrent, f));
    emit FieldValueChanged(f);
    return true;
}

bool TDataSet::SetString(std::string_view field, const QString& text) {
    const int f = FindField(field);
    if (f < 0) return false;
    bool ok = true;
    const QVariant value = IsTextKind(FFields[static_cast<std::size_t>(f)].Kind)
                               ? QVariant(ToCp1252(text))
                               : ParseText(FFields[static_cast<std::size_t>(f)], text, &ok);
    return ok && SetValue(field, value);
}

// Editing --------------------------------------------------------------------------

bool TDataSet::Edit() {
    if (Editing()) return true;
    if (!CanModify() || FCurrent < 0) return false;
    FBuffer = FRows[static_cast<std::size_t>(RowIndex(FCurrent))].Values;
    FState = TDataSetState::dsEdit;
    emit StateChanged();
    return true;
}

bool TDataSet::Append() {
    if (!CanModify()) return false;
    if (BeforeScroll && !BeforeScroll(*this)) return false;
    if (!CheckBrowseMode()) return false;
    const int viewRow = RecordCount();
    beginInsertRows({}, viewRow, viewRow);
    TCacheRow row;
    row.Values.assign(FFields.size(), QVariant());
    row.Original = row.Values;
    row.Inserted = true;
    FRows.push_back(std::move(row));
    FView.push_back(static_cast<int>(FRows.size()) - 1);
    FBuffer = FRows.back().Values;
    FState = TDataSetState::dsInsert;
    endInsertRows();
    FCurrent = viewRow;
    // Defaults (ids from generators) come before anyone sees the row.
    try {
        if (OnNewRecord) OnNewRecord(*this);
    } catch (...) {
        Cancel();
        emit CurrentChanged(FCurrent);
        throw;
    }
    emit StateChanged();
    emit CurrentChanged(FCurrent);
    return true;
}

bool TDataSet::Post() {
    if (!Editing()) return true;
    if (!FWritable) {
        if (OnPostError) OnPostError(*this, kDatabaseClosedText);
        return false;
    }
    TCacheRow& row = FRows[static_cast<std::size_t>(RowIndex(FCurrent))];
    bool changed = false;
    for (std::size_t i = 0; i < FBuffer.size(); ++i)
        if (!SameValue(FBuffer[i], row.Values[i])) changed = true;
    row.Values = FBuffer;
    if (FState == TDataSetState::dsEdit && changed) row.Modified = true;
    FState = TDataSetState::dsBrowse;
    FBuffer.clear();
    emit StateChanged();
    NotifyRow(FCurrent);
    if (AfterPost) AfterPost(*this);
    return true;
}

void TDataSet::Cancel() {
    if (FState == TDataSetState::dsInsert) {
        const int viewRow = FCurrent;
        beginRemoveRows({}, viewRow, viewRow);
        FRows.erase(FRows.begin() + RowIndex(viewRow));
        FView.erase(FView.begin() + viewRow);
        for (int& r : FView)
            if (r > static_cast<int>(FRows.size()) - 1) --r;
        FState = TDataSetState::dsBrowse;
        FBuffer.clear();
        endRemoveRows();
        // The row was the last one in the cache, so earlier indices hold.
        FCurrent = std::min(viewRow, RecordCount() - 1);
        emit StateChanged();
        emit CurrentChanged(FCurrent);
        return;
    }
    if (FState == TDataSetState::dsEdit) {
        FState = TDataSetState::dsBrowse;
        FBuffer.clear();
        emit StateChanged();
        NotifyRow(FCurrent);  // bound controls show the cached values again
    }
}

bool TDataSet::CheckBrowseMode() {
    if (Editing()) return Post();
    return true;
}

bool TDataSet::Delete() {
    if (FState == TDataSetState::dsInsert) {
        Cancel();
        return true;
    }
    if (!CanModify() || FCurrent < 0) return false;
    if (BeforeDelete && !BeforeDelete(*this)) return false;
    if (FState == TDataSetState::dsEdit) Cancel();
    const int viewRow = FCurrent;
    const int rowIndex = RowIndex(viewRow);
    beginRemoveRows({}, viewRow, viewRow);
    TCacheRow removed = std::move(FRows[static_cast<std::size_t>(rowIndex)]);
    FRows.erase(FRows.begin() + rowIndex);
    FView.erase(FView.begin() + viewRow);
    for (int& r : FView)
        if (r > rowIndex) --r;
    endRemoveRows();
    // A row that never reached the database needs no delete.
    if (!removed.Inserted) FDeleted.push_back(std::move(removed));
    FCurrent = FView.empty() ? -1 : std::min(viewRow, RecordCount() - 1);
    emit CurrentChanged(FCurrent);
    if (AfterPost) AfterPost(*this);
    return true;
}

int TDataSet::ChangeCount() const {
    int count = static_cast<int>(FDeleted.size());
    for (const TCacheRow& row : FRows)
        if (row.Inserted || row.Modified) ++count;
    return count;
}

// Applying ------------------------------------------------------------------------------

void TDataSet::BindValue(TFbQuery& query, const std::string& param, const TField& field,
                         const QVariant& value) const {
    if (value.isNull()) {
        query.SetNull(param);
        return;
    }
    switch (field.Kind) {
    case TFbFieldKind::fkInteger:
    case TFbFieldKind::fkBoolean: query.SetInteger(param, value.toInt()); break;
    case TFbFieldKind::fkNumeric: query.SetDouble(param, value.toDouble()); break;
    case TFbFieldKind::fkTimestamp: query.SetDateTime(param, value.toDouble()); break;
    default: {
        const QByteArray bytes = value.toByteArray();
        query.SetText(param, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    }
    }
}

std::string TDataSet::ApplyOne(TUpdateKind kind, const TRow& values, const TRow& original) {
    const int key = FindField(FKeyField);
    if (key < 0) return "The list " + FName + " has no key field " + FKeyField + ".";
    // Only columns of the source table are written; the row is found by its
    // key and, for an update, by the old values of the short columns it
    // changes, so a row another writer changed meanwhile is not overwritten.
    std::vector<std::size_t> cols;
    std::vector<std::size_t> compared;
    std::string sql;
    for (std::size_t i = 0; i < FFields.size(); ++i) {
        const TField& f = FFields[i];
        if (!f.Relation.empty() && !SameTextAscii(f.Relation, FTable)) continue;
        if (kind == TUpdateKind::ukInsert && !values[i].isNull()) cols.push_back(i);
        if (kind == TUpdateKind::ukModify && !SameValue(values[i], original[i])) {
            cols.push_back(i);
            if (f.Kind != TFbFieldKind::fkBlobText && f.Kind != TFbFieldKind::fkBlob && static_cast<int>(i) != key)
                compared.push_back(i);
        }
    }
    if (kind == TUpdateKind::ukModify && cols.empty()) return {};
    if (kind == TUpdateKind::ukInsert) {
        std::string names, params;
        for (std::size_t i : cols) {
            names += (names.empty() ? "" : ", ") + FFields[i].FieldName;
            params += params.empty() ? ":" : ", :";
            params += Param('N', i);
        }
        sql = "INSERT INTO " + FTable + " (" + names + ") VALUES (" + params + ")";
    } else if (kind == TUpdateKind::ukModify) {
        std::string sets;
        for (std::size_t i : cols) {
            if (!sets.empty()) sets += ", ";
            sets += FFields[i].FieldName;
            sets += " = :";
            sets += Param('N', i);
        }
        sql = "UPDATE " + FTable + " SET " + sets + " WHERE " + FFields[static_cast<std::size_t>(key)].FieldName + " = :K";
        for (std::size_t i : compared)
            sql += " AND " + FFields[i].FieldName + " IS NOT DISTINCT FROM :" + Param('O', i);
    } else {
        sql = "DELETE FROM " + FTable + " WHERE " + FFields[static_cast<std::size_t>(key)].FieldName + " = :K";
    }
    try {
        FDatabase.Connect();
        TFbTransaction transaction(FDatabase, TFbTransactionKind::ftReadWrite);
        TFbQuery query(FDatabase, transaction, sql);
        for (std::size_t i : cols) BindValue(query, Param('N', i), FFields[i], values[i]);
        for (std::size_t i : compared) BindValue(query, Param('O', i), FFields[i], original[i]);
        if (kind != TUpdateKind::ukInsert)
            BindValue(query, "K", FFields[static_cast<std::size_t>(key)], original[static_cast<std::size_t>(key)]);
        query.Execute();
        if (kind != TUpdateKind::ukInsert && query.RowsAffected() != 1) {
            transaction.Rollback();
            return "Record not found or changed by another user";
        }
        transaction.Commit();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

TReconcileAction TDataSet::Reconcile(TUpdateKind kind, const std::string& message, const TRow& values) {
    if (!OnReconcileError) return TReconcileAction::raAbort;
    TReconcileInfo info;
    info.DataSetName = FName;
    info.Kind = kind;
    info.Message = message;
    for (std::size_t i = 0; i < FFields.size(); ++i) info.Values.emplace_back(FFields[i].FieldName, DisplayText(FFields[i], values[i]));
    return OnReconcileError(info);
}

bool TDataSet::RereadRow(int rowIndex) {
    const int key = FindField(FKeyField);
    if (key < 0) return false;
    TCacheRow& row = FRows[static_cast<std::size_t>(rowIndex)];
    try {
        FDatabase.Connect();
        TFbTransaction transaction(FDatabase, TFbTransactionKind::ftReadWrite);
        std::string select;
        for (const TField& f : FFields) select += (select.empty() ? "" : ", ") + f.FieldName;
        TFbQuery query(FDatabase, transaction,
                       "SELECT " + select + " FROM " + FTable + " WHERE " + FFields[static_cast<std::size_t>(key)].FieldName + " = :K");
        BindValue(query, "K", FFields[static_cast<std::size_t>(key)], row.Original[static_cast<std::size_t>(key)]);
        query.Execute();
        if (!query.Fetch()) return false;
        ReadRow(query, row.Values);
        row.Original = row.Values;
        row.Modified = false;
        row.Inserted = false;
        transaction.Commit();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TDataSet::ApplyUpdates() {
    if (FApplying || !Editable()) return ChangeCount() == 0;
    FApplying = true;
    bool aborted = false;
    bool reshaped = false;

    // Deletes first, so a key freed by a delete can be inserted again.
    for (std::size_t i = 0; i < FDeleted.size() && !aborted;) {
        TCacheRow& row = FDeleted[i];
        const std::string error = ApplyOne(TUpdateKind::ukDelete, row.Original, row.Original);
        if (error.empty()) {
            FDeleted.erase(FDeleted.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        const TReconcileAction action = Reconcile(TUpdateKind::ukDelete, error, row.Original);
        if (action == TReconcileAction::raAbort) aborted = true;
        if (action == TReconcileAction::raCancel || action == TReconcileAction::raRefresh) {
            // The row comes back into the cache.
            FRows.push_back(std::move(row));
            FDeleted.erase(FDeleted.begin() + static_cast<std::ptrdiff_t>(i));
            if (action == TReconcileAction::raRefresh && !RereadRow(static_cast<int>(FRows.size()) - 1)) FRows.pop_back();
            reshaped = true;
            continue;
        }
        ++i;
    }
    for (std::size_t i = 0; i < FRows.size() && !aborted;) {
        TCacheRow& row = FRows[i];
        const bool editingThis = FCurrent >= 0 && RowIndex(FCurrent) == static_cast<int>(i) && FState != TDataSetState::dsBrowse;
        if ((!row.Inserted && !row.Modified) || editingThis) {
            ++i;
            continue;
        }
        const TUpdateKind kind = row.Inserted ? TUpdateKind::ukInsert : TUpdateKind::ukModify;
        const std::string error = ApplyOne(kind, row.Values, row.Original);
        if (error.empty()) {
            row.Original = row.Values;
            row.Inserted = row.Modified = false;
            ++i;
            continue;
        }
        const TReconcileAction action = Reconcile(kind, error, row.Values);
        if (action == TReconcileAction::raAbort) aborted = true;
        if (action == TReconcileAction::raCancel || action == TReconcileAction::raRefresh) {
            if (kind == TUpdateKind::ukInsert) {
                FRows.erase(FRows.begin() + static_cast<std::ptrdiff_t>(i));
                reshaped = true;
                continue;
            }
            row.Values = row.Original;
            row.Modified = false;
            if (action == TReconcileAction::raRefresh && !RereadRow(static_cast<int>(i))) {
                FRows.erase(FRows.begin() + static_cast<std::ptrdiff_t>(i));
                reshaped = true;
                continue;
            }
            reshaped = true;
        }
        ++i;
    }
    FApplying = false;
    if (reshaped) {
        beginResetModel();
        RebuildView();
        FCurrent = FView.empty() ? -1 : std::clamp(FCurrent, 0, RecordCount() - 1);
        endResetModel();
        emit CurrentChanged(FCurrent);
    }
    return ChangeCount() == 0;
}

void TDataSet::SetFilter(std::function<bool(const TDataSet&, int)> filter) {
    if (!CheckBrowseMode()) return;
    beginResetModel();
    FFilter = std::move(filter);
    RebuildView();
    FCurrent = FView.empty() ? -1 : 0;
    endResetModel();
    emit CurrentChanged(FCurrent);
}

// Text forms ------------------------------------------------------------------------------

QString TDataSet::DisplayText(const TField& field, const QVariant& value) {
    if (value.isNull()) return {};
    switch (field.Kind) {
    case TFbFieldKind::fkInteger:
    case TFbFieldKind::fkBoolean: return QString::number(value.toInt());
    case TFbFieldKind::fkNumeric: return QString::number(value.toDouble());
    case TFbFieldKind::fkTimestamp: {
        const double days = value.toDouble();
        if (days == 0) return {};
        const TDateTimeParts p = DecodeDateTime(days);
        const QDateTime dt(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second));
        return dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    default: return FromCp1252(value.toByteArray());
    }
}

QVariant TDataSet::ParseText(const TField& field, const QString& text, bool* ok) {
    *ok = true;
    const QString t = text.trimmed();
    if (IsTextKind(field.Kind)) return QVariant(ToCp1252(text));
    if (t.isEmpty()) return {};
    switch (field.Kind) {
    case TFbFieldKind::fkInteger:
    case TFbFieldKind::fkBoolean: {
        const int v = t.toInt(ok);
        return *ok ? QVariant(v) : QVariant();
    }
    case TFbFieldKind::fkNumeric: {
        const double v = t.toDouble(ok);
        return *ok ? QVariant(v) : QVariant();
    }
    case TFbFieldKind::fkTimestamp: {
        for (const char* format : {"yyyy-MM-dd hh:mm:ss", "yyyy-MM-dd hh:mm", "yyyy-MM-dd"}) {
            const QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(format));
            if (dt.isValid()) {
                const QDate d = dt.date();
                const QTime tm = dt.time();
                return EncodeDateTime(d.year(), d.month(), d.day(), tm.hour(), tm.minute(), tm.second());
            }
        }
        *ok = false;
        return {};
    }
    default: *ok = false; return {};
    }
}

// Model ------------------------------------------------------------------------------------

int TDataSet::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : RecordCount(); }

int TDataSet::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(FFields.size());
}

QVariant TDataSet::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const TField& field = FFields[static_cast<std::size_t>(index.column())];
    const QVariant value = Value(index.row(), index.column());
    if (role == Qt::DisplayRole) {
        QString text = DisplayText(field, value);
        // One line per cell; long texts are edited in the lower tabs.
        if (text.size() > 200) text.truncate(200);
        return text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QString());
    }
    if (role == Qt::EditRole) return DisplayText(field, value);
    return {};
}

QVariant TDataSet::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return {};
    if (section < 0 || section >= columnCount()) return {};
    return QString::fromStdString(FFields[static_cast<std::size_t>(section)].Label());
}

Qt::ItemFlags TDataSet::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!index.isValid() || !CanModify()) return f;
    const TField& field = FFields[static_cast<std::size_t>(index.column())];
    // Long texts are edited in their own editors, never in a one-line cell.
    if (field.Kind == TFbFieldKind::fkBlobText || field.Kind == TFbFieldKind::fkBlob) return f;
    if (!field.Relation.empty() && !SameTextAscii(field.Relation, FTable)) return f;
    return f | Qt::ItemIsEditable;
}

bool TDataSet::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || !CanModify()) return false;
    if (index.row() != FCurrent && !SetRecNo(index.row())) return false;
    const TField& field = FFields[static_cast<std::size_t>(index.column())];
    bool ok = true;
    const QVariant parsed = value.userType() == QMetaType::Double && field.Kind == TFbFieldKind::fkTimestamp
                                ? value
                                : ParseText(field, value.toString(), &ok);
    if (!ok) return false;
    return SetValue(field.FieldName, parsed);
}

void TDataSet::NotifyRow(int viewRow) {
    if (viewRow < 0 || viewRow >= RecordCount() || FFields.empty()) return;
    emit dataChanged(index(viewRow, 0), index(viewRow, columnCount() - 1));
}

void TDataSet::FieldsChanged() {
    if (!FFields.empty()) emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

}  // namespace kl
