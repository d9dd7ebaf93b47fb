// The real LoomzBuilder program on a real project database, in a working
// folder laid out as bin/ db/ www/: console lines, page and feed bytes,
// exit statuses. Runs are made without the pauses a person watching gets,
// except where the pauses themselves are checked.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <map>
#include <thread>

#include "builder/CommandLine.h"
#include "builder/tests/GifBytes.h"
#include "common/Cp1252.h"
#include "common/FileUtil.h"
#include "common/StringList.h"
#include "db/DbScript.h"
#include "testing/ProgramRun.h"
#include "testing/Programs.h"
#include "testing/TempFolder.h"
#include "testing/XmlLint.h"

namespace kl {
namespace {

// A fixed zone one hour east of UTC without daylight saving.
constexpr const char* kZone = "TZ=XYZ-1";

// The expected page for item 31 shows how this RTF converts: the \b group becomes <b>bold</b>, the
// coloured and underlined "Second" becomes a link to item 31's Url, and the escaped byte \'e9
// becomes &#233;. The \' escape puts a single quote in the text, so SeedSql passes it through
// SqlText.
const std::string kNewsRtf =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl;\\red0\\green0\\blue255;}"
    "\\f0\\fs20 See \\b bold\\b0  and {\\cf1\\ul Second}\\cf0\\ulnone  now \\'e9.\\par}";

// A text as the inside of an SQL string literal.
std::string SqlText(std::string text) {
    // Each quote is doubled by inserting a second one in front of it. The scan then resumes at i +
    // 2, past both quotes of the pair, so the same quote is never found again; for "a'b" the
    // insert gives "a''b", and the next search from index 3 finds nothing. Resuming at i + 1 would
    // find the inserted pair's second quote and loop forever.
    for (std::size_t i = text.find('\''); i != std::string::npos; i = text.find('\'', i + 2)) text.insert(i, 1, '\'');
    // Text without a quote comes back unchanged, and so does an empty text.
    return text;
}

// Project 5: the NEWS page comes first and a later page links to its items;
// names carry a lone "&", a "<" that starts no tag, control bytes, real tags
// and real references; one item is dated, one is not.
std::string HostileProjectSql() {
    // Project 5 sorts NEWS with sort field 2 descending, the same pair that orders project 1's
    // NEWS by date. Item 91 has no DATA_DATETIME, which is why its feed entry later carries the
    // build time. Project 8 inserts no REMOTE_ROOT. In its page body, "100%", "50%-off" and the
    // percent-encoded bytes name nothing and draw no warning. %Nope% appears twice but is warned
    // about once. TAGS has neither a page nor a template, so the %TAGS_LINKS% used by its LIST
    // template has no link template of that name.
    return "INSERT INTO CMS_PROJECT (PROJECT_ID, PROJECT_NAME, REMOTE_ROOT) VALUES (5, 'Hostile & Co', "
           "'http://example.net/h/');\n"
           "INSERT INTO CMS_PAGE (PAGE_ID, FK_PROJECT_ID, PAGE_NAME, PAGE_TITLE, PAGE_BODY, PAGE_KEYWORDS, "
           "PAGE_ABSTRACT) VALUES (70, 5, 'q&a.html', 'News & <views> \x01', '<h1>News</h1>%NEWS_LIST%', "
           "'k & w\x02', 'A < B & C');\n"
           "INSERT INTO CMS_PAGE (PAGE_ID, FK_PROJECT_ID, PAGE_NAME, PAGE_TITLE, PAGE_BODY) VALUES (71, 5, "
           "'about.html', 'About', '<p>%NEWS_HOMES%</p>');\n"
           "INSERT INTO CMS_COLLECTION (COLLECTION_ID, FK_PROJECT_ID, COLLECTION_CODE, COLLECTION_NAME, "
           "COLLECTION_SORTBY, COLLECTION_SORTDESC, FK_PAGE_ID) VALUES (80, 5, 'NEWS', 'News', 2, 1, 70);\n"
           "INSERT INTO CMS_DATA (DATA_ID, FK_PROJECT_ID, DATA_NAME, DATA_DATETIME, DATA_ABSTRACT, DATA_TEXT) "
           "VALUES (90, 5, 'Tom & Jerry < 3 \x01<b>ok</b> &amp; &#233;', '2024-05-01 09:15:00', 'a<b & c', "
           "'x & y <= z\x1F');\n"
           "INSERT INTO CMS_DATA (DATA_ID, FK_PROJECT_ID, DATA_NAME, DATA_ABSTRACT, DATA_TEXT) VALUES (91, 5, "
           "'Plain', 'two', 'text');\n"
           "INSERT INTO CMS_COLLECTION_DATA (FK_COLLECTION_ID, FK_DATA_ID) VALUES (80, 90);\n"
           "INSERT INTO CMS_COLLECTION_DATA (FK_COLLECTION_ID, FK_DATA_ID) VALUES (80, 91);\n"
           "INSERT INTO CMS_TEMPLATE (TEMPLATE_ID, FK_PROJECT_ID, TEMPLATE_NAME, TEMPLATE_HEADER, TEMPLATE_BODY, "
           "TEMPLATE_FOOTER) VALUES (100, 5, 'LIST', '<ul>', '<li>%ANCHOR%%NAME%: %ABSTRACT% %TEXT%</li>', "
           "'</ul>');\n"
           "INSERT INTO CMS_TEMPLATE (TEMPLATE_ID, FK_PROJECT_ID, TEMPLATE_NAME, TEMPLATE_HEADER, TEMPLATE_BODY, "
           "TEMPLATE_FOOTER) VALUES (101, 5, 'HOMES', '', '<a href=\"%HOME%\">%NAME%</a>', '');\n"
           "INSERT INTO CMS_TEMPLATE (TEMPLATE_ID, FK_PROJECT_ID, TEMPLATE_NAME, TEMPLATE_HEADER, TEMPLATE_BODY, "
           "TEMPLATE_FOOTER) VALUES (102, 5, 'ATOM', '<div class=\"h\">', '<p>%NAME%: %ABSTRACT%</p>', "
           "'</div>');\n"
           "INSERT INTO CMS_COLLECTION_TEMPLATE (FK_COLLECTION_ID, FK_TEMPLATE_ID) VALUES (80, 100);\n"
           "INSERT INTO CMS_COLLECTION_TEMPLATE (FK_COLLECTION_ID, FK_TEMPLATE_ID) VALUES (80, 101);\n"
           "INSERT INTO CMS_COLLECTION_TEMPLATE (FK_COLLECTION_ID, FK_TEMPLATE_ID) VALUES (80, 102);\n"
           // Project 6: a snippet that uses itself; project 7: one file name twice.
           "INSERT INTO CMS_PROJECT (PROJECT_ID, PROJECT_NAME, REMOTE_ROOT) VALUES (6, 'Loop', '');\n"
           "INSERT INTO CMS_PAGE (PAGE_ID, FK_PROJECT_ID, PAGE_NAME, PAGE_TITLE, PAGE_BODY) VALUES (110, 6, "
           "'loop.html', 'Loop', '<p>%Loop%</p>');\n"
           "INSERT INTO CMS_PAGE (PAGE_ID, FK_PROJECT_ID, PAGE_NAME, PAGE_TITLE, PAGE_BODY) VALUES (111, 6, "
           "'fine.html', 'Fine', 'x');\n"
           "INSERT INTO CMS_SNIPPET (SNIPPET_ID, FK_PROJECT_ID, SNIPPET_NAME, SNIPPET_TEXT) VALUES (112, 6, 'Loop', "
           "'<b>%Loop%%Loop%</b>');\n"
           "INSERT INTO CMS_PROJECT (PROJECT_ID, PROJECT_NAME, REMOTE_ROOT) VALUES (7, 'Twice', '');\n"
           "INSERT INTO CMS_PAGE (PAGE_ID, FK_PROJECT_ID, PAGE_NAME, PAGE_TITLE, PAGE_BODY) VALUES (120, 7, "
           "'Index.html', 'One', 'x');\n"
           "INSERT INTO CMS_PAGE (PAGE_ID, FK_PROJECT_ID, PAGE_NAME, PAGE_TITLE, PAGE_BODY) VALUES (121, 7, "
           "'index.HTML', 'Two', 'x');\n"
           // Project 8 builds, with one cause for each warning: no remote
           // root for its feed, text that is not RTF, a placeholder naming
           // nothing, a link group without its link template.
           "INSERT INTO CMS_PROJECT (PROJECT_ID, PROJECT_NAME) VALUES (8, 'Warned');\n"
           "INSERT INTO CMS_PAGE (PAGE_ID, FK_PROJECT_ID, PAGE_NAME, PAGE_TITLE, PAGE_BODY) VALUES (130, 8, "
           "'w.html', 'W', '<p>%NEWS_LIST% %Nope% 100% %C3%A9 50%-off %Nope%</p>');\n"
           "INSERT INTO CMS_COLLECTION (COLLECTION_ID, FK_PROJECT_ID, COLLECTION_CODE, COLLECTION_NAME, FK_PAGE_ID) "
           "VALUES (131, 8, 'NEWS', 'News', 130);\n"
           "INSERT INTO CMS_COLLECTION (COLLECTION_ID, FK_PROJECT_ID, COLLECTION_CODE, COLLECTION_NAME) VALUES (134, "
           "8, "
           "'TAGS', 'Tags');\n"
           "INSERT INTO CMS_DATA (DATA_ID, FK_PROJECT_ID, DATA_NAME, DATA_TEXT) VALUES (132, 8, 'Broken', "
           "'{not rtf');\n"
           "INSERT INTO CMS_DATA (DATA_ID, FK_PROJECT_ID, DATA_NAME, DATA_TEXT) VALUES (133, 8, 'Good', 'plain');\n"
           "INSERT INTO CMS_COLLECTION_DATA (FK_COLLECTION_ID, FK_DATA_ID, DATA_SEQUENCE) VALUES (131, 132, 1);\n"
           "INSERT INTO CMS_COLLECTION_DATA (FK_COLLECTION_ID, FK_DATA_ID, DATA_SEQUENCE) VALUES (131, 133, 2);\n"
           "INSERT INTO CMS_COLLECTION_DATA (FK_COLLECTION_ID, FK_DATA_ID) VALUES (134, 133);\n"
           "INSERT INTO CMS_TEMPLATE (TEMPLATE_ID, FK_PROJECT_ID, TEMPLATE_NAME, TEMPLATE_BODY) VALUES (135, 8, "
           "'LIST', '<i>%TEXT%</i>%TAGS_LINKS%');\n"
           "INSERT INTO CMS_TEMPLATE (TEMPLATE_ID, FK_PROJECT_ID, TEMPLATE_NAME, TEMPLATE_BODY) VALUES (136, 8, "
           "'ATOM', '<p>%NAME%</p>');\n"
           "INSERT INTO CMS_COLLECTION_TEMPLATE (FK_COLLECTION_ID, FK_TEMPLATE_ID) VALUES (131, 135);\n"
           "INSERT INTO CMS_COLLECTION_TEMPLATE (FK_COLLECTION_ID, FK_TEMPLATE_ID) VALUES (131, 136);\n"
           "INSERT INTO CMS_DATA_DATA (FK_COLLECTION_ID_MASTER, FK_DATA_ID_MASTER, FK_COLLECTION_ID_DETAIL, "
           "FK_DATA_ID_DETAIL) VALUES (131, 132, 134, 133);\n";
}

// Project 1: three pages, NEWS (by date, descending, on news.html) with a
// list and an ATOM template, DOCS (by name, no page) with file facts, link
// groups with and without a link template, nested snippets, an image.
// Project 2 is noise that must not show. Project 3 has an unsafe page name,
// project 4 a reference into another project.
std::string SeedSql(const std::string& setupZip) {
    // setupZip goes into its literal without SqlText, so the temporary path must hold no single
    // quote. The project's home page is set by the UPDATE once page 11 exists. The DOCS code '
    // DOCS ' carries spaces, yet the console prints Collection "DOCS". Item 30's links into DOCS
    // carry sequences 2 for Setup and 1 for Tool, so the page lists "Tool &#233;" before "Setup".
    return "INSERT INTO CMS_PROJECT (PROJECT_ID, PROJECT_NAME, REMOTE_ROOT) VALUES (1, 'Demo Site', "
           "'http://example.org/site/');\n"
           "INSERT INTO CMS_PROJECT (PROJECT_ID, PROJECT_NAME, REMOTE_ROOT) VALUES (2, 'Other', 'http://other/');\n"
           "INSERT INTO CMS_PROJECT (PROJECT_ID, PROJECT_NAME, REMOTE_ROOT) VALUES (3, 'Evil', 'http://evil/');\n"
           "INSERT INTO CMS_PAGE (PAGE_ID, FK_PROJECT_ID, PAGE_NAME, PAGE_TITLE, PAGE_BODY, PAGE_KEYWORDS, "
           "PAGE_ABSTRACT, PAGE_HEADTAGS) VALUES "
           "(10, 1, 'docs.html', 'Docs', '  %DOCS_FILES%  ', 'files', 'Downloads', ' <link rel=\"stylesheet\" "
           "href=\"s.css\" /> ');\n"
           "INSERT INTO CMS_PAGE (PAGE_ID, FK_PROJECT_ID, PAGE_NAME, PAGE_TITLE, PAGE_BODY, PAGE_KEYWORDS, "
           "PAGE_ABSTRACT, PAGE_HEADTAGS) VALUES "
           "(11, 1, 'index.html', 'Caf\xE9 home', '<h1>%Site%</h1>\r\n%NEWS_LIST%\r\n%logo.gif% %DOCS_LINKS% "
           "%NEWS_LINKS%', 'news', '', '');\n"
           "INSERT INTO CMS_PAGE (PAGE_ID, FK_PROJECT_ID, PAGE_NAME, PAGE_TITLE, PAGE_BODY, PAGE_KEYWORDS, "
           "PAGE_ABSTRACT, PAGE_HEADTAGS) VALUES "
           "(12, 1, 'news.html', 'News', '<p>%TIMESTAMP%|%timestamp_utc%</p>%MISC_NAMES%', '', '', '');\n"
           "INSERT INTO CMS_PAGE (PAGE_ID, FK_PROJECT_ID, PAGE_NAME, PAGE_TITLE, PAGE_BODY) VALUES (20, 2, "
           "'other.html', 'Other', 'x');\n"
           "INSERT INTO CMS_PAGE (PAGE_ID, FK_PROJECT_ID, PAGE_NAME, PAGE_TITLE, PAGE_BODY) VALUES (30, 3, "
           "'fine.html', 'Fine', 'x');\n"
           "INSERT INTO CMS_PAGE (PAGE_ID, FK_PROJECT_ID, PAGE_NAME, PAGE_TITLE, PAGE_BODY) VALUES (31, 3, "
           "'../evil.html', 'Evil', 'x');\n"
           "UPDATE CMS_PROJECT SET FK_PAGE_ID = 11 WHERE PROJECT_ID = 1;\n"
           "INSERT INTO CMS_COLLECTION (COLLECTION_ID, FK_PROJECT_ID, COLLECTION_CODE, COLLECTION_NAME, "
           "COLLECTION_ABSTRACT, COLLECTION_SORTBY, COLLECTION_SORTDESC, FK_PAGE_ID) VALUES "
           "(20, 1, 'NEWS', 'News', 'All news', 2, 1, 12);\n"
           "INSERT INTO CMS_COLLECTION (COLLECTION_ID, FK_PROJECT_ID, COLLECTION_CODE, COLLECTION_NAME, "
           "COLLECTION_SORTBY, COLLECTION_SORTDESC) VALUES "
           "(21, 1, ' DOCS ', 'Documents', 1, 0);\n"
           "INSERT INTO CMS_COLLECTION (COLLECTION_ID, FK_PROJECT_ID, COLLECTION_CODE, COLLECTION_NAME) VALUES (29, 2, "
           "'NEWS', 'Other news');\n"
           // Sort field 7 means sequence; it takes the NEWS items' page away.
           "INSERT INTO CMS_COLLECTION (COLLECTION_ID, FK_PROJECT_ID, COLLECTION_CODE, COLLECTION_NAME, "
           "COLLECTION_SORTBY) VALUES (23, 1, 'MISC', 'Misc', 7);\n"
           // Read last: its home page and its template belong to project 2, so
           // the collection and template steps log their failure and go on.
           "INSERT INTO CMS_COLLECTION (COLLECTION_ID, FK_PROJECT_ID, COLLECTION_CODE, COLLECTION_NAME, FK_PAGE_ID) "
           "VALUES (22, 1, 'BAD', 'Bad', 20);\n"
           "INSERT INTO CMS_DATA (DATA_ID, FK_PROJECT_ID, DATA_NAME, DATA_VERSION, DATA_DATETIME, DATA_URL, DATA_FILE, "
           "DATA_ABSTRACT, DATA_TEXT) VALUES "
           "(30, 1, 'Q&A <i>first</i> 1<2', '1.0', '2024-03-01 10:00:00', '', '', 'About \x96 things', 'Hello \xE9');\n"
           "INSERT INTO CMS_DATA (DATA_ID, FK_PROJECT_ID, DATA_NAME, DATA_VERSION, DATA_DATETIME, DATA_URL, DATA_FILE, "
           "DATA_ABSTRACT, DATA_TEXT) VALUES "
           "(31, 1, 'Second', '', '2024-03-05 08:30:00', 'http://example.org/ext', '', 'Two', '" +
           SqlText(kNewsRtf) +
           "');\n"
           "INSERT INTO CMS_DATA (DATA_ID, FK_PROJECT_ID, DATA_NAME, DATA_FILE) VALUES (32, 1, 'Doc B', '" +
           setupZip +
           "');\n"
           "INSERT INTO CMS_DATA (DATA_ID, FK_PROJECT_ID, DATA_NAME, DATA_FILE) VALUES (33, 1, 'Doc A', "
           "'/nonexistent/tool.zip');\n"
           "INSERT INTO CMS_DATA (DATA_ID, FK_PROJECT_ID, DATA_NAME) VALUES (39, 2, 'Foreign');\n"
           "INSERT INTO CMS_COLLECTION_DATA (FK_COLLECTION_ID, FK_DATA_ID, DATA_SEQUENCE) VALUES (20, 30, 1);\n"
           "INSERT INTO CMS_COLLECTION_DATA (FK_COLLECTION_ID, FK_DATA_ID, DATA_SEQUENCE) VALUES (20, 31, 2);\n"
           "INSERT INTO CMS_COLLECTION_DATA (FK_COLLECTION_ID, FK_DATA_ID) VALUES (21, 32);\n"
           "INSERT INTO CMS_COLLECTION_DATA (FK_COLLECTION_ID, FK_DATA_ID) VALUES (21, 33);\n"
           "INSERT INTO CMS_COLLECTION_DATA (FK_COLLECTION_ID, FK_DATA_ID) VALUES (29, 39);\n"
           "INSERT INTO CMS_COLLECTION_DATA (FK_COLLECTION_ID, FK_DATA_ID, DATA_SEQUENCE) VALUES (23, 30, 5);\n"
           "INSERT INTO CMS_COLLECTION_DATA (FK_COLLECTION_ID, FK_DATA_ID, DATA_SEQUENCE) VALUES (23, 31, 3);\n"
           "INSERT INTO CMS_TEMPLATE (TEMPLATE_ID, FK_PROJECT_ID, TEMPLATE_NAME, TEMPLATE_HEADER, TEMPLATE_BODY, "
           "TEMPLATE_FOOTER) VALUES "
           "(40, 1, 'LIST', '<ul>', '<li>%ANCHOR%%NAME% %DATE% %TEXT% [%DOCS_LINKS%] [%NEWS_LINKS%]</li>', '</ul>');\n"
           "INSERT INTO CMS_TEMPLATE (TEMPLATE_ID, FK_PROJECT_ID, TEMPLATE_NAME, TEMPLATE_HEADER, TEMPLATE_BODY, "
           "TEMPLATE_FOOTER) VALUES "
           "(41, 1, 'ATOM', '', '<div class=\"entry\">%ABSTRACT% %logo.gif%</div>', '');\n"
           "INSERT INTO CMS_TEMPLATE (TEMPLATE_ID, FK_PROJECT_ID, TEMPLATE_NAME, TEMPLATE_HEADER, TEMPLATE_BODY, "
           "TEMPLATE_FOOTER) VALUES "
           "(42, 1, '%DOCS_LINKS%', '<span>', '<a href=\"#%HOME%\">%LINKTITLE%</a>;', '</span>');\n"
           "INSERT INTO CMS_TEMPLATE (TEMPLATE_ID, FK_PROJECT_ID, TEMPLATE_NAME, TEMPLATE_HEADER, TEMPLATE_BODY, "
           "TEMPLATE_FOOTER) VALUES "
           "(43, 1, 'FILES', '<table>', '<tr><td>%NAME%</td><td><a "
           "href=\"%FILE_URL%\">%FILE_NAME%</a></td><td>%FILE_SIZE% KB</td><td>%FILE_TIMESTAMP%</td></tr>', "
           "'</table>');\n"
           "INSERT INTO CMS_COLLECTION_TEMPLATE (FK_COLLECTION_ID, FK_TEMPLATE_ID) VALUES (20, 40);\n"
           "INSERT INTO CMS_COLLECTION_TEMPLATE (FK_COLLECTION_ID, FK_TEMPLATE_ID) VALUES (20, 41);\n"
           "INSERT INTO CMS_COLLECTION_TEMPLATE (FK_COLLECTION_ID, FK_TEMPLATE_ID) VALUES (21, 43);\n"
           "INSERT INTO CMS_TEMPLATE (TEMPLATE_ID, FK_PROJECT_ID, TEMPLATE_NAME, TEMPLATE_HEADER, TEMPLATE_BODY, "
           "TEMPLATE_FOOTER) VALUES (44, 1, 'NAMES', '', '%NAME%', '');\n"
           "INSERT INTO CMS_COLLECTION_TEMPLATE (FK_COLLECTION_ID, FK_TEMPLATE_ID) VALUES (23, 44);\n"
           "INSERT INTO CMS_TEMPLATE (TEMPLATE_ID, FK_PROJECT_ID, TEMPLATE_NAME, TEMPLATE_BODY) VALUES (49, 2, "
           "'OTHER', 'x');\n"
           "INSERT INTO CMS_COLLECTION_TEMPLATE (FK_COLLECTION_ID, FK_TEMPLATE_ID) VALUES (22, 49);\n"
           "INSERT INTO CMS_SNIPPET (SNIPPET_ID, FK_PROJECT_ID, SNIPPET_NAME, SNIPPET_TEXT) VALUES (50, 1, 'Site', "
           "'<em>%Company%</em>');\n"
           "INSERT INTO CMS_SNIPPET (SNIPPET_ID, FK_PROJECT_ID, SNIPPET_NAME, SNIPPET_TEXT) VALUES (51, 1, 'Company', "
           "'Caf\xE9 Ltd');\n"
           "INSERT INTO CMS_DATA_DATA (FK_COLLECTION_ID_MASTER, FK_DATA_ID_MASTER, FK_COLLECTION_ID_DETAIL, "
           "FK_DATA_ID_DETAIL, DATA_SEQUENCE, DATA_LINKINFO) VALUES (20, 30, 21, 32, 2, 'Setup');\n"
           "INSERT INTO CMS_DATA_DATA (FK_COLLECTION_ID_MASTER, FK_DATA_ID_MASTER, FK_COLLECTION_ID_DETAIL, "
           "FK_DATA_ID_DETAIL, DATA_SEQUENCE, DATA_LINKINFO) VALUES (20, 30, 21, 33, 1, 'Tool \xE9');\n"
           "INSERT INTO CMS_DATA_DATA (FK_COLLECTION_ID_MASTER, FK_DATA_ID_MASTER, FK_COLLECTION_ID_DETAIL, "
           "FK_DATA_ID_DETAIL, DATA_SEQUENCE, DATA_LINKINFO) VALUES (20, 31, 20, 30, 0, 'see');\n"
           "INSERT INTO CMS_DATA_DATA (FK_COLLECTION_ID_MASTER, FK_DATA_ID_MASTER, FK_COLLECTION_ID_DETAIL, "
           "FK_DATA_ID_DETAIL) VALUES (29, 39, 29, 39);\n"
           // Project 4 refers to a collection of project 2, which it never loads.
           "INSERT INTO CMS_PROJECT (PROJECT_ID, PROJECT_NAME, REMOTE_ROOT) VALUES (4, 'Refs', 'http://refs/');\n"
           "INSERT INTO CMS_COLLECTION (COLLECTION_ID, FK_PROJECT_ID, COLLECTION_CODE, COLLECTION_NAME) VALUES (60, 4, "
           "'R', 'R');\n"
           "INSERT INTO CMS_DATA (DATA_ID, FK_PROJECT_ID, DATA_NAME) VALUES (61, 4, 'r');\n"
           "INSERT INTO CMS_COLLECTION_DATA (FK_COLLECTION_ID, FK_DATA_ID) VALUES (60, 61);\n"
           "INSERT INTO CMS_DATA_DATA (FK_COLLECTION_ID_MASTER, FK_DATA_ID_MASTER, FK_COLLECTION_ID_DETAIL, "
           "FK_DATA_ID_DETAIL) VALUES (60, 61, 29, 39);\n" +
           HostileProjectSql();
}

using TRun = test::TProgramRun;

// A working folder bin/ db/ www/ with the project database in db/.
class LoomzBuilderTest : public ::testing::Test {
protected:
    // bin/sub is the working folder of the failure case that must not find the database. www/
    // holds the output folders the tests pass as the second argument.
    void SetUp() override {
        // bin/ is the default working folder of Run, and bin/sub is the folder the
        // missing-database case starts from.
        std::filesystem::create_directories(FDir.Path() / "bin/sub");
        std::filesystem::create_directories(FDir.Path() / "www");
        // At 1536 bytes the file shows as "2 KB" on docs.html, where 1536 / 1024 = 1.5 rounds up.
        // Write returns the file's path, which becomes item 32's DATA_FILE and a console line
        // under "Progress 11".
        FSetupZip = FDir.Write("files/setup.zip", std::string(1536, 'z'));
        // 2024-02-10 12:45:00 UTC, 13:45 in the fixed zone.
        const utimbuf times{1707569100, 1707569100};
        ::utime(FSetupZip.c_str(), &times);
        // Only the first bytes of a GIF go in; the expected img tags still read width 88 and
        // height 31 from them.
        FDir.Write("www/Demo Site/images/logo.gif", test::GifBytes(88, 31));
        std::filesystem::create_directories(FDir.Path() / "db");
        // The schema and the seed go into one script, so every test starts from the same database.
        // Runs from bin/ reach db/KestLoomz.gdb, while the run from bin/sub ends with
        // KestLoomz.gdb named on standard error.
        CreateDatabase(FDir.Path() / "db/KestLoomz.gdb", std::string(SchemaSql()) + "\n" + SeedSql(FSetupZip));
    }

    // Runs LoomzBuilder with `args` from `workDir` (default bin/) and the
    // pauses `pauses` ("STEP_MS,FINAL_MS"; empty: the program's own).
    TRun Run(const std::vector<std::string>& args, const std::string& workDir = "bin",
             const std::string& pauses = "0,0") const {
        // An empty LOOMZBUILDER_PAUSES is not of the "STEP_MS,FINAL_MS" form: the defaults.
        return test::RunProgram(test::ProgramPath("LoomzBuilder"), args, FDir.Path() / workDir,
                                {kZone, "LOOMZBUILDER_PAUSES=" + pauses});
    }

    // Reads a built file's raw bytes from the Demo Site output folder, so that line endings and
    // encoding are compared exactly.
    [[nodiscard]] std::string Site(const std::string& name) const {
        return ReadFileBytes(FDir.Path() / "www/Demo Site" / name);
    }
    // The trailing slash matters: the program gets this string as its output folder and prints the
    // folder followed by the file name, as in "docs.html saved."
    [[nodiscard]] std::string SiteFolder() const { return FDir / "www/Demo Site/"; }

    // A fresh folder for each test. SetUp fills it before every test body runs.
    test::TTempFolder FDir;
    // Set in SetUp before SeedSql runs, because the seed embeds this path.
    std::string FSetupZip;
};

// Replaces the text between each `open` and the next `close` by `with`
// and returns the texts it cut out.
std::vector<std::string> CutOut(std::string& text, const std::string& open, const std::string& close,
                                const std::string& with) {
    // Each cut text is returned in the order found, and `text` is changed in place.
    std::vector<std::string> cut;
    // Each search resumes at the position that the loop body leaves just past the last close.
    for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at)) {
        at += open.size();
        const std::size_t end = text.find(close, at);
        // An open with no close after it stops the scan and leaves the rest of the text untouched.
        if (end == std::string::npos) break;
        cut.push_back(text.substr(at, end - at));
        // For "<p>12</p><p>3</p>" with "T": "12" is cut at 3..5, and the text becomes
        // "<p>T</p><p>3</p>". The next open is then found at 8, which cuts "3" and leaves
        // "<p>T</p><p>T</p>".
        text.replace(at, end - at, with);
        // Skipping both `with` and the close keeps a replacement or closing text that contains
        // `open` from being scanned again.
        at += with.size() + close.size();
    }
    return cut;
}

// Every digit as "9", to compare a time stamp with its format.
std::string DigitsAs9(std::string text) {
    // "2024-03-05 08:30" becomes "9999-99-99 99:99". Only ASCII digits change; separators and
    // letters stay, so the shape of a build-time stamp can be compared without its value.
    for (auto& c : text)
        if (c >= '0' && c <= '9') c = '9';
    return text;
}

// Splits program output into lines through TStringList, whatever line breaks the output uses.
std::vector<std::string> Lines(const std::string& text) {
    TStringList list;
    list.SetText(text);
    return list.Lines();
}

// Page bytes as the program writes them, written out in full so that any
// change to the builder's converter settings shows: the head (title and the
// meta lines between the content type and the style sheet rule), the body and
// the foot, Windows-1252 text written as UTF-8.
std::string ExpectedPage(const std::string& title, const std::string& metaLines, const std::string& body) {
    // The whole page passes through Cp1252ToUtf8, so `title`, `metaLines` and `body` are written
    // as Windows-1252 bytes; the "\xE9" in "Caf\xE9 Ltd" ends up as UTF-8. All lines end in CRLF,
    // and `body` follows one blank line after <body>.
    return Cp1252ToUtf8(
        "<?xml version=\"1.0\"?>\r\n"
        "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
        "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\r\n"
        "<html xmlns=\"http://www.w3.org/1999/xhtml\">\r\n"
        "  <head>\r\n"
        "    <title>\r\n"
        "      " +
        title +
        "\r\n"
        "    </title>\r\n"
        "    <meta http-equiv=\"content-type\" content=\"text/html; charset=UTF-8\" />\r\n" +
        metaLines +
        "    <style type=\"text/css\">\r\n"
        "    <!--\r\n"
        "      BODY {font-family:Arial,Helvetica,sans-serif;font-size:10pt;color:#000000; }\r\n"
        "        -->\r\n"
        "    </style>\r\n"
        "  </head>\r\n"
        "  <body>\r\n"
        "\r\n" +
        body +
        "\r\n"
        "  </body>\r\n"
        "</html>\r\n");
}

// Every page has this line. The order seen in the tests is description, generator, keywords, then
// the page's head tags. A page with an empty abstract has no description line, and one with empty
// keywords has no keywords line, so news.html has only this line.
const std::string kGenerator = "    <meta name=\"generator\" content=\"TKWQuenbyXHTML 4.5\" />\r\n";

// The run uses the program's own pauses, since the empty pauses text gives the defaults, and it
// checks the console, every page, both feeds and the folder's contents.
TEST_F(LoomzBuilderTest, BuildsARichProjectWithExactConsolePagesAndFeeds) {
    // An empty pauses value parses to the defaults of 100 ms per step and 1500 ms final, as the
    // PausesComeFromTheEnvironmentOrTheDefaults table shows.
    const TRun run = Run({"1", SiteFolder()}, "bin", "");
    ASSERT_EQ(run.Status, 0) << run.Out << run.Err;
    // Only one warning is expected: %DOCS_LINKS% has template 42, whose name includes the percent
    // signs, while %NEWS_LINKS% has none. The missing tool.zip shows on standard output only.
    EXPECT_EQ(run.Err,
              "Warning: the link group %NEWS_LINKS% has no link template of that name; its links are left out\n"
              "Warnings: 1\n");
    // That is at least 2.7 s: the 1500 ms final pause plus twelve step pauses of 100 ms.
    EXPECT_GE(run.Seconds, 1.5 + 0.1 * 12) << "step pauses and the final pause";

    const std::string www = SiteFolder();
    // BAD lists no items, because its page and template belong to project 2. The two "Assertion"
    // lines do not stop the run, which still reaches "Build complete" with status 0. DOCS lists
    // Doc B before Doc A here, although its file table sorts them by name.
    const std::vector<std::string> expectedLines = {
        "CreateForm",
        "Connect",
        "Configure",
        "Load",
        "--- Load started ---",
        "Entering Part 1",
        "Entering Part 2",
        "Part2 Assertion fehlges",
        "Entering Part 3",
        "Entering Part 4",
        "Entering Part 5",
        "Entering Part 6",
        "Entering Part 7",
        "Part7 Assertion fehlges",
        "Entering Part 8",
        "Collection \"NEWS\" contains:",
        "Q&A <i>first</i> 1<2",
        "Second",
        "Collection \"DOCS\" contains:",
        "Doc B",
        "Doc A",
        "Collection \"MISC\" contains:",
        "Q&A <i>first</i> 1<2",
        "Second",
        "Collection \"BAD\" contains:",
        "Entering Part 9",
        "Entering Part 10",
        "look for %DOCS_LINKS%",
        "look for %NEWS_LINKS%",
        "No link template named %NEWS_LINKS%: its links are left out",
        "Leaving Part 10",
        "--- Load complete ---",
        "Build",
        "Add files",
        "Get Hyperlinks",
        "Progress 11",
        FSetupZip,
        "/nonexistent/tool.zip",
        "The file /nonexistent/tool.zip (for Web Item \"Doc A\") does not exist",
        "Progress 12",
        "Progress 13",
        "Replace Snippets in docs.html",
        "Replace Snippets in index.html",
        "Replace Snippets in news.html",
        "Progress 14",
        www + "docs.html saved.",
        www + "index.html saved.",
        www + "news.html saved.",
        "Build complete",
    };
    // Comparing whole line lists checks both the order and the absence of any extra line.
    EXPECT_EQ(Lines(run.Out), expectedLines);

    // The FILES rows are sorted by name, A before B, and link to download/ plus the file's base
    // name. The missing tool.zip shows 0 KB and the time 1899-12-30 00:00, while setup.zip shows
    // its set modification time in the fixed zone. The head tags and the body lose the spaces
    // around them.
    EXPECT_EQ(Site("docs.html"),
              ExpectedPage("Docs",
                           "    <meta name=\"description\" content=\"Downloads\" />\r\n" + kGenerator +
                               "    <meta name=\"keywords\" content=\"files\" />\r\n"
                               "    <link rel=\"stylesheet\" href=\"s.css\" />\r\n",
                           "<table>\r\n"
                           "<tr><td>Doc A</td><td><a href=\"download/tool.zip\">tool.zip</a></td><td>0 "
                           "KB</td><td>1899-12-30 00:00</td></tr>\r\n"
                           "<tr><td>Doc B</td><td><a href=\"download/setup.zip\">setup.zip</a></td><td>2 "
                           "KB</td><td>2024-02-10 13:45</td></tr>\r\n"
                           "</table>\r\n"));

    // Item 30 lost its page to MISC (no page), so only its Url is in the hyperlink list.
    const std::string rtfBody =  // the hyperlink list reaches the converter
        "    <p>\r\n"
        "      See <b>bold</b> and <a href=\"http://example.org/ext\">Second</a> now &#233;.\r\n"
        "    </p>\r\n";
    // Dates sort descending, so item 31 (03-05) comes before item 30 (03-01). %ANCHOR% becomes a
    // named anchor item_<id>, and %DATE% keeps only the date. In item 30's name the lone "&" and
    // "<" are escaped but the real <i> tags stay. DOCS has no page, so each link's %HOME% is empty
    // and the href is just "#".
    const std::string newsList =
        "<ul>\r\n"
        "<li><a name=\"item_31\"></a>Second 2024-03-05 " +
        rtfBody +
        " [] []</li>\r\n"
        "<li><a name=\"item_30\"></a>Q&amp;A <i>first</i> 1&lt;2 2024-03-01 Hello &#233; "
        "[<span><a href=\"#\">Tool &#233;</a>;<a href=\"#\">Setup</a>;</span>] [%NEWS_LINKS%]</li>\r\n"
        "</ul>\r\n";
    // The title's é becomes a character reference, while the snippet's é stays a byte that
    // ExpectedPage turns into UTF-8. %Site% expands to a text that holds %Company%, which is
    // expanded in turn. The image src is relative to the page. %DOCS_LINKS% on the page leaves
    // nothing, hence the two spaces, and %NEWS_LINKS% stays as written.
    EXPECT_EQ(Site("index.html"),
              ExpectedPage("Caf&#233; home", kGenerator + "    <meta name=\"keywords\" content=\"news\" />\r\n",
                           "<h1><em>Caf\xE9 Ltd</em></h1>\r\n" + newsList +
                               "\r\n"
                               "<img src=\"images/logo.gif\" border=\"0\" width=\"88\" height=\"31\" alt=\"logo.gif\" "
                               "/>  %NEWS_LINKS%"));

    // Time stamps: local time and UTC, one hour apart in this zone.
    std::string news = Site("news.html");
    // The stamps change with every build, so they are cut out and replaced by "T" before the rest
    // of the page is compared exactly.
    const std::vector<std::string> stamps = CutOut(news, "<p>", "</p>", "T");
    ASSERT_EQ(stamps.size(), 1u) << news;
    // It is local time as "YYYY-MM-DD HH:MM", then "|", then UTC with "T" and dashes between hour,
    // minute and second.
    EXPECT_EQ(DigitsAs9(stamps[0]), "9999-99-99 99:99|9999-99-99T99-99-99");
    // The local hour sits at index 11 and the UTC hour at index 28, since 17 + 11 = 28 after the
    // "|" at index 16. In a zone one hour east, UTC 23 gives (23 + 1) % 24 = 0, the local hour.
    EXPECT_EQ((std::stoi(stamps[0].substr(28, 2)) + 1) % 24, std::stoi(stamps[0].substr(11, 2)));
    // MISC sorts by sequence, so item 31 (sequence 3) comes before item 30 (sequence 5), each name
    // on its own line through the NAMES template.
    EXPECT_EQ(news, ExpectedPage("News", kGenerator, "<p>T</p>\r\nSecond\r\nQ&amp;A <i>first</i> 1&lt;2\r\n\r\n"));

    // Feeds: exact, well-formed, links to the NEWS page; each entry shows its
    // own item and carries its item's time, the feed the newest of them.
    const std::string atom = Site("NEWS-atom.xml");
    // In the feed the image's src is absolute under the remote root, unlike the relative src on
    // index.html.
    const std::string img =
        "<img src=\"http://example.org/site/images/logo.gif\" border=\"0\" width=\"88\" height=\"31\" alt=\"logo.gif\" "
        "/>";
    // An entry's id is built on index.html, the project's home page, while its link goes to
    // news.html, the NEWS collection's page. Content is the ATOM template wrapped in an XHTML div
    // whose base is the remote root.
    const auto entry = [&](const std::string& id, const std::string& name, const std::string& updated,
                           const std::string& summary, const std::string& content) {
        return "<entry>\r\n<title>" + name + "</title>\r\n<id>http://example.org/site/index.html#item_" + id +
               "</id>\r\n<updated>" + updated + "</updated>\r\n<link href=\"http://example.org/site/news.html#item_" +
               id + "\"/>\r\n<summary>" + summary +
               "</summary>\r\n"
               "<content type=\"xhtml\" xml:base=\"http://example.org/site/\">\r\n"
               "<div xmlns=\"http://www.w3.org/1999/xhtml\">\r\n\r\n<div class=\"entry\">" +
               content + " " + img + "</div>\r\n\r\n</div>\r\n</content>\r\n</entry>\r\n";
    };
    // The feed's updated time is the newest item's time, 03-05 08:30, with the zone's +01:00. In
    // feed titles the <i> tags are escaped too. Item 30's abstract byte 0x96 shows as &#8211; in
    // the summary and as &#150; in the content, exactly as written here.
    EXPECT_EQ(atom,
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
              "<feed xmlns=\"http://www.w3.org/2005/Atom\">\r\n"
              "<title>Demo Site</title>\r\n<id>http://example.org/site/</id>\r\n"
              "<updated>2024-03-05T08:30:00.000+01:00</updated>\r\n"
              "<author>\r\n <name>anonymous</name> \r\n</author>\r\n"
              "<link rel=\"self\" href=\"http://example.org/site/NEWS-atom.xml\" />\r\n" +
                  entry("31", "Second", "2024-03-05T08:30:00.000+01:00", "Two", "Two") +
                  entry("30", "Q&amp;A &lt;i&gt;first&lt;/i&gt; 1&lt;2", "2024-03-01T10:00:00.000+01:00",
                        "About &#8211; things", "About &#150; things") +
                  "</feed>\r\n");
    // Only the RDF's last item is checked: item 30, the older one, linking to the NEWS page, right
    // before the closing tag.
    const std::string rdf = Site("NEWS.rdf.xml");
    EXPECT_NE(rdf.find("<item>\r\n<title>Q&amp;A &lt;i&gt;first&lt;/i&gt; 1&lt;2</title>\r\n"
                       "<link>http://example.org/site/news.html#item_30</link>\r\n</item>\r\n</rdf:RDF>\r\n"),
              std::string::npos)
        << rdf;
    // xmllint checks that each feed and page is well-formed, beyond the byte comparisons above.
    EXPECT_TRUE(test::XmlLintAccepts(SiteFolder() + "NEWS-atom.xml"));
    EXPECT_TRUE(test::XmlLintAccepts(SiteFolder() + "NEWS.rdf.xml"));
    for (const char* page : {"docs.html", "index.html", "news.html"})
        EXPECT_TRUE(test::XmlLintAccepts(SiteFolder() + page));

    // Nothing else in the folder: no temporary files, no other project.
    std::vector<std::string> names;
    // Sorting makes the list independent of the order in which directory_iterator returns entries.
    for (const auto& e : std::filesystem::directory_iterator(SiteFolder())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    // No file of project 2 appears, and no hidden temporary file is left. images comes from SetUp,
    // and sitemap.xml is written along with the pages.
    EXPECT_EQ(names, (std::vector<std::string>{"NEWS-atom.xml", "NEWS.rdf.xml", "docs.html", "images", "index.html",
                                               "news.html", "sitemap.xml"}));
}

// What an independent feed reader (Debian's feedparser) sees in a feed: the
// lines of feed_check.py.
std::vector<std::string> ReadFeed(const std::string& path) {
    // The script runs from the feed's own folder, so relative links in a feed without a remote
    // root are read against that folder.
    const auto run = test::RunProgram("/usr/bin/python3", {KL_BUILDER_TESTS_DIR "/feed_check.py", path},
                                      std::filesystem::path(path).parent_path());
    // A failing script marks the test as failed but still returns its lines, so the caller's size
    // check then shows what was printed.
    EXPECT_EQ(run.Status, 0) << run.Err;
    return Lines(run.Out);
}

// Pages link to each other relative to the site root, whatever the order
// they are written in, and stay well-formed whatever the names hold.
TEST_F(LoomzBuilderTest, HostileProjectBuildsWellFormedPagesWithRootRelativeLinks) {
    // The folder name holds a space and an "&", so an output path that needs quoting or escaping
    // is exercised too.
    const std::string folder = FDir / "www/Hostile & Co/";
    std::filesystem::create_directories(folder);
    const TRun run = Run({"5", folder});
    ASSERT_EQ(run.Status, 0) << run.Out << run.Err;

    const std::string about = ReadFileBytes(folder + "about.html");
    // Links must be relative to the site root; the temporary folder's path must never appear in a
    // published page.
    EXPECT_EQ(about.find(FDir.Path().string()), std::string::npos) << "a local path is published: " << about;
    // The HOMES template links each item to its collection page, q&a.html, with the "&" escaped
    // inside the href. The \x01 byte is dropped, the real <b> tag and the existing &amp; and
    // &#233; references stay, and the lone "&" and "<" are escaped.
    EXPECT_NE(about.find("<p>\r\n<a href=\"q&amp;a.html#item_90\">Tom &amp; Jerry &lt; 3 <b>ok</b> &amp; &#233;</a>\r\n"
                         "<a href=\"q&amp;a.html#item_91\">Plain</a>\r\n"),
              std::string::npos)
        << about;
    const std::string news = ReadFileBytes(folder + "q&a.html");
    // The abstract's "<b" starts no tag, since no ">" closes it, so it is escaped. The text's
    // trailing \x1F byte is gone.
    EXPECT_NE(news.find("<li><a name=\"item_90\"></a>Tom &amp; Jerry &lt; 3 <b>ok</b> &amp; &#233;: a&lt;b &amp; c "
                        "x &amp; y &lt;= z</li>"),
              std::string::npos)
        << news;
    // The title's \x01 byte is dropped, which leaves the space before it at the end of the line.
    EXPECT_NE(news.find("News &amp; &lt;views&gt; \r\n"), std::string::npos) << "the title";

    // The count guards the loop: an empty folder would otherwise pass every check inside it.
    int checked = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        SCOPED_TRACE(e.path().filename().string());
        ++checked;
        EXPECT_TRUE(test::XmlLintAccepts(e.path().string()));
        const std::string text = ReadFileBytes(e.path());
        EXPECT_FALSE(std::any_of(text.begin(), text.end(), [](char c) {
            // Tab, CR and LF are the only bytes below 32 allowed in any output file.
            return static_cast<unsigned char>(c) < 32 && c != '\t' && c != '\r' && c != '\n';
        })) << "a control byte";
    }
    // The count is q&a.html, about.html, NEWS-atom.xml, NEWS.rdf.xml and sitemap.xml.
    EXPECT_EQ(checked, 5) << "two pages, two feeds and the sitemap";

    // The sitemap: every page under the remote root, its name percent-encoded,
    // with the time of its file.
    std::string sitemap = ReadFileBytes(folder + "sitemap.xml");
    // Each lastmod is the time of a file on disk, so it is cut out and checked against stat rather
    // than fixed.
    const std::vector<std::string> times = CutOut(sitemap, "<lastmod>", "</lastmod>", "T");
    ASSERT_EQ(times.size(), 2u) << sitemap;
    struct stat st {};
    ASSERT_EQ(::stat((folder + "q&a.html").c_str(), &st), 0);
    char expected[32];
    std::tm utc{};
    ::gmtime_r(&st.st_mtime, &utc);
    std::strftime(expected, sizeof expected, "%Y-%m-%dT%H:%M:%S+00:00", &utc);
    // The first url is q&a.html, the page inserted first, so its time is the one checked.
    EXPECT_EQ(times[0], expected);
    // Unlike the pages, the sitemap uses LF line endings, and the "&" in the page name is
    // percent-encoded as %26 in loc.
    EXPECT_EQ(sitemap,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n"
              "<url><loc>http://example.net/h/q%26a.html</loc><lastmod>T</lastmod></url>\n"
              "<url><loc>http://example.net/h/about.html</loc><lastmod>T</lastmod></url>\n"
              "</urlset>\n");
    const auto listed = Lines(run.Out);
    // A single "Build complete" line shows the project was built once in this run.
    EXPECT_EQ(std::count(listed.begin(), listed.end(), "Build complete"), 1);

    // A feed reader finds no fault, absolute links under the remote root and
    // one item per entry; undated items carry the build time.
    const std::vector<std::string> feed = ReadFeed(folder + "NEWS-atom.xml");
    // There are four lines: the parse result, the feed line, and one line per item.
    ASSERT_EQ(feed.size(), 4u) << ::testing::PrintToString(feed);
    EXPECT_EQ(feed[0], "bozo 0 ''");
    EXPECT_EQ(feed[1], "feed http://example.net/h/ http://example.net/h/NEWS-atom.xml");
    // Item 90's dated time appears with the zone's +01:00 offset.
    EXPECT_EQ(feed[2],
              "entry http://example.net/h/index.html#item_90 http://example.net/h/q&a.html#item_90 "
              "2024-05-01T09:15:00.000+01:00 1 1");
    // Item 91 has no date, so its time is the build time; only its leading digit is fixed.
    EXPECT_TRUE(
        feed[3].starts_with("entry http://example.net/h/index.html#item_91 "
                            "http://example.net/h/q&a.html#item_91 2"))
        << feed[3];
    EXPECT_TRUE(feed[3].ends_with(" 1 1")) << feed[3];
}

// Content the published page would lose or show raw is named on standard
// error, once per cause; standard output keeps its lines.
TEST_F(LoomzBuilderTest, ContentThatWouldVanishIsWarnedAboutOnStandardError) {
    // Project 8 still builds with status 0; each cause is named on standard error.
    const std::string folder = FDir / "www/Warned/";
    std::filesystem::create_directories(folder);
    const TRun run = Run({"8", folder});
    ASSERT_EQ(run.Status, 0) << run.Out << run.Err;
    // There is one line per cause, in this order, and %Nope% is named once although the page uses
    // it twice. The percent signs in "100%", "50%-off" and the encoded bytes are not warned about.
    // The RTF message quotes the text's start and the byte offset it failed at.
    EXPECT_EQ(run.Err,
              "Warning: the link group %TAGS_LINKS% has no link template of that name; its links are left out\n"
              "Warning: project \"Warned\" has an empty site URL; NEWS-atom.xml gets tag: ids and relative links\n"
              "Warning: item 132 \"Broken\" has a text that starts with \"{\" but is not readable RTF (No RTF header "
              "found: the text starts with \"{not rtf\" at byte 0, not with \"{\\rtf\"); the page shows only what "
              "could be read\n"
              "Warning: page \"w.html\" shows %Nope% as it is: no snippet, template, image or link group has that "
              "name\n"
              "Warnings: 4\n");
    // Warnings go to standard error only, so standard output matches a run with no warnings.
    EXPECT_EQ(run.Out.find("Warning"), std::string::npos);
    EXPECT_EQ(Lines(run.Out).back(), "Build complete");
    EXPECT_TRUE(test::XmlLintAccepts(folder + "w.html"));

    const std::vector<std::string> feed = ReadFeed(folder + "NEWS-atom.xml");
    ASSERT_EQ(feed.size(), 4u) << ::testing::PrintToString(feed);
    EXPECT_EQ(feed[0], "bozo 0 ''");
    // With no remote root, the feed's id is a tag: URI built from the project id, and its self
    // link is the bare file name.
    EXPECT_EQ(feed[1], "feed tag:kestloomz,2000:project-8 NEWS-atom.xml");
    // An entry's id adds /item_<id> to the feed's tag id, and its link is relative to the page.
    EXPECT_TRUE(feed[2].starts_with("entry tag:kestloomz,2000:project-8/item_132 w.html#item_132 ")) << feed[2];
}

// Builds killed at a few moments leave whole files or none; the next build
// removes the temporary files a killed build leaves.
TEST_F(LoomzBuilderTest, KilledBuildsLeaveNoHalfFileAndTheNextBuildNoTemporaryFile) {
    // The test kills builds of project 1 into the Demo Site folder, which SetUp made.
    const std::string folder = SiteFolder();
    // What a build killed while writing leaves behind, and what is not ours.
    FDir.Write("www/Demo Site/.index.html.0123456789", "<?xml version=\"1.0\"?>\r\n<html");
    // A hidden file that the build did not make; it must survive the next build.
    FDir.Write("www/Demo Site/.htaccess", "Options -Indexes\n");

    // argv and environment made before fork: the child only changes folder,
    // silences its output and starts the program.
    const std::string program = test::ProgramPath("LoomzBuilder").string();
    const std::string workDir = FDir / "bin";
    // A 30 ms step pause makes the build last long enough for the kill times below to land at
    // different moments of it.
    std::vector<std::string> env = {kZone, "LOOMZBUILDER_PAUSES=30,0"};
    // The inherited TZ and LOOMZBUILDER_PAUSES are dropped, so the child sees only the values set
    // here.
    for (char** e = environ; *e; ++e)
        if (!std::string_view(*e).starts_with("TZ=") && !std::string_view(*e).starts_with("LOOMZBUILDER_PAUSES="))
            env.emplace_back(*e);
    std::vector<char*> envp;
    // envp holds pointers into env's strings, so env must not change size after this.
    for (auto& e : env) envp.push_back(e.data());
    // execve needs the environment list to end with a null pointer.
    envp.push_back(nullptr);
    std::string id = "1";
    std::string out = folder;
    // execve takes char* arguments, hence the mutable id and out strings and the const_cast on the
    // program path.
    char* argv[] = {const_cast<char*>(program.c_str()), id.data(), out.data(), nullptr};

    // Each round adds to the folder left by the last one, so later kills meet files and temporary
    // files from earlier builds.
    for (const int ms : {150, 400, 700, 1000}) {
        SCOPED_TRACE("killed after " + std::to_string(ms) + " ms");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child makes only system calls: it changes folder, sends its output to /dev/null and
        // replaces itself with the program.
        if (child == 0) {
            const int devNull = ::open("/dev/null", O_WRONLY);
            // Exit status 127 marks a child that could not set up or start the program.
            if (::chdir(workDir.c_str()) != 0 || devNull < 0) ::_exit(127);
            ::dup2(devNull, 1);
            ::dup2(devNull, 2);
            ::execve(argv[0], argv, envp.data());
            ::_exit(127);
        }
        // After the wait, SIGKILL gives the build no chance to tidy up, so only what it has
        // already renamed or written is left.
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // Every visible file, whichever build wrote it, must end with the closing text of its
        // kind.
        for (const auto& e : std::filesystem::directory_iterator(folder)) {
            const std::string name = e.path().filename();
            // Dot files are temporary or foreign files, and folders such as images are not output
            // files, so both are skipped here.
            if (name.starts_with(".") || !e.is_regular_file()) continue;
            SCOPED_TRACE(name);
            const std::string text = ReadFileBytes(e.path());
            const bool whole = text.ends_with("</html>\r\n") || text.ends_with("</feed>\r\n") ||
                               text.ends_with("</rdf:RDF>\r\n") || text.ends_with("</urlset>\n");
            EXPECT_TRUE(whole) << "a half-written file";
        }
    }

    // A full build after the kills, with no pause.
    const TRun run = Run({"1", folder});
    ASSERT_EQ(run.Status, 0) << run.Out << run.Err;
    std::vector<std::string> hidden;
    // Only hidden names are collected; the visible files were checked above.
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().filename().string().starts_with(".")) hidden.push_back(e.path().filename());
    // Both the planted temporary file and any left by the killed builds must be gone.
    EXPECT_EQ(hidden, std::vector<std::string>{".htaccess"}) << "only what is not ours stays";
}

// An unchanged rebuild writes nothing (an undated feed item's build time
// does not count as a change); a file that differs is written again.
TEST_F(LoomzBuilderTest, UnchangedRebuildLeavesEveryFileAlone) {
    // Project 5's feed has the undated item 91, whose time changes with every build.
    const std::string folder = FDir / "www/Hostile & Co/";
    std::filesystem::create_directories(folder);
    // The first build makes every file the rebuild will compare against.
    ASSERT_EQ(Run({"5", folder}).Status, 0);
    // Files as if written long ago, one of them changed since.
    const utimbuf old{1000000000, 1000000000};
    // Each file's bytes before the rebuild, by name, and each file's time set to 1000000000, so
    // that any write shows as a newer time.
    std::map<std::string, std::string> before;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        ::utime(e.path().c_str(), &old);
        // Contents are read after the time is set; reading does not change the modification time.
        before[e.path().filename()] = ReadFileBytes(e.path());
    }
    // The tampered about.html gets the old time back, so only its bytes differ and the rebuild
    // must see that by content.
    FDir.Write("www/Hostile & Co/about.html", "tampered");
    ::utime((folder + "about.html").c_str(), &old);

    // With more than a second gone, the undated item's build time in the feed differs, yet the
    // feed must still be left alone.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // the undated item's time moves on
    const TRun run = Run({"5", folder});
    ASSERT_EQ(run.Status, 0) << run.Out << run.Err;
    // The console still says "saved." for a page it did not need to write.
    EXPECT_NE(run.Out.find(folder + "q&a.html saved."), std::string::npos) << "the console is unchanged";
    std::size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        const std::string name = e.path().filename();
        SCOPED_TRACE(name);
        ++files;
        struct stat st {};
        ASSERT_EQ(::stat(e.path().c_str(), &st), 0);
        // The sitemap follows the page's new time.
        const bool changed = name == "about.html" || name == "sitemap.xml";
        EXPECT_EQ(st.st_mtime == old.modtime, !changed) << "modification time";
        // The sitemap's lastmod moved, so its bytes are not compared; about.html must be back to
        // its first-build bytes.
        if (name != "sitemap.xml") {
            EXPECT_EQ(ReadFileBytes(e.path()), before[name]);
        }
    }
    // The same number of files means no temporary file was left beside them.
    EXPECT_EQ(files, before.size()) << "no temporary file";
}

TEST_F(LoomzBuilderTest, FailuresEndWithStatusOneAndWriteNothing) {
    // Each case is a title for the trace, arguments in which "OUT" stands for the output folder, a
    // working folder under the temporary folder, a text standard error must contain, and the exact
    // last line of standard output.
    static const struct {
        const char* title;
        std::vector<std::string> args;
        const char* workDir;
        const char* stderrHas;
        const char* lastLine;
    } kCases[] = {
        {"id not a number", {"abc", "OUT"}, "bin", "\"abc\" is not a valid project id", "CreateForm"},
        {"id out of range", {"2147483648", "OUT"}, "bin", "is not a valid project id", "CreateForm"},
        {"folder missing", {"1"}, "bin", "Usage: LoomzBuilder", "CreateForm"},
        {"folder empty", {"1", ""}, "bin", "Usage: LoomzBuilder", "CreateForm"},
        {"unknown project", {"77", "OUT"}, "bin", "Project 77 does not exist", "Entering Part 1"},
        {"reference that cannot be resolved", {"4", "OUT"}, "bin", "Assertion fehlges", "Part10 Assertion fehlges"},
        {"no database from another folder", {"1", "OUT"}, "bin/sub", "KestLoomz.gdb", "Connect"},
        {"page name leaving the folder",
         {"3", "OUT"},
         "bin",
         "Page 31 has the name \"../evil.html\"",
         "Build failed Page 31 has the name \"../evil.html\", which is not a plain file name inside the project "
         "folder"},
        {"snippet using itself",
         {"6", "OUT"},
         "bin",
         "Snippet \"Loop\" uses itself in page \"loop.html\"",
         "Build failed Snippet \"Loop\" uses itself in page \"loop.html\""},
        {"one file name twice",
         {"7", "OUT"},
         "bin",
         "Page 121 \"index.HTML\" and page 120 \"Index.html\" have the same name",
         "Build failed Page 121 \"index.HTML\" and page 120 \"Index.html\" have the same name (letter case "
         "ignored); rename the page"},
    };
    // Every case must end with status 1, stop before the final pause and write nothing.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.title);
        // This folder is never created, so its existence afterwards would mean a failing run wrote
        // output.
        const std::string out = FDir / "www/out/";
        // Each case copies its arguments, so the table itself is never changed.
        std::vector<std::string> args = c.args;
        for (auto& a : args)
            if (a == "OUT") a = out;
        // A final pause of a minute would show; the run itself takes seconds.
        const TRun run = Run(args, c.workDir, "0,60000");
        EXPECT_EQ(run.Status, 1);
        EXPECT_NE(run.Err.find(c.stderrHas), std::string::npos) << run.Err;
        const auto lines = Lines(run.Out);
        ASSERT_FALSE(lines.empty());
        // The last line shows how far each run got: a bad argument stops after CreateForm, a
        // missing database after Connect, an unknown project after Part 1.
        EXPECT_EQ(lines.back(), c.lastLine);
        // The limit sits well below the 60000 ms final pause set above.
        EXPECT_LT(run.Seconds, 30) << "no final pause after a failure";
        // The program does not create a missing output folder on any of these failures.
        EXPECT_FALSE(std::filesystem::exists(out));
        // The "../evil.html" case must not write one level above the output folder.
        EXPECT_FALSE(std::filesystem::exists(FDir / "www/evil.html"));
    }
}

// The bundled demo project, as scripts/demo lays it out: every page and
// feed it builds must be well-formed XML with no placeholder left over.
TEST_F(LoomzBuilderTest, DemoProjectBuildsWellFormedPages) {
    // The seeded database is replaced, so this test sees only the demo project.
    const auto db = FDir.Path() / "db/KestLoomz.gdb";
    std::filesystem::remove(db);
    CreateDatabase(db, std::string(SchemaSql()) + "\n" + std::string(DemoProjectSql()));
    const auto site = FDir.Path() / "www/DemoSite";
    for (const char* sub : {"images", "download"}) {
        // The destination folders must exist before copy puts the demo's files into them.
        std::filesystem::create_directories(site / sub);
        std::filesystem::copy(std::filesystem::path(KL_DEMO_DIR) / sub, site / sub);
    }

    // The trailing slash matches how the other tests pass output folders.
    const TRun run = Run({"1", site.string() + "/"});
    ASSERT_EQ(run.Status, 0) << run.Out << run.Err;
    // The demo project must build without a single warning.
    EXPECT_EQ(run.Err, "");
    int checked = 0;
    // Only .html and .xml files are checked; the copied images and download folders are skipped.
    for (const auto& e : std::filesystem::directory_iterator(site)) {
        const auto ext = e.path().extension();
        if (ext != ".html" && ext != ".xml") continue;
        SCOPED_TRACE(e.path().filename().string());
        ++checked;
        EXPECT_TRUE(test::XmlLintAccepts(e.path().string()));
        const std::string text = ReadFileBytes(e.path());
        // Each of these placeholder texts would mean a page or feed still holds raw markup.
        for (const char* placeholder : {"%TIMESTAMP", "%logo.gif%", "_LINKS%", "%NAME%", "%TEXT%"})
            EXPECT_EQ(text.find(placeholder), std::string::npos) << placeholder;
        EXPECT_EQ(text.find(site.string()), std::string::npos) << "links must not carry the local folder";
    }
    // "At least" leaves room for the sitemap and any further pages.
    EXPECT_GE(checked, 5) << "three pages and two feeds";
}

// There are two parts, step and final, each in milliseconds. Any text that is not two plain
// numbers within range gives both defaults, 100 and 1500, never a mix of parsed and default
// values.
TEST(LoomzBuilderArgs, PausesComeFromTheEnvironmentOrTheDefaults) {
    using std::chrono::milliseconds;
    static const struct {
        const char* text;
        long step;
        long final;
    } kCases[] = {
        {nullptr, 100, 1500}, {"0,0", 0, 0},      {"20,3000", 20, 3000}, {"600000,0", 600000, 0},
        {"", 100, 1500},      {"5", 100, 1500},   {"-1,0", 100, 1500},   {"1,600001", 100, 1500},
        {"1, 2", 100, 1500},  {"a,b", 100, 1500}, {",", 100, 1500},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text ? c.text : "(unset)");
        // nullptr stands for an unset variable and gives the same defaults as an empty one.
        const TBuildPauses pauses = ParseBuildPauses(c.text);
        EXPECT_EQ(pauses.Step, milliseconds(c.step));
        EXPECT_EQ(pauses.Final, milliseconds(c.final));
    }
}

// An id is an optional sign followed by decimal digits, within the 32-bit signed range.
TEST(LoomzBuilderArgs, ProjectIdIsADecimal32BitNumber) {
    static const struct {
        const char* text;
        std::optional<int32_t> id;
    } kCases[] = {
        {"1", 1},
        {"+7", 7},
        {"-3", -3},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt},
        {"", std::nullopt},
        {"12a", std::nullopt},
        {" 1", std::nullopt},
        {"0x10", std::nullopt},
        {"+", std::nullopt},
        {"1.0", std::nullopt},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        // A refused text gives std::nullopt, not 0, so the id 0 stays distinct from bad input.
        EXPECT_EQ(ParseProjectId(c.text), c.id);
    }
}

}  // namespace
}  // namespace kl
