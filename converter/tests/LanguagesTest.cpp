/*
 * LanguageCode maps numeric language ids to two-letter codes, where several ids can share one code
 * (1028 and 2052 both give "zh"). Unlisted ids, zero and negatives give an empty string.
 */
#include <gtest/gtest.h>

#include "converter/rtf/Languages.h"

namespace kl {
namespace {

TEST(QxLanguage, NumbersMapToCodes) {
    static const struct {
        long long number;
        const char* code;
    } kCases[] = {
        {1025, "ar"}, {1028, "zh"}, {2052, "zh"}, {1031, "de"}, {1033, "en"}, {2057, "en"}, {1034, "es"}, {1036, "fr"},
        {1040, "it"}, {1041, "ja"}, {1049, "ru"}, {1053, "sv"}, {1054, "th"}, {3082, ""},   {0, ""},      {-1031, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(LanguageCode(c.number), c.code);
    }
}

}  // namespace
}  // namespace kl
