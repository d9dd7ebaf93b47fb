// Atom and RDF feed text, and that xmllint accepts it for any content.
#include <gtest/gtest.h>

#include "builder/model/WebItem.h"
#include "builder/site/Feeds.h"
#include "common/FileUtil.h"
#include "testing/TempFolder.h"
#include "testing/XmlLint.h"

namespace kl {
namespace {

// Each row pairs a fragment with whether it must count as well-formed XML. The accepted rows cover
// the empty string, comments, CDATA, numeric references and a declared prefix. The refused rows
// cover a bare "&", unclosed or mismatched tags, unquoted or repeated attributes, "<" inside a
// value, a named HTML entity, "&#0;", an undeclared prefix, a DOCTYPE, an XML declaration, "]]>"
// in text and a control byte.
TEST(FeedsTest, WellFormedFragmentCheck) {
    static const struct {
        const char* markup;
        bool ok;
    } kCases[] = {
        {"", true},
        {"plain text > here", true},
        {R"(<p class="a" id='b'>x<br/><img src="i" /></p>)", true},
        {"<a name=\"item_1\"></a>&amp;&#233;&#x20AC;<!-- c --><![CDATA[<raw>]]>", true},
        {"<p xml:lang=\"en\" xmlns:o=\"urn:x\">x</p>", true},
        {"Q&A", false},
        {"a < b", false},
        {"<p>open", false},
        {"<p></b>", false},
        {"<br>", false},
        {"<p class=a>x</p>", false},
        {"<p a=\"1\" a=\"2\"/>", false},
        {"<p a=\"<\"/>", false},
        {"&nbsp;", false},
        {"&#0;", false},
        {"<o:p></o:p>", false},
        {"<!DOCTYPE html>", false},
        {"<?xml version=\"1.0\"?>", false},
        {"x]]>y", false},
        {"\x01", false},
    };
    for (const auto& c : kCases) {
        // A failure reports the markup of the row that failed.
        SCOPED_TRACE(c.markup);
        EXPECT_EQ(IsWellFormedFragment(c.markup), c.ok);
    }
}

TEST(FeedsTest, FeedMarkupMakesHtmlFitForLatin1Xml) {
    // Named HTML entities become numeric references, "&amp;" is kept, and an unknown name passes
    // through unchanged.
    EXPECT_EQ(FeedMarkup("a&nbsp;b&copy;&amp;&unknown;"), "a&#160;b&#169;&amp;&unknown;");
    // Bytes 0x80 to 0x9F are read as Windows-1252 and written as references (0x80 becomes
    // &#8364;), while 0xA0 and above stay raw Latin-1 bytes.
    EXPECT_EQ(FeedMarkup("\x80\x96\x9F\xA0\xE9"), "&#8364;&#8211;&#376;\xA0\xE9");
    // The explicit length of 7 keeps the embedded NUL; NUL and BEL are dropped, while CR LF
    // survives.
    EXPECT_EQ(FeedMarkup(std::string("a\0b\x07"
                                     "c\r\n",
                                     7)),
              "abc\r\n");
}

// Item 7 carries markup characters and Windows-1252 quote bytes that need escaping; item 9 is
// plain.
std::vector<TWebItem> SampleItems() {
    std::vector<TWebItem> items(2);
    items[0].Data.Id = 7;
    items[0].Data.Name = "Q&A <first> \x93quoted\x94 caf\xE9";
    items[0].Data.Abstract = "Tom & Jerry \x80 5";
    items[1].Data.Id = 9;
    items[1].Data.Name = "Second";
    return items;
}

TEST(FeedsTest, AtomFeedLinesAndEscaping) {
    const auto items = SampleItems();
    // The 3 in this position is the project number, which test 534 shows appearing in tag ids when
    // there is no remote root.
    TFeedInput input{"My & Site", "http://example.org/", "news.html", {&items[0], &items[1]}, 3, "NEWS"};
    const std::vector<TAtomEntry> entries = {{"<p>item</p>\n", "2024-03-07T09:05:04.000+02:00"},
                                             {"<p>two</p>", "2024-03-08T10:00:00.000+02:00"}};
    const std::string feed = ComposeAtomFeed(input, entries, "2024-03-08T10:00:00.000+02:00");
    // The entry id always points at index.html, while the link uses the feed's own page,
    // news.html.
    const std::string entry7 =
        "<entry>\r\n"
        "<title>Q&amp;A &lt;first&gt; &#8220;quoted&#8221; caf&#233;</title>\r\n"
        "<id>http://example.org/index.html#item_7</id>\r\n"
        "<updated>2024-03-07T09:05:04.000+02:00</updated>\r\n"
        "<link href=\"http://example.org/news.html#item_7\"/>\r\n"
        "<summary>Tom &amp; Jerry &#8364; 5</summary>\r\n"
        "<content type=\"xhtml\" xml:base=\"http://example.org/\">\r\n"
        "<div xmlns=\"http://www.w3.org/1999/xhtml\">\r\n"
        "<p>item</p>\r\n</div>\r\n"
        "</content>\r\n"
        "</entry>\r\n";
    const std::string head =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
        "<feed xmlns=\"http://www.w3.org/2005/Atom\">\r\n"
        "<title>My &amp; Site</title>\r\n"
        "<id>http://example.org/</id>\r\n"
        "<updated>2024-03-08T10:00:00.000+02:00</updated>\r\n"
        "<author>\r\n <name>anonymous</name> \r\n</author>\r\n"
        "<link rel=\"self\" href=\"http://example.org/NEWS-atom.xml\" />\r\n";
    // ASSERT stops the test here so the entry comparison below starts at a known offset.
    ASSERT_EQ(feed.substr(0, head.size()), head);
    EXPECT_EQ(feed.substr(head.size(), entry7.size()), entry7);
    EXPECT_TRUE(feed.ends_with("<p>two</p></div>\r\n</content>\r\n</entry>\r\n</feed>\r\n")) << feed;
    // The first and last occurrence being equal means the text appears exactly once.
    EXPECT_EQ(feed.find("<p>two</p>"), feed.rfind("<p>two</p>")) << "each entry shows only its own item";
}

TEST(FeedsTest, AtomFeedWithoutRemoteRootUsesTagIdsAndRelativeLinks) {
    const auto items = SampleItems();
    // Both an empty root and a whitespace-only root count as no root: ids switch to tag URIs with
    // the project number, links become relative, and xml:base is omitted.
    for (const char* root : {"", " \t"}) {
        SCOPED_TRACE(std::string("root \"") + root + "\"");
        TFeedInput input{"Site", root, "index.html", {&items[1]}, 42, "NEWS"};
        const std::string feed = ComposeAtomFeed(input, {{"<p>x</p>", "U"}}, "U");
        EXPECT_NE(feed.find("<id>tag:kestloomz,2000:project-42</id>\r\n"), std::string::npos) << feed;
        EXPECT_NE(feed.find("<id>tag:kestloomz,2000:project-42/item_9</id>\r\n"), std::string::npos) << feed;
        EXPECT_NE(feed.find("<link rel=\"self\" href=\"NEWS-atom.xml\" />"), std::string::npos) << feed;
        EXPECT_NE(feed.find("<link href=\"index.html#item_9\"/>"), std::string::npos) << feed;
        EXPECT_NE(feed.find("<content type=\"xhtml\">"), std::string::npos) << "no empty base";
    }
}

TEST(FeedsTest, RdfFeedLines) {
    const auto items = SampleItems();
    // With four fields given, the RDF feed carries only a channel title, link and empty
    // description, plus a title and link per item, with no dates or content.
    TFeedInput input{"Site", "http://example.org/x", "index.html", {&items[1]}};
    EXPECT_EQ(ComposeRdfFeed(input),
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
              "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" \r\n"
              "xmlns=\"http://my.netscape.com/rdf/simple/0.9/\">\r\n"
              "<channel>\r\n<title>Site</title>\r\n<link>http://example.org/x</link>\r\n"
              "<description></description>\r\n</channel>\r\n"
              "<item>\r\n<title>Second</title>\r\n"
              "<link>http://example.org/xindex.html#item_9</link>\r\n</item>\r\n"
              "</rdf:RDF>\r\n");
}

// The title and root hold markup characters and a Windows-1252 byte. The expected flag shows which
// contents come out as xhtml: well-formed ones, even with "&nbsp;" or a control byte, while a bare
// "&" or unclosed tags come out as another content type. Both feeds must pass xmllint either way.
TEST(FeedsTest, XmllintAcceptsBothFeedsForHostileContent) {
    test::TTempFolder dir;
    const auto items = SampleItems();
    static const struct {
        const char* title;
        std::string content;
        bool xhtml;
    } kCases[] = {
        {"converter output", "<p style=\"x\">a&nbsp;&nbsp;b &#233;</p>\r\n", true},
        {"unescaped name from a template", "<li>Q&A <first></li>", false},
        {"html without end tags", "<p>one<br><p>two", false},
        {"raw Windows-1252 and controls", std::string("<b>\x93x\x94\x01\xE9</b>", 12), true},
        {"empty collection", "", true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.title);
        TFeedInput input{"S\x96<&>\"", "http://h/?a=1&b=\"2\"", "index.html", {&items[0], &items[1]}};
        const std::string atom =
            ComposeAtomFeed(input, {{c.content, "2024-01-01T00:00:00.000Z"}, {c.content, "2024-01-01T00:00:00.000Z"}},
                            "2024-01-01T00:00:00.000Z");
        EXPECT_EQ(atom.find("type=\"xhtml\"") != std::string::npos, c.xhtml);
        // Each case overwrites the same two files in the temporary folder before they are checked.
        WriteFileAtomic(dir.Path() / "NEWS-atom.xml", atom);
        EXPECT_TRUE(test::XmlLintAccepts(dir / "NEWS-atom.xml"));
        WriteFileAtomic(dir.Path() / "NEWS.rdf.xml", ComposeRdfFeed(input));
        EXPECT_TRUE(test::XmlLintAccepts(dir / "NEWS.rdf.xml"));
    }
}

}  // namespace
}  // namespace kl
