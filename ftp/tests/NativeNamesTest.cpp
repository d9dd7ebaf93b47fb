#include <gtest/gtest.h>

#include "ftp/NativeNames.h"

namespace kl {
namespace {

// Any byte string survives the trip through UTF-16 unchanged; UTF-8 is
// decoded as text, everything else escaped byte by byte.
TEST(NativeNames, BytesSurviveTheRoundTrip) {
    static const struct {
        const char* title;
        std::string bytes;
        std::u16string text;
    } kCases[] = {
        {"ascii", "index.html", u"index.html"},
        {"utf-8",
         "Gr\xc3\xbc\xc3\x9f"
         "e \xe2\x82\xac \xf0\x9f\x98\x80",
         u"Grüße € 😀"},
        {"windows-1252", "caf\xe9", u"caf\xdce9"},
        {"truncated sequence", "a\xc3", u"a\xdcc3"},
        {"overlong slash", "\xc0\xaf", u"\xdcc0\xdcaf"},
        {"encoded surrogate", "\xed\xa0\x80", u"\xdced\xdca0\xdc80"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", u"\xdcf4\xdc90\xdc80\xdc80"},
        {"mixed", "\xe9\xc3\xa9", u"\xdce9\u00e9"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(FromNativeName(c.bytes), c.text);
        EXPECT_EQ(ToNativeName(c.text), c.bytes);
        EXPECT_EQ(ToLocalPath(FromNativeName(c.bytes)).string(), c.bytes);
    }
    // a lone surrogate that is no escaped byte cannot come from a name: U+FFFD
    EXPECT_EQ(ToNativeName(u"a\xd800"
                           u"b"),
              "a\xef\xbf\xbd"
              "b");
    EXPECT_EQ(ToNativeName(u"\xdc41"), "\xef\xbf\xbd");
}

}  // namespace
}  // namespace kl
