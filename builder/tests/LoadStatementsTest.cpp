// Every statement the load runs prepares against the real schema: an unknown
// or ambiguous column (say data_sequence over a join) fails here, not on a
// user's site.
#include <gtest/gtest.h>

#include "builder/site/LoadStatements.h"
#include "db/DbScript.h"
#include "db/firebird/FbDatabase.h"
#include "testing/TempFolder.h"

namespace kl {
namespace {

TEST(LoadStatements, EveryOnePreparesAgainstTheSchema) {
    test::TTempFolder dir;
    const auto file = dir.Path() / "schema.gdb";
    CreateDatabase(file, SchemaSql());
    TFbConnectParams params;
    params.Database = file.string();
    TFbDatabase db(params);
    db.Connect();
    TFbTransaction tr(db, TFbTransactionKind::ftReadOnlySnapshot);
    const auto statements = LoadSql::All();
    EXPECT_EQ(statements.size(), 15u);
    for (const std::string& sql : statements) {
        SCOPED_TRACE(sql);
        TFbQuery query(db, tr);
        EXPECT_NO_THROW(query.Prepare(sql));
    }
}

}  // namespace
}  // namespace kl
