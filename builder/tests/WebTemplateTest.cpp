// Item expansion through templates, snippets, time stamps, collection and
// template-name placeholders.
#include <gtest/gtest.h>

#include "builder/model/WebCollection.h"
#include "builder/model/WebItem.h"
#include "builder/model/WebPage.h"
#include "builder/model/WebSnippet.h"
#include "builder/model/WebTemplate.h"
#include "builder/site/Placeholders.h"
#include "common/KestError.h"
#include "testing/TempFolder.h"

namespace kl {
namespace {

// The name carries markup characters and a high byte, and the abstract a high byte, so the cases
// can show which placeholders encode what.
TWebData Item() {
    TWebData d;
    d.Id = 42;
    d.Name = "Q&A <caf\xE9>";
    d.Version = "1.2";
    d.DateTime = EncodeDateTime(2024, 3, 7, 9, 5);
    d.Url = "http://example.org/x";
    d.Abstract = "short \x99";
    d.Text = "plain text";
    return d;
}

// Apply renders one item through a body-only template. The collection and link title are needed
// only for %HOME% and %LINKTITLE%.
std::string Apply(const std::string& body, const TWebData& data, const TWebData* collection = nullptr,
                  const std::string& linkTitle = "") {
    TWebTemplate t;
    t.Body = body;
    t.ApplyTemplate(data, collection, linkTitle);
    return t.Output;
}

// Placeholders match in any letter case and are replaced one after another in a fixed order. The
// tricky name inserts %URL% and %date%, and both are then replaced, so NAME comes before URL and
// DATE.
TEST(TemplateTest, ItemPlaceholdersInTheirOrder) {
    const TWebData item = Item();
    TWebData undated = Item();
    // A DateTime of 0 counts as no date, and all three date placeholders become empty.
    undated.DateTime = 0;
    undated.Url.clear();
    TWebData tricky = Item();
    tricky.Name = "see %URL% and %date%";

    static const struct {
        const char* title;
        const TWebData* data;
        const char* body;
        const char* expected;
    } kCases[] = {
        {"anchor", &item, "%ANCHOR%", R"(<a name="item_42"></a>)"},
        {"name keeps markup characters, encodes high bytes", &item, "%name%", "Q&A <caf&#233;>"},
        {"version and url unchanged", &item, "%Version%|%URL%", "1.2|http://example.org/x"},
        {"link uses the name, a lone ampersand escaped", &item, "%LINK%",
         "<a href=\"http://example.org/x\" target=\"new\">Q&amp;A <caf\xE9></a>"},
        {"no url, no link", &undated, "[%LINK%]", "[]"},
        {"abstract and text through the text conversion", &item, "%ABSTRACT%/%TEXT%", "short &#8482;/plain text"},
        {"dates", &item, "%DATE% %TIMESTAMP% %TIME%", "2024-03-07 2024-03-07 09:05 09:05"},
        {"no date gives empty dates", &undated, "[%DATE%|%TIMESTAMP%|%TIME%]", "[||]"},
        {"later steps see earlier insertions", &tricky, "%NAME%", "see http://example.org/x and 2024-03-07"},
        {"no file leaves file placeholders", &item, "%FILE_URL% %FILE_SIZE%", "%FILE_URL% %FILE_SIZE%"},
        {"home without a collection is empty", &item, "[%HOME%]", "[]"},
        {"unknown placeholders stay", &item, "%NOPE% 100%", "%NOPE% 100%"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(Apply(c.body, *c.data), c.expected);
    }
}

TEST(TemplateTest, FileHomeAndLinkTitlePlaceholders) {
    test::TTempFolder dir;
    TWebData item = Item();
    item.FileData.SetFileName(dir.Write("setup.zip", std::string(2560, 'x')));
    const TDateTime fileDate = item.FileData.FileDate;
    // FILE_URL is "download/" plus the file name. 2560 bytes gives 2 KB, since 2.5 rounds to even.
    EXPECT_EQ(Apply("%FILE_URL%|%FILE_NAME%|%FILE_SIZE%", item), "download/setup.zip|setup.zip|2");
    EXPECT_EQ(Apply("%FILE_DATE%|%FILE_TIMESTAMP%|%FILE_TIME%", item),
              FormatDate(fileDate) + "|" + FormatDateTimeMinutes(fileDate) + "|" + FormatTimeMinutes(fileDate));

    TWebData missing = Item();
    missing.FileData.SetFileName("/no/such/dir/tool.zip");
    // A missing file keeps its name with size 0. Its zero date is still formatted, unlike %DATE%
    // for an undated item.
    EXPECT_EQ(Apply("%FILE_NAME% %FILE_SIZE% %FILE_DATE%", missing), "tool.zip 0 1899-12-30");

    TWebPage page;
    page.Name = "news.html";
    TWebData collection;
    // A collection without a page gives an empty %HOME%. With a page it gives the page name plus
    // "#item_" plus the id.
    EXPECT_EQ(Apply("[%HOME%]", item, &collection), "[]");
    collection.Page = &page;
    EXPECT_EQ(Apply("%HOME%", item, &collection), "news.html#item_42");
    EXPECT_EQ(Apply("%LINKTITLE%", item, &collection, "See \xE9"), "See &#233;");
}

// The event gets the NAME and TEXT values in placeholder order. VERSION is not converted. ABSTRACT
// is absent from the body and never reaches the event, so conversion runs only for placeholders
// that occur.
TEST(TemplateTest, TextConversionGoesThroughTheEvent) {
    TWebTemplate t;
    t.Body = "%NAME%|%TEXT%|%VERSION%";
    std::vector<std::string> seen;
    t.OnConvertText = [&](const std::string& text) {
        seen.push_back(text);
        return "<" + text + ">";
    };
    TWebData d = Item();
    d.Name = "n";
    d.Text = "{\\rtf1 x}";
    t.ApplyTemplate(d, nullptr, "");
    EXPECT_EQ(t.Output, "<n>|<{\\rtf1 x}>|1.2");
    // An RTF-looking text is passed to the event as it is.
    EXPECT_EQ(seen, (std::vector<std::string>{"n", "{\\rtf1 x}"}));
}

// Replacement makes four passes. %A% needs five expansions, so %E% is left, while %C% needs three
// and ends fully expanded. %TIMESTAMP% takes the local time to the minute. The UTC form takes the
// second argument, with "T" and dashes down to the seconds.
TEST(TemplateTest, SnippetsNestFourLevelsAndNeedTheExactCaseOnce) {
    TWebSnippetCollection snippets;
    const auto add = [&](const char* name, const char* text) {
        snippets.Add(std::make_unique<TWebSnippet>(TWebSnippet{name, text}));
    };
    // Loaded innermost first, so each pass expands one level only.
    add("E", "e");
    add("D", "d(%E%)");
    add("C", "c(%D%)");
    add("B", "b(%C%)");
    add("A", "a(%B%)");
    add("Footer", "<hr/>");
    const TDateTime local = EncodeDateTime(2024, 12, 31, 23, 59, 58);
    const TDateTime utc = EncodeDateTime(2025, 1, 1, 4, 59, 58);

    static const struct {
        const char* title;
        const char* text;
        const char* expected;
    } kCases[] = {
        {"three levels expand fully", "%C%", "c(d(e))"},
        {"five levels leave the fifth", "%A%", "a(b(c(d(%E%))))"},
        {"lower case alone stays", "%footer%", "%footer%"},
        {"lower case goes with an exact one", "%footer%%Footer%", "<hr/><hr/>"},
        {"time stamps, UTC is UTC", "%TIMESTAMP% / %timestamp_utc%", "2024-12-31 23:59 / 2025-01-01T04-59-58"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(snippets.Replace(c.text, local, utc), c.expected);
    }
}

// Loops are reported from the snippet where expansion starts, naming the partner for a two-snippet
// loop. Growth is checked against 64 MB, 67,108,864 bytes. W3 gives 64 × 64 × 20,000 = 81,920,000
// bytes, and two copies of 40 MB give 83,886,080.
TEST(TemplateTest, RunawaySnippetsFailNamingTheSnippet) {
    TWebSnippetCollection snippets;
    const auto add = [&](const std::string& name, const std::string& text) {
        snippets.Add(std::make_unique<TWebSnippet>(TWebSnippet{name, text}));
    };
    add("Self", "x%Self%y");
    add("Ping", "(%Pong%)");
    add("Pong", "[%Ping%]");
    add("Fine", "%Leaf%%Leaf%");
    add("Leaf", "leaf");
    // Not a loop but a blow-up: 64 x 64 x 20,000 bytes.
    add("W1", std::string(20000, '.'));
    // W2 holds 64 references to W1, and W3 below holds 64 references to W2.
    add("W2", [] {
        std::string t;
        for (int i = 0; i < 64; ++i) t += "%W1%";
        return t;
    }());
    add("W3", [] {
        std::string t;
        for (int i = 0; i < 64; ++i) t += "%W2%";
        return t;
    }());
    // 40u << 20 is 41,943,040 bytes: under the limit alone, over it twice.
    add("Big", std::string(40u << 20, 'b'));

    static const struct {
        const char* title;
        const char* text;
        const char* error;  // empty: expands
    } kCases[] = {
        {"uses itself", "<p>%Self%</p>", "Snippet \"Self\" uses itself"},
        {"uses itself through another", "%Ping%", "Snippet \"Ping\" uses itself through \"Pong\""},
        {"the second of a loop", "%Pong%", "Snippet \"Pong\" uses itself through \"Ping\""},
        {"a loop nobody uses is harmless", "%Fine%", ""},
        {"growth past 64 MB", "%W3%", "Snippet \"W1\" makes the text larger than 64 MB"},
        {"one large text twice", "%Big% %Big%", "Snippet \"Big\" makes the text larger than 64 MB"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.title);
        try {
            // Both times are 1.0, since no case uses a time stamp.
            const std::string out = snippets.Replace(c.text, 1.0, 1.0);
            EXPECT_STREQ(c.error, "") << "expanded to " << out.size() << " bytes";
        } catch (const EKestError& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
}

// FindByName needs the exact case, while RemoveTemplateNames strips a placeholder in any case that
// matches a template name. Unnamed placeholders such as %DOCS_LINKS% stay. templates[1] is the
// second template added, counting from zero.
TEST(TemplateTest, CollectionPlaceholdersAndTemplateNameRemoval) {
    TWebTemplateCollection templates;
    const auto add = [&](const char* id, const char* name) -> TWebTemplate& {
        auto t = std::make_unique<TWebTemplate>();
        t->Name = name;
        return templates.Add(id, std::move(t));
    };
    TWebTemplate& list = add("1", "LIST");
    add("2", "%NEWS_LINKS%");
    add("3", "%news_LINKS%");  // second name, same placeholder: harmless
    EXPECT_EQ(templates.FindByName("%NEWS_LINKS%"), &templates[1]);
    EXPECT_EQ(templates.FindByName("%News_LINKS%"), nullptr) << "names match with case";
    EXPECT_EQ(&templates.ByKey("1"), &list);

    TWebCollection news;
    news.Code = "NEWS";
    TStyledCollections styled;
    // Setting Text directly stands for a rendered collection, so Replace can be checked without
    // rendering.
    styled.Add(news, list).Text = "<ul/>";
    EXPECT_EQ(styled.Replace("x %news_list% y %NEWS_LIST%"), "x <ul/> y <ul/>");
    EXPECT_EQ(templates.RemoveTemplateNames("a%NEWS_LINKS%b%News_Links%c%DOCS_LINKS%"), "abc%DOCS_LINKS%");
}

}  // namespace
}  // namespace kl
