// Shared by the Firebird access files only; callers include FbDatabase.h.
// The state behind TFbDatabase, TFbTransaction and TFbQuery, and the entry
// to libfbclient's object API that all of them go through.
#pragma once

#include <firebird/Interface.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/DateTime.h"
#include "db/firebird/FbDatabase.h"

namespace kl {

namespace fb {

// The client library's master interface. The first call also points the
// embedded engine at a lock folder this user owns.
[[nodiscard]] Firebird::IMaster* Master();

// Builds a DPB/TPB through Firebird's own builder. Every call throws
// EKestError with Firebird's message on failure.
class TXpb {
public:
    explicit TXpb(unsigned kind);  // IXpbBuilder::DPB or ::TPB
    ~TXpb();
    TXpb(const TXpb&) = delete;
    TXpb& operator=(const TXpb&) = delete;

    void String(unsigned char tag, const std::string& value);
    void Int(unsigned char tag, int value);
    void Tag(unsigned char tag);
    [[nodiscard]] unsigned Length();
    [[nodiscard]] const unsigned char* Buffer();

private:
    Firebird::IXpbBuilder* FBuilder = nullptr;
};

// Replaces :NAME parameters by "?" outside literals, quoted identifiers and
// comments; returns the distinct names and, per "?", the index of its name.
[[nodiscard]] std::string ParseParameters(std::string_view sql, std::vector<std::string>& names,
                                          std::vector<int>& occurrences);

// A bound parameter value; TParamKind names the alternatives in order (a
// date and time is wrapped so it stays apart from a double).
struct TDateValue {
    TDateTime Value;
};
using TParamValue = std::variant<std::monostate, int32_t, std::string, TDateValue, double>;
enum TParamKind { pkNull, pkInteger, pkText, pkDateTime, pkDouble };

// Where and how one result column sits in the row buffer.
struct TColumn {
    unsigned Type = 0;  // without the null bit
    int SubType = 0;
    int Scale = 0;
    unsigned Length = 0;
    unsigned Offset = 0;
    unsigned NullOffset = 0;
};

}  // namespace fb

// ---------------------------------------------------------------------------
// Shared state. Transactions and queries register with their database so that
// Disconnect can free their handles before detaching.

struct TFbDatabase::TImpl {
    TFbConnectParams FParams;
    Firebird::IAttachment* FAttachment = nullptr;
    std::vector<TFbTransaction::TImpl*> FTransactions;
    std::vector<TFbQuery::TImpl*> FQueries;

    void Require() const {
        if (FAttachment == nullptr) throw EKestError("The database is not connected");
    }
    void Attach(bool create);
    void Detach() noexcept;
};

struct TFbTransaction::TImpl {
    TFbDatabase* FDatabase = nullptr;
    TFbTransactionKind FKind = TFbTransactionKind::ftReadOnlySnapshot;
    Firebird::ITransaction* FHandle = nullptr;

    void Start();
    void Drop() noexcept;
    [[nodiscard]] Firebird::ITransaction* Require() const {
        if (FHandle == nullptr) throw EKestError("The transaction is not active");
        return FHandle;
    }
};

// The state behind a connection or a transaction.
inline TFbDatabase::TImpl& ImplOf(const TFbDatabase& database) { return *database.FImpl; }
inline TFbTransaction::TImpl& ImplOf(const TFbTransaction& transaction) { return *transaction.FImpl; }

struct TFbQuery::TImpl {
    TFbDatabase* FDatabase = nullptr;
    TFbTransaction* FTransaction = nullptr;
    std::string FSql;
    Firebird::IStatement* FStatement = nullptr;
    Firebird::IResultSet* FCursor = nullptr;
    unsigned FStatementType = 0;

    // Parameters: distinct names, and for each "?" the name it came from.
    std::vector<std::string> FParamNames;
    std::vector<int> FOccurrences;
    std::vector<fb::TParamValue> FValues;
    Firebird::IMessageMetadata* FInputMeta = nullptr;  // as described by the server

    // Result columns.
    Firebird::IMessageMetadata* FOutputMeta = nullptr;
    std::vector<TFbField> FFields;
    std::vector<fb::TColumn> FColumns;
    std::vector<unsigned char> FRow;
    bool FHasRow = false;
    bool FAtEof = true;
    bool FPendingSingleton = false;  // EXECUTE PROCEDURE / RETURNING row not yet fetched
    mutable std::vector<std::optional<std::string>> FBlobCache;
    int64_t FAffected = 0;

    void FreeStatement() noexcept;                                   // Query.cpp
    void CloseCursor() noexcept;                                     // Query.cpp
    [[nodiscard]] int ParamIndex(std::string_view name) const;       // Parameters.cpp
    void SetValue(int index, fb::TParamValue value);                 // Parameters.cpp
    [[nodiscard]] const unsigned char* ColumnData(int index) const;  // Values.cpp
    void CheckColumn(int index) const;                               // Values.cpp
    [[nodiscard]] std::string ReadBlob(int index) const;             // Blobs.cpp
    [[nodiscard]] ISC_QUAD WriteBlob(std::string_view bytes);        // Blobs.cpp
    [[nodiscard]] Firebird::IAttachment* Attachment() const {
        ImplOf(*FDatabase).Require();
        return ImplOf(*FDatabase).FAttachment;
    }
};

namespace fb {

// The input message of one execution: the bound values in Firebird's message
// layout, each described by its own type so the server converts it to the
// column's (and never transliterates text). Holds nothing when the statement
// has no parameters. Throws EKestError.
class TInputMessage {
public:
    explicit TInputMessage(TFbQuery::TImpl& query);
    ~TInputMessage();
    TInputMessage(const TInputMessage&) = delete;
    TInputMessage& operator=(const TInputMessage&) = delete;

    [[nodiscard]] Firebird::IMessageMetadata* Metadata() const noexcept { return FMetadata; }
    [[nodiscard]] unsigned char* Data() noexcept { return FMetadata != nullptr ? FBuffer.data() : nullptr; }

private:
    void Build(TFbQuery::TImpl& query);

    Firebird::IMessageMetadata* FMetadata = nullptr;
    std::vector<unsigned char> FBuffer;
};

}  // namespace fb

}  // namespace kl
