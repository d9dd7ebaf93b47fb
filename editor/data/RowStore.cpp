#include "editor/data/RowStore.h"

#include <algorithm>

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

}  // namespace

void TRowStore::ReadAll(const std::string& sql, const std::vector<int32_t>& params, std::vector<TField>& fields,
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

// Runs one statement of the cache in a transaction of its own, bound and
// executed; `use` reads the result and commits or rolls back.
template <class Use>
auto TRowStore::Run(const TRowStatement& statement, Use use) {
    FDatabase.Connect();
    TFbTransaction transaction(FDatabase, TFbTransactionKind::ftReadWrite);
    TFbQuery query(FDatabase, transaction, statement.Sql);
    for (const TStatementParam& param : statement.Params) Bind(query, param);
    query.Execute();
    return use(query, transaction);
}

std::string TRowStore::Write(const TRowStatement& statement) {
    try {
        return Run(statement, [&](TFbQuery& query, TFbTransaction& transaction) -> std::string {
            if (statement.OneRow && query.RowsAffected() != 1) {
                transaction.Rollback();
                return "Record not found or changed by another user";
            }
            transaction.Commit();
            return {};
        });
    } catch (const std::exception& e) {
        return e.what();
    }
}

bool TRowStore::Reread(const TRowStatement& statement, const std::vector<TField>& fields, TRow& row) {
    try {
        return Run(statement, [&](TFbQuery& query, TFbTransaction& transaction) {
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
