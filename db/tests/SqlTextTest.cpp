#include <gtest/gtest.h>

#include <string>

#include "db/SqlText.h"

namespace kl {
namespace {

TEST(SqlText, SkipsLiteralsIdentifiersAndComments) {
    static const struct {
        const char* sql;
        std::size_t at;
        std::size_t expected;
    } kCases[] = {
        {"a 'x;y' b", 2, 7},   {"'it''s'", 0, 4},       // a doubled quote ends one literal; the next starts at 4
        {"\"a;b\" c", 0, 5},   {"x -- note\ny", 2, 9},  // stops before the line break
        {"x /* a */ y", 2, 9}, {"'open", 0, 5},         // unclosed: to the end
        {"-- last", 0, 7},     {"/* open", 0, 7},      {"a - b / c", 2, 2},  // single "-" or "/" is no comment
        {"a - b / c", 6, 6},   {":name", 0, 0},        {"ab", 2, 2},         // at the end
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.sql) + " @" + std::to_string(c.at));
        EXPECT_EQ(SkipSqlQuotedOrComment(c.sql, c.at), c.expected);
    }
}

}  // namespace
}  // namespace kl
