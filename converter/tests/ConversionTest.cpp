// The conversion run and the document frame (head and foot).
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "converter/Converter.h"
#include "converter/tests/TestText.h"

namespace kl {
namespace {

using test::Crlf;

// One captured OnLog call, keeping level and text together so Texts can filter by level.
struct LogLine {
    TLogLevel level;
    std::string text;
};

// The fixture sets the log level to debug so every message reaches the handler, and OnLog appends
// to FLog. Tests can then compare messages per level after a conversion.
class QxMainTest : public ::testing::Test {
protected:
    QxMainTest() {
        FConverter.SetLogLevel(logDebug);
        FConverter.OnLog = [this](TObject*, TLogLevel l, const std::string& t) { FLog.push_back({l, t}); };
    }
    // Returns the texts logged at exactly the given level, in logging order; other levels are left
    // out.
    [[nodiscard]] std::vector<std::string> Texts(TLogLevel level) const {
        std::vector<std::string> out;
        for (const auto& l : FLog)
            if (l.level == level) out.push_back(l.text);
        return out;
    }

    // The fixture owns the converter, so each TEST_F starts from a fresh converter with default
    // options and an empty log.
    TKWQuenbyXHTML FConverter;
    std::vector<LogLine> FLog;
};

// Head produced with default options: XHTML 1.0 Strict with XML declaration and doctype, the
// default title, content type and generator meta. It is written with \n and passed through Crlf
// before comparing, since the converter's output uses \r\n line ends, as the foot shows.
const char* const kStrictHead =
    "<?xml version=\"1.0\"?>\n"
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
    "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\n"
    "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n"
    "  <head>\n"
    "    <title>\n"
    "      Untitled document\n"
    "    </title>\n"
    "    <meta http-equiv=\"content-type\" content=\"text/html; charset=UTF-8\" />\n"
    "    <meta name=\"generator\" content=\"TKWQuenbyXHTML 4.5\" />\n"
    "  </head>\n"
    "  <body>\n";

// An RTF group with no content still yields the full head and foot, and the debug and info lines
// show the order of the run's stages. With AddOuterHTML off, the same input yields an empty
// string.
TEST_F(QxMainTest, EmptyDocumentIsHeadAndFoot) {
    EXPECT_EQ(FConverter.Convert("{\\rtf1}"), Crlf(kStrictHead) + "  </body>\r\n</html>");
    EXPECT_EQ(Texts(logDebug), (std::vector<std::string>{"TCustomQuenby.DoConvert 0", "QuenbyXHTMLReader created",
                                                         "Start conversion", "End of conversion"}));
    EXPECT_EQ(Texts(logInfo), (std::vector<std::string>{"Start wrapping", "End of wrapping"}));
    FConverter.OptionsHead().SetAddOuterHTML(false);
    EXPECT_EQ(FConverter.Convert("{\\rtf1}"), "");
}

// Each bad input returns an empty string and logs exactly one error. The error says what the text
// begins with, or where the header sits if not at byte 0, or that the text is empty. The check is
// case sensitive, so \RTF1 is rejected. FLog is cleared per case so only that input's error
// counts.
TEST_F(QxMainTest, RejectsInputWithoutHeader) {
    // Where and why: what the text starts with, or where the header is.
    static const struct {
        const char* input;
        const char* message;
    } kCases[] = {
        {"{\\RTF1 x}", "No RTF header found: the text starts with \"{\\RTF1 x}\" at byte 0, not with \"{\\rtf\""},
        {" {\\rtf1 x}", "No RTF header found: \"{\\rtf\" comes at byte 1, not at the start"},
        {"", "No RTF header found: the text is empty"},
        {"{\\rt", "No RTF header found: the text starts with \"{\\rt\" at byte 0, not with \"{\\rtf\""},
        {"plain text", "No RTF header found: the text starts with \"plain text\" at byte 0, not with \"{\\rtf\""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.input);
        FLog.clear();
        EXPECT_EQ(FConverter.Convert(c.input), "");
        EXPECT_EQ(Texts(logError), std::vector<std::string>{c.message});
    }
}

// OnBeforeConvert gets the converter itself as sender and fires before OnAfterConvert. In
// plain-text mode, markup characters stay raw, paragraphs end with \r\n, and no wrapping info
// lines are logged.
TEST_F(QxMainTest, EventsAroundConvertAndPlainTextNeverWraps) {
    std::vector<std::string> order;
    FConverter.OnBeforeConvert = [&](TObject* s) { order.push_back(s == &FConverter ? "before" : "?"); };
    FConverter.OnAfterConvert = [&](TObject*) { order.push_back("after"); };
    FConverter.SetConvertToPlainText(true);
    EXPECT_EQ(FConverter.Convert("{\\rtf1 a<b\\par c}"), "a<b\r\nc\r\n");
    EXPECT_EQ(order, (std::vector<std::string>{"before", "after"}));
    EXPECT_TRUE(Texts(logInfo).empty());
}

// At warning level the valid run logs nothing and the headerless one logs only its error, so
// exactly one line reaches the handler.
TEST_F(QxMainTest, LogLevelFiltersDebugAndInfo) {
    FConverter.SetLogLevel(logWarning);
    (void)FConverter.Convert("{\\rtf1 x}");
    (void)FConverter.Convert("nothing");
    ASSERT_EQ(FLog.size(), 1u);
    EXPECT_EQ(FLog[0].level, logError);
}

// Pictures are on but no picture adapter is assigned, so the picture group fails. Convert catches
// the failure, returns an empty string despite the text before the picture, and logs the exception
// message as an error.
TEST_F(QxMainTest, FailuresAreLoggedNotThrown) {
    FConverter.SetConvertPictures(true);  // no adapter assigned
    std::string result = "unset";
    EXPECT_NO_THROW(result = FConverter.Convert("{\\rtf1 before{\\pict\\pngblip 00}}"));
    EXPECT_EQ(result, "");
    EXPECT_EQ(Texts(logError), std::vector<std::string>{"Property TQxBase.PictureAdapter is not assigned"});
}

// A throw from OnBeforeEncode during the body stops output but keeps the paragraphs already
// finished, here only the first. An exception not derived from std::exception is logged with a
// generic message and yields nothing.
TEST_F(QxMainTest, FailureInTheBodyOutputKeepsTheLinesSoFar) {
    FConverter.OptionsHead().SetAddOuterHTML(false);
    FConverter.OnBeforeEncode = [](TObject*, ISimpleDomTextNode& run) {
        if (run.GetText() == u"two") throw std::runtime_error("cannot encode two");
    };
    EXPECT_EQ(FConverter.Convert("{\\rtf1 one\\par two\\par three}"), "    <p>\r\n      one\r\n    </p>\r\n");
    EXPECT_EQ(Texts(logError), std::vector<std::string>{"cannot encode two"});
    FLog.clear();
    FConverter.OnBeforeEncode = [](TObject*, ISimpleDomTextNode&) { throw 42; };
    EXPECT_EQ(FConverter.Convert("{\\rtf1 one}"), "");
    EXPECT_EQ(Texts(logError), std::vector<std::string>{"Unknown error in the body output"});
}

// The streaming overload must hand out pieces whose concatenation equals the returned string, for
// wrapped, body-only, plain-text and headerless runs. The big input has 3000 paragraphs, so it
// must arrive in more than three pieces. The long paragraph of 20000 tabs checks that a paragraph
// split across pieces loses nothing.
TEST_F(QxMainTest, StreamedTextIsTheReturnedText) {
    std::string big = "{\\rtf1 ";
    for (int i = 0; i < 3000; ++i) big += "{\\b bold} text \\tab tab\\par ";
    big += "}";
    // One paragraph longer than a piece, between others.
    std::string longParagraph = "{\\rtf1 first\\par ";
    for (int i = 0; i < 20000; ++i) longParagraph += "w\\tab ";
    longParagraph += "\\par last}";
    const struct {
        const char* title;
        std::string rtf;
        bool wrap, plain;
    } kCases[] = {
        {"wrapped", "{\\rtf1 one\\par two}", true, false},
        {"body only", "{\\rtf1 one\\par two}", false, false},
        {"plain text", "{\\rtf1 one\\tab two}", true, true},
        {"no header", "one", true, false},
        {"many pieces", big, true, false},
        {"long paragraph", longParagraph, true, false},
        {"long paragraph, body only", longParagraph, false, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.title);
        FConverter.OptionsHead().SetAddOuterHTML(c.wrap);
        FConverter.SetConvertToPlainText(c.plain);
        std::string streamed;
        int pieces = 0;
        FConverter.Convert(c.rtf, [&](std::string_view piece) {
            streamed += piece;
            ++pieces;
        });
        EXPECT_EQ(streamed, FConverter.Convert(c.rtf));
        if (c.rtf == big) {
            EXPECT_GT(pieces, 3);
        }
    }
}

// OnProgress comes from the reader, whose class name is TQxReader, not from the converter. The
// handler refuses from position 50 on, so the last reported position is 50. The run is then marked
// aborted, keeps the a text read so far, drops everything after it, and logs no error.
TEST_F(QxMainTest, ProgressHandlerCanStopTheParse) {
    std::string text(200, 'a');
    const std::string rtf = "{\\rtf1 " + text + "\\par " + std::string(200, 'b') + "}";
    std::vector<int> positions;
    FConverter.OptionsHead().SetAddOuterHTML(false);
    FConverter.OnProgress = [&](TObject* sender, int position, bool& allowContinue) {
        ASSERT_NE(sender, nullptr);
        EXPECT_EQ(sender->ClassName(), "TQxReader");
        positions.push_back(position);
        allowContinue = position == 0 ? false : position < 50;  // refusing at 0 does not count
    };
    const std::string out = FConverter.Convert(rtf);
    ASSERT_GE(positions.size(), 2u);
    EXPECT_EQ(positions.back(), 50);
    EXPECT_TRUE(FConverter.Aborted());
    EXPECT_NE(out.find("aaaa"), std::string::npos);
    EXPECT_EQ(out.find('b'), std::string::npos);
    EXPECT_TRUE(Texts(logError).empty());
}

// Fills every head option and checks the transitional XHTML head. Meta lines come in the order
// author, description, generator, keywords, then extra MetaTags, and a tag with an empty value is
// dropped. HeadTags follow, then the style sheet link, then the style block with the default font
// rule before the included CSS. The body tag carries the language as both xml:lang and lang.
TEST_F(QxMainTest, HeadAndFootForTwoTypes) {
    FConverter.SetLogLevel(logError);
    TQxOptionsHead& h = FConverter.OptionsHead();
    h.SetDocumentTitle("News");
    h.SetMetaAuthor("Ann");
    h.SetMetaDescription("About us");
    h.SetMetaKeywords("a,b");
    h.MetaTags().Add("robots=noindex");
    h.MetaTags().Add("empty=");
    h.HeadTags().Add("<link rel=\"icon\" href=\"f.ico\" />");
    h.SetStyleSheetLink("site.css");
    h.StyleSheetInclude().Add("p {margin:0}");
    FConverter.OptionsOptimize().SetIncludeDefaultFontStyle(true);
    FConverter.OptionsOptimize().SetDefaultFontName("Arial,Helvetica,sans-serif");
    FConverter.OptionsOptimize().SetDefaultFontSize(10);
    FConverter.SetConvertLanguage(true);
    FConverter.SetDefaultLanguage("en");
    FConverter.SetDocumentType(dtXHTML_10_Transitional);
    EXPECT_EQ(FConverter.HeadText(),
              Crlf("<?xml version=\"1.0\"?>\n"
                   "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
                   "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n"
                   "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n"
                   "  <head>\n"
                   "    <title>\n"
                   "      News\n"
                   "    </title>\n"
                   "    <meta http-equiv=\"content-type\" content=\"text/html; charset=UTF-8\" />\n"
                   "    <meta name=\"author\" content=\"Ann\" />\n"
                   "    <meta name=\"description\" content=\"About us\" />\n"
                   "    <meta name=\"generator\" content=\"TKWQuenbyXHTML 4.5\" />\n"
                   "    <meta name=\"keywords\" content=\"a,b\" />\n"
                   "    <meta name=\"robots\" content=\"noindex\" />\n"
                   "    <link rel=\"icon\" href=\"f.ico\" />\n"
                   "    <link rel=\"stylesheet\" type=\"text/css\" href=\"site.css\" />\n"
                   "    <style type=\"text/css\">\n"
                   "    <!--\n"
                   "      BODY {font-family:Arial,Helvetica,sans-serif;font-size:10pt;color:#000000; }\n"
                   "      p {margin:0}\n"
                   "        -->\n"
                   "    </style>\n"
                   "  </head>\n"
                   "  <body xml:lang=\"en\" lang=\"en\">\n"));
    EXPECT_EQ(FConverter.Formatter().GetLevel(), 1);
    EXPECT_EQ(FConverter.FootText(), "  </body>\r\n</html>");

    // HTML 4.01 Strict drops the XML declaration and the namespace and writes void tags without
    // the closing slash. With a font size of 0 the BODY rule omits font-size, and with language
    // conversion off the body tag has no lang.
    FConverter.SetDocumentType(dtHTML_401_Strict);
    FConverter.SetConvertLanguage(false);
    FConverter.OptionsOptimize().SetDefaultFontSize(0);
    h.HeadTags().Clear();
    h.MetaTags().Clear();
    h.SetMetaAuthor("");
    EXPECT_EQ(FConverter.HeadText(),
              Crlf("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" "
                   "\"http://www.w3.org/TR/html4/strict.dtd\">\n"
                   "<html>\n"
                   "  <head>\n"
                   "    <title>\n"
                   "      News\n"
                   "    </title>\n"
                   "    <meta http-equiv=\"content-type\" content=\"text/html; charset=UTF-8\">\n"
                   "    <meta name=\"description\" content=\"About us\">\n"
                   "    <meta name=\"generator\" content=\"TKWQuenbyXHTML 4.5\">\n"
                   "    <meta name=\"keywords\" content=\"a,b\">\n"
                   "    <link rel=\"stylesheet\" type=\"text/css\" href=\"site.css\">\n"
                   "    <style type=\"text/css\">\n"
                   "    <!--\n"
                   "      BODY {font-family:Arial,Helvetica,sans-serif;color:#000000; }\n"
                   "      p {margin:0}\n"
                   "        -->\n"
                   "    </style>\n"
                   "  </head>\n"
                   "  <body>\n"));
}

// IncludeDocType is off, yet XHTML 1.1 and 2.0 still write the doctype. The XML declaration
// follows the type, present for the XHTML types and absent for HTML 4.01. XHTML Basic 1.0 gets no
// style block even with the default font style on.
TEST_F(QxMainTest, DocTypeRulesPerType) {
    FConverter.SetIncludeDocType(false);
    static const struct {
        TDocumentType type;
        bool doctype, declaration, style;
    } kCases[] = {
        {dtXHTML_10_Strict, false, true, true}, {dtXHTML_11, true, true, true},
        {dtXHTML_20, true, true, true},         {dtHTML_401_Transitional, false, false, true},
        {dtXHTML_Basic_10, false, true, false},
    };
    FConverter.OptionsOptimize().SetIncludeDefaultFontStyle(true);
    for (const auto& c : kCases) {
        SCOPED_TRACE(EnumName(c.type));
        FConverter.SetDocumentType(c.type);
        const std::string head = FConverter.HeadText();
        EXPECT_EQ(head.find("<!DOCTYPE") != std::string::npos, c.doctype);
        EXPECT_EQ(head.starts_with("<?xml"), c.declaration);
        EXPECT_EQ(head.find("<style") != std::string::npos, c.style);
    }
}

// Title, meta values, meta names and the style sheet link are all escaped: &, <, >, double quotes
// and apostrophes become references. An existing &amp; is kept as written, and byte 0xE9 becomes
// &#233;, its value.
TEST_F(QxMainTest, HeadValuesAreEscaped) {
    TQxOptionsHead& h = FConverter.OptionsHead();
    h.SetDocumentTitle("Tom & Jerry <3 &amp; \xe9");
    h.SetMetaDescription("say \"hi\"");
    h.SetMetaKeywords("a'b");
    h.MetaTags().Add("x\"y=<z>");
    h.SetStyleSheetLink("a.css?x=1&y=2");
    const std::string head = FConverter.HeadText();
    EXPECT_NE(head.find("      Tom &amp; Jerry &lt;3 &amp; &#233;\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("content=\"say &quot;hi&quot;\""), std::string::npos);
    EXPECT_NE(head.find("content=\"a&apos;b\""), std::string::npos);
    EXPECT_NE(head.find("<meta name=\"x&quot;y\" content=\"&lt;z&gt;\" />"), std::string::npos);
    EXPECT_NE(head.find("href=\"a.css?x=1&amp;y=2\""), std::string::npos);
}

// With only the date option, the generator meta disappears and a date meta holds a 25-character
// UTC timestamp. Each character is checked against the shape, with d standing for any digit, so
// the test holds at any current time.
TEST_F(QxMainTest, MetaDateIsUtcTimestamp) {
    FConverter.OptionsHead().SetMetaOptions({moMetaDate});
    const std::string head = FConverter.HeadText();
    const std::string start = "<meta name=\"date\" content=\"";
    const auto at = head.find(start);
    ASSERT_NE(at, std::string::npos) << head;
    // yyyy-mm-ddThh:nn:ss+00:00
    const std::string value = head.substr(at + start.size(), 25);
    const std::string shape = "dddd-dd-ddTdd:dd:dd+00:00";
    for (std::size_t i = 0; i < shape.size(); ++i) {
        SCOPED_TRACE(value);
        if (shape[i] == 'd') {
            EXPECT_TRUE(value[i] >= '0' && value[i] <= '9');
        } else {
            EXPECT_EQ(value[i], shape[i]);
        }
    }
    EXPECT_EQ(head.substr(at + start.size() + 25, 4), "\" />");
    EXPECT_EQ(head.find("generator"), std::string::npos);
}

// Element classes are read at each conversion, so clearing the list between runs removes the class
// attribute from the next output.
TEST_F(QxMainTest, NothingOfOneRunLeaksIntoTheNext) {
    FConverter.OptionsHead().SetAddOuterHTML(false);
    FConverter.ElementClasses().Add("p=first");
    EXPECT_EQ(FConverter.Convert("{\\rtf1 a}"), "    <p class=\"first\">\r\n      a\r\n    </p>\r\n");
    FConverter.ElementClasses().Clear();
    EXPECT_EQ(FConverter.Convert("{\\rtf1 a}"), "    <p>\r\n      a\r\n    </p>\r\n");
}

}  // namespace
}  // namespace kl
