// The build over a model made in memory, with the real converter: link
// groups, hyperlink list, page names that would leave the folder, pages
// written as UTF-8, the produced-file list.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "builder/BuildSettings.h"
#include "builder/ConverterAdapter.h"
#include "builder/site/WebFactory.h"
#include "common/FileUtil.h"
#include "common/KestError.h"
#include "converter/Converter.h"
#include "testing/TempFolder.h"

namespace kl {
namespace {

class FactoryTest : public ::testing::Test {
protected:
    // FPort is built from FConverter, which is declared before it and so already exists. F is
    // taken from the factory the builder creates, so every helper and test works on the same
    // factory that Build runs.
    FactoryTest() : FPort(FConverter) {
        ConfigureBuilderConverter(FConverter);
        FBuilder.SetConverter(&FPort);
        FBuilder.SetProjectFolder(FDir.Path().string());  // no trailing "/": one is added
        FBuilder.CreateFactory();
        F = static_cast<TWebFactory*>(FBuilder.Factory().get());
    }

    // AddPage gives each page the title "T" plus its id, so page 1 gets "T1", which the UTF-8 test
    // looks for inside the head.
    TWebPage& AddPage(int32_t id, const std::string& name, const std::string& body) {
        auto page = std::make_unique<TWebPage>();
        page->Id = id;
        page->Name = name;
        page->Title = "T" + std::to_string(id);
        page->Body = body;
        return F->Pages.Add(std::move(page));
    }
    // AddCollection attaches the collection before the list takes ownership and returns the listed
    // object. With no page, the collection's items get no page either (see AddItem), and they get
    // no link target.
    TWebCollection& AddCollection(int32_t id, const std::string& code, TWebPage* page = nullptr) {
        auto c = std::make_unique<TWebCollection>();
        c->Data.Id = id;
        c->Code = code;
        c->Data.Page = page;
        F->Attach(*c);
        return F->Collections.Add(std::move(c));
    }
    // AddItem keys each item by its id as text. When a collection is given, the item copies that
    // collection's page before it joins. An item in a collection without a page, or in no
    // collection, has no page, so Build lists it as a hyperlink only if it has a Url.
    TWebItem& AddItem(int32_t id, const std::string& name, TWebCollection* into = nullptr) {
        auto item = std::make_unique<TWebItem>();
        item->Data.Id = id;
        item->Data.Name = name;
        F->Attach(*item);
        TWebItem& ref = F->Items.Add(std::to_string(id), std::move(item));
        if (into) {
            ref.Data.Page = into->Data.Page;
            into->AddItem(ref);
        }
        return ref;
    }
    // AddTemplate keys the template by its id as text. The name is what the styled-collection
    // placeholders and RemoveTemplateNames match on. A name written like "%DOCS_LINKS%" makes the
    // template serve that link group.
    TWebTemplate& AddTemplate(int32_t id, const std::string& name, const std::string& header, const std::string& body,
                              const std::string& footer) {
        auto t = std::make_unique<TWebTemplate>();
        t->Name = name;
        t->Header = header;
        t->Body = body;
        t->Footer = footer;
        F->Attach(*t);
        return F->Templates.Add(std::to_string(id), std::move(t));
    }
    // PageText reads the raw bytes, so the tests see the UTF-8 form that Build wrote.
    std::string PageText(const std::string& name) const { return ReadFileBytes(FDir.Path() / name); }
    // Build writes the header, CR LF, the output, CR LF, the footer and CR LF, and the footer
    // begins with "  </body>". Cutting after the 10 bytes of "<body>\r\n\r\n" and before the last
    // "\r\n  </body>" therefore leaves exactly the page's expanded output.
    std::string BodyOf(const std::string& name) const {
        const std::string text = PageText(name);
        // Head (ending with the body start tag and CR LF), CR LF, body, CR LF, foot.
        const auto start = text.find("<body>\r\n\r\n") + 10;
        return text.substr(start, text.rfind("\r\n  </body>") - start);
    }

    // FDir is declared first, so it is destroyed last, after the builder that writes into it.
    test::TTempFolder FDir;
    TKWQuenbyXHTML FConverter;
    // The port wraps FConverter. Tests read FConverter.HyperlinkList() directly to see what Build
    // handed to the port.
    TQuenbyBuilderConverter FPort;
    TKWLoomzBuilder FBuilder;
    TWebFactory* F = nullptr;
};

// NEWS items render through LIST. The reference groups of item First render through a template
// named like the group placeholder. A group with no such template renders as nothing.
TEST_F(FactoryTest, LinkGroupsRenderThroughLinkTemplatesOrNotAtAll) {
    TWebPage& home = AddPage(1, "index.html", "%NEWS_LIST%|%DOCS_LINKS%|%TAGS_LINKS%");
    TWebCollection& news = AddCollection(10, "NEWS", &home);
    TWebCollection& docs = AddCollection(11, "DOCS", &home);
    // TAGS has no page, so its item Tag gets no page.
    TWebCollection& tags = AddCollection(12, "TAGS");
    TWebItem& first = AddItem(100, "First", &news);
    TWebItem& second = AddItem(101, "Second", &news);
    TWebItem& guide = AddItem(200, "Guide", &docs);
    TWebItem& faq = AddItem(201, "FAQ", &docs);
    TWebItem& tag = AddItem(300, "Tag", &tags);
    TWebTemplate& list = AddTemplate(1, "LIST", "<ul>", "<li>%NAME%: %DOCS_LINKS% %TAGS_LINKS%</li>", "</ul>");
    // For each reference, %HOME% gives the referenced item's page plus "#item_" plus its id, here
    // "index.html#item_201". The header "[" and footer "]" wrap the whole group.
    AddTemplate(2, "%DOCS_LINKS%", "[", "<a href=\"%HOME%\">%LINKTITLE%</a>", "]");
    // Only NEWS is styled, so among the page's placeholders only %NEWS_LIST% is replaced by a
    // collection text.
    F->StyledCollections.Add(news, list);

    TWebItemLink& link = F->ItemLinks.Add(std::make_unique<TWebItemLink>(news, first));
    const auto refer = [&](TWebCollection& c, TWebItem& i, const std::string& info) {
        link.Add(std::make_unique<TWebCollectionItem>(TWebCollectionItem{&c, &i, info}));
    };
    refer(docs, faq, "The FAQ");
    refer(tags, tag, "t");  // no "%TAGS_LINKS%" template: the group renders nothing
    refer(docs, guide, "Guide \xE9");
    refer(docs, faq, "dropped");  // second reference to the same item
    // The four references collapse to two groups, one per referenced collection, in order of first
    // reference: docs, then tags. The second FAQ reference is dropped, so the docs group keeps FAQ
    // before Guide with the first link title.
    ASSERT_EQ(link.Groups.size(), 2u);
    EXPECT_EQ(link.Groups[1]->Template, nullptr);

    F->Build();
    // The Windows-1252 byte in the link title comes out as "&#233;". The space between the two
    // placeholders in LIST stays, and the empty tags group adds nothing after it.
    EXPECT_EQ(BodyOf("index.html"),
              "<ul>\r\n"
              "<li>First: [<a href=\"index.html#item_201\">The FAQ</a>"
              "<a href=\"index.html#item_200\">Guide &#233;</a>] </li>\r\n"
              // no references: both placeholders stay, and only the one
              // named like a template is removed from the page
              "<li>Second:  %TAGS_LINKS%</li>\r\n"
              "</ul>\r\n"
              "||%TAGS_LINKS%");
    (void)second;
}

// A collection renders as the header plus CR LF, then each item's body plus CR LF, then the footer
// plus CR LF. With an empty body, two items give "<h>\r\n" + "\r\n\r\n" + "</h>\r\n".
TEST_F(FactoryTest, EmptyBodyTemplateGivesOneLineBreakPerItem) {
    // A collection's placeholder is its code, "_", and the template name: C and EMPTY give
    // %C_EMPTY%.
    AddPage(1, "a.html", "%C_EMPTY%");
    TWebCollection& c = AddCollection(10, "C");
    AddItem(1, "x", &c);
    AddItem(2, "y", &c);
    F->StyledCollections.Add(c, AddTemplate(1, "EMPTY", "<h>", "", "</h>"));
    F->Build();
    EXPECT_EQ(BodyOf("a.html"), "<h>\r\n\r\n\r\n</h>\r\n");
}

TEST_F(FactoryTest, CollectionTextsNestedInOthersAreReplacedOnLaterPagesToo) {
    // B's item names A's placeholder; B comes first in load order, so A is
    // replaced inside B's text, also after A's own page is done.
    AddPage(1, "one.html", "%A_X%");
    // Page three uses lower case on purpose. Collection placeholders match whatever the letter
    // case, so %b_y% is replaced like %B_Y%, and the item name %a_x% is replaced like %A_X%.
    AddPage(2, "two.html", "%B_Y%");
    AddPage(3, "three.html", "%b_y%|%A_X%");
    TWebCollection& a = AddCollection(10, "A");
    TWebCollection& b = AddCollection(11, "B");
    AddItem(1, "alpha", &a);
    // %NAME% inserts the name unencoded, apart from high bytes, so this placeholder reaches B's
    // text intact.
    AddItem(2, "%a_x%", &b);
    F->StyledCollections.Add(b, AddTemplate(2, "Y", "<b>", "(%NAME%)", "</b>"));
    F->StyledCollections.Add(a, AddTemplate(1, "X", "<a>", "[%NAME%]", "</a>"));
    F->Build();
    const std::string aText = "<a>\r\n[alpha]\r\n</a>\r\n";
    // B's text holds A's whole rendering, CR LFs included, in place of the item name.
    const std::string bText = "<b>\r\n(" + aText + ")\r\n</b>\r\n";
    EXPECT_EQ(BodyOf("one.html"), aText);
    EXPECT_EQ(BodyOf("two.html"), bText);
    EXPECT_EQ(BodyOf("three.html"), bText + "|" + aText);
}

// Build takes an item's Url when it has one, otherwise its page plus "#item_" plus its id, and
// otherwise skips the item. Names are HTML-encoded, which turns high bytes into entities but
// leaves a lone "&" as it is.
TEST_F(FactoryTest, HyperlinkListTakesUrlsThenCollectionPages) {
    TWebPage& page = AddPage(1, "news.html", "");
    TWebCollection& news = AddCollection(10, "NEWS", &page);
    AddItem(1, "Caf\xE9 & more", &news);
    // The Url wins over the page this item also has from NEWS.
    AddItem(2, "External", &news).Data.Url = "http://example.org/";
    AddItem(3, "Loose");  // neither url nor page: not listed
    F->Build();
    // The list keeps item order and has two entries: Loose gives neither target.
    const TStringList& list = FConverter.HyperlinkList();
    ASSERT_EQ(list.Count(), 2u);
    EXPECT_EQ(list[0], "Caf&#233; & more=news.html#item_1");
    EXPECT_EQ(list[1], "External=http://example.org/");
}

// The page name and body hold Windows-1252 bytes. On disk, both the file name and the text are
// UTF-8, while the entity already in the body passes through unchanged.
TEST_F(FactoryTest, PagesAreUtf8WithHeadAndFootAndListedAsProduced) {
    TWebPage& page = AddPage(1, "caf\xE9.html", "  <p>Caf\xE9 \x80 &#233;</p>  ");
    page.Body = "<p>Caf\xE9 \x80 &#233;</p>";
    test::TTempFolder other;
    // The download lies in another temp folder, so the produced list keeps its own full path
    // rather than a path in the project folder.
    AddItem(5, "Tool").Data.FileData.SetFileName(other.Write("tool.zip", "z"));
    F->Build();
    const std::string name = "caf\xC3\xA9.html";
    const std::string text = PageText(name);
    EXPECT_TRUE(text.starts_with("<?xml version=\"1.0\"?>\r\n")) << text;
    EXPECT_NE(text.find("<title>\r\n      T1\r\n    </title>"), std::string::npos) << text;
    // "\xE9" becomes the two bytes "\xC3\xA9" and "\x80" becomes three bytes, while "&#233;" is
    // left as written.
    EXPECT_NE(text.find("\r\n<p>Caf\xC3\xA9 \xE2\x82\xAC &#233;</p>\r\n  </body>\r\n</html>\r\n"), std::string::npos);
    const auto& files = F->Files().Items();
    // Item files are listed, with "download/", before the pages. No NEWS collection exists, so no
    // feed is added.
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].LocalPath, other / "tool.zip");
    EXPECT_EQ(files[0].RemoteFolder, "download/");
    EXPECT_EQ(files[1].LocalPath, FDir / name);
    EXPECT_EQ(files[1].RemoteFolder, "");
    EXPECT_EQ(page.FilePath, FDir / name);
    EXPECT_EQ(page.Name, "caf\xE9.html") << "the name stays the page's link target";
}

// Each case gets its own builder with the project folder "www/" one level down. A name like
// "../evil.html" would therefore land at dir/evil.html, which the end of the loop checks. The
// message names the page by its id.
TEST_F(FactoryTest, PageNamesThatWouldLeaveTheFolderFailBeforeAnyFile) {
    static const struct {
        const char* title;
        std::string name;
    } kBad[] = {
        {"empty", ""},
        {"absolute", "/tmp/evil.html"},
        {"parent", "../evil.html"},
        {"dots inside", "a..b"},
        {"sub-folder", "sub/page.html"},
        {"backslash", "sub\\page.html"},
        {"drive", "C:evil.html"},
        {"character 0", std::string("a\0b", 3)},
        {"control byte", "a\x01.html"},
        {"line break", "a\n.html"},
        {"less than", "a<b.html"},
        {"greater than", "a>b.html"},
        {"double quote", "a\"b.html"},
    };
    for (const auto& c : kBad) {
        SCOPED_TRACE(c.title);
        test::TTempFolder dir;
        TKWLoomzBuilder builder;
        builder.SetConverter(&FPort);
        // The trailing "/" matters because Build appends page names directly to the project
        // folder.
        builder.SetProjectFolder(dir / "www/");
        // This factory lives on the stack over the local builder. It shares only the fixture's
        // converter port.
        TWebFactory factory(builder);
        auto good = std::make_unique<TWebPage>();
        good->Name = "good.html";
        factory.Pages.Add(std::move(good));
        auto bad = std::make_unique<TWebPage>();
        bad->Id = 7;
        bad->Name = c.name;
        factory.Pages.Add(std::move(bad));
        try {
            factory.Build();
            ADD_FAILURE() << "built";
        } catch (const EKestError& e) {
            EXPECT_NE(std::string(e.what()).find("Page 7 has the name"), std::string::npos) << e.what();
        }
        // good.html is listed first, so it would already be on disk if names were checked page by
        // page while writing.
        EXPECT_FALSE(std::filesystem::exists(dir / "www/good.html"));
        EXPECT_FALSE(std::filesystem::exists(dir / "evil.html"));
    }
}

// A page may not share a name with another page, a feed file, the images or download folder, or
// the sitemap; letter case is ignored. The message names what the page collides with.
TEST_F(FactoryTest, PageNamesThatNameOneFileTwiceFailBeforeAnyFile) {
    static const struct {
        const char* title;
        const char* name;
        const char* other;  // how the message names what the page collides with
    } kCases[] = {
        {"same name", "index.html", "page 1 \"index.html\""},
        {"other letter case", "INDEX.html", "page 1 \"index.html\""},
        {"the Atom feed", "news-atom.xml", "the file \"NEWS-atom.xml\""},
        {"the RDF feed", "NEWS.RDF.XML", "the file \"NEWS.rdf.xml\""},
        {"the images folder", "Images", "the folder \"images\" the build reads"},
        {"the download folder", "download", "the folder \"download\" the build reads"},
        {"the sitemap", "Sitemap.XML", "the file \"sitemap.xml\""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.title);
        test::TTempFolder dir;
        TKWLoomzBuilder builder;
        builder.SetConverter(&FPort);
        builder.SetProjectFolder(dir.Path().string());
        TWebFactory factory(builder);
        factory.RemoteRoot = "http://example.org/";
        auto first = std::make_unique<TWebPage>();
        first->Id = 1;
        first->Name = "index.html";
        factory.Pages.Add(std::move(first));
        auto second = std::make_unique<TWebPage>();
        second->Id = 2;
        second->Name = c.name;
        factory.Pages.Add(std::move(second));
        auto news = std::make_unique<TWebCollection>();
        news->Code = "NEWS";
        TWebCollection& collection = factory.Collections.Add(std::move(news));
        auto atom = std::make_unique<TWebTemplate>();
        atom->Name = "ATOM";
        // Build writes Code + "-atom.xml" only when a NEWS collection is styled with a template
        // named ATOM, and Code + ".rdf.xml" for every NEWS collection. This setup makes both feed
        // names taken.
        factory.StyledCollections.Add(collection, factory.Templates.Add("1", std::move(atom)));
        try {
            factory.Build();
            ADD_FAILURE() << "built";
        } catch (const EKestError& e) {
            EXPECT_EQ(std::string(e.what()), "Page 2 \"" + std::string(c.name) + "\" and " + c.other +
                                                 " have the same name (letter case ignored); rename the page");
        }
        // The project folder must hold nothing at all: no page, feed or copied folder.
        EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << "nothing written";
    }
}

// Both character-0 checks run in a pass over every page before the pass that writes. So page one
// is never written when page two fails.
TEST_F(FactoryTest, CharacterZeroInBodyOrHeadTagsFailsBeforeAnyPageIsWritten) {
    AddPage(1, "one.html", "fine");
    // The explicit length of 8 keeps the bytes after the NUL; a plain literal would end at it.
    AddPage(2, "two.html", std::string("bad\0body", 8));
    try {
        F->Build();
        ADD_FAILURE() << "built";
    } catch (const EKestError& e) {
        EXPECT_STREQ(e.what(), "Character 0 detected in two.html body");
    }
    EXPECT_FALSE(std::filesystem::exists(FDir.Path() / "one.html"));

    // Index 1 is page two, counting from zero in load order. Its body now passes, but its head
    // tags carry a NUL, which Build checks before the body.
    F->Pages[1].Body = "ok";
    F->Pages[1].HeadTags = std::string("<meta>\0", 7);
    EXPECT_THROW(F->Build(), EKestError);
}

// The script on PATH waits for a "go" file, polling 600 times at 0.05 s, so up to 30 s. It then
// writes its argument to a ".part" file and renames it, so the test never reads a half-written
// record.
TEST_F(FactoryTest, ShowHomePageHandsTheBuiltFileToTheDesktopWithoutWaiting) {
    // A stand-in for the desktop's opener that records what it was given only
    // once the test lets it go (or after half a minute): a builder that waited
    // for it would come back late, with the record already there.
    test::TTempFolder tools;
    const std::string record = tools / "opened.txt";
    const std::string go = tools / "go";
    const std::string script =
        tools.Write("xdg-open", "#!/bin/sh\nn=0\nwhile [ ! -e '" + go +
                                    "' ] && [ $n -lt 600 ]; do sleep 0.05; n=$((n+1)); done\n"
                                    "echo \"$1\" > '" +
                                    record + ".part' && mv '" + record + ".part' '" + record + "'\n");
    // owner_all gives the owner execute permission, so the shell can run the script by name.
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    const std::string oldPath = std::getenv("PATH");
    ::setenv("PATH", (tools.Path().string() + ":" + oldPath).c_str(), 1);

    // With HomePage null the call must return without starting anything.
    F->ShowHomePage();  // no home page yet: nothing happens
    F->HomePage = &AddPage(1, "index.html", "home");
    F->Build();
    F->ShowHomePage();
    // The script is still blocked on "go" at this point. A record here would mean ShowHomePage
    // returned only after the opener had finished.
    EXPECT_FALSE(std::filesystem::exists(record)) << "the builder waited for the opener";
    tools.Write("go", "");
    // The loop polls up to 600 times at 50 ms for the rename to appear.
    for (int i = 0; i < 600 && !std::filesystem::exists(record); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::setenv("PATH", oldPath.c_str(), 1);
    // The opener receives the full path of the written page, and echo adds the newline.
    EXPECT_EQ(ReadFileBytes(record), FDir / "index.html" + "\n");
}

}  // namespace
}  // namespace kl
