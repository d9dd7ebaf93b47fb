#include "editor/data/RowStore.h"

#include <algorithm>
#include <cmath>

#include "common/Cp1252.h"

namespace kl {
namespace {

// Reads the fetched row in the kinds of `fields`.
void ReadRow(TFbQuery& query, const std::vector<TField>& fields, TRow& row) {
    row.assign(fields.size(), TFieldValue());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const int col = static_cast<int>(i);
        if (query.IsNull(col)) continue;
        switch (fields[i].Kind) {
            case TFbFieldKind::fkInteger:
            case TFbFieldKind::fkBoolean:
                row[i] = query.AsInteger(col);
                break;
            case TFbFieldKind::fkNumeric:
                row[i] = query.AsDouble(col);
                break;
            case TFbFieldKind::fkTimestamp:
                row[i] = query.AsDateTime(col);
                break;
            default:
                row[i] = query.AsText(col);
        }
    }
}

void Bind(TFbQuery& query, const TStatementParam& param) {
    if (IsNull(param.Value)) {
        query.SetNull(param.Name);
        return;
    }
    // The cache holds each value in its column's form.
    switch (param.Kind) {
        case TFbFieldKind::fkInteger:
        case TFbFieldKind::fkBoolean:
            query.SetInteger(param.Name, std::get<int32_t>(param.Value));
            break;
        case TFbFieldKind::fkNumeric:
            query.SetDouble(param.Name, std::get<double>(param.Value));
            break;
        case TFbFieldKind::fkTimestamp:
            query.SetDateTime(param.Name, std::get<double>(param.Value));
            break;
        default:
            query.SetText(param.Name, std::get<std::string>(param.Value));
    }
}

// Whether the database's value still is the one the editor read. What the
// database gives back for a value written earlier may differ in form only:
// CHAR pads with blanks, timestamps keep 1/10000 s, numerics their scale.
bool SameValue(const TField& field, const TFieldValue& now, const TFieldValue& read) {
    if (now == read) return true;
    if (IsNull(now) || IsNull(read) || now.index() != read.index()) return false;
    if (const auto* a = std::get_if<double>(&now)) {
        const double b = std::get<double>(read);
        const double tolerance = field.Kind == TFbFieldKind::fkTimestamp ? 2e-9 : 1e-9 * std::max(1.0, std::fabs(b));
        return std::fabs(*a - b) <= tolerance;
    }
    if (field.Kind == TFbFieldKind::fkText) {
        const auto trimmed = [](const std::string& t) { return t.substr(0, t.find_last_not_of(' ') + 1); };
        return trimmed(std::get<std::string>(now)) == trimmed(std::get<std::string>(read));
    }
    return false;
}

// The database's value as a user reads it in a message (text shortened).
std::string Shown(const TFieldValue& value) {
    if (IsNull(value)) return "NULL";
    if (const auto* i = std::get_if<int32_t>(&value)) return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&value)) return std::to_string(*d);
    std::string text = Cp1252ToUtf8(std::get<std::string>(value));
    if (text.size() > 60) {
        size_t cut = 57;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // whole characters
        text = text.substr(0, cut) + "...";
    }
    return "\"" + text + "\"";
}

// Reads the row again with a lock inside `transaction` and compares it with
// what the editor read; an error message, or empty when the row is unchanged.
// The lock keeps anyone else from changing it until this transaction ends.
std::string CheckRow(TFbDatabase& database, TFbTransaction& transaction, const TRowCheck& check) {
    TFbQuery query(database, transaction, check.Sql);
    Bind(query, check.Key);
    query.Execute();
    if (!query.Fetch()) return "The record was deleted by another user.";
    TRow now;
    ReadRow(query, check.Fields, now);
    query.Close();
    std::string changed;
    for (std::size_t i = 0; i < check.Fields.size() && i < check.Expected.size(); ++i) {
        if (SameValue(check.Fields[i], now[i], check.Expected[i])) continue;
        changed += (changed.empty() ? "" : ", ") + check.Fields[i].FieldName + " (now " + Shown(now[i]) + ")";
    }
    if (changed.empty()) return {};
    return "The record was changed by another user since it was read: " + changed + ".";
}

}  // namespace

void TRowStore::ReadAll(const std::string& sql, const std::vector<int32_t>& params, std::vector<TField>& fields,
                        std::vector<TRow>& rows) {
    WithReconnect(FDatabase, [&] { ReadAllOnce(sql, params, fields, rows); });
}

void TRowStore::ReadAllOnce(const std::string& sql, const std::vector<int32_t>& params, std::vector<TField>& fields,
                            std::vector<TRow>& rows) {
    fields.clear();
    rows.clear();
    FDatabase.Connect();
    TFbTransaction transaction(FDatabase, TFbTransactionKind::ftReadWrite);
    TFbQuery query(FDatabase, transaction, sql);
    for (int i = 0; i < query.ParamCount(); ++i)
        query.SetInteger(i, static_cast<std::size_t>(i) < params.size() ? params[static_cast<std::size_t>(i)] : 0);
    query.Execute();
    for (int i = 0; i < query.FieldCount(); ++i) {
        const TFbField& f = query.Field(i);
        TField field;
        field.FieldName = f.Name;
        field.Kind = f.Kind;
        field.Relation = f.Relation;
        if (f.Kind == TFbFieldKind::fkText) field.Length = static_cast<int>(f.Length);
        field.DisplayWidth = f.Kind == TFbFieldKind::fkText ? static_cast<int>(std::min(f.Length, 50u)) : 10;
        fields.push_back(std::move(field));
    }
    while (query.Fetch()) {
        TRow row;
        ReadRow(query, fields, row);
        rows.push_back(std::move(row));
    }
    query.Close();
    transaction.Commit();
}

// One statement of the cache in a transaction of its own. A statement with a
// Check first reads its row again with a lock, so an update or delete never
// lands on a row someone else changed since the editor read it.
std::string TRowStore::Write(const TRowStatement& statement) {
    try {
        return WithReconnect(FDatabase, [&]() -> std::string {
            FDatabase.Connect();
            TFbTransaction transaction(FDatabase, TFbTransactionKind::ftReadWrite);
            if (statement.Check) {
                if (std::string conflict = CheckRow(FDatabase, transaction, *statement.Check); !conflict.empty()) {
                    transaction.Rollback();
                    return conflict;
                }
            }
            TFbQuery query(FDatabase, transaction, statement.Sql);
            for (const TStatementParam& param : statement.Params) Bind(query, param);
            query.Execute();
            if (statement.OneRow && query.RowsAffected() != 1) {
                transaction.Rollback();
                return "Record not found or changed by another user";
            }
            query.Close();
            transaction.Commit();
            return {};
        });
    } catch (const std::exception& e) {
        return e.what();
    }
}

bool TRowStore::Reread(const TRowStatement& statement, const std::vector<TField>& fields, TRow& row) {
    try {
        return WithReconnect(FDatabase, [&] {
            FDatabase.Connect();
            TFbTransaction transaction(FDatabase, TFbTransactionKind::ftReadWrite);
            TFbQuery query(FDatabase, transaction, statement.Sql);
            for (const TStatementParam& param : statement.Params) Bind(query, param);
            query.Execute();
            if (!query.Fetch()) return false;
            ReadRow(query, fields, row);
            transaction.Commit();
            return true;
        });
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace kl
