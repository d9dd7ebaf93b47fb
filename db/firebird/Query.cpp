#include "db/firebird/FbDatabase.h"

#include <algorithm>

#include "common/StringList.h"
#include "db/firebird/Internal.h"
#include "db/firebird/Status.h"

namespace kl {

using namespace Firebird;
using namespace fb;

void TFbQuery::TImpl::CloseCursor() noexcept {
    if (Cursor != nullptr) {
        TStatus st;
        Cursor->close(st.Get());
        if (st.Failed()) Cursor->release();
        Cursor = nullptr;
    }
    HasRow = false;
    AtEof = true;
    PendingSingleton = false;
}

void TFbQuery::TImpl::FreeStatement() noexcept {
    CloseCursor();
    if (InputMeta != nullptr) InputMeta->release();
    if (OutputMeta != nullptr) OutputMeta->release();
    InputMeta = nullptr;
    OutputMeta = nullptr;
    if (Statement != nullptr) {
        TStatus st;
        Statement->free(st.Get());
        if (st.Failed()) Statement->release();
        Statement = nullptr;
    }
}

TFbQuery::TFbQuery(TFbDatabase& database, TFbTransaction& transaction)
    : FImpl(std::make_unique<TImpl>()) {
    if (&transaction.Database() != &database) {
        throw EKestError("The transaction belongs to another database");
    }
    FImpl->Database = &database;
    FImpl->Transaction = &transaction;
    ImplOf(database).Queries.push_back(FImpl.get());
}

TFbQuery::TFbQuery(TFbDatabase& database, TFbTransaction& transaction, std::string_view sql)
    : TFbQuery(database, transaction) {
    Prepare(sql);
}

TFbQuery::~TFbQuery() {
    if (FImpl->Database != nullptr) {
        FImpl->FreeStatement();
        auto& list = ImplOf(*FImpl->Database).Queries;
        list.erase(std::remove(list.begin(), list.end(), FImpl.get()), list.end());
    }
}

void TFbQuery::Prepare(std::string_view sql) {
    TImpl& q = *FImpl;
    q.FreeStatement();
    q.ParamNames.clear();
    q.Occurrences.clear();
    q.Values.clear();
    q.Fields.clear();
    q.Columns.clear();
    q.Sql = std::string(sql);
    if (q.Database == nullptr) throw EKestError("The database of this statement is gone");

    const std::string text = ParseParameters(sql, q.ParamNames, q.Occurrences);
    q.Values.assign(q.ParamNames.size(), TParamValue{});

    TStatus st;
    IStatement* statement =
        q.Attachment()->prepare(st.Get(), ImplOf(*q.Transaction).Require(), 0, text.c_str(),
                                static_cast<unsigned>(q.Database->Params().Dialect),
                                IStatement::PREPARE_PREFETCH_METADATA);
    if (st.Failed()) {
        if (statement != nullptr) statement->release();
        st.Check();
    }
    q.Statement = statement;
    try {
        q.StatementType = statement->getType(st.Get());
        st.Check();
        q.InputMeta = statement->getInputMetadata(st.Get());
        st.Check();
        q.OutputMeta = statement->getOutputMetadata(st.Get());
        st.Check();
        if (q.InputMeta->getCount(st.Get()) != q.Occurrences.size()) {
            st.Check();
            throw EKestError("Only named parameters (:NAME) are supported in: " + q.Sql);
        }
        const unsigned count = q.OutputMeta->getCount(st.Get());
        st.Check();
        for (unsigned i = 0; i < count; ++i) {
            TFbField field;
            TColumn column;
            field.Name = q.OutputMeta->getAlias(st.Get(), i);
            field.Relation = q.OutputMeta->getRelation(st.Get(), i);
            column.Type = q.OutputMeta->getType(st.Get(), i) & ~1u;
            column.SubType = q.OutputMeta->getSubType(st.Get(), i);
            column.Scale = q.OutputMeta->getScale(st.Get(), i);
            column.Length = q.OutputMeta->getLength(st.Get(), i);
            column.Offset = q.OutputMeta->getOffset(st.Get(), i);
            column.NullOffset = q.OutputMeta->getNullOffset(st.Get(), i);
            field.Nullable = q.OutputMeta->isNullable(st.Get(), i);
            st.Check();
            field.Length = column.Length;
            switch (column.Type) {
                case SQL_SHORT:
                case SQL_LONG:
                case SQL_INT64:
                    field.Kind = column.Scale == 0 ? TFbFieldKind::fkInteger : TFbFieldKind::fkNumeric;
                    break;
                case SQL_FLOAT:
                case SQL_DOUBLE:
                case SQL_D_FLOAT: field.Kind = TFbFieldKind::fkNumeric; break;
                case SQL_TEXT:
                case SQL_VARYING: field.Kind = TFbFieldKind::fkText; break;
                case SQL_BLOB:
                    field.Kind = column.SubType == 1 ? TFbFieldKind::fkBlobText : TFbFieldKind::fkBlob;
                    break;
                case SQL_TIMESTAMP:
                case SQL_TYPE_DATE:
                case SQL_TYPE_TIME: field.Kind = TFbFieldKind::fkTimestamp; break;
                case SQL_BOOLEAN: field.Kind = TFbFieldKind::fkBoolean; break;
                default: field.Kind = TFbFieldKind::fkOther; break;
            }
            q.Fields.push_back(std::move(field));
            q.Columns.push_back(column);
        }
        q.Row.assign(q.OutputMeta->getMessageLength(st.Get()), 0);
        st.Check();
        q.BlobCache.assign(count, std::nullopt);
    } catch (...) {
        q.FreeStatement();
        q.Fields.clear();
        q.Columns.clear();
        throw;
    }
}

bool TFbQuery::Prepared() const noexcept { return FImpl->Statement != nullptr; }

const std::string& TFbQuery::Sql() const noexcept { return FImpl->Sql; }

void TFbQuery::Execute() {
    TImpl& q = *FImpl;
    if (q.Statement == nullptr) throw EKestError("The statement is not prepared");
    q.CloseCursor();
    std::fill(q.BlobCache.begin(), q.BlobCache.end(), std::nullopt);
    ITransaction* transaction = ImplOf(*q.Transaction).Require();
    (void)q.Attachment();  // throws when disconnected

    TInputMessage input(q);
    TStatus st;
    const bool hasOutput = !q.Columns.empty();
    if (q.StatementType == isc_info_sql_stmt_select ||
        q.StatementType == isc_info_sql_stmt_select_for_upd) {
        IResultSet* cursor = q.Statement->openCursor(st.Get(), transaction, input.Metadata(),
                                                     input.Data(), q.OutputMeta, 0);
        if (st.Failed()) {
            if (cursor != nullptr) cursor->release();
            st.Check();
        }
        q.Cursor = cursor;
        q.AtEof = false;
        q.Affected = 0;
        return;
    }
    q.Statement->execute(st.Get(), transaction, input.Metadata(), input.Data(),
                         hasOutput ? q.OutputMeta : nullptr, hasOutput ? q.Row.data() : nullptr);
    st.Check();
    q.Affected = static_cast<int64_t>(q.Statement->getAffectedRecords(st.Get()));
    if (st.Failed()) q.Affected = 0;
    // EXECUTE PROCEDURE and RETURNING give one row, delivered by the next Fetch.
    q.PendingSingleton = hasOutput;
    q.AtEof = !hasOutput;
}

bool TFbQuery::Fetch() {
    TImpl& q = *FImpl;
    std::fill(q.BlobCache.begin(), q.BlobCache.end(), std::nullopt);
    if (q.PendingSingleton) {
        q.PendingSingleton = false;
        q.HasRow = true;
        return true;
    }
    if (q.Cursor == nullptr) {
        q.HasRow = false;
        q.AtEof = true;
        return false;
    }
    TStatus st;
    const int result = q.Cursor->fetchNext(st.Get(), q.Row.data());
    st.Check();
    if (result == IStatus::RESULT_OK) {
        q.HasRow = true;
        return true;
    }
    q.HasRow = false;
    q.AtEof = true;
    return false;
}

bool TFbQuery::Eof() const noexcept { return FImpl->AtEof; }

void TFbQuery::Close() noexcept { FImpl->CloseCursor(); }

int64_t TFbQuery::RowsAffected() const { return FImpl->Affected; }

bool TFbQuery::IsSelect() const {
    return FImpl->StatementType == isc_info_sql_stmt_select ||
           FImpl->StatementType == isc_info_sql_stmt_select_for_upd;
}

int TFbQuery::FieldCount() const { return static_cast<int>(FImpl->Fields.size()); }

const TFbField& TFbQuery::Field(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= FImpl->Fields.size()) {
        throw EKestError("Column index " + std::to_string(index) + " out of range");
    }
    return FImpl->Fields[static_cast<size_t>(index)];
}

int TFbQuery::FindField(std::string_view name) const noexcept {
    for (size_t i = 0; i < FImpl->Fields.size(); ++i) {
        if (SameTextAscii(FImpl->Fields[i].Name, name)) return static_cast<int>(i);
    }
    return -1;
}

int TFbQuery::FieldIndex(std::string_view name) const {
    const int index = FindField(name);
    if (index < 0) throw EKestError("Column \"" + std::string(name) + "\" not found");
    return index;
}

}  // namespace kl
