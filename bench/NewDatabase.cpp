/*
 * Builds the benchmark database in member order. The schema file is created first, then Db opens
 * it, and only then does Tr start a read-write transaction on the connected Db.
 */
#include "bench/NewDatabase.h"

#include "db/DbScript.h"

namespace kl::bench {

namespace {

TFbConnectParams Created(const std::string& file) {
    CreateDatabase(file, SchemaSql());
    TFbConnectParams params;
    params.Database = file;
    return params;
}

TFbDatabase& Connected(TFbDatabase& db) {
    db.Connect();
    return db;
}

}  // namespace

TNewDatabase::TNewDatabase(const std::string& file)
    : Db(Created(file)), Tr(Connected(Db), TFbTransactionKind::ftReadWrite) {}

void TNewDatabase::Execute(std::string_view sql) {
    TFbQuery query(Db, Tr, sql);
    query.Execute();
}

}  // namespace kl::bench
