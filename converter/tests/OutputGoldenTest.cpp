// Golden output rows (tests/data/output-golden.txt): RTF in, exact body out
// per document type. Every row is also wrapped as a whole document in each
// XHTML type and checked with xmllint (well-formed), and for XHTML 1.0
// Strict/Transitional validated against the W3C DTDs from the local catalog.
//
// Row format:
//   == one-line title
//   set Name=Value          (options, as rtf2xhtml --set; any number)
//   rtf:
//   |RTF line               (lines joined with LF)
//   expect dtXHTML_10_Strict, dtHTML_401_Strict:
//   |output line            (each line followed by CR LF; no lines = empty)
// Lines starting with "#" are comments. KL_GOLDEN_PRINT=1 prints every row's
// actual output in this format (to review a new row before adding it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <sstream>
#include <vector>

#include "common/FileUtil.h"
#include "common/StringList.h"
#include "converter/Converter.h"
#include "converter/OptionNames.h"
#include "converter/tools/Rtf2xhtmlTool.h"
#include "testing/RtfCorpus.h"
#include "testing/TempFolder.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

struct Expectation {
    std::vector<TDocumentType> types;
    std::vector<std::string> lines;
};

struct GoldenRow {
    std::string title;
    int line = 0;
    std::vector<std::pair<std::string, std::string>> options;
    std::string rtf;
    std::vector<Expectation> expectations;
};

TDocumentType TypeByName(std::string_view name) {
    for (int i = 0; i < kDocumentTypeCount; ++i)
        if (Trim(name) == EnumName(static_cast<TDocumentType>(i))) return static_cast<TDocumentType>(i);
    ADD_FAILURE() << "unknown document type " << name;
    return dtXHTML_10_Strict;
}

std::vector<GoldenRow> LoadRows(const fs::path& path) {
    std::vector<GoldenRow> rows;
    std::istringstream in(ReadFileBytes(path));
    std::string line;
    int number = 0;
    enum { kNone, kRtf, kExpect } block = kNone;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.starts_with("#") || (line.empty() && block == kNone)) continue;
        if (line.starts_with("== ")) {
            rows.push_back({line.substr(3), number, {}, {}, {}});
            block = kNone;
            continue;
        }
        if (rows.empty()) {
            ADD_FAILURE() << path << ":" << number << ": text before the first row";
            continue;
        }
        GoldenRow& row = rows.back();
        if (line.starts_with("set ")) {
            const auto eq = line.find('=');
            row.options.emplace_back(line.substr(4, eq - 4), eq == std::string::npos ? "" : line.substr(eq + 1));
        } else if (line == "rtf:") {
            block = kRtf;
        } else if (line.starts_with("expect ") && line.ends_with(":")) {
            Expectation e;
            std::string_view names(line);
            names = names.substr(7, names.size() - 8);
            while (!names.empty()) {
                const auto comma = names.find(',');
                e.types.push_back(TypeByName(names.substr(0, comma)));
                if (comma == std::string_view::npos) break;
                names = names.substr(comma + 1);
            }
            row.expectations.push_back(std::move(e));
            block = kExpect;
        } else if (line.starts_with("|") && block == kRtf) {
            if (!row.rtf.empty()) row.rtf += '\n';
            row.rtf += line.substr(1);
        } else if (line.starts_with("|") && block == kExpect) {
            row.expectations.back().lines.push_back(line.substr(1));
        } else if (!line.empty()) {
            ADD_FAILURE() << path << ":" << number << ": cannot read \"" << line << "\"";
        }
    }
    return rows;
}

// A fresh converter with the row's options; rows show the body alone
// unless they switch AddOuterHTML on.
std::unique_ptr<TKWQuenbyXHTML> MakeConverter(const GoldenRow& row, TDocumentType type, std::string* log) {
    auto c = std::make_unique<TKWQuenbyXHTML>();
    c->OptionsHead().SetAddOuterHTML(false);
    c->OptionsHead().SetMetaOptions({});  // no generator line: rows stay readable
    for (const auto& [name, value] : row.options) SetOptionByName(*c, name, value);
    c->SetDocumentType(type);
    c->SetLogLevel(logWarning);
    if (log)
        c->OnLog = [log](TObject*, TLogLevel l, const std::string& t) {
            *log += std::string(EnumName(l)) + ": " + t + "\r\n";
        };
    return c;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start) + "<no final CR LF>");
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// Line diff (longest common subsequence), "-" expected, "+" actual.
std::string Diff(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    const std::size_t n = a.size(), m = b.size();
    std::vector<std::vector<int>> l(n + 1, std::vector<int>(m + 1, 0));
    for (std::size_t i = n; i-- > 0;)
        for (std::size_t j = m; j-- > 0;)
            l[i][j] = a[i] == b[j] ? l[i + 1][j + 1] + 1 : std::max(l[i + 1][j], l[i][j + 1]);
    std::string out;
    std::size_t i = 0, j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && a[i] == b[j]) {
            out += "  |" + a[i++] + "\n";
            ++j;
        } else if (j < m && (i == n || l[i][j + 1] >= l[i + 1][j])) {
            out += "+ |" + b[j++] + "\n";
        } else {
            out += "- |" + a[i++] + "\n";
        }
    }
    return out;
}

const fs::path kGolden = fs::path(KL_CONVERTER_TEST_DATA) / "output-golden.txt";

TEST(OutputGolden, RowsMatchTheirExpectedOutput) {
    const auto rows = LoadRows(kGolden);
    ASSERT_FALSE(rows.empty());
    const bool print = std::getenv("KL_GOLDEN_PRINT") != nullptr;
    for (const auto& row : rows) {
        SCOPED_TRACE("output-golden.txt:" + std::to_string(row.line) + " " + row.title);
        EXPECT_FALSE(row.expectations.empty()) << "row without expectations";
        for (const auto& e : row.expectations) {
            for (TDocumentType type : e.types) {
                std::string log;
                auto c = MakeConverter(row, type, &log);
                const std::string actual = c->Convert(row.rtf) + log;
                std::string expected;
                for (const auto& l : e.lines) expected += l + "\r\n";
                if (actual == expected) continue;
                if (print) {
                    std::cerr << "== " << row.title << "\nexpect " << EnumName(type) << ":\n";
                    for (const auto& l : SplitLines(actual)) std::cerr << "|" << l << "\n";
                }
                ADD_FAILURE() << EnumName(type) << " (- expected, + actual):\n"
                              << Diff(SplitLines(expected), SplitLines(actual));
            }
        }
    }
}

// A streamed conversion holds the text written while the RTF is read until
// the reading is done, then hands it out in pieces; it must give the text a
// conversion that returns it gives, failures included.
struct ConvertedText {
    std::string text;
    int errors = 0;  // error lines logged: the tool's exit status
};

ConvertedText ConvertWith(const std::function<void(TKWQuenbyXHTML&)>& setup, std::string_view rtf, bool streamed) {
    TKWQuenbyXHTML c;
    setup(c);
    c.OptionsHead().SetMetaOptions({moMetaGenerator});  // the date may change between two runs
    ConvertedText out;
    c.OnLog = [&out](TObject*, TLogLevel level, const std::string&) { out.errors += level >= logError ? 1 : 0; };
    if (streamed)
        c.Convert(rtf, [&out](std::string_view piece) { out.text += piece; });
    else
        out.text = c.Convert(rtf);
    return out;
}

using TSettings = std::vector<std::pair<std::string, std::function<void(TKWQuenbyXHTML&)>>>;

// Converts `rtf` streamed and whole under each of `settings`.
void ExpectStreamedAsWhole(const std::string& what, std::string_view rtf, const TSettings& settings) {
    for (const auto& [name, setup] : settings) {
        const ConvertedText whole = ConvertWith(setup, rtf, false);
        const ConvertedText streamed = ConvertWith(setup, rtf, true);
        if (streamed.text != whole.text) {
            // Long texts: where they part, not a line diff.
            const auto at =
                std::mismatch(whole.text.begin(), whole.text.end(), streamed.text.begin(), streamed.text.end()).first -
                whole.text.begin();
            const auto from = std::max<std::ptrdiff_t>(0, at - 200);
            ADD_FAILURE() << what << ", " << name << ": the streamed text parts at byte " << at
                          << "\nwhole:    " << whole.text.substr(from, 400)
                          << "\nstreamed: " << streamed.text.substr(from, 400);
        }
        EXPECT_EQ(streamed.errors, whole.errors) << what << ", " << name;
    }
}

void ExpectStreamedAsWhole(const std::string& what, std::string_view rtf) {
    const TSettings kSettings = {
        {"defaults", [](TKWQuenbyXHTML&) {}},
        {"rtf2xhtml", [](TKWQuenbyXHTML& c) { EnableDocumentStructure(c); }},
        {"rtf2xhtml, links, plain paragraphs",
         [](TKWQuenbyXHTML& c) {
             EnableDocumentStructure(c);
             c.SetConvertHyperlinks(true);
             c.SetConvertEmptyParagraphs(true);
             c.SetDocumentType(dtXHTML_10_Transitional);
         }},
        {"plain text",
         [](TKWQuenbyXHTML& c) {
             EnableDocumentStructure(c);
             c.SetConvertToPlainText(true);
         }},
    };
    ExpectStreamedAsWhole(what, rtf, kSettings);
}

TEST(OutputGolden, StreamedRowsGiveTheTextOfTheWholeDocument) {
    for (const auto& row : LoadRows(kGolden)) {
        // The row's options on top of the defaults or of rtf2xhtml's.
        const auto withRow = [&row](bool structure) {
            return [&row, structure](TKWQuenbyXHTML& c) {
                if (structure) EnableDocumentStructure(c);
                for (const auto& [name, value] : row.options) SetOptionByName(c, name, value);
            };
        };
        ExpectStreamedAsWhole("output-golden.txt:" + std::to_string(row.line) + " " + row.title, row.rtf,
                              {{"defaults", withRow(false)}, {"rtf2xhtml", withRow(true)}});
    }
}

TEST(OutputGolden, StreamedCorpusFilesGiveTheTextOfTheWholeDocument) {
    const std::vector<fs::path> inputs = test::RtfCorpusFiles();
    if (inputs.empty()) return;
    for (const auto& input : inputs) ExpectStreamedAsWhole(input.filename().string(), ReadFileBytes(input));
}

// Documents long enough to be written while they are read (many pieces of
// output), with what must wait for later text: list items, tables, empty
// and blank paragraphs before notes, links to bookmarks further on, and a
// reading failure after much text was written (the whole run gives nothing).
TEST(OutputGolden, StreamedLongDocumentsGiveTheTextOfTheWholeDocument) {
    const std::string head =
        R"({\rtf1\ansi{\fonttbl{\f0\fswiss Arial;}}{\colortbl;\red0\green0\blue255;})"
        R"({\*\listtable{\list\listtemplateid1{\listlevel\levelnfc0\levelstartat1{\leveltext\'02\'00.;}{\levelnumbers\'01;}})"
        R"({\listlevel\levelnfc4\levelstartat1{\leveltext\'02\'01);}{\levelnumbers\'01;}}\listid100}})"
        R"({\*\listoverridetable{\listoverride\listid100\listoverridecount0\ls1}})"
        "\n";
    const std::string block =
        "\\pard Some {\\b bold} text\\tab\\tab{\\i\\tab}\\tab and {\\cf1\\ul blue}.\\par\n"
        "\\pard\\ls1\\ilvl0{\\listtext 1.\\tab}One\\par\n"
        "\\pard\\ls1\\ilvl1{\\listtext a)\\tab}Sub\\par\n"
        "{\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt}bullet\\par\n"
        "\\pard\\outlinelevel1 Heading\\par\n"
        "\\pard\\par \\par\n"
        "\\trowd\\cellx1000\\cellx2000\\pard\\intbl A1\\cell\\pard\\intbl B1\\par second\\cell\\row\n"
        "\\trowd\\clmgf\\cellx1000\\clmrg\\cellx2000\\pard\\intbl\\qc Wide\\cell\\cell\\row\n"
        "\\pard\\intbl cell without row end\\par\n"
        "\\pard After{\\super\\chftn}{\\footnote\\pard{\\super\\chftn} A note.\\par}\\par\n";
    std::string body;
    for (int i = 0; i < 400; ++i) body += block;
    // Paragraphs of many runs are written while they are read.
    std::string runs;
    for (int i = 0; i < 3000; ++i) runs += "a {\\b b}\\tab\\tab{\\i\\f0  c}\\line ";
    // Lines without a format change: runs of text and line breaks.
    std::string lines;
    for (int i = 0; i < 3000; ++i) lines += "line\\line ";
    const std::string note = "{\\super\\chftn}{\\footnote\\pard{\\super\\chftn} A note.\\par}";
    const struct {
        const char* what;
        std::string rtf;
    } kCases[] = {
        {"blocks", head + body + "}"},
        {"blocks, blank paragraphs before the notes", head + body + "\\pard   \\par\\par\\par}"},
        {"blocks, then an internal link", head + body +
                                              "See {\\field{\\*\\fldinst HYPERLINK \\\\l \"_Toc1\"}{\\fldrslt it}}"
                                              "\\par{\\*\\bkmkstart _Toc1}x\\par" +
                                              body + "}"},
        {"a bookmark, then blocks", head + "{\\*\\bkmkstart _GoBack}x\\par" + body + "}"},
        {"blocks, then a table without end", head + body + "\\trowd\\cellx1000\\pard\\intbl open\\cell}"},
        {"blocks, then a failure", head + body + "\\pard\\outlinelevel99999999999 x\\par" + body + "}"},
        {"blocks, then a list failure", head + body + "{\\*\\pn\\pnlvl12}x\\par" + body + "}"},
        {"long paragraphs", head + body + "\\pard " + runs + "\\par\\pard\\ls1\\ilvl0{\\listtext 1.\\tab}" + runs +
                                "\\par\\pard\\outlinelevel1 " + runs + "\\par\\trowd\\cellx1000\\pard\\intbl " + runs +
                                "\\cell\\row\\pard " + runs + note + runs + "\\par" + body + runs + "}"},
        {"a long paragraph of lines", head + "\\pard " + lines + "\\par" + lines + "}"},
        {"a long paragraph, then a failure", head + "\\pard " + runs + "\\outlinelevel99999999999 " + runs + "}"},
        {"a long paragraph with an internal link",
         head + "\\pard " + runs + "{\\field{\\*\\fldinst HYPERLINK \\\\l \"x\"}{\\fldrslt it}}" + runs + "}"},
    };
    for (const auto& c : kCases) ExpectStreamedAsWhole(c.what, c.rtf);
}

// Runs xmllint over files; returns its exit status and messages.
std::pair<int, std::string> Xmllint(const std::string& flags, const std::vector<fs::path>& files, const fs::path& dir) {
    std::string cmd = "xmllint --noout --nonet " + flags;
    for (const auto& f : files) cmd += " '" + f.string() + "'";
    const fs::path messages = dir / "xmllint.txt";
    cmd += " 2> '" + messages.string() + "'";
    const int status = std::system(cmd.c_str());
    return {status, ReadFileBytes(messages)};
}

class XmllintTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::system("xmllint --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "xmllint missing";
        FDir = FTemp.Path();
    }
    // Writes every row as a whole document of `type`; returns the files.
    std::vector<fs::path> WriteDocuments(TDocumentType type) {
        std::vector<fs::path> files;
        int n = 0;
        for (const auto& row : LoadRows(kGolden)) {
            ++n;
            auto c = MakeConverter(row, type, nullptr);
            if (c->ConvertToPlainText()) continue;
            c->OptionsHead().SetAddOuterHTML(true);
            c->OptionsHead().SetMetaOptions({moMetaGenerator, moMetaDate});
            c->OptionsHead().SetDocumentTitle("Row \"" + row.title + "\" & <more>");
            std::string page = c->Convert(row.rtf);
            // A body that ended in an error has no frame: give it one.
            if (page.find("<html") == std::string::npos) page = c->HeadText() + page + c->FootText();
            const fs::path file = FDir / (std::string(EnumName(type)) + "-line" + std::to_string(row.line) + ".xhtml");
            WriteFileAtomic(file, page);
            files.push_back(file);
        }
        return files;
    }
    // Every conversion switched on, as the robustness checks want it.
    static std::unique_ptr<TKWQuenbyXHTML> MakeFullConverter(TDocumentType type) {
        auto c = std::make_unique<TKWQuenbyXHTML>();
        c->SetDocumentType(type);
        c->SetConvertHyperlinks(true);
        c->SetConvertIndent(true);
        c->SetConvertLanguage(true);
        c->SetConvertSpaces(true);
        c->SetConvertEmptyParagraphs(true);
        c->SetConvertTables(true);
        c->SetConvertCellFormats(true);
        c->SetConvertLists(true);
        c->SetConvertHeadings(true);
        c->SetConvertNotes(true);
        c->SetKeepUngroupedFonts(true);
        return c;
    }
    // Writes `page` as `name`; every file must be well-formed, those of
    // XHTML 1.0 Strict and Transitional also valid.
    void AddPage(const std::string& name, TDocumentType type, const std::string& page) {
        const fs::path file = FDir / name;
        WriteFileAtomic(file, page);
        FAll.push_back(file);
        if (type == dtXHTML_10_Strict || type == dtXHTML_10_Transitional) FValid.push_back(file);
    }
    void ExpectWellFormedAndValid() {
        const auto [status, messages] = Xmllint("--loaddtd", FAll, FDir);
        EXPECT_EQ(status, 0) << messages;
        const auto [validStatus, validMessages] = Xmllint("--valid", FValid, FDir);
        EXPECT_EQ(validStatus, 0) << validMessages;
        EXPECT_EQ(validMessages, "");
    }
    test::TTempFolder FTemp;
    fs::path FDir;
    std::vector<fs::path> FAll, FValid;
};

TEST_F(XmllintTest, EveryRowIsWellFormedInEveryXhtmlType) {
    std::vector<fs::path> files;
    for (TDocumentType type :
         {dtXHTML_10_Transitional, dtXHTML_10_Strict, dtXHTML_Basic_10, dtXHTML_MP_10, dtXHTML_11, dtXHTML_20}) {
        auto more = WriteDocuments(type);
        files.insert(files.end(), more.begin(), more.end());
    }
    const auto [status, messages] = Xmllint("--loaddtd", files, FDir);
    EXPECT_EQ(status, 0) << messages;
}

TEST_F(XmllintTest, StrictAndTransitionalRowsValidateAgainstTheDtd) {
    for (TDocumentType type : {dtXHTML_10_Strict, dtXHTML_10_Transitional}) {
        SCOPED_TRACE(EnumName(type));
        const auto [status, messages] = Xmllint("--valid", WriteDocuments(type), FDir);
        EXPECT_EQ(status, 0) << messages;
        EXPECT_EQ(messages, "");
    }
}

// Random mixtures of text, markup characters, raw and escaped bytes, Unicode
// escapes (lone and paired surrogates, 0, U+FFFF), control characters,
// formatting, lists, fields and unbalanced braces (fixed seed: the same
// documents every run). Every one must convert without an error and give a
// well-formed document; in XHTML 1.0 Strict/Transitional a valid one.
TEST_F(XmllintTest, RandomRtfGivesWellFormedAndValidDocuments) {
    static const char* const kWords[] = {
        "\\b ",
        "\\b0 ",
        "\\i ",
        "\\ul ",
        "\\ulnone ",
        "\\strike ",
        "\\cf1 ",
        "\\cf2 ",
        "\\cf9 ",
        "\\cb2 ",
        "\\highlight3 ",
        "\\f0 ",
        "\\f1 ",
        "\\f2 ",
        "\\f3 ",
        "\\f7 ",
        "\\fs24 ",
        "\\fs0 ",
        "\\par ",
        "\\line ",
        "\\tab ",
        "\\pard ",
        "\\qc ",
        "\\qj ",
        "\\qr ",
        "\\li720 ",
        "\\fi-300 ",
        "\\rtlpar ",
        "\\rtlch ",
        "\\super ",
        "\\sub ",
        "\\nosupersub ",
        "\\lang1031 ",
        "\\lang1025 ",
        "\\v ",
        "\\v0 ",
        "\\uc0 ",
        "\\uc2 ",
        "\\plain ",
        "\\bullet ",
        "\\emdash ",
        "\\~ ",
        "\\row ",
        "{\\pntext\\f2\\'b7\\tab}",
        "{\\*\\pn\\pnlvlblt\\pnf2}",
        "{\\*\\pn\\pnlvlbody\\pndec}",
        "{\\field{\\*\\fldinst HYPERLINK \"http://x/?a=1&b=<2>\"}{\\fldrslt link}}",
        "{\\field{\\*\\fldinst HYPERLINK \"q\"}{\\fldrslt q\\par r}}",
        "{\\v hidden}",
        "\\trowd\\cellx100 ",
        "\\clmgf\\cellx200\\clmrg\\cellx300 ",
        "\\intbl ",
        "\\itap2 ",
        "\\itap0 ",
        "\\cell ",
        "\\row ",
        "\\nestcell ",
        "{\\*\\nesttableprops\\trowd\\cellx100\\nestrow}",
        "{\\*\\bkmkstart b1}",
        "{\\*\\bkmkstart _b 2}",
        "{\\field{\\*\\fldinst HYPERLINK \\\\l \"b1\"}{\\fldrslt in}}",
        "{\\field{\\*\\fldinst HYPERLINK \\\\l \"_b 2\"}{\\fldrslt in2}}",
        "\\deleted ",
        "{\\footnote\\pard note\\par two}",
        "{\\*\\footnote\\ftnalt end {\\footnote in}\\par}",
        "\\outlinelevel0 ",
        "\\outlinelevel4 ",
        "\\s1 ",
        "\\ls1\\ilvl0 ",
        "\\ls1\\ilvl3 ",
        "\\ls2\\ilvl1 ",
        "\\ilvl0 ",
        "{\\listtext 1.\\tab}",
        "{\\*\\pn\\pnlvlbody\\pnucrm\\pnstart4}",
        "\\deleted0 ",
        "a",
        "<",
        ">",
        "&",
        "\"",
        "'",
        " ",
        "  ",
        "x y",
        "\xe9",
        "@",
        "http:x",
        "{",
        "}",
    };
    std::mt19937 random(20261212);
    auto pick = [&](std::uint32_t n) { return static_cast<std::uint32_t>(random() % n); };
    for (int n = 0; n < 150; ++n) {
        std::string rtf =
            "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset204 Arial Cyr;}"
            "{\\f2\\fcharset2 Symbol;}{\\f3\\fcharset128 MS Mincho;}}"
            "{\\stylesheet{\\s1 heading 1;}}"
            "{\\*\\listtable{\\list{\\listlevel\\levelnfc4\\levelstartat2}{\\listlevel\\levelnfc23}\\listid7}"
            "{\\list{\\listlevel\\levelnfc23}{\\listlevel\\levelnfc2}\\listid8}}"
            "{\\*\\listoverridetable{\\listoverride\\listid7\\ls1}{\\listoverride\\listid8\\ls2}}"
            "{\\colortbl;\\red0\\green0\\blue255;\\red255\\green0\\blue0;\\red1\\green2\\blue3;}";
        const std::uint32_t parts = 5 + pick(100);
        for (std::uint32_t k = 0; k < parts; ++k) {
            const std::uint32_t kind = pick(10);
            char buf[24];
            if (kind < 6) {
                rtf += kWords[pick(std::size(kWords))];
            } else if (kind == 6) {
                std::snprintf(buf, sizeof buf, "\\'%02x", pick(256));
                rtf += buf;
            } else if (kind == 7) {
                static const int kSpecial[] = {-10179, -8704, 1, 0, -1, -2, 8364, 31};
                const int u = pick(2) ? static_cast<int>(pick(65536)) - 32768 : kSpecial[pick(8)];
                std::snprintf(buf, sizeof buf, "\\u%d?", u);
                rtf += buf;
            } else if (kind == 8) {
                rtf += static_cast<char>(1 + pick(31));
            } else {
                rtf += static_cast<char>(0x80 + pick(128));
            }
        }
        rtf += '}';
        for (TDocumentType type : {dtXHTML_10_Strict, dtXHTML_10_Transitional, dtXHTML_Basic_10, dtXHTML_20}) {
            auto c = MakeFullConverter(type);
            c->SetLogLevel(logError);  // damage warnings are expected here
            c->SetHyperlinkOptions({hoOpenInNewBrowser, hoReplaceEMailLinks});
            c->OnLog = [&](TObject*, TLogLevel level, const std::string& text) {
                if (level >= logError) ADD_FAILURE() << "document " << n << ": " << text << "\n" << rtf;
            };
            AddPage("random" + std::to_string(n) + "." + EnumName(type) + ".xhtml", type, c->Convert(rtf));
        }
    }
    ExpectWellFormedAndValid();
}

// Real-world files (the shared corpus, when present): every file that
// converts gives a well-formed document in the XHTML types, and a valid
// one in XHTML 1.0 Strict and Transitional.
TEST_F(XmllintTest, RealWorldFilesGiveWellFormedAndValidDocuments) {
    const std::vector<fs::path> inputs = test::RtfCorpusFiles();
    if (inputs.empty()) return;
    // Every XML document type.
    for (TDocumentType type :
         {dtXHTML_10_Transitional, dtXHTML_10_Strict, dtXHTML_Basic_10, dtXHTML_MP_10, dtXHTML_11, dtXHTML_20}) {
        for (const auto& input : inputs) {
            const std::string page = MakeFullConverter(type)->Convert(ReadFileBytes(input));
            if (page.empty()) continue;  // not RTF at all: nothing to check
            AddPage(input.stem().string() + "." + EnumName(type) + ".xhtml", type, page);
        }
    }
    ASSERT_FALSE(FAll.empty());
    ExpectWellFormedAndValid();
}

}  // namespace
}  // namespace kl
