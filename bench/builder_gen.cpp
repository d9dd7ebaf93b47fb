// Fills a new project database with a generated project for the builder's
// scaling benchmark: N items of about 2 KB of RTF each, 20 pages, 5
// collections rendered by 3 templates each, link templates and references
// (every 10th item refers to 3 items of the next collection).
//
//   builder_gen <database file> <items> [--plain] [--news]
//
// --plain stores plain text instead of RTF, to time the build without RTF
// conversion. --news names the first collection (a fifth of the items)
// "NEWS" and renders it with an "ATOM" template too, so the build writes
// the news feeds. Project id 1, project name "Bench". Prints the number of
// bytes of item text it stored.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "bench/NewDatabase.h"
#include "common/KestError.h"
#include "db/firebird/FbDatabase.h"

namespace {

// Pages get ids 1..20; page p's id is p + 1, which the collections' FK_PAGE_ID relies on.
constexpr int kPages = 20;
// Items are dealt round-robin over these: item i goes to collection (i - 1) % 5 + 1.
constexpr int kCollections = 5;

// About 2 KB of rich text as a rich-edit control writes it.
std::string ItemRtf(int id) {
    // Font table f0/f1 and a colour table whose first entry is empty, so \cf1 and \cf2 pick the
    // two listed colours.
    std::string rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
        "{\\f1\\froman\\fcharset0 Times New Roman;}}{\\colortbl ;\\red0\\green0\\blue255;\\red192\\green0\\blue0;}"
        "\\viewkind4\\uc1\\pard\\f0\\fs20 ";
    // One \' hex escape, read through the ansicpg1252 code page.
    rtf += "Item " + std::to_string(id) + " \\b opens\\b0  with a caf\\'e9 note. ";
    // Six paragraphs mixing italic, a colour switch, \endash and a font group, which make up most
    // of the roughly 2 KB.
    for (int p = 0; p < 6; ++p) {
        rtf += "\\par Paragraph " + std::to_string(p) +
               " tells about \\i the weather\\i0 , the \\cf2 market\\cf0  and the harbour. "
               "Prices went up by a few per cent \\endash  nobody was surprised. "
               "{\\f1 Old typefaces} still show up in letters and menus.";
    }
    // A two-point bulleted list in the \pn form, each point carrying its \pntext marker.
    rtf +=
        "\\par\\pard{\\pntext\\f0 -\\tab}{\\*\\pn\\pnlvlblt\\pnf0\\pnindent0{\\pntxtb -}}"
        "\\fi-200\\li200 first point\\par{\\pntext\\f0 -\\tab}second point\\par\\pard ";
    // Every 10th item gets an underlined cf1 reference, e.g. item 30 mentions "Item 15".
    if (id % 10 == 0) rtf += "See {\\cf1\\ul Item " + std::to_string(id / 2) + "}\\cf0\\ulnone . ";
    rtf += "\\par}";
    return rtf;
}

// Grows in 41-character steps until at least 2000 characters, so 2000 to 2040 bytes; the \xE9 is
// the same single byte as the RTF's \'e9.
std::string ItemPlain(int id) {
    std::string text = "Item " + std::to_string(id) + " opens with a caf\xE9 note.";
    while (text.size() < 2000) text += " The weather, the market and the harbour.";
    return text;
}

int Run(const char* file, int items, bool plain, bool news) {
    // With --news collection 0 is coded "NEWS", otherwise collections are C0..C4.
    const auto codeOf = [news](int c) { return news && c == 0 ? std::string("NEWS") : "C" + std::to_string(c); };
    kl::bench::TNewDatabase project(file);
    kl::TFbDatabase& db = project.Db;
    kl::TFbTransaction& tr = project.Tr;
    project.Execute(
        "INSERT INTO CMS_PROJECT (PROJECT_ID, PROJECT_NAME, REMOTE_ROOT) VALUES (1, 'Bench', 'http://example.org/')");

    // Prepared once and executed per page with new parameters; every insert shares the one
    // transaction tr.
    kl::TFbQuery page(db, tr,
                      "INSERT INTO CMS_PAGE (PAGE_ID, FK_PROJECT_ID, PAGE_NAME, PAGE_TITLE, PAGE_BODY, PAGE_KEYWORDS, "
                      "PAGE_ABSTRACT, PAGE_HEADTAGS) VALUES (:ID, 1, :NAME, :TITLE, :BODY, 'bench', 'A page', '')");
    for (int p = 0; p < kPages; ++p) {
        // Pages 0..14 show one styled collection each; the rest only snippets.
        std::string body = "<h1>Page " + std::to_string(p) + "</h1>\r\n%MENU%\r\n";
        // p / 3 picks the collection and p % 3 the view, e.g. page 7 shows %C2_FULL%; pages 15..19
        // hold only the menu and footer.
        if (p < 15) {
            static const char* const kStyles[] = {"LIST", "FULL", "INDEX"};
            body += "%" + codeOf(p / 3) + "_" + kStyles[p % 3] + "%\r\n";
        }
        body += "%FOOTER%";
        page.SetInteger("ID", p + 1);
        // Page 0 is the site's index.html; the project's start page is set to its id 1 only after
        // the row exists.
        page.SetText("NAME", p == 0 ? std::string("index.html") : "page" + std::to_string(p) + ".html");
        page.SetText("TITLE", "Page " + std::to_string(p));
        page.SetText("BODY", body);
        page.Execute();
    }
    project.Execute("UPDATE CMS_PROJECT SET FK_PAGE_ID = 1 WHERE PROJECT_ID = 1");

    kl::TFbQuery coll(
        db, tr,
        "INSERT INTO CMS_COLLECTION (COLLECTION_ID, FK_PROJECT_ID, COLLECTION_CODE, COLLECTION_NAME, "
        "COLLECTION_SORTBY, COLLECTION_SORTDESC, FK_PAGE_ID) VALUES (:ID, 1, :CODE, :NAME, :SORTBY, :DESC, :PAGE)");
    kl::TFbQuery tmpl(
        db, tr,
        "INSERT INTO CMS_TEMPLATE (TEMPLATE_ID, FK_PROJECT_ID, TEMPLATE_NAME, TEMPLATE_HEADER, TEMPLATE_BODY, "
        "TEMPLATE_FOOTER) VALUES (:ID, 1, :NAME, :HEADER, :BODY, :FOOTER)");
    kl::TFbQuery collTmpl(db, tr,
                          "INSERT INTO CMS_COLLECTION_TEMPLATE (FK_COLLECTION_ID, FK_TEMPLATE_ID) VALUES (:C, :T)");
    // Template ids run from 1 in insertion order: four per collection, plus one ATOM for NEWS.
    int templateId = 0;
    const auto addTemplate = [&](const std::string& name, const std::string& header, const std::string& body,
                                 const std::string& footer) {
        tmpl.SetInteger("ID", ++templateId);
        tmpl.SetText("NAME", name);
        tmpl.SetText("HEADER", header);
        tmpl.SetText("BODY", body);
        tmpl.SetText("FOOTER", footer);
        tmpl.Execute();
        return templateId;
    };
    for (int c = 0; c < kCollections; ++c) {
        const std::string code = codeOf(c);
        coll.SetInteger("ID", c + 1);
        coll.SetText("CODE", code);
        coll.SetText("NAME", "Collection " + std::to_string(c));
        // SORTBY and DESC vary between collections, so builds sort several ways.
        coll.SetInteger("SORTBY", c % 3);
        coll.SetInteger("DESC", c % 2);
        // Collection c's FULL view is on page p = 3c + 1, id 3c + 2, e.g. c = 2 uses page 8.
        coll.SetInteger("PAGE", c * 3 + 2);  // the page with the FULL view
        coll.Execute();
        // A LIST entry pulls in the next collection's link list, e.g. C4 refers to C0 or NEWS.
        const int list = addTemplate(
            "LIST", "<ul>", "<li><a href=\"%HOME%\">%NAME%</a> %" + codeOf((c + 1) % kCollections) + "_LINKS%</li>",
            "</ul>");
        const int full =
            addTemplate("FULL", "<div>", "<h2>%ANCHOR%%NAME%</h2><p>%DATE% %ABSTRACT%</p>%TEXT%", "</div>");
        const int index = addTemplate("INDEX", "<table>", "<tr><td>%NAME%</td><td>%TIMESTAMP%</td></tr>", "</table>");
        // The link template is named by its placeholder and is not attached through
        // CMS_COLLECTION_TEMPLATE.
        addTemplate("%" + code + "_LINKS%", " (see ", "<a href=\"%HOME%\">%LINKTITLE%</a> ", ")");
        // Only LIST, FULL and INDEX are attached to the collection.
        for (const int t : {list, full, index}) {
            collTmpl.SetInteger("C", c + 1);
            collTmpl.SetInteger("T", t);
            collTmpl.Execute();
        }
        if (code == "NEWS") {
            collTmpl.SetInteger("C", c + 1);
            collTmpl.SetInteger("T", addTemplate("ATOM", "", "<h2>%NAME%</h2><p>%ABSTRACT%</p>%TEXT%", ""));
            collTmpl.Execute();
        }
    }
    // MENU contains %STAMP%, so snippets nest one level.
    project.Execute(
        "INSERT INTO CMS_SNIPPET (SNIPPET_ID, FK_PROJECT_ID, SNIPPET_NAME, SNIPPET_TEXT) VALUES "
        "(1, 1, 'MENU', '<p><a href=\"index.html\">Home</a> %STAMP%</p>')");
    project.Execute(
        "INSERT INTO CMS_SNIPPET (SNIPPET_ID, FK_PROJECT_ID, SNIPPET_NAME, SNIPPET_TEXT) VALUES "
        "(2, 1, 'STAMP', 'built %TIMESTAMP%')");
    project.Execute(
        "INSERT INTO CMS_SNIPPET (SNIPPET_ID, FK_PROJECT_ID, SNIPPET_NAME, SNIPPET_TEXT) VALUES "
        "(3, 1, 'FOOTER', '<hr/><p>Bench site</p>')");

    kl::TFbQuery item(
        db, tr,
        "INSERT INTO CMS_DATA (DATA_ID, FK_PROJECT_ID, DATA_NAME, DATA_VERSION, DATA_DATETIME, DATA_URL, "
        "DATA_FILE, DATA_ABSTRACT, DATA_TEXT) VALUES (:ID, 1, :NAME, '1', :DT, '', '', :ABSTRACT, :TEXT)");
    kl::TFbQuery member(
        db, tr, "INSERT INTO CMS_COLLECTION_DATA (FK_COLLECTION_ID, FK_DATA_ID, DATA_SEQUENCE) VALUES (:C, :D, :S)");
    kl::TFbQuery ref(db, tr,
                     "INSERT INTO CMS_DATA_DATA (FK_COLLECTION_ID_MASTER, FK_DATA_ID_MASTER, FK_COLLECTION_ID_DETAIL, "
                     "FK_DATA_ID_DETAIL, DATA_SEQUENCE, DATA_LINKINFO) VALUES (:CM, :DM, :CD, :DD, :S, :INFO)");
    std::size_t textBytes = 0;
    for (int i = 1; i <= items; ++i) {
        const std::string text = plain ? ItemPlain(i) : ItemRtf(i);
        textBytes += text.size();
        item.SetInteger("ID", i);
        item.SetText("NAME", "Item " + std::to_string(i));
        // i * 7919 % 3650 spreads the whole part and i % 24 adds 24ths, e.g. i = 1 gives 45619 +
        // 1/24.
        item.SetDateTime("DT", 45000.0 + (i * 7919 % 3650) + (i % 24) / 24.0);
        item.SetText("ABSTRACT", "Abstract of item " + std::to_string(i));
        item.SetText("TEXT", text);
        item.Execute();
        member.SetInteger("C", (i - 1) % kCollections + 1);
        member.SetInteger("D", i);
        // Sequences run opposite to ids: item 1 gets items - 1, the last item 0.
        member.SetInteger("S", items - i);
        member.Execute();
    }
    // i = 10 lies in collection index 4 (9 % 5), so its links go to index 0.
    for (int i = 10; i <= items; i += 10) {
        const int c = (i - 1) % kCollections;
        const int next = (c + 1) % kCollections;
        std::vector<int> targets;
        for (int k = 0; k < 3; ++k) {
            // Items of the next collection: ids with (id - 1) % 5 == next.
            int target = ((i / 10 * 37 + k * 101) % (items / kCollections)) * kCollections + next + 1;
            // Out-of-range picks fall back to the next collection's first item.
            if (target > items) target = next + 1;
            // A small project has few items to pick from: a link is made once.
            if (std::find(targets.begin(), targets.end(), target) != targets.end()) continue;
            targets.push_back(target);
            ref.SetInteger("CM", c + 1);
            ref.SetInteger("DM", i);
            ref.SetInteger("CD", next + 1);
            ref.SetInteger("DD", target);
            ref.SetInteger("S", k);
            ref.SetText("INFO", "Link " + std::to_string(k));
            ref.Execute();
        }
    }
    // One commit at the end: an exception before it skips the commit and goes to main's handler.
    tr.Commit();
    std::cout << textBytes << '\n';  // item text in the project, for the report
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int items = 0;
    // Items below 5 are refused, which keeps items / kCollections, a divisor in the reference
    // loop, at 1 or more; negative numbers fail the same check.
    if (argc < 3 ||
        std::from_chars(argv[2], argv[2] + std::char_traits<char>::length(argv[2]), items).ec != std::errc() ||
        items < kCollections) {
        std::cerr << "Usage: builder_gen <database file> <items (at least 5)> [--plain] [--news]\n";
        return 1;
    }
    bool plain = false;
    bool news = false;
    // Flags may come in any order; other arguments are ignored.
    for (int a = 3; a < argc; ++a) {
        plain = plain || std::string(argv[a]) == "--plain";
        news = news || std::string(argv[a]) == "--news";
    }
    // Any std::exception from the run is printed and exits with 1, like a usage error.
    try {
        return Run(argv[1], items, plain, news);
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
}
