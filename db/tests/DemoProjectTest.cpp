// The demo project must hang together: every placeholder in its pages names
// something that exists, every rich-text hyperlink names an item (so the
// builder can link it), and its image and download files are in the repository.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <set>
#include <string>

#include "db/DbScript.h"
#include "db/firebird/FbDatabase.h"
#include "testing/TestDatabase.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

// Names written between percent signs (letters, digits, "_" and ".").
std::vector<std::string> Placeholders(const std::string& text) {
    // Finds each percent sign in turn. A name counts only when one or more allowed characters run
    // up to a closing percent. Trace for "50% off %FOOT%": the '%' at 2 is followed by a space, so
    // the run is empty and scanning resumes at 3. The next '%' is at 8, and the run "FOOT" ends at
    // the '%' at 13, so "FOOT" is kept and scanning resumes at 14.
    std::vector<std::string> names;
    size_t at = 0;
    while ((at = text.find('%', at)) != std::string::npos) {
        size_t end = at + 1;
        while (end < text.size() &&
               (std::isalnum(static_cast<unsigned char>(text[end])) != 0 || text[end] == '_' || text[end] == '.')) {
            ++end;
        }
        // end > at + 1 rejects "%%", so an empty name is never reported. After a match, scanning
        // continues past the closing percent so it is not reused as an opener.
        if (end < text.size() && text[end] == '%' && end > at + 1) {
            names.push_back(text.substr(at + 1, end - at - 1));
            at = end + 1;
        } else {
            // Resumes at the character that stopped the run. If that character is a percent, it
            // becomes the next opener.
            at = end;
        }
    }
    return names;
}

// Texts of the blue underlined runs (colour 1), the editor's hyperlinks.
std::vector<std::string> Hyperlinks(const std::string& rtf) {
    // A link is the text between the colour-1 underline start and the reset to colour 0 without
    // underline. A start with no end stops the scan.
    static const std::string kStart = "\\cf1\\ul ", kEnd = "\\cf0\\ulnone";
    std::vector<std::string> links;
    size_t at = 0;
    while ((at = rtf.find(kStart, at)) != std::string::npos) {
        at += kStart.size();
        const size_t end = rtf.find(kEnd, at);
        if (end == std::string::npos) break;
        links.push_back(rtf.substr(at, end - at));
        // Continuing from the end marker means the next start is searched for after this link.
        at = end;
    }
    return links;
}

// Each test gets a fresh database from the demo script in its own temporary folder, a WIN1252
// connection and one read-only snapshot that Column and Count share. Members are destroyed in
// reverse order, so the transaction and connection go before the folder is removed.
class DemoProjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        FFile = test::MakeDatabase(FDir, DemoProjectSql());
        FDb = std::make_unique<TFbDatabase>(test::ParamsFor(FFile, "WIN1252"));
        FDb->Connect();
        FTr = std::make_unique<TFbTransaction>(*FDb, TFbTransactionKind::ftReadOnlySnapshot);
    }

    // Values of one text column, in row order.
    std::vector<std::string> Column(const std::string& sql) {
        TFbQuery query(*FDb, *FTr, sql);
        query.Execute();
        std::vector<std::string> values;
        while (query.Fetch()) values.push_back(query.AsText(0));
        return values;
    }

    // Delegates to test::Count on the fixture's connection and snapshot.
    int32_t Count(const std::string& sql) { return test::Count(*FDb, *FTr, sql); }

    test::TTempFolder FDir;
    fs::path FFile;
    std::unique_ptr<TFbDatabase> FDb;
    std::unique_ptr<TFbTransaction> FTr;
};

// Each of the nine tables must hold at least one row, project 1 must be named DemoSite, and
// exactly one collection, NEWS, must show on the project's home page.
TEST_F(DemoProjectTest, FillsEveryTable) {
    for (const char* table : {"cms_project", "cms_page", "cms_collection", "cms_data", "cms_template", "cms_snippet",
                              "cms_collection_data", "cms_collection_template", "cms_data_data"}) {
        SCOPED_TRACE(table);
        EXPECT_GT(Count(std::string("select count(*) from ") + table), 0);
    }
    EXPECT_EQ(Column("select project_name from cms_project where project_id = 1"),
              std::vector<std::string>{"DemoSite"});
    EXPECT_EQ(Column("select c.collection_code from cms_collection c join cms_project p "
                     "on p.project_id = c.fk_project_id where p.fk_page_id = c.fk_page_id"),
              std::vector<std::string>{"NEWS"})
        << "the news are shown on the home page";
    // The generators continue after the demo's ids.
    for (const char* word : {"PROJECT", "PAGE", "COLLECTION", "DATA", "TEMPLATE", "SNIPPET"}) {
        SCOPED_TRACE(word);
        // Builds names such as cms_PROJECT and PROJECT_ID. Unquoted SQL names ignore letter case,
        // so the mix is harmless.
        const std::string table = std::string("cms_") + (std::string(word) == "DATA" ? "data" : word);
        const std::string id = std::string(word) + "_ID";
        // GenId draws the next value, so it must equal the highest stored id plus one. Count here
        // reads the max() result, not a row count.
        EXPECT_EQ(GenId(*FDb, *FTr, std::string("CMS_") + word + "_ID"),
                  Count("select max(" + id + ") from " + table) + 1);
    }
}

// Known names are collection-code and template pairs such as NEWS_LIST, snippet names, the image
// file names in the demo folder, and the two timestamp names.
TEST_F(DemoProjectTest, PagePlaceholdersNameExistingThings) {
    std::set<std::string> known;
    for (const auto& name : Column("select c.collection_code || '_' || t.template_name "
                                   "from cms_collection_template ct "
                                   "join cms_collection c on c.collection_id = ct.fk_collection_id "
                                   "join cms_template t on t.template_id = ct.fk_template_id")) {
        known.insert(name);
    }
    for (const auto& name : Column("select snippet_name from cms_snippet")) known.insert(name);
    for (const auto& entry : fs::directory_iterator(fs::path(KL_DB_DEMO_DIR) / "images")) {
        known.insert(entry.path().filename().string());
    }
    known.insert("TIMESTAMP");
    known.insert("TIMESTAMP_UTC");

    // Page bodies, snippet texts and template headers are all scanned, and every placeholder found
    // in them must be known.
    std::vector<std::string> texts = Column("select page_body from cms_page");
    for (const auto& t : Column("select snippet_text from cms_snippet")) texts.push_back(t);
    for (const auto& t : Column("select template_header from cms_template")) texts.push_back(t);
    int seen = 0;
    for (const std::string& text : texts) {
        for (const std::string& name : Placeholders(text)) {
            SCOPED_TRACE(text);
            EXPECT_TRUE(known.count(name)) << "%" << name << "% names nothing";
            ++seen;
        }
    }
    // More than ten hits shows the scan really found placeholders and did not pass on nothing.
    EXPECT_GT(seen, 10);
}

// Only texts starting with '{' count as RTF. Each must begin with the code page 1252 header and
// declare a colour table whose colour 1 is pure blue, the colour that Hyperlinks looks for as
// \cf1.
TEST_F(DemoProjectTest, RichTextsAreRtfAndTheirHyperlinksNameItems) {
    std::set<std::string> items;
    for (const auto& name : Column("select data_name from cms_data")) items.insert(name);

    int rtf = 0, links = 0;
    std::string all;
    for (const std::string& text : Column("select data_text from cms_data")) {
        if (text.empty() || text[0] != '{') continue;
        ++rtf;
        EXPECT_EQ(text.rfind("{\\rtf1\\ansi\\ansicpg1252", 0), 0u);
        EXPECT_NE(text.find("{\\colortbl ;\\red0\\green0\\blue255;"), std::string::npos);
        all += text;
        for (const std::string& link : Hyperlinks(text)) {
            EXPECT_TRUE(items.count(link)) << link;
            ++links;
        }
    }
    EXPECT_GE(rtf, 4);
    EXPECT_GE(links, 3);
    // Between them, the joined RTF texts must use bold, italic, bullet and numbered lists,
    // hex-escaped bytes and a placeholder.
    for (const char* feature : {"\\b ", "\\i ", "\\pnlvlblt", "\\pndec", "\\'e9", "\\'80", "%TIMESTAMP%"}) {
        EXPECT_NE(all.find(feature), std::string::npos) << feature;
    }
}

TEST_F(DemoProjectTest, DownloadFilesAreShipped) {
    // Only rows with a non-empty DATA_FILE are checked. The stored path must keep its prefix
    // relative to bin/, and only the file name is looked up in the demo download folder.
    const auto files = Column("select data_file from cms_data where data_file <> ''");
    ASSERT_FALSE(files.empty());
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        // Relative to the programs' folder bin/: ../www/DemoSite/download/<name>.
        EXPECT_EQ(file.rfind("../www/DemoSite/download/", 0), 0u);
        EXPECT_TRUE(fs::is_regular_file(fs::path(KL_DB_DEMO_DIR) / "download" / fs::path(file).filename()));
    }
}

}  // namespace
}  // namespace kl
