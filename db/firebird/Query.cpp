#include "db/firebird/FbDatabase.h"

#include <firebird/Interface.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <variant>

#include <unistd.h>

#include "common/StringList.h"
#include "db/SqlText.h"

namespace kl {

using namespace Firebird;

namespace {

// The embedded engine keeps its lock files in one folder. Debian's default
// (/run/firebird3.0) exists only with a server installed, and the fallback
// /tmp/firebird belongs to whoever made it first, which locks other users
// out. A folder per user is safe: the engine also locks each database file
// itself, so two processes never open one file at once either way. A
// FIREBIRD_LOCK set from outside wins.
void PrepareEnvironment() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (std::getenv("FIREBIRD_LOCK") == nullptr) {
            const std::string folder = "/tmp/firebird-" + std::to_string(::getuid());
            ::setenv("FIREBIRD_LOCK", folder.c_str(), 0);
        }
    });
}

IMaster* Master() {
    PrepareEnvironment();
    static IMaster* master = fb_get_master_interface();
    return master;
}

// A status object that lives as long as one call sequence.
class TStatus {
public:
    TStatus() : FStatus(Master()->getStatus()), FWrapper(FStatus) {}
    ~TStatus() { FStatus->dispose(); }
    TStatus(const TStatus&) = delete;
    TStatus& operator=(const TStatus&) = delete;

    CheckStatusWrapper* Get() { return &FWrapper; }
    [[nodiscard]] bool Failed() const {
        return (FWrapper.getState() & IStatus::STATE_ERRORS) != 0;
    }
    // Firebird's own text for the failure, its lines joined by line breaks.
    [[nodiscard]] std::string Text() {
        char buffer[4096];
        const unsigned length = Master()->getUtilInterface()->formatStatus(
            buffer, sizeof buffer, FStatus);
        std::string text(buffer, std::min<size_t>(length, sizeof buffer));
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
            text.pop_back();
        }
        return text.empty() ? std::string("Firebird reported an error without a message") : text;
    }
    // Throws the failure (if any) and clears the status for the next call.
    void Check() {
        if (Failed()) {
            std::string text = Text();
            FWrapper.init();
            throw EKestError(text);
        }
    }

private:
    IStatus* FStatus;
    CheckStatusWrapper FWrapper;
};

bool IsIdentChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) != 0 || c == '_' || c == '$';
}

// Builds a DPB/TPB through Firebird's own builder.
class TXpb {
public:
    explicit TXpb(unsigned kind) {
        TStatus st;
        FBuilder = Master()->getUtilInterface()->getXpbBuilder(st.Get(), kind, nullptr, 0);
        st.Check();
    }
    ~TXpb() { FBuilder->dispose(); }
    TXpb(const TXpb&) = delete;
    TXpb& operator=(const TXpb&) = delete;

    void String(unsigned char tag, const std::string& value) {
        TStatus st;
        FBuilder->insertString(st.Get(), tag, value.c_str());
        st.Check();
    }
    void Int(unsigned char tag, int value) {
        TStatus st;
        FBuilder->insertInt(st.Get(), tag, value);
        st.Check();
    }
    void Tag(unsigned char tag) {
        TStatus st;
        FBuilder->insertTag(st.Get(), tag);
        st.Check();
    }
    [[nodiscard]] unsigned Length() {
        TStatus st;
        const unsigned length = FBuilder->getBufferLength(st.Get());
        st.Check();
        return length;
    }
    [[nodiscard]] const unsigned char* Buffer() {
        TStatus st;
        const unsigned char* buffer = FBuilder->getBuffer(st.Get());
        st.Check();
        return buffer;
    }

private:
    IXpbBuilder* FBuilder = nullptr;
};

}  // namespace

// ---------------------------------------------------------------------------
// Shared state. Transactions and queries register with their database so that
// Disconnect can free their handles before detaching.

struct TFbDatabase::TImpl {
    TFbConnectParams Params;
    IAttachment* Attachment = nullptr;
    std::vector<TFbTransaction::TImpl*> Transactions;
    std::vector<TFbQuery::TImpl*> Queries;

    void Require() const {
        if (Attachment == nullptr) throw EKestError("The database is not connected");
    }
    void Attach(bool create);
    void Detach() noexcept;
};

struct TFbTransaction::TImpl {
    TFbDatabase* Database = nullptr;
    TFbTransactionKind Kind = TFbTransactionKind::ftReadOnlySnapshot;
    ITransaction* Handle = nullptr;

    void Start();
    void Drop() noexcept;
    [[nodiscard]] ITransaction* Require() const {
        if (Handle == nullptr) throw EKestError("The transaction is not active");
        return Handle;
    }
};

namespace {

struct TDateValue {
    TDateTime Value;
};
using TParamValue = std::variant<std::monostate, int32_t, std::string, TDateValue, double>;
enum TParamKind { pkNull, pkInteger, pkText, pkDateTime, pkDouble };

struct TColumn {
    unsigned Type = 0;  // without the null bit
    int SubType = 0;
    int Scale = 0;
    unsigned Length = 0;
    unsigned Offset = 0;
    unsigned NullOffset = 0;
};

}  // namespace

struct TFbQuery::TImpl {
    TFbDatabase* Database = nullptr;
    TFbTransaction* Transaction = nullptr;
    std::string Sql;
    IStatement* Statement = nullptr;
    IResultSet* Cursor = nullptr;
    unsigned StatementType = 0;

    // Parameters: distinct names, and for each "?" the name it came from.
    std::vector<std::string> ParamNames;
    std::vector<int> Occurrences;
    std::vector<TParamValue> Values;
    IMessageMetadata* InputMeta = nullptr;  // as described by the server

    // Result columns.
    IMessageMetadata* OutputMeta = nullptr;
    std::vector<TFbField> Fields;
    std::vector<TColumn> Columns;
    std::vector<unsigned char> Row;
    bool HasRow = false;
    bool AtEof = true;
    bool PendingSingleton = false;  // EXECUTE PROCEDURE / RETURNING row not yet fetched
    mutable std::vector<std::optional<std::string>> BlobCache;
    int64_t Affected = 0;

    void FreeStatement() noexcept;
    void CloseCursor() noexcept;
    [[nodiscard]] int ParamIndex(std::string_view name) const;
    void SetValue(int index, TParamValue value);
    [[nodiscard]] const unsigned char* ColumnData(int index) const;
    [[nodiscard]] std::string ReadBlob(int index) const;
    [[nodiscard]] ISC_QUAD WriteBlob(std::string_view bytes);
    void CheckColumn(int index) const;
    [[nodiscard]] IAttachment* Attachment() const {
        Database->Impl().Require();
        return Database->Impl().Attachment;
    }
};

// ---------------------------------------------------------------------------
// TFbDatabase

void TFbDatabase::TImpl::Attach(bool create) {
    if (Attachment != nullptr) return;
    TXpb dpb(IXpbBuilder::DPB);
    dpb.String(isc_dpb_user_name, Params.User);
    dpb.String(isc_dpb_password, Params.Password);
    dpb.String(isc_dpb_lc_ctype, Params.CharSet.empty() ? std::string("NONE") : Params.CharSet);
    dpb.Int(isc_dpb_sql_dialect, Params.Dialect);
    if (!Params.Role.empty()) dpb.String(isc_dpb_sql_role_name, Params.Role);
    if (Params.Provider == TFbProvider::fpEmbedded) {
        dpb.String(isc_dpb_config, "Providers=Engine12");
    } else {
        dpb.String(isc_dpb_config, "Providers=Remote,Loopback");
    }
    if (!create && Params.ForcedWrites >= 0) {
        dpb.Int(isc_dpb_force_write, Params.ForcedWrites != 0 ? 1 : 0);
    }
    if (create) {
        dpb.Int(isc_dpb_page_size, 8192);
        dpb.String(isc_dpb_set_db_charset, "NONE");
        // A new file is filled by one script; synchronous writes would make
        // every schema commit wait for the disk.
        dpb.Int(isc_dpb_force_write, 0);
    }

    TStatus st;
    IProvider* provider = Master()->getDispatcher();
    const unsigned length = dpb.Length();
    const unsigned char* buffer = dpb.Buffer();
    IAttachment* attachment =
        create ? provider->createDatabase(st.Get(), Params.Database.c_str(), length, buffer)
               : provider->attachDatabase(st.Get(), Params.Database.c_str(), length, buffer);
    provider->release();
    if (st.Failed()) {
        if (attachment != nullptr) attachment->release();
        st.Check();
    }
    Attachment = attachment;
}

void TFbDatabase::TImpl::Detach() noexcept {
    if (Attachment == nullptr) return;
    for (TFbQuery::TImpl* query : Queries) query->FreeStatement();
    for (TFbTransaction::TImpl* transaction : Transactions) transaction->Drop();
    TStatus st;
    Attachment->detach(st.Get());
    if (st.Failed()) {
        // A detach that fails still leaves nothing we could use; drop the handle.
        Attachment->release();
    }
    Attachment = nullptr;
}

TFbDatabase::TFbDatabase(TFbConnectParams params) : FImpl(std::make_unique<TImpl>()) {
    FImpl->Params = std::move(params);
}

TFbDatabase::~TFbDatabase() {
    FImpl->Detach();
    // Objects still alive must not reach back into this one.
    for (TFbQuery::TImpl* query : FImpl->Queries) query->Database = nullptr;
    for (TFbTransaction::TImpl* transaction : FImpl->Transactions) transaction->Database = nullptr;
}

void TFbDatabase::Connect() { FImpl->Attach(false); }

void TFbDatabase::Create() {
    if (FImpl->Attachment != nullptr) throw EKestError("The database is already connected");
    FImpl->Attach(true);
}

void TFbDatabase::Disconnect() noexcept { FImpl->Detach(); }

bool TFbDatabase::Connected() const noexcept { return FImpl->Attachment != nullptr; }

const TFbConnectParams& TFbDatabase::Params() const noexcept { return FImpl->Params; }

TFbDatabase::TImpl& TFbDatabase::Impl() const { return *FImpl; }

// ---------------------------------------------------------------------------
// TFbTransaction

void TFbTransaction::TImpl::Start() {
    if (Database == nullptr) throw EKestError("The database of this transaction is gone");
    Database->Impl().Require();
    if (Handle != nullptr) return;
    TXpb tpb(IXpbBuilder::TPB);
    if (Kind == TFbTransactionKind::ftReadOnlySnapshot) {
        tpb.Tag(isc_tpb_read);
        tpb.Tag(isc_tpb_concurrency);
        tpb.Tag(isc_tpb_wait);
    } else {
        tpb.Tag(isc_tpb_write);
        tpb.Tag(isc_tpb_read_committed);
        tpb.Tag(isc_tpb_rec_version);
        tpb.Tag(isc_tpb_nowait);
    }
    TStatus st;
    const unsigned length = tpb.Length();
    ITransaction* handle =
        Database->Impl().Attachment->startTransaction(st.Get(), length, tpb.Buffer());
    if (st.Failed()) {
        if (handle != nullptr) handle->release();
        st.Check();
    }
    Handle = handle;
}

void TFbTransaction::TImpl::Drop() noexcept {
    if (Handle == nullptr) return;
    TStatus st;
    Handle->rollback(st.Get());
    if (st.Failed()) Handle->release();
    Handle = nullptr;
}

TFbTransaction::TFbTransaction(TFbDatabase& database, TFbTransactionKind kind)
    : FImpl(std::make_unique<TImpl>()) {
    FImpl->Database = &database;
    FImpl->Kind = kind;
    FImpl->Start();
    database.Impl().Transactions.push_back(FImpl.get());
}

TFbTransaction::~TFbTransaction() {
    FImpl->Drop();
    if (FImpl->Database != nullptr) {
        auto& list = FImpl->Database->Impl().Transactions;
        list.erase(std::remove(list.begin(), list.end(), FImpl.get()), list.end());
    }
}

void TFbTransaction::Commit() {
    ITransaction* handle = FImpl->Require();
    TStatus st;
    handle->commit(st.Get());
    st.Check();  // on failure the transaction stays active and can be rolled back
    FImpl->Handle = nullptr;
}

void TFbTransaction::CommitRetaining() {
    ITransaction* handle = FImpl->Require();
    TStatus st;
    handle->commitRetaining(st.Get());
    st.Check();
}

void TFbTransaction::Rollback() {
    ITransaction* handle = FImpl->Require();
    TStatus st;
    handle->rollback(st.Get());
    if (st.Failed()) {
        handle->release();
        FImpl->Handle = nullptr;
        st.Check();
    }
    FImpl->Handle = nullptr;
}

void TFbTransaction::Restart() { FImpl->Start(); }

bool TFbTransaction::Active() const noexcept { return FImpl->Handle != nullptr; }

TFbDatabase& TFbTransaction::Database() const noexcept { return *FImpl->Database; }

TFbTransactionKind TFbTransaction::Kind() const noexcept { return FImpl->Kind; }

TFbTransaction::TImpl& TFbTransaction::Impl() const { return *FImpl; }

// ---------------------------------------------------------------------------
// TFbQuery

namespace {

// Replaces :NAME parameters by "?" outside literals, quoted identifiers and
// comments; returns the distinct names and, per "?", the index of its name.
std::string ParseParameters(std::string_view sql, std::vector<std::string>& names,
                            std::vector<int>& occurrences) {
    std::string out;
    out.reserve(sql.size());
    size_t i = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        if (const size_t stop = SkipSqlQuotedOrComment(sql, i); stop != i) {
            out.append(sql.substr(i, stop - i));
            i = stop;
        } else if (c == ':' && i + 1 < sql.size() && IsIdentChar(sql[i + 1])) {
            size_t end = i + 1;
            while (end < sql.size() && IsIdentChar(sql[end])) ++end;
            const std::string_view name = sql.substr(i + 1, end - i - 1);
            int index = -1;
            for (size_t n = 0; n < names.size(); ++n) {
                if (SameTextAscii(names[n], name)) index = static_cast<int>(n);
            }
            if (index < 0) {
                names.emplace_back(name);
                index = static_cast<int>(names.size() - 1);
            }
            occurrences.push_back(index);
            out += '?';
            i = end;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

int64_t Pow10(int n) {
    int64_t value = 1;
    while (n-- > 0) value *= 10;
    return value;
}

std::string ScaledToText(int64_t value, int scale) {
    if (scale >= 0) return std::to_string(value * Pow10(scale));
    const int64_t divisor = Pow10(-scale);
    const bool negative = value < 0;
    const uint64_t magnitude =
        negative ? static_cast<uint64_t>(-(value + 1)) + 1 : static_cast<uint64_t>(value);
    std::string whole = std::to_string(magnitude / static_cast<uint64_t>(divisor));
    std::string fraction = std::to_string(magnitude % static_cast<uint64_t>(divisor));
    fraction.insert(0, static_cast<size_t>(-scale) - fraction.size(), '0');
    return (negative ? "-" : "") + whole + "." + fraction;
}

std::string DateTimeToText(TDateTime value) {
    const TDateTimeParts p = DecodeDateTime(value);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day,
                  p.hour, p.minute, p.second);
    return buffer;
}

}  // namespace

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

int TFbQuery::TImpl::ParamIndex(std::string_view name) const {
    std::string_view bare = name;
    if (!bare.empty() && bare.front() == ':') bare.remove_prefix(1);
    for (size_t n = 0; n < ParamNames.size(); ++n) {
        if (SameTextAscii(ParamNames[n], bare)) return static_cast<int>(n);
    }
    throw EKestError("Unknown parameter \"" + std::string(name) + "\" in statement: " + Sql);
}

void TFbQuery::TImpl::SetValue(int index, TParamValue value) {
    if (Statement == nullptr) throw EKestError("The statement is not prepared");
    if (index < 0 || static_cast<size_t>(index) >= Values.size()) {
        throw EKestError("Parameter index " + std::to_string(index) + " out of range");
    }
    Values[static_cast<size_t>(index)] = std::move(value);
}

void TFbQuery::TImpl::CheckColumn(int index) const {
    if (!HasRow) throw EKestError("No current row");
    if (index < 0 || static_cast<size_t>(index) >= Columns.size()) {
        throw EKestError("Column index " + std::to_string(index) + " out of range");
    }
}

const unsigned char* TFbQuery::TImpl::ColumnData(int index) const {
    return Row.data() + Columns[static_cast<size_t>(index)].Offset;
}

std::string TFbQuery::TImpl::ReadBlob(int index) const {
    auto& cached = BlobCache[static_cast<size_t>(index)];
    if (cached) return *cached;
    ISC_QUAD id;
    std::memcpy(&id, ColumnData(index), sizeof id);
    TStatus st;
    IBlob* blob = Attachment()->openBlob(st.Get(), Transaction->Impl().Require(), &id, 0, nullptr);
    st.Check();
    std::string bytes;
    std::vector<char> buffer(65535);
    for (;;) {
        unsigned got = 0;
        const int result =
            blob->getSegment(st.Get(), static_cast<unsigned>(buffer.size()), buffer.data(), &got);
        if (st.Failed()) {
            blob->release();
            st.Check();
        }
        if (result == IStatus::RESULT_OK || result == IStatus::RESULT_SEGMENT) {
            bytes.append(buffer.data(), got);
        } else {
            break;
        }
    }
    blob->close(st.Get());
    if (st.Failed()) blob->release();
    cached = bytes;
    return bytes;
}

ISC_QUAD TFbQuery::TImpl::WriteBlob(std::string_view bytes) {
    ISC_QUAD id{};
    TStatus st;
    IBlob* blob = Attachment()->createBlob(st.Get(), Transaction->Impl().Require(), &id, 0, nullptr);
    st.Check();
    constexpr size_t kSegment = 32768;
    for (size_t at = 0; at < bytes.size(); at += kSegment) {
        const size_t n = std::min(kSegment, bytes.size() - at);
        blob->putSegment(st.Get(), static_cast<unsigned>(n), bytes.data() + at);
        if (st.Failed()) {
            blob->release();
            st.Check();
        }
    }
    blob->close(st.Get());
    if (st.Failed()) {
        blob->release();
        st.Check();
    }
    return id;
}

TFbQuery::TFbQuery(TFbDatabase& database, TFbTransaction& transaction)
    : FImpl(std::make_unique<TImpl>()) {
    if (&transaction.Database() != &database) {
        throw EKestError("The transaction belongs to another database");
    }
    FImpl->Database = &database;
    FImpl->Transaction = &transaction;
    database.Impl().Queries.push_back(FImpl.get());
}

TFbQuery::TFbQuery(TFbDatabase& database, TFbTransaction& transaction, std::string_view sql)
    : TFbQuery(database, transaction) {
    Prepare(sql);
}

TFbQuery::~TFbQuery() {
    if (FImpl->Database != nullptr) {
        FImpl->FreeStatement();
        auto& list = FImpl->Database->Impl().Queries;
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
        q.Attachment()->prepare(st.Get(), q.Transaction->Impl().Require(), 0, text.c_str(),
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

int TFbQuery::ParamCount() const { return static_cast<int>(FImpl->ParamNames.size()); }

std::string TFbQuery::ParamName(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= FImpl->ParamNames.size()) {
        throw EKestError("Parameter index " + std::to_string(index) + " out of range");
    }
    return FImpl->ParamNames[static_cast<size_t>(index)];
}

void TFbQuery::SetInteger(std::string_view name, int32_t value) {
    FImpl->SetValue(FImpl->ParamIndex(name), TParamValue(std::in_place_index<pkInteger>, value));
}
void TFbQuery::SetText(std::string_view name, std::string_view bytes) {
    FImpl->SetValue(FImpl->ParamIndex(name), std::string(bytes));
}
void TFbQuery::SetDateTime(std::string_view name, TDateTime value) {
    FImpl->SetValue(FImpl->ParamIndex(name), TDateValue{value});
}
void TFbQuery::SetDouble(std::string_view name, double value) {
    FImpl->SetValue(FImpl->ParamIndex(name), value);
}
void TFbQuery::SetNull(std::string_view name) { FImpl->SetValue(FImpl->ParamIndex(name), {}); }
void TFbQuery::SetInteger(int index, int32_t value) {
    FImpl->SetValue(index, TParamValue(std::in_place_index<pkInteger>, value));
}
void TFbQuery::SetText(int index, std::string_view bytes) {
    FImpl->SetValue(index, std::string(bytes));
}
void TFbQuery::SetDateTime(int index, TDateTime value) {
    FImpl->SetValue(index, TDateValue{value});
}
void TFbQuery::SetDouble(int index, double value) { FImpl->SetValue(index, value); }
void TFbQuery::SetNull(int index) { FImpl->SetValue(index, {}); }

void TFbQuery::Execute() {
    TImpl& q = *FImpl;
    if (q.Statement == nullptr) throw EKestError("The statement is not prepared");
    q.CloseCursor();
    std::fill(q.BlobCache.begin(), q.BlobCache.end(), std::nullopt);
    ITransaction* transaction = q.Transaction->Impl().Require();
    (void)q.Attachment();  // throws when disconnected

    // Describe the input message after the bound values, so the server
    // converts them to the column types (and never transliterates text).
    TStatus st;
    IMessageMetadata* input = nullptr;
    std::vector<unsigned char> buffer;
    struct TMetaGuard {
        IMessageMetadata*& Meta;
        ~TMetaGuard() {
            if (Meta != nullptr) Meta->release();
        }
    } guard{input};

    const unsigned count = static_cast<unsigned>(q.Occurrences.size());
    if (count > 0) {
        IMetadataBuilder* builder = q.InputMeta->getBuilder(st.Get());
        st.Check();
        try {
            for (unsigned i = 0; i < count; ++i) {
                const TParamValue& value = q.Values[static_cast<size_t>(q.Occurrences[i])];
                const unsigned described = q.InputMeta->getType(st.Get(), i) & ~1u;
                st.Check();
                // A nullable scalar of the bound value's own type.
                const auto describe = [&](unsigned type, size_t length) {
                    builder->setType(st.Get(), i, type | 1u);
                    builder->setLength(st.Get(), i, static_cast<unsigned>(length));
                    builder->setScale(st.Get(), i, 0);
                    builder->setSubType(st.Get(), i, 0);
                };
                switch (value.index()) {
                    case pkNull:
                        builder->setType(st.Get(), i, described | 1u);
                        break;
                    case pkInteger: describe(SQL_LONG, sizeof(ISC_LONG)); break;
                    case pkText: {
                        if (described == SQL_BLOB) {
                            builder->setType(st.Get(), i, SQL_BLOB | 1u);
                            break;
                        }
                        const size_t size = std::get<pkText>(value).size();
                        if (size > 32765) {
                            throw EKestError("Text of " + std::to_string(size) +
                                             " bytes is too long for parameter \"" +
                                             q.ParamNames[static_cast<size_t>(q.Occurrences[i])] +
                                             "\"");
                        }
                        if (described != SQL_TEXT && described != SQL_VARYING) {
                            builder->setCharSet(st.Get(), i, 0);  // NONE: plain digits etc.
                        }
                        describe(SQL_VARYING, std::max<size_t>(size, 1));
                        break;
                    }
                    case pkDateTime: describe(SQL_TIMESTAMP, sizeof(ISC_TIMESTAMP)); break;
                    case pkDouble: describe(SQL_DOUBLE, sizeof(double)); break;
                }
                st.Check();
            }
            input = builder->getMetadata(st.Get());
            st.Check();
        } catch (...) {
            builder->release();
            throw;
        }
        builder->release();

        buffer.assign(input->getMessageLength(st.Get()), 0);
        st.Check();
        for (unsigned i = 0; i < count; ++i) {
            const TParamValue& value = q.Values[static_cast<size_t>(q.Occurrences[i])];
            const unsigned offset = input->getOffset(st.Get(), i);
            const unsigned nullOffset = input->getNullOffset(st.Get(), i);
            const unsigned type = input->getType(st.Get(), i) & ~1u;
            st.Check();
            const short isNull = value.index() == pkNull ? -1 : 0;
            std::memcpy(buffer.data() + nullOffset, &isNull, sizeof isNull);
            unsigned char* data = buffer.data() + offset;
            switch (value.index()) {
                case pkNull: break;
                case pkInteger: {
                    const ISC_LONG v = std::get<pkInteger>(value);
                    std::memcpy(data, &v, sizeof v);
                    break;
                }
                case pkText: {
                    const std::string& text = std::get<pkText>(value);
                    if (type == SQL_BLOB) {
                        const ISC_QUAD id = q.WriteBlob(text);
                        std::memcpy(data, &id, sizeof id);
                    } else {
                        const auto length = static_cast<unsigned short>(text.size());
                        std::memcpy(data, &length, sizeof length);
                        std::memcpy(data + sizeof length, text.data(), text.size());
                    }
                    break;
                }
                case pkDateTime: {
                    ISC_TIMESTAMP ts;
                    int32_t date = 0;
                    uint32_t time = 0;
                    ToFirebirdTimestamp(std::get<pkDateTime>(value).Value, date, time);
                    ts.timestamp_date = date;
                    ts.timestamp_time = time;
                    std::memcpy(data, &ts, sizeof ts);
                    break;
                }
                case pkDouble: {
                    const double v = std::get<pkDouble>(value);
                    std::memcpy(data, &v, sizeof v);
                    break;
                }
            }
        }
    }

    const bool hasOutput = !q.Columns.empty();
    if (q.StatementType == isc_info_sql_stmt_select ||
        q.StatementType == isc_info_sql_stmt_select_for_upd) {
        IResultSet* cursor = q.Statement->openCursor(st.Get(), transaction, input,
                                                     count > 0 ? buffer.data() : nullptr,
                                                     q.OutputMeta, 0);
        if (st.Failed()) {
            if (cursor != nullptr) cursor->release();
            st.Check();
        }
        q.Cursor = cursor;
        q.AtEof = false;
        q.Affected = 0;
        return;
    }
    q.Statement->execute(st.Get(), transaction, input, count > 0 ? buffer.data() : nullptr,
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

bool TFbQuery::IsNull(int index) const {
    FImpl->CheckColumn(index);
    short flag = 0;
    std::memcpy(&flag, FImpl->Row.data() + FImpl->Columns[static_cast<size_t>(index)].NullOffset,
                sizeof flag);
    return flag != 0;
}

bool TFbQuery::IsNull(std::string_view name) const { return IsNull(FieldIndex(name)); }

namespace {

template <typename T>
T Load(const unsigned char* data) {
    T value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

}  // namespace

double TFbQuery::AsDouble(int index) const {
    if (IsNull(index)) return 0.0;
    const TColumn& c = FImpl->Columns[static_cast<size_t>(index)];
    const unsigned char* data = FImpl->ColumnData(index);
    const double scale = std::pow(10.0, c.Scale);
    switch (c.Type) {
        case SQL_SHORT: return Load<int16_t>(data) * scale;
        case SQL_LONG: return Load<int32_t>(data) * scale;
        case SQL_INT64: return static_cast<double>(Load<int64_t>(data)) * scale;
        case SQL_FLOAT: return Load<float>(data);
        case SQL_DOUBLE:
        case SQL_D_FLOAT: return Load<double>(data);
        case SQL_BOOLEAN: return data[0] != 0 ? 1.0 : 0.0;
        case SQL_TIMESTAMP:
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIME: return AsDateTime(index);
        default: {
            const std::string text = AsText(index);
            char* end = nullptr;
            const double value = std::strtod(text.c_str(), &end);
            if (text.empty() || end == nullptr || *end != '\0') {
                throw EKestError("Column \"" + Field(index).Name + "\": \"" + text +
                                 "\" is not a number");
            }
            return value;
        }
    }
}

double TFbQuery::AsDouble(std::string_view name) const { return AsDouble(FieldIndex(name)); }

int32_t TFbQuery::AsInteger(int index) const {
    if (IsNull(index)) return 0;
    const TColumn& c = FImpl->Columns[static_cast<size_t>(index)];
    const unsigned char* data = FImpl->ColumnData(index);
    int64_t value = 0;
    switch (c.Type) {
        case SQL_SHORT: value = Load<int16_t>(data); break;
        case SQL_LONG: value = Load<int32_t>(data); break;
        case SQL_INT64: value = Load<int64_t>(data); break;
        case SQL_BOOLEAN: value = data[0] != 0 ? 1 : 0; break;
        case SQL_TEXT:
        case SQL_VARYING:
        case SQL_BLOB: {
            std::string text = AsText(index);
            while (!text.empty() && text.back() == ' ') text.pop_back();
            size_t start = 0;
            while (start < text.size() && text[start] == ' ') ++start;
            const char* first = text.data() + start;
            const char* last = text.data() + text.size();
            const auto [ptr, ec] = std::from_chars(first, last, value);
            if (first == last || ec != std::errc() || ptr != last) {
                throw EKestError("Column \"" + Field(index).Name + "\": \"" + text +
                                 "\" is not an integer");
            }
            break;
        }
        default: {
            const double d = std::round(AsDouble(index));
            if (!(d >= static_cast<double>(std::numeric_limits<int32_t>::min()) &&
                  d <= static_cast<double>(std::numeric_limits<int32_t>::max()))) {
                throw EKestError("Column \"" + Field(index).Name + "\" is out of integer range");
            }
            return static_cast<int32_t>(d);
        }
    }
    if (c.Type != SQL_TEXT && c.Type != SQL_VARYING && c.Type != SQL_BLOB && c.Scale < 0) {
        value /= Pow10(-c.Scale);  // NUMERIC(x,y) read as integer: drop the fraction
    }
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
        throw EKestError("Column \"" + Field(index).Name + "\" is out of integer range");
    }
    return static_cast<int32_t>(value);
}

int32_t TFbQuery::AsInteger(std::string_view name) const { return AsInteger(FieldIndex(name)); }

std::string TFbQuery::AsText(int index) const {
    if (IsNull(index)) return {};
    const TColumn& c = FImpl->Columns[static_cast<size_t>(index)];
    const unsigned char* data = FImpl->ColumnData(index);
    switch (c.Type) {
        case SQL_TEXT: return std::string(reinterpret_cast<const char*>(data), c.Length);
        case SQL_VARYING: {
            const auto length = std::min<unsigned>(Load<uint16_t>(data), c.Length);
            return std::string(reinterpret_cast<const char*>(data) + 2, length);
        }
        case SQL_BLOB: return FImpl->ReadBlob(index);
        case SQL_SHORT: return ScaledToText(Load<int16_t>(data), c.Scale);
        case SQL_LONG: return ScaledToText(Load<int32_t>(data), c.Scale);
        case SQL_INT64: return ScaledToText(Load<int64_t>(data), c.Scale);
        case SQL_FLOAT:
        case SQL_DOUBLE:
        case SQL_D_FLOAT: {
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%.15g", AsDouble(index));
            return buffer;
        }
        case SQL_BOOLEAN: return data[0] != 0 ? "TRUE" : "FALSE";
        case SQL_TIMESTAMP:
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIME: return DateTimeToText(AsDateTime(index));
        default:
            throw EKestError("Column \"" + Field(index).Name + "\" has a type that cannot be read as text");
    }
}

std::string TFbQuery::AsText(std::string_view name) const { return AsText(FieldIndex(name)); }

TDateTime TFbQuery::AsDateTime(int index) const {
    if (IsNull(index)) return 0.0;
    const TColumn& c = FImpl->Columns[static_cast<size_t>(index)];
    const unsigned char* data = FImpl->ColumnData(index);
    switch (c.Type) {
        case SQL_TIMESTAMP: {
            const auto ts = Load<ISC_TIMESTAMP>(data);
            return FromFirebirdTimestamp(ts.timestamp_date, ts.timestamp_time);
        }
        case SQL_TYPE_DATE: return FromFirebirdTimestamp(Load<ISC_DATE>(data), 0);
        case SQL_TYPE_TIME: return FromFirebirdTimestamp(0, Load<ISC_TIME>(data)) -
                                   FromFirebirdTimestamp(0, 0);
        case SQL_DOUBLE:
        case SQL_FLOAT:
        case SQL_D_FLOAT: return AsDouble(index);
        default:
            throw EKestError("Column \"" + Field(index).Name + "\" is not a date and time");
    }
}

TDateTime TFbQuery::AsDateTime(std::string_view name) const { return AsDateTime(FieldIndex(name)); }

// ---------------------------------------------------------------------------

void ExecuteSql(TFbDatabase& database, TFbTransaction& transaction, std::string_view sql) {
    database.Impl().Require();
    if (&transaction.Database() != &database) {
        throw EKestError("The transaction belongs to another database");
    }
    const std::string text(sql);
    TStatus st;
    database.Impl().Attachment->execute(st.Get(), transaction.Impl().Require(),
                                        static_cast<unsigned>(text.size()), text.c_str(),
                                        static_cast<unsigned>(database.Params().Dialect), nullptr,
                                        nullptr, nullptr, nullptr);
    st.Check();
}

int32_t GenId(TFbDatabase& database, TFbTransaction& transaction, std::string_view generator) {
    if (generator.empty() ||
        !std::all_of(generator.begin(), generator.end(), [](char c) { return IsIdentChar(c); })) {
        throw EKestError("Invalid generator name \"" + std::string(generator) + "\"");
    }
    TFbQuery query(database, transaction,
                   "select gen_id(" + std::string(generator) + ",1) from rdb$database");
    query.Execute();
    if (!query.Fetch()) throw EKestError("No value from generator " + std::string(generator));
    return query.AsInteger(0);
}

}  // namespace kl
