// Firebird access for both programs: one connection (TFbDatabase), its
// transactions (TFbTransaction) and prepared statements with named
// parameters (TFbQuery). A thin layer over libfbclient's object API.
//
// Text is never transliterated by this layer: it goes in and comes out as the
// bytes the database holds (Windows-1252 in the project database), whatever
// the connection character set. Every Firebird failure is thrown as
// kl::EKestError whose message is Firebird's own status text.
//
// Lifetimes: a TFbDatabase must outlive the transactions and queries made on
// it, a TFbTransaction the queries that use it. Disconnect() ends (rolls
// back) live transactions and drops the statements; using them afterwards
// throws EKestError instead of touching freed handles.
//
// None of these objects is thread-safe; use each connection from one thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/DateTime.h"
#include "common/KestError.h"

namespace kl {

class TFbTransaction;
class TFbQuery;

// The connection to a server is gone (network error, server stopped or the
// database shut down). The connection object still holds the dead
// attachment: Disconnect() drops it, and Connect() attaches anew.
class EFbConnectionLost : public EKestError {
public:
    using EKestError::EKestError;
};

// How the client library reaches the database file.
enum class TFbProvider {
    fpEmbedded,  // the engine inside this process (default; no server needed)
    fpServer,    // a running Firebird server; a path without "host:" goes to localhost
};

// Connection settings. The defaults are the ones both programs use.
struct TFbConnectParams {
    std::string Database;  // file path, or "host:path" for fpServer
    std::string User = "SYSDBA";
    std::string Password = "plumbhorn";
    std::string CharSet = "NONE";  // lc_ctype: "NONE" (builder) or "WIN1252" (editor)
    std::string Role;              // empty: no role
    int Dialect = 3;
    TFbProvider Provider = TFbProvider::fpEmbedded;
    // Connect: 1 or 0 switches the file's synchronous writes on or off for
    // good (owner only); -1 leaves them as they are.
    int ForcedWrites = -1;
};

// One connection to one database. Not copyable; movable only before use.
class TFbDatabase {
public:
    explicit TFbDatabase(TFbConnectParams params);
    ~TFbDatabase();  // disconnects; never throws
    TFbDatabase(const TFbDatabase&) = delete;
    TFbDatabase& operator=(const TFbDatabase&) = delete;

    // Attaches to the database. Throws EKestError with Firebird's message
    // (e.g. the file that cannot be opened, a wrong password). A no-op when
    // already connected. Through a server the attempt gives up after 10 s
    // when the host does not answer. An embedded file that another program
    // holds open throws "The project database is in use by another program".
    void Connect();
    // Creates a new database file (default character set NONE, page size
    // 8192, synchronous writes off until a Connect with ForcedWrites = 1)
    // and stays connected to it. Throws EKestError with Firebird's
    // message, also when the file exists.
    void Create();
    // Rolls back live transactions, drops statements and detaches. Never throws.
    void Disconnect() noexcept;
    // Deletes the connected database (a half-made one) and disconnects.
    // Throws EKestError.
    void Drop();
    [[nodiscard]] bool Connected() const noexcept;

    [[nodiscard]] const TFbConnectParams& Params() const noexcept;
    // A password asked for later (a server login); used from the next Connect.
    void SetPassword(std::string password);
    // Called after WithReconnect made a lost connection again (so the user
    // can be told); empty: nobody is told.
    std::function<void()> OnReconnected;

    // The state behind the connection, known to the implementation only.
    struct TImpl;

private:
    friend TImpl& ImplOf(const TFbDatabase& database);  // transactions and queries reach it
    std::unique_ptr<TImpl> FImpl;
};

enum class TFbTransactionKind {
    ftReadOnlySnapshot,  // consistent read-only view (the builder's one transaction)
    ftReadWrite,         // read committed, no wait on locks (the editor's writes)
};

// One transaction on a connected database. Starts on construction (throws
// EKestError when the database is not connected); a transaction that is
// still active when destroyed is rolled back.
class TFbTransaction {
public:
    TFbTransaction(TFbDatabase& database, TFbTransactionKind kind);
    ~TFbTransaction();
    TFbTransaction(const TFbTransaction&) = delete;
    TFbTransaction& operator=(const TFbTransaction&) = delete;

    // Makes the work permanent and ends the transaction. Throws EKestError.
    void Commit();
    // Commits and keeps the transaction going (same snapshot for read-only).
    void CommitRetaining();
    // Undoes the work and ends the transaction. Throws EKestError.
    void Rollback();
    // Starts again after Commit/Rollback (same kind).
    void Restart();
    [[nodiscard]] bool Active() const noexcept;

    [[nodiscard]] TFbDatabase& Database() const noexcept;
    [[nodiscard]] TFbTransactionKind Kind() const noexcept;

    // The state behind the transaction, known to the implementation only.
    struct TImpl;

private:
    friend TImpl& ImplOf(const TFbTransaction& transaction);  // queries reach it
    std::unique_ptr<TImpl> FImpl;
};

// Kinds of columns as the programs read them.
enum class TFbFieldKind {
    fkInteger,    // SMALLINT, INTEGER, BIGINT without scale
    fkNumeric,    // NUMERIC/DECIMAL with scale, FLOAT, DOUBLE PRECISION
    fkText,       // CHAR, VARCHAR
    fkBlobText,   // BLOB SUB_TYPE TEXT (read whole)
    fkBlob,       // other BLOBs (read whole, as bytes)
    fkTimestamp,  // TIMESTAMP, DATE, TIME
    fkBoolean,
    fkOther,
};

// Facts about one result column.
struct TFbField {
    std::string Name;      // alias as Firebird reports it (upper case unless quoted)
    std::string Relation;  // source table, empty for expressions
    TFbFieldKind Kind = TFbFieldKind::fkOther;
    bool Nullable = true;
    unsigned Length = 0;  // declared length in bytes for fkText
};

// A prepared statement. SQL names parameters as :NAME (letters, digits, "_",
// "$"); a name that occurs several times takes the same value everywhere.
// Names are matched without regard to letter case; parameters may also be
// bound by position (0-based, in order of first appearance).
//
// Use: Prepare -> bind -> Execute -> (select) Fetch until false -> Close.
// Parameter values stay bound across executions until changed.
class TFbQuery {
public:
    // The transaction must belong to `database` and outlive this query.
    TFbQuery(TFbDatabase& database, TFbTransaction& transaction);
    // Convenience: constructs and prepares `sql`.
    TFbQuery(TFbDatabase& database, TFbTransaction& transaction, std::string_view sql);
    ~TFbQuery();
    TFbQuery(const TFbQuery&) = delete;
    TFbQuery& operator=(const TFbQuery&) = delete;

    // Prepares the statement (closing a previous one). Throws EKestError with
    // Firebird's message for bad SQL or unknown tables/columns.
    void Prepare(std::string_view sql);
    [[nodiscard]] bool Prepared() const noexcept;
    [[nodiscard]] const std::string& Sql() const noexcept;

    // Parameters ------------------------------------------------------------
    [[nodiscard]] int ParamCount() const;
    [[nodiscard]] std::string ParamName(int index) const;  // as written in the SQL
    // Throws EKestError naming the parameter when the name is unknown.
    void SetInteger(std::string_view name, int32_t value);
    void SetText(std::string_view name, std::string_view bytes);  // any length, also into BLOBs
    void SetDateTime(std::string_view name, TDateTime value);     // 0 is stored as 1899-12-30, not NULL
    void SetDouble(std::string_view name, double value);
    void SetNull(std::string_view name);
    void SetInteger(int index, int32_t value);
    void SetText(int index, std::string_view bytes);
    void SetDateTime(int index, TDateTime value);
    void SetDouble(int index, double value);
    void SetNull(int index);

    // Execution -------------------------------------------------------------
    // Runs the statement. For a select it opens the cursor before the first
    // row (call Fetch). Unbound parameters are NULL. Throws EKestError.
    void Execute();
    // Moves to the next row; false (and Eof) after the last. Throws EKestError.
    [[nodiscard]] bool Fetch();
    [[nodiscard]] bool Eof() const noexcept;
    // Closes the cursor; the transaction goes on. Never throws.
    void Close() noexcept;
    // Rows inserted, updated or deleted by the last Execute.
    [[nodiscard]] int64_t RowsAffected() const;
    // True when the statement returns rows.
    [[nodiscard]] bool IsSelect() const;

    // Columns of the current row --------------------------------------------
    [[nodiscard]] int FieldCount() const;
    [[nodiscard]] const TFbField& Field(int index) const;
    // Index of a column by name (letter case ignored); -1 when there is none.
    [[nodiscard]] int FindField(std::string_view name) const noexcept;
    // As FindField but throws EKestError naming the column.
    [[nodiscard]] int FieldIndex(std::string_view name) const;

    // Readers throw EKestError when there is no current row, the column does
    // not exist or its value cannot be converted. NULL reads as 0 / "" / 0.0.
    [[nodiscard]] bool IsNull(int index) const;
    [[nodiscard]] bool IsNull(std::string_view name) const;
    [[nodiscard]] int32_t AsInteger(int index) const;
    [[nodiscard]] int32_t AsInteger(std::string_view name) const;
    // Text columns byte for byte (CHAR keeps its padding); BLOBs fetched whole;
    // numbers as decimal text; timestamps as "YYYY-MM-DD hh:mm:ss".
    [[nodiscard]] std::string AsText(int index) const;
    [[nodiscard]] std::string AsText(std::string_view name) const;
    [[nodiscard]] TDateTime AsDateTime(int index) const;
    [[nodiscard]] TDateTime AsDateTime(std::string_view name) const;
    [[nodiscard]] double AsDouble(int index) const;
    [[nodiscard]] double AsDouble(std::string_view name) const;

    // The state behind the statement, known to the implementation only.
    struct TImpl;

private:
    std::unique_ptr<TImpl> FImpl;
};

// Runs `work` (which connects as it needs). When the connection to the
// server turns out to be lost, the dead attachment is dropped, the
// connection made again and `work` run once more; a server that is still
// away throws EKestError from Connect. `work` must be safe to repeat: a
// change whose commit was cut off is found by its own checks (a row that
// already holds it, a key that exists).
template <class Work>
auto WithReconnect(TFbDatabase& database, Work work) {
    try {
        return work();
    } catch (const EFbConnectionLost&) {
        database.Disconnect();
        database.Connect();
        if (database.OnReconnected) database.OnReconnected();
        return work();
    }
}

// Runs one statement as written, without parameters (":" stays untouched, so
// trigger and procedure bodies pass). Throws EKestError with Firebird's message.
void ExecuteSql(TFbDatabase& database, TFbTransaction& transaction, std::string_view sql);

// Next value of a generator: runs "select gen_id(<generator>,1) from
// rdb$database". The name must be a plain identifier (letters, digits, "_",
// "$"), otherwise EKestError; Firebird errors as EKestError.
[[nodiscard]] int32_t GenId(TFbDatabase& database, TFbTransaction& transaction, std::string_view generator);

}  // namespace kl
