#include "db/FbDatabase.h"

#include <gtest/gtest.h>

#include "db/tests/DbTestUtil.h"

namespace kl {
namespace {

TEST(FbDatabase, Smoke) {
    test::TTempDir dir;
    const auto file = test::MakeDatabase(dir, "INSERT INTO CMS_PROJECT (PROJECT_ID, PROJECT_NAME) VALUES (1, 'Caf\xe9');");
    TFbDatabase db(test::ParamsFor(file));
    db.Connect();
    TFbTransaction tr(db, TFbTransactionKind::ftReadOnlySnapshot);
    TFbQuery q(db, tr, "select * from cms_project where project_id = :project_id");
    q.SetInteger("PROJECT_ID", 1);
    q.Execute();
    ASSERT_TRUE(q.Fetch());
    EXPECT_EQ(q.AsText("project_name"), "Caf\xe9");
    EXPECT_TRUE(q.IsNull("FK_PAGE_ID"));
    EXPECT_FALSE(q.Fetch());
}

}  // namespace
}  // namespace kl
