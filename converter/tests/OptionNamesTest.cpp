// Setting published options by name.
#include <gtest/gtest.h>

#include "common/KestError.h"
#include "converter/Converter.h"
#include "converter/OptionNames.h"

namespace kl {
namespace {

// Applies every setting in table order to one converter, then reads each option back. The rows
// show that a lower-case name is found, that booleans take "1" and "False", and that set values
// are read with or without brackets and with or without spaces after commas.
TEST(QxOptionNames, SetsEveryKindOfOption) {
    TKWQuenbyXHTML c;
    static const struct {
        const char* name;
        const char* value;
    } kSettings[] = {
        {"ConvertHyperlinks", "true"},
        {"convertspaces", "1"},
        {"ConvertUsingPrettyIndents", "False"},
        {"DocumentType", "dtHTML_401_Strict"},
        {"FontSizeScale", "fsPercent"},
        {"LogLevel", "logError"},
        {"HyperlinkOptions", "[hoUseHyperlinkList, hoRequireHTTP]"},
        {"FontConversionOptions", "opFontName,opFontHLColor"},
        {"HyperlinkList", "Home page=index.html"},
        {"HyperlinkList", "News=news.html"},
        {"ElementClasses", "p=text"},
        {"DefaultLanguage", "de"},
        {"TabString", " "},
        {"OptionsHead.DocumentTitle", "Caf\xc3\xa9"},  // UTF-8 in, Windows-1252 stored
        {"OptionsHead.MetaOptions", "[]"},
        {"OptionsHead.HeadTags", "<meta name=\"a\" content=\"b\" />"},
        {"OptionsHead.AddOuterHTML", "false"},
        {"OptionsOptimize.DefaultFontSize", "10"},
        {"OptionsOptimize.IncludeDefaultFontStyle", "true"},
        {"ReplaceFonts", ""},  // an empty value empties a list
        {"ReplaceFonts", "Verdana=Verdana,sans-serif"},
    };
    for (const auto& s : kSettings) {
        SCOPED_TRACE(s.name);
        // Each setting must be accepted on its own, and the trace names the one that threw.
        EXPECT_NO_THROW(SetOptionByName(c, s.name, s.value));
    }
    EXPECT_TRUE(c.ConvertHyperlinks());
    EXPECT_TRUE(c.ConvertSpaces());
    EXPECT_FALSE(c.ConvertUsingPrettyIndents());
    EXPECT_EQ(c.DocumentType(), dtHTML_401_Strict);
    // Setting DocumentType also changes the name the translator reports for the type.
    EXPECT_EQ(c.Translator().DocTypeName(), "HTML 4.01 Strict");
    EXPECT_EQ(c.FontSizeScale(), fsPercent);
    EXPECT_EQ(c.LogLevel(), logError);
    EXPECT_EQ(c.HyperlinkOptions(), (THyperlinkOptions{hoUseHyperlinkList, hoRequireHTTP}));
    EXPECT_EQ(c.FontConversionOptions(), (TFontConversionOptions{opFontName, opFontHLColor}));
    // The two HyperlinkList settings add lines in order rather than replacing each other.
    EXPECT_EQ(c.HyperlinkList().Lines(), (std::vector<std::string>{"Home page=index.html", "News=news.html"}));
    EXPECT_EQ(c.ElementClasses().Value("p"), "text");
    EXPECT_EQ(c.DefaultLanguage(), "de");
    EXPECT_EQ(c.TabString(), " ");
    EXPECT_EQ(c.OptionsHead().DocumentTitle(), "Caf\xe9");
    EXPECT_TRUE(c.OptionsHead().MetaOptions().Empty());
    // One tag string gives exactly one HeadTags entry.
    EXPECT_EQ(c.OptionsHead().HeadTags().Count(), 1u);
    EXPECT_FALSE(c.OptionsHead().AddOuterHTML());
    EXPECT_EQ(c.OptionsOptimize().DefaultFontSize(), 10);
    EXPECT_TRUE(c.OptionsOptimize().IncludeDefaultFontStyle());
    // The empty ReplaceFonts value cleared the list first, so the later entry is the only line
    // left.
    EXPECT_EQ(c.ReplaceFonts().Lines(), std::vector<std::string>{"Verdana=Verdana,sans-serif"});
}

// Each case gets a fresh converter and must throw EKestError. Where a message is given it must
// match exactly, while nullptr only asks for the throw. Any other exception type escapes and fails
// the test.
TEST(QxOptionNames, RejectsWhatItCannotSet) {
    static const struct {
        const char* name;
        const char* value;
        const char* message;
    } kCases[] = {
        {"NoSuchOption", "1", "Unknown option \"NoSuchOption\""},
        {"OptionsHead.Nothing", "1", "Unknown option \"OptionsHead.Nothing\""},
        {"ConvertSpaces", "yes", "Invalid value \"yes\" for option ConvertSpaces (expected true or false)"},
        {"DocumentType", "dtHTML5", nullptr},
        {"HyperlinkOptions", "[hoUseHyperlinkList,hoNothing]", nullptr},
        {"HyperlinkOptions", "[hoUseHyperlinkList", nullptr},
        {"HyperlinkOptions", "99", nullptr},
        {"OptionsOptimize.DefaultFontSize", "10pt", nullptr},
        {"OptionsOptimize.DefaultFontSize", "99999999999", nullptr},
        {"DebugMode", "true", "Please compile with symbol QX_DEBUG first"},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(std::string(k.name) + "=" + k.value);
        TKWQuenbyXHTML c;
        try {
            SetOptionByName(c, k.name, k.value);
            // Reached only when the call returned without throwing.
            ADD_FAILURE() << "accepted";
        } catch (const EKestError& e) {
            if (k.message) {
                EXPECT_STREQ(e.what(), k.message);
            }
        }
        // The defaults must still hold after a rejection, so nothing is set partly: the known flag
        // listed before hoNothing is not kept either.
        EXPECT_EQ(c.DocumentType(), dtXHTML_10_Strict);
        EXPECT_TRUE(c.HyperlinkOptions().Empty());
        EXPECT_EQ(c.OptionsOptimize().DefaultFontSize(), 12);
    }
}

// A default converter's description holds one line per option: two spaces, the dotted name, the
// type in parentheses, then " = " and the value. Set values are listed in brackets, separated by
// commas without spaces.
TEST(QxOptionNames, DescribeListsCurrentValues) {
    TKWQuenbyXHTML c;
    const std::string text = DescribeOptions(c);
    EXPECT_NE(text.find("  DocumentType (TDocumentType) = dtXHTML_10_Strict\n"), std::string::npos);
    EXPECT_NE(text.find("  FontConversionOptions (TFontConversionOptions) = "
                        "[opFontName,opFontSize,opFontStyle,opFontColor,opFontBGColor]\n"),
              std::string::npos);
    EXPECT_NE(text.find("  OptionsHead.MetaOptions (TMetaOptions) = [moMetaGenerator]\n"), std::string::npos);
}

}  // namespace
}  // namespace kl
