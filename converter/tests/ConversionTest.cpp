// The conversion run and the document frame (head and foot).
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "converter/Converter.h"
#include "converter/tests/TestText.h"

namespace kl {
namespace {

using test::Crlf;

struct LogLine {
    TLogLevel level;
    std::string text;
};

class QxMainTest : public ::testing::Test {
protected:
    QxMainTest() {
        converter.SetLogLevel(logDebug);
        converter.OnLog = [this](TObject*, TLogLevel l, const std::string& t) { log.push_back({l, t}); };
    }
    [[nodiscard]] std::vector<std::string> Texts(TLogLevel level) const {
        std::vector<std::string> out;
        for (const auto& l : log)
            if (l.level == level) out.push_back(l.text);
        return out;
    }

    TKWQuenbyXHTML converter;
    std::vector<LogLine> log;
};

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

TEST_F(QxMainTest, EmptyDocumentIsHeadAndFoot) {
    EXPECT_EQ(converter.Convert("{\\rtf1}"), Crlf(kStrictHead) + "  </body>\r\n</html>");
    EXPECT_EQ(Texts(logDebug), (std::vector<std::string>{"TCustomQuenby.DoConvert 0",
                                                         "QuenbyXHTMLReader created", "Start conversion",
                                                         "End of conversion"}));
    EXPECT_EQ(Texts(logInfo), (std::vector<std::string>{"Start wrapping", "End of wrapping"}));
    converter.OptionsHead().SetAddOuterHTML(false);
    EXPECT_EQ(converter.Convert("{\\rtf1}"), "");
}

TEST_F(QxMainTest, RejectsInputWithoutHeader) {
    for (const char* input : {"{\\RTF1 x}", " {\\rtf1 x}", "", "{\\rt", "plain text"}) {
        SCOPED_TRACE(input);
        log.clear();
        EXPECT_EQ(converter.Convert(input), "");
        EXPECT_EQ(Texts(logError), std::vector<std::string>{"No RTF header found"});
    }
}

TEST_F(QxMainTest, EventsAroundConvertAndPlainTextNeverWraps) {
    std::vector<std::string> order;
    converter.OnBeforeConvert = [&](TObject* s) { order.push_back(s == &converter ? "before" : "?"); };
    converter.OnAfterConvert = [&](TObject*) { order.push_back("after"); };
    converter.SetConvertToPlainText(true);
    EXPECT_EQ(converter.Convert("{\\rtf1 a<b\\par c}"), "a<b\r\nc\r\n");
    EXPECT_EQ(order, (std::vector<std::string>{"before", "after"}));
    EXPECT_TRUE(Texts(logInfo).empty());
}

TEST_F(QxMainTest, LogLevelFiltersDebugAndInfo) {
    converter.SetLogLevel(logWarning);
    (void)converter.Convert("{\\rtf1 x}");
    (void)converter.Convert("nothing");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].level, logError);
}

TEST_F(QxMainTest, FailuresAreLoggedNotThrown) {
    converter.SetConvertPictures(true);  // no adapter assigned
    std::string result = "unset";
    EXPECT_NO_THROW(result = converter.Convert("{\\rtf1 before{\\pict\\pngblip 00}}"));
    EXPECT_EQ(result, "");
    EXPECT_EQ(Texts(logError), std::vector<std::string>{"Property TQxBase.PictureAdapter is not assigned"});
}

TEST_F(QxMainTest, FailureInTheBodyOutputKeepsTheLinesSoFar) {
    converter.OptionsHead().SetAddOuterHTML(false);
    converter.OnBeforeEncode = [](TObject*, ISimpleDomTextNode& run) {
        if (run.GetText() == u"two") throw std::runtime_error("cannot encode two");
    };
    EXPECT_EQ(converter.Convert("{\\rtf1 one\\par two\\par three}"), "    <p>\r\n      one\r\n    </p>\r\n");
    EXPECT_EQ(Texts(logError), std::vector<std::string>{"cannot encode two"});
    log.clear();
    converter.OnBeforeEncode = [](TObject*, ISimpleDomTextNode&) { throw 42; };
    EXPECT_EQ(converter.Convert("{\\rtf1 one}"), "");
    EXPECT_EQ(Texts(logError), std::vector<std::string>{"Unknown error in the body output"});
}

TEST_F(QxMainTest, ProgressHandlerCanStopTheParse) {
    std::string text(200, 'a');
    const std::string rtf = "{\\rtf1 " + text + "\\par " + std::string(200, 'b') + "}";
    std::vector<int> positions;
    converter.OptionsHead().SetAddOuterHTML(false);
    converter.OnProgress = [&](TObject* sender, int position, bool& allowContinue) {
        ASSERT_NE(sender, nullptr);
        EXPECT_EQ(sender->ClassName(), "TQxReader");
        positions.push_back(position);
        allowContinue = position == 0 ? false : position < 50;  // refusing at 0 does not count
    };
    const std::string out = converter.Convert(rtf);
    ASSERT_GE(positions.size(), 2u);
    EXPECT_EQ(positions.back(), 50);
    EXPECT_TRUE(converter.Aborted());
    EXPECT_NE(out.find("aaaa"), std::string::npos);
    EXPECT_EQ(out.find('b'), std::string::npos);
    EXPECT_TRUE(Texts(logError).empty());
}

TEST_F(QxMainTest, HeadAndFootForTwoTypes) {
    converter.SetLogLevel(logError);
    TQxOptionsHead& h = converter.OptionsHead();
    h.SetDocumentTitle("News");
    h.SetMetaAuthor("Ann");
    h.SetMetaDescription("About us");
    h.SetMetaKeywords("a,b");
    h.MetaTags().Add("robots=noindex");
    h.MetaTags().Add("empty=");
    h.HeadTags().Add("<link rel=\"icon\" href=\"f.ico\" />");
    h.SetStyleSheetLink("site.css");
    h.StyleSheetInclude().Add("p {margin:0}");
    converter.OptionsOptimize().SetIncludeDefaultFontStyle(true);
    converter.OptionsOptimize().SetDefaultFontName("Arial,Helvetica,sans-serif");
    converter.OptionsOptimize().SetDefaultFontSize(10);
    converter.SetConvertLanguage(true);
    converter.SetDefaultLanguage("en");
    converter.SetDocumentType(dtXHTML_10_Transitional);
    EXPECT_EQ(converter.HeadText(),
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
    EXPECT_EQ(converter.Formatter().GetLevel(), 1);
    EXPECT_EQ(converter.FootText(), "  </body>\r\n</html>");

    converter.SetDocumentType(dtHTML_401_Strict);
    converter.SetConvertLanguage(false);
    converter.OptionsOptimize().SetDefaultFontSize(0);
    h.HeadTags().Clear();
    h.MetaTags().Clear();
    h.SetMetaAuthor("");
    EXPECT_EQ(converter.HeadText(),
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

TEST_F(QxMainTest, DocTypeRulesPerType) {
    converter.SetIncludeDocType(false);
    static const struct {
        TDocumentType type;
        bool doctype, declaration, style;
    } kCases[] = {
        {dtXHTML_10_Strict, false, true, true},  {dtXHTML_11, true, true, true},
        {dtXHTML_20, true, true, true},          {dtHTML_401_Transitional, false, false, true},
        {dtXHTML_Basic_10, false, true, false},
    };
    converter.OptionsOptimize().SetIncludeDefaultFontStyle(true);
    for (const auto& c : kCases) {
        SCOPED_TRACE(EnumName(c.type));
        converter.SetDocumentType(c.type);
        const std::string head = converter.HeadText();
        EXPECT_EQ(head.find("<!DOCTYPE") != std::string::npos, c.doctype);
        EXPECT_EQ(head.starts_with("<?xml"), c.declaration);
        EXPECT_EQ(head.find("<style") != std::string::npos, c.style);
    }
}

TEST_F(QxMainTest, HeadValuesAreEscaped) {
    TQxOptionsHead& h = converter.OptionsHead();
    h.SetDocumentTitle("Tom & Jerry <3 &amp; \xe9");
    h.SetMetaDescription("say \"hi\"");
    h.SetMetaKeywords("a'b");
    h.MetaTags().Add("x\"y=<z>");
    h.SetStyleSheetLink("a.css?x=1&y=2");
    const std::string head = converter.HeadText();
    EXPECT_NE(head.find("      Tom &amp; Jerry &lt;3 &amp; &#233;\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("content=\"say &quot;hi&quot;\""), std::string::npos);
    EXPECT_NE(head.find("content=\"a&apos;b\""), std::string::npos);
    EXPECT_NE(head.find("<meta name=\"x&quot;y\" content=\"&lt;z&gt;\" />"), std::string::npos);
    EXPECT_NE(head.find("href=\"a.css?x=1&amp;y=2\""), std::string::npos);
}

TEST_F(QxMainTest, MetaDateIsUtcTimestamp) {
    converter.OptionsHead().SetMetaOptions({moMetaDate});
    const std::string head = converter.HeadText();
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

TEST_F(QxMainTest, NothingOfOneRunLeaksIntoTheNext) {
    converter.OptionsHead().SetAddOuterHTML(false);
    converter.ElementClasses().Add("p=first");
    EXPECT_EQ(converter.Convert("{\\rtf1 a}"), "    <p class=\"first\">\r\n      a\r\n    </p>\r\n");
    converter.ElementClasses().Clear();
    EXPECT_EQ(converter.Convert("{\\rtf1 a}"), "    <p>\r\n      a\r\n    </p>\r\n");
}

}  // namespace
}  // namespace kl
