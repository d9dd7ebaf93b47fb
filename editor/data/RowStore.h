// TRowStore: reads a list's rows from the project database and writes the
// row cache's changes back, each in a transaction of its own. Plain C++ over
// the Firebird layer (no Qt).
//
// An update or delete first reads its row again with a lock and compares
// every column with what the editor read (long texts by content); a row
// someone else changed comes back as an error naming the columns and their
// current values, and nothing is written. A connection that a server
// dropped is made again once per read or write, so a pending edit is
// written when the server is back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "db/firebird/FbDatabase.h"
#include "editor/data/RowCache.h"

namespace kl {

class TRowStore final : public IRowWriter {
public:
    // `database` must outlive the store. It connects on demand.
    explicit TRowStore(TFbDatabase& database) : FDatabase(database) {}

    // Runs `sql` with integer parameters by position (missing ones are 0)
    // and reads all its rows; the fields are described anew. Throws EKestError.
    void ReadAll(const std::string& sql, const std::vector<int32_t>& params, std::vector<TField>& fields,
                 std::vector<TRow>& rows);

    std::string Write(const TRowStatement& statement) override;
    bool Reread(const TRowStatement& statement, const std::vector<TField>& fields, TRow& row) override;

private:
    void ReadAllOnce(const std::string& sql, const std::vector<int32_t>& params, std::vector<TField>& fields,
                     std::vector<TRow>& rows);
    TFbDatabase& FDatabase;
};

}  // namespace kl
