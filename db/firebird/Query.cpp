/*
 * Prepares, runs and reads one statement. Construction registers the query in its database's
 * FQueries list so the database can free it; the destructor takes it out. Prepare parses
 * parameters, prepares on the server and caches each column's type and place in the row buffer;
 * Execute either opens a cursor for selects or executes directly, writing any single output row
 * into FRow; Fetch then fills FRow row by row. FHasRow, FAtEof and FPendingSingleton carry the
 * cursor position between these calls, and CloseCursor resets all three.
 */
#include <algorithm>

#include "common/StringList.h"
#include "db/firebird/FbDatabase.h"
#include "db/firebird/Internal.h"
#include "db/firebird/Status.h"

namespace kl {

using namespace Firebird;
using namespace fb;

// Also clears FPendingSingleton so a RETURNING row of an earlier run is never delivered after a
// new Execute or Close.
void TFbQuery::TImpl::CloseCursor() noexcept {
    if (FCursor != nullptr) {
        TStatus st;
        FCursor->close(st.Get());
        // In Firebird's object API a successful close also releases the cursor, so release is
        // called only when close failed.
        if (st.Failed()) FCursor->release();
        FCursor = nullptr;
    }
    FHasRow = false;
    FAtEof = true;
    FPendingSingleton = false;
}

void TFbQuery::TImpl::FreeStatement() noexcept {
    // The cursor is closed before the statement it belongs to is freed.
    CloseCursor();
    if (FInputMeta != nullptr) FInputMeta->release();
    if (FOutputMeta != nullptr) FOutputMeta->release();
    FInputMeta = nullptr;
    FOutputMeta = nullptr;
    if (FStatement != nullptr) {
        TStatus st;
        FStatement->free(st.Get());
        // As with the cursor, free releases the statement on success; a failed free needs an
        // explicit release.
        if (st.Failed()) FStatement->release();
        FStatement = nullptr;
    }
}

TFbQuery::TFbQuery(TFbDatabase& database, TFbTransaction& transaction) : FImpl(std::make_unique<TImpl>()) {
    if (&transaction.Database() != &database) {
        throw EKestError("The transaction belongs to another database");
    }
    FImpl->FDatabase = &database;
    FImpl->FTransaction = &transaction;
    // Removed again in the destructor; the database walks this list to free statements before it
    // detaches.
    ImplOf(database).FQueries.push_back(FImpl.get());
}

TFbQuery::TFbQuery(TFbDatabase& database, TFbTransaction& transaction, std::string_view sql)
    : TFbQuery(database, transaction) {
    Prepare(sql);
}

TFbQuery::~TFbQuery() {
    // Only a query still linked to a database frees its statement and leaves that database's list.
    if (FImpl->FDatabase != nullptr) {
        FImpl->FreeStatement();
        auto& list = ImplOf(*FImpl->FDatabase).FQueries;
        list.erase(std::remove(list.begin(), list.end(), FImpl.get()), list.end());
    }
}

void TFbQuery::Prepare(std::string_view sql) {
    TImpl& q = *FImpl;
    // All earlier state is dropped before anything can throw, so a failed Prepare leaves an
    // unprepared query whose Sql() is the new text.
    q.FreeStatement();
    q.FParamNames.clear();
    q.FOccurrences.clear();
    q.FValues.clear();
    q.FFields.clear();
    q.FColumns.clear();
    q.FSql = std::string(sql);
    if (q.FDatabase == nullptr) throw EKestError("The database of this statement is gone");

    const std::string text = ParseParameters(sql, q.FParamNames, q.FOccurrences);
    // Every distinct name starts as NULL, which is why unbound parameters execute as NULL.
    q.FValues.assign(q.FParamNames.size(), TParamValue{});

    TStatus st;
    // Requires an active transaction; PREPARE_PREFETCH_METADATA fetches the type and metadata that
    // are read next.
    IStatement* statement = q.Attachment()->prepare(st.Get(), ImplOf(*q.FTransaction).Require(), 0, text.c_str(),
                                                    static_cast<unsigned>(q.FDatabase->Params().Dialect),
                                                    IStatement::PREPARE_PREFETCH_METADATA);
    if (st.Failed()) {
        if (statement != nullptr) statement->release();
        st.Check();
    }
    q.FStatement = statement;
    try {
        q.FStatementType = statement->getType(st.Get());
        st.Check();
        q.FInputMeta = statement->getInputMetadata(st.Get());
        st.Check();
        q.FOutputMeta = statement->getOutputMetadata(st.Get());
        st.Check();
        // The server also counts "?" markers written directly in the SQL; "a = ? and b = :B" gives
        // 2 against 1 occurrence and is refused.
        if (q.FInputMeta->getCount(st.Get()) != q.FOccurrences.size()) {
            st.Check();
            throw EKestError("Only named parameters (:NAME) are supported in: " + q.FSql);
        }
        const unsigned count = q.FOutputMeta->getCount(st.Get());
        st.Check();
        for (unsigned i = 0; i < count; ++i) {
            TFbField field;
            TColumn column;
            field.Name = q.FOutputMeta->getAlias(st.Get(), i);
            field.Relation = q.FOutputMeta->getRelation(st.Get(), i);
            column.Type = q.FOutputMeta->getType(st.Get(), i) & ~1u;
            column.SubType = q.FOutputMeta->getSubType(st.Get(), i);
            column.Scale = q.FOutputMeta->getScale(st.Get(), i);
            column.Length = q.FOutputMeta->getLength(st.Get(), i);
            column.Offset = q.FOutputMeta->getOffset(st.Get(), i);
            column.NullOffset = q.FOutputMeta->getNullOffset(st.Get(), i);
            field.Nullable = q.FOutputMeta->isNullable(st.Get(), i);
            st.Check();
            field.Length = column.Length;
            switch (column.Type) {
                case SQL_SHORT:
                case SQL_LONG:
                case SQL_INT64:
                    // A scaled integer such as NUMERIC(9,2), held as SQL_LONG with scale -2,
                    // becomes fkNumeric; scale 0 stays fkInteger.
                    field.Kind = column.Scale == 0 ? TFbFieldKind::fkInteger : TFbFieldKind::fkNumeric;
                    break;
                case SQL_FLOAT:
                case SQL_DOUBLE:
                case SQL_D_FLOAT:
                    field.Kind = TFbFieldKind::fkNumeric;
                    break;
                case SQL_TEXT:
                case SQL_VARYING:
                    field.Kind = TFbFieldKind::fkText;
                    break;
                case SQL_BLOB:
                    // Sub-type 1 is BLOB SUB_TYPE TEXT.
                    field.Kind = column.SubType == 1 ? TFbFieldKind::fkBlobText : TFbFieldKind::fkBlob;
                    break;
                case SQL_TIMESTAMP:
                case SQL_TYPE_DATE:
                case SQL_TYPE_TIME:
                    field.Kind = TFbFieldKind::fkTimestamp;
                    break;
                case SQL_BOOLEAN:
                    field.Kind = TFbFieldKind::fkBoolean;
                    break;
                default:
                    field.Kind = TFbFieldKind::fkOther;
                    break;
            }
            q.FFields.push_back(std::move(field));
            q.FColumns.push_back(column);
        }
        // One buffer holds the whole output row at the offsets recorded above; FBlobCache gets one
        // empty slot per column.
        q.FRow.assign(q.FOutputMeta->getMessageLength(st.Get()), 0);
        st.Check();
        q.FBlobCache.assign(count, std::nullopt);
    } catch (...) {
        // Leaves the query unprepared with no column facts, matching Prepared() returning false.
        q.FreeStatement();
        q.FFields.clear();
        q.FColumns.clear();
        throw;
    }
}

bool TFbQuery::Prepared() const noexcept { return FImpl->FStatement != nullptr; }

const std::string& TFbQuery::Sql() const noexcept { return FImpl->FSql; }

void TFbQuery::Execute() {
    TImpl& q = *FImpl;
    if (q.FStatement == nullptr) throw EKestError("The statement is not prepared");
    q.CloseCursor();
    // Cached blob contents belong to the previous row and are dropped.
    std::fill(q.FBlobCache.begin(), q.FBlobCache.end(), std::nullopt);
    ITransaction* transaction = ImplOf(*q.FTransaction).Require();
    (void)q.Attachment();  // throws when disconnected

    // Built from the values bound right now and kept alive until the server call below returns.
    TInputMessage input(q);
    TStatus st;
    const bool hasOutput = !q.FColumns.empty();
    if (q.FStatementType == isc_info_sql_stmt_select || q.FStatementType == isc_info_sql_stmt_select_for_upd) {
        IResultSet* cursor =
            q.FStatement->openCursor(st.Get(), transaction, input.Metadata(), input.Data(), q.FOutputMeta, 0);
        if (st.Failed()) {
            if (cursor != nullptr) cursor->release();
            st.Check();
        }
        q.FCursor = cursor;
        // RowsAffected is 0 for selects; rows come only through Fetch.
        q.FAtEof = false;
        q.FAffected = 0;
        return;
    }
    // A statement with output columns, such as EXECUTE PROCEDURE or RETURNING, writes its one row
    // straight into FRow.
    q.FStatement->execute(st.Get(), transaction, input.Metadata(), input.Data(), hasOutput ? q.FOutputMeta : nullptr,
                          hasOutput ? q.FRow.data() : nullptr);
    st.Check();
    q.FAffected = static_cast<int64_t>(q.FStatement->getAffectedRecords(st.Get()));
    // A failed count is treated as 0 rather than failing an execution that already succeeded.
    if (st.Failed()) q.FAffected = 0;
    // EXECUTE PROCEDURE and RETURNING give one row, delivered by the next Fetch.
    q.FPendingSingleton = hasOutput;
    q.FAtEof = !hasOutput;
}

bool TFbQuery::Fetch() {
    TImpl& q = *FImpl;
    std::fill(q.FBlobCache.begin(), q.FBlobCache.end(), std::nullopt);
    if (q.FPendingSingleton) {
        q.FPendingSingleton = false;
        q.FHasRow = true;
        return true;
    }
    // Reached after a non-select without output, after its single row, or after Close.
    if (q.FCursor == nullptr) {
        q.FHasRow = false;
        q.FAtEof = true;
        return false;
    }
    TStatus st;
    const int result = q.FCursor->fetchNext(st.Get(), q.FRow.data());
    st.Check();
    // Any result other than RESULT_OK, such as no more data, ends the rows and sets Eof.
    if (result == IStatus::RESULT_OK) {
        q.FHasRow = true;
        return true;
    }
    q.FHasRow = false;
    q.FAtEof = true;
    return false;
}

bool TFbQuery::Eof() const noexcept { return FImpl->FAtEof; }

void TFbQuery::Close() noexcept { FImpl->CloseCursor(); }

int64_t TFbQuery::RowsAffected() const { return FImpl->FAffected; }

bool TFbQuery::IsSelect() const {
    return FImpl->FStatementType == isc_info_sql_stmt_select ||
           FImpl->FStatementType == isc_info_sql_stmt_select_for_upd;
}

int TFbQuery::FieldCount() const { return static_cast<int>(FImpl->FFields.size()); }

const TFbField& TFbQuery::Field(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= FImpl->FFields.size()) {
        throw EKestError("Column index " + std::to_string(index) + " out of range");
    }
    return FImpl->FFields[static_cast<size_t>(index)];
}

// With duplicate aliases the first column wins; the comparison ignores ASCII case only.
int TFbQuery::FindField(std::string_view name) const noexcept {
    for (size_t i = 0; i < FImpl->FFields.size(); ++i) {
        if (SameTextAscii(FImpl->FFields[i].Name, name)) return static_cast<int>(i);
    }
    return -1;
}

int TFbQuery::FieldIndex(std::string_view name) const {
    const int index = FindField(name);
    if (index < 0) throw EKestError("Column \"" + std::string(name) + "\" not found");
    return index;
}

}  // namespace kl
