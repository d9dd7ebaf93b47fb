#include <gtest/gtest.h>

#include <string>

#include "converter/rtf/RtfKeywords.h"

namespace kl {
namespace {

// The lookup searches a sorted copy of the table from an index by first byte:
// each record has to come back as itself (a keyword listed twice cannot).
TEST(QxKeywords, EveryRecordIsFoundAsItself) {
    ASSERT_FALSE(KeywordTable().empty());
    for (const TTokenDef& def : KeywordTable()) {
        SCOPED_TRACE(std::string(def.Keyword));
        EXPECT_EQ(FindKeyword(def.Keyword), &def);
    }
}

TEST(QxKeywords, OnlyWholeKeywordsInTheirOwnCaseAreFound) {
    static const struct {
        const char* word;
        bool listed;
    } kCases[] = {
        {"par", true}, {"pa", false}, {"pard", true},  {"pardx", false}, {"Par", false}, {"u", true},
        {"uc", true},  {"upr", true}, {"ucx", false},  {"", false},      {"'", true},    {"\\", true},
        {"\n", true},  {"~", true},   {"\xff", false}, {"zzz", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.word);
        const TTokenDef* def = FindKeyword(c.word);
        EXPECT_EQ(def != nullptr, c.listed);
        if (def != nullptr) {
            EXPECT_EQ(def->Keyword, c.word);
        }
    }
}

}  // namespace
}  // namespace kl
