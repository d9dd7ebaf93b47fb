// The editor's relation and assignment statements prepare against the real
// schema, so a column renamed in one place is found here, not by a user.
#include <gtest/gtest.h>

#include <string>

#include "editor/data/PreparedStatements.h"
#include "testing/TestDatabase.h"

namespace kl {
namespace {

TEST(PreparedStatements, EveryOnePreparesAgainstTheSchema) {
    test::TTempFolder dir;
    TFbDatabase db(test::ParamsFor(test::MakeDatabase(dir), "WIN1252"));
    db.Connect();
    TFbTransaction tr(db, TFbTransactionKind::ftReadWrite);
    for (const std::string_view sql : PreparedStatements) {
        SCOPED_TRACE(std::string(sql));
        TFbQuery query(db, tr);
        EXPECT_NO_THROW(query.Prepare(std::string(sql)));
    }
}

}  // namespace
}  // namespace kl
