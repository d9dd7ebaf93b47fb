/*
 * Checks the RTF reader by parsing RTF into a document tree and comparing a text dump of that
 * tree, followed by the warning and error log, with expected text. Golden cases come from a data
 * file that LoadGolden splits into title, option settings, RTF and expected text, and Diff marks
 * the differing lines when a case fails. Other tests run whole conversions through TKWQuenbyXHTML
 * to check failure messages, damage warnings with their byte offsets, time and output-size bounds
 * on hostile input, progress reports, and pictures handed to a recording adapter. CollectLog has
 * to be called on a converter before it runs, or no lines are captured.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "TreeDump.h"
#include "common/FileUtil.h"
#include "converter/Converter.h"
#include "converter/OptionNames.h"
#include "converter/document/DocumentBuilder.h"
#include "converter/rtf/RtfReader.h"
#include "testing/BuilderOptions.h"
#include "testing/RtfCorpus.h"

namespace kl {
namespace {

// Folder of test data, fixed at build time by the macro.
const std::filesystem::path kData = KL_CONVERTER_TEST_DATA;

// Collects log lines at warning level and above as "warning: ..."/"error: ...".
void CollectLog(TQxBase& converter, std::string& log) {
    // Warning is the lowest level passed on, so information lines never reach the log string.
    converter.SetLogLevel(logWarning);
    // The handler holds log by reference, so the string must outlive every run of this converter.
    converter.OnLog = [&log](TObject*, TLogLevel level, const std::string& text) {
        log += (level == logWarning ? "warning: " : "error: ") + text + "\n";
    };
}

// Reads `rtf` into a fresh tree and returns the tree dump followed by the log.
std::string ReadToTree(TQxBase& converter, std::string_view rtf) {
    std::string log;
    CollectLog(converter, log);
    // The writer builds the tree and is shared with the reader, so the tree outlives the reader's
    // block and can still be dumped.
    auto writer = std::make_shared<TQxWriter>(converter);
    // A thrown failure becomes one "error:" line after the dump, so a case can expect the tree
    // built so far followed by its error.
    try {
        TQxReader reader(converter, writer);
        reader.Parse(rtf);
    } catch (const std::exception& e) {
        log += std::string("error: ") + e.what() + "\n";
    }
    return test::DumpTree(*writer->GetDocument()) + log;
}

// --- golden cases --------------------------------------------------------
//
// reader-golden.txt: "=== title" starts a case; "set Name=Value" lines set
// converter options; "@file name" reads the RTF from tests/data/name, other
// lines until "---" are the RTF (joined with LF); the lines after "---" are
// the expected tree dump and log. Lines starting with "#" before a case are
// comments.

struct TGoldenCase {
    std::string title;
    // Line of the case's "===" header, used in the trace message.
    int line = 0;
    // Option settings in file order; they are applied by name in that order.
    std::vector<std::pair<std::string, std::string>> settings;
    std::string rtf;
    std::string expected;
};

std::vector<TGoldenCase> LoadGolden(const std::filesystem::path& path) {
    std::vector<TGoldenCase> cases;
    std::ifstream in(path);
    std::string line;
    int number = 0;
    // kNone until the first "===", so any lines before it, such as "#" comments, are dropped.
    enum { kNone, kInput, kExpected } part = kNone;
    std::vector<std::string> rtfLines;
    // Closes the current case: its RTF lines are joined with LF, with no newline after the last
    // one, and blank lines at the end of expected are trimmed down to one "\n", so "P\n\n\n"
    // becomes "P\n".
    auto finish = [&] {
        // Nothing to close before the first case.
        if (cases.empty() || part == kNone) return;
        TGoldenCase& c = cases.back();
        for (std::size_t i = 0; i < rtfLines.size(); ++i) c.rtf += (i ? "\n" : "") + rtfLines[i];
        while (!c.expected.empty() && c.expected.ends_with("\n\n")) c.expected.pop_back();
        rtfLines.clear();
    };
    while (std::getline(in, line)) {
        ++number;
        if (line.starts_with("=== ")) {
            finish();
            cases.push_back({line.substr(4), number, {}, {}, {}});
            part = kInput;
        } else if (part == kInput && line == "---") {
            part = kExpected;
        } else if (part == kInput && line.starts_with("set ")) {
            // Only the first "=" splits, so a value may itself hold "=".
            const auto eq = line.find('=');
            cases.back().settings.emplace_back(line.substr(4, eq - 4), line.substr(eq + 1));
        } else if (part == kInput && line.starts_with("@file ")) {
            // A file's whole content counts as one RTF line, so more lines may still follow it.
            rtfLines.push_back(ReadFileBytes(kData / line.substr(6)));
        } else if (part == kInput) {
            rtfLines.push_back(line);
        } else if (part == kExpected) {
            // Every line after "---", blank ones too, goes into expected until the next "===".
            cases.back().expected += line + "\n";
        }
    }
    // The last case has no "===" after it, so it is closed here.
    finish();
    return cases;
}

// Expected and actual side by side, line by line, the differing ones marked.
std::string Diff(const std::string& expected, const std::string& actual) {
    auto split = [](const std::string& text) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    };
    const auto e = split(expected);
    const auto a = split(actual);
    std::string out;
    // Runs to the longer of the two texts; a line present on one side only is shown from that side
    // alone.
    for (std::size_t i = 0; i < std::max(e.size(), a.size()); ++i) {
        const std::string* el = i < e.size() ? &e[i] : nullptr;
        const std::string* al = i < a.size() ? &a[i] : nullptr;
        // Equal lines are shown with three spaces; a differing pair shows " - " expected, then " +
        // " actual.
        if (el && al && *el == *al) {
            out += "   " + *el + "\n";
            continue;
        }
        if (el) out += " - " + *el + "\n";
        if (al) out += " + " + *al + "\n";
    }
    return out;
}

TEST(QxReaderGolden, CasesMatchTheirExpectedTrees) {
    const auto cases = LoadGolden(kData / "reader-golden.txt");
    // Eleven or more cases are required, so an unreadable or unparsed golden file fails here
    // instead of passing with no cases.
    ASSERT_GT(cases.size(), 10u) << "golden file missing or unreadable";
    for (const auto& c : cases) {
        SCOPED_TRACE("reader-golden.txt:" + std::to_string(c.line) + ": " + c.title);
        // A fresh converter for each case, so settings from one case never carry into the next.
        TKWQuenbyXHTML converter;
        for (const auto& [name, value] : c.settings) SetOptionByName(converter, name, value);
        const std::string actual = ReadToTree(converter, c.rtf);
        EXPECT_EQ(actual, c.expected) << "diff (- expected, + actual):\n" << Diff(c.expected, actual);
    }
}

// --- failure messages, through the whole conversion run ----------------------

class TRecordingPictureAdapter : public IQxPictureAdapter {
public:
    // Filled in by the reader before the picture data; tests read it after the run.
    TQxPictureProperties& GetPictureProperties() override { return FProps; }
    // The byte buffer is cleared at each start, so FBytes holds only the most recent picture.
    void BeginPicture() override {
        ++FBegun;
        FBytes.clear();
    }
    void AddByte(std::uint8_t value) override { FBytes.push_back(value); }
    void EndPicture() override { ++FEnded; }
    // The name counts ended pictures, so the first picture gives pic1.png.
    std::string GetHtml() override { return "<img src=\"pic" + std::to_string(FEnded) + ".png\" />"; }

    TQxPictureProperties FProps;
    std::vector<std::uint8_t> FBytes;
    // Counters let tests check that a picture was started and finished exactly once, or not at
    // all.
    int FBegun = 0;
    int FEnded = 0;
};

TEST(QxReaderFailures, EachFailureEndsTheRunWithItsMessage) {
    static const struct {
        const char* title;
        std::string rtf;
        bool pictures;
        bool adapter;
        const char* message;
    } kCases[] = {
        {"pictures without an adapter", "{\\rtf1 {\\pict\\pngblip 00}}", true, false,
         "Property TQxBase.PictureAdapter is not assigned"},
        {"picture data that is not hex", "{\\rtf1 {\\pict\\pngblip 0g}}", true, true,
         "'$0g' is not a valid integer value"},
        {"no RTF header", "{\\RTF1 x}", false, false,
         "No RTF header found: the text starts with \"{\\RTF1 x}\" at byte 0, not with \"{\\rtf\""},
        {"header after blanks", " \r\n{\\rtf1 x}", false, false,
         "No RTF header found: \"{\\rtf\" comes at byte 3, not at the start"},
        {"empty text", "", false, false, "No RTF header found: the text is empty"},
        {"binary text", std::string("\x89PNG\r\n\x1a\n", 8), false, false,
         "No RTF header found: the text starts with \"\\x89PNG\\x0D\\x0A\\x1A\\x0A\" at byte 0, not with \"{\\rtf\""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.title);
        TKWQuenbyXHTML converter;
        std::string log;
        CollectLog(converter, log);
        converter.SetConvertPictures(c.pictures);
        if (c.adapter) converter.SetPictureAdapter(std::make_shared<TRecordingPictureAdapter>());
        (void)converter.Convert(c.rtf);
        EXPECT_EQ(log, std::string("error: ") + c.message + "\n");
    }
}

// Damage keeps the document: clamped numbers, hex escapes kept as text, text
// of groups too deep to save; each logged with its byte offset.
TEST(QxReaderDamage, DamagedControlWordsKeepTheDocumentAndWarnWhere) {
    // Offsets count from zero: "{\rtf1 " is seven bytes, so a control word right after it is at
    // byte 7; font sizes are halved in the dump, so 2147483647 shows as 1073741823.
    static const struct {
        const char* title;
        std::string rtf;
        const char* expected;
    } kCases[] = {
        {"font size beyond 32 bits", "{\\rtf1 \\fs3000000000 x}",
         "P\n  \"x\" size=1073741823\n"
         "warning: Damaged RTF at byte 7: \\fs3000000000 is out of range; read as 2147483647\n"},
        {"indent beyond 32 bits", "{\\rtf1 \\li-2147483649 x}",
         "P\n  \"x\"\n"
         "warning: Damaged RTF at byte 7: \\li-2147483649 is out of range; read as -2147483648\n"},
        {"more digits than 64 bits", "{\\rtf1 a\\fs99999999999999999999999 b}",
         "P\n  \"a\"\n  \"b\" size=1073741823\n"
         "warning: Damaged RTF at byte 8: \\fs99999999999999999999999 is out of range; read as 2147483647\n"},
        {"unicode beyond 16 bits", "{\\rtf1 \\u3000000000?x}",
         "P\n  \"\\uFFFFx\"\n"
         "warning: Damaged RTF at byte 7: \\u3000000000 is out of range; read as 65535\n"},
        {"hex escape that is not hex", "{\\rtf1 a\\'zzb}",
         "P\n  \"a\\\\'zzb\"\n"
         "warning: Damaged RTF at byte 8: Hex escape \\'zz is not hexadecimal; kept as text\n"},
        {"list level above 11", "{\\rtf1 {\\*\\pn\\pnlvl12 x}}",
         "P list=11\n"
         "warning: Damaged RTF at byte 13: \\pnlvl12 is out of range; read as 11\n"},
        {"list level below 0", "{\\rtf1 {\\*\\pn\\pnlvl-1 x}}",
         "P list=0\n"
         "warning: Damaged RTF at byte 13: \\pnlvl-1 is out of range; read as 0\n"},
        {"nesting deeper than the group limit",
         "{\\rtf1 " + std::string(5000, '{') + "\\b a{\\i\\fs40 b}" + std::string(5000, '}') + "c}",
         "P\n  \"abc\"\n"
         "warning: Damaged RTF at byte 4102: Groups nested deeper than 4096; their text keeps the formatting of "
         "the group around them\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.title);
        TKWQuenbyXHTML converter;
        // In the nesting case the outer group is depth 1, so the brace at byte 7 + 4095 = 4102 is
        // the one that makes depth 4097, past the limit.
        EXPECT_EQ(ReadToTree(converter, c.rtf), c.expected);
    }
}

TEST(QxReaderDamage, ThePictureMappingModeIsClampedToItsRange) {
    TKWQuenbyXHTML converter;
    std::string log;
    CollectLog(converter, log);
    converter.SetConvertPictures(true);
    auto adapter = std::make_shared<TRecordingPictureAdapter>();
    converter.SetPictureAdapter(adapter);
    // Offset 13 is where \wmetafile9 begins after "{\rtf1 {\pict"; the picture is still delivered,
    // as pic1.png, after the warning.
    const std::string out = converter.Convert("{\\rtf1 {\\pict\\wmetafile9 00}}");
    EXPECT_EQ(adapter->FProps.MappingMode, 8);
    EXPECT_NE(out.find("pic1.png"), std::string::npos);
    EXPECT_EQ(log, "warning: Damaged RTF at byte 13: \\wmetafile9 is out of range; read as 8\n");
}

TEST(QxReaderDamage, RepeatedDamageIsListedAHundredTimes) {
    std::string rtf = "{\\rtf1 ";
    // A thousand bad hex escapes of four bytes each, starting at byte 7.
    for (int i = 0; i < 1000; ++i) rtf += "\\'zz";
    TKWQuenbyXHTML converter;
    std::string log;
    CollectLog(converter, log);
    (void)converter.Convert(rtf + "}");
    // One hundred listed warnings plus one summary line; 407 = 7 + 100 × 4 is where the 101st
    // escape begins.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 101);
    EXPECT_NE(log.find("warning: Damaged RTF: more damage after byte 407 is not listed\n"), std::string::npos) << log;
}

TEST(QxReaderFailures, ValuesAtThe32BitLimitsAreAccepted) {
    TKWQuenbyXHTML converter;
    // Exactly the 32-bit limits are in range: no warning, and the size shows 2147483647 halved,
    // 1073741823.
    EXPECT_EQ(ReadToTree(converter, "{\\rtf1 \\fs2147483647\\li-2147483648 x}"), "P\n  \"x\" size=1073741823\n");
}

// --- hostile input: every one ends quickly, with a clean result or one error --

TEST(QxReaderHostile, BoundedInputsFinishWithoutCrashing) {
    const std::string big(2'000'000, 'x');
    static const struct {
        const char* title;
        std::string rtf;
    } kCases[] = {
        {"a million opening braces", "{\\rtf1 " + std::string(1'000'000, '{')},
        {"a million closing braces", "{\\rtf1 " + std::string(1'000'000, '}')},
        {"huge number in a control word", "{\\rtf1 \\fs" + std::string(1'000'000, '9') + " x}"},
        {"huge keyword", "{\\rtf1 \\" + std::string(1'000'000, 'a') + " x}"},
        {"truncated inside a group", "{\\rtf1 {\\b bold"},
        {"truncated after a backslash", "{\\rtf1 x\\"},
        {"hex escape at the end", "{\\rtf1 x\\'"},
        {"hex escape with one digit at the end", "{\\rtf1 x\\'4"},
        {"bin with a huge length", "{\\rtf1 \\bin999999999999 abc}"},
        {"bin with an overflowing length", "{\\rtf1 \\bin99999999999999999999999 abc}"},
        {"binary garbage",
         [] {
             std::string s = "{\\rtf1 ";
             // The multiplier is odd, so the byte values run through all 256 before repeating.
             for (unsigned i = 0; i < 300000; ++i) s += static_cast<char>((i * 7919u) % 256u);
             return s;
         }()},
        {"unicode skip count huge", "{\\rtf1 \\uc2147483647\\u8364 abc}"},
        {"many fonts",
         [] {
             std::string s = "{\\rtf1 {\\fonttbl";
             for (int i = 0; i < 100000; ++i) s += "{\\f" + std::to_string(i) + " F;}";
             return s + "}\\f99999 x}";
         }()},
        {"many colours", "{\\rtf1 {\\colortbl" + std::string(1'000'000, ';') + "}\\cf999999 x}"},
        {"many paragraphs",
         [] {
             std::string s = "{\\rtf1 ";
             for (int i = 0; i < 200000; ++i) s += "\\par ";
             return s + "}";
         }()},
        {"plain text", "{\\rtf1 " + big + "}"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.title);
        // Each input runs once with default options and once with the builder test options.
        for (const bool builder : {false, true}) {
            TKWQuenbyXHTML converter;
            if (builder) test::UseBuilderOptions(converter);
            std::string log;
            CollectLog(converter, log);
            const auto start = std::chrono::steady_clock::now();
            const std::string out = converter.Convert(c.rtf);
            const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // Linear work finishes in a second or two; this only catches a
            // runaway (quadratic or endless) reading, however loaded the machine.
            EXPECT_LT(seconds, 120.0);
            // Output may grow at most forty times the input, plus a fixed 4096 bytes for short
            // inputs.
            EXPECT_LT(out.size(), 40 * c.rtf.size() + 4096);
        }
    }
}

// --- progress ---------------------------------------------------------------------

TEST(QxReaderProgress, ReportsAboutTenTimesAndStopsWhenAsked) {
    std::string rtf = "{\\rtf1 ";
    // A hundred words give the reader enough input for about ten progress reports.
    for (int i = 0; i < 100; ++i) rtf += "word" + std::to_string(i) + " ";
    rtf += "}";
    static const struct {
        int stopAt;  // position whose report answers false; -1 never
        bool stopped;
    } kCases[] = {{-1, false}, {0, false}, {10, true}, {50, true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.stopAt);
        TKWQuenbyXHTML converter;
        std::vector<int> positions;
        std::string sender;
        // Records each reported position and its sender; answering false at stopAt asks the reader
        // to stop.
        converter.OnProgress = [&](TObject* s, int position, bool& allowContinue) {
            sender = s->ClassName();
            positions.push_back(position);
            if (position == c.stopAt) allowContinue = false;
        };
        const std::string tree = ReadToTree(converter, rtf);
        EXPECT_EQ(sender, "TQxReader");
        // The stopAt 0 case expects no stop, so an answer of false to the very first report, at
        // position 0, does not end the reading.
        EXPECT_EQ(positions.front(), 0);
        EXPECT_LE(positions.size(), 12u);
        // A stopped read lacks the last word yet logs no error; the dump keeps the text read so
        // far.
        EXPECT_EQ(tree.find("word99") == std::string::npos, c.stopped) << tree;
        EXPECT_EQ(tree.find("error"), std::string::npos);
        if (c.stopped) {
            // The last report is the one that asked to stop, and the converter records the abort.
            EXPECT_EQ(positions.back(), c.stopAt);
            EXPECT_TRUE(converter.Aborted());
        } else {
            EXPECT_GE(positions.size(), 10u);
        }
    }
}

// --- pictures -------------------------------------------------------------------

TEST(QxReaderPictures, PictureGoesThroughTheAdapter) {
    TKWQuenbyXHTML converter;
    auto adapter = std::make_shared<TRecordingPictureAdapter>();
    converter.SetPictureAdapter(adapter);
    const std::string rtf =
        "{\\rtf1 before{\\pict\\pngblip\\picw64\\pich32\\picwgoal960\\pichgoal480\n"
        "89504e47\r\n0D0a}after}";
    // Pictures are off by default: the group is skipped and the adapter is never called.
    EXPECT_EQ(ReadToTree(converter, rtf), "P\n  \"beforeafter\"\n");  // pictures off: dropped
    EXPECT_EQ(adapter->FBegun, 0);

    converter.SetConvertPictures(true);
    // Hex digits in either case are read across LF and CR LF into six bytes; the adapter's HTML
    // comes back as one run marked enc between the text around it.
    EXPECT_EQ(ReadToTree(converter, rtf), "P\n  \"before\"\n  \"<img src=\\\"pic1.png\\\" />\" enc\n  \"after\"\n");
    EXPECT_EQ(adapter->FBegun, 1);
    EXPECT_EQ(adapter->FEnded, 1);
    EXPECT_EQ(adapter->FBytes, (std::vector<std::uint8_t>{0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a}));
    // pngblip gives type 2; picw, pich and the goal sizes pass through as given.
    EXPECT_EQ(adapter->FProps.PictureType, 2);
    EXPECT_EQ(adapter->FProps.Width, 64);
    EXPECT_EQ(adapter->FProps.Height, 32);
    EXPECT_EQ(adapter->FProps.GoalWidth, 960);
    EXPECT_EQ(adapter->FProps.GoalHeight, 480);
}

TEST(QxReaderPictures, WordProcessorPictureIsReadOnceNotAlsoItsFallbackCopy) {
    TKWQuenbyXHTML converter;
    auto adapter = std::make_shared<TRecordingPictureAdapter>();
    converter.SetPictureAdapter(adapter);
    converter.SetConvertPictures(true);
    const std::string tree = ReadToTree(converter, ReadFileBytes(kData / "picture.rtf"));
    // This file yields exactly one picture to the adapter, of 69 bytes.
    EXPECT_EQ(adapter->FBegun, 1);
    EXPECT_EQ(adapter->FProps.PictureType, 2);
    ASSERT_EQ(adapter->FBytes.size(), 69u);
    EXPECT_EQ(adapter->FBytes[1], 'P');
    EXPECT_EQ(adapter->FBytes.back(), 0x82);
    EXPECT_NE(tree.find("\"<img src=\\\"pic1.png\\\" />\" enc"), std::string::npos) << tree;
}

// --- the keyword table -------------------------------------------------------------

TEST(QxReaderKeywords, ControlSymbolsAndWordEndings) {
    // A null tree means the shared expectation below, where both \tab and \cell come out as the
    // tab string.
    static const struct {
        const char* rtf;
        const char* tree;
    } kCases[] = {
        {"{\\rtf1 \\{\\}\\\\\\~x}", "P\n  \"{}\\\\\\u00A0x\"\n"},
        {"{\\rtf1 \\ldblquote q\\rdblquote \\lquote \\rquote \\emdash\\endash\\emspace\\enspace}",
         "P\n  \"\\\"q\\\"''--  \"\n"},
        {"{\\rtf1 a\\\nb\\\rc}", "P\n  \"a\"\nP\n  \"b\"\nP\n  \"c\"\n"},
        {"{\\rtf1 \\b1x\\b0 y}", "P\n  \"x\" b\n  \"y\"\n"},
        {"{\\rtf1 \\bold x}", "P\n  \"x\"\n"},  // unknown word, then text
        {"{\\rtf1 \\B x}", "P\n  \"x\"\n"},     // capitals: an unknown word
        {"{\\rtf1 \\b-x}", "P\n  \"x\" b\n"},   // sign without digits
        {"{\\rtf1 a\\tab b\\cell c}", nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.rtf);
        TKWQuenbyXHTML converter;
        // "|" makes tabs visible in the dump.
        converter.SetTabString("|");
        const std::string tree = ReadToTree(converter, c.rtf);
        if (c.tree) {
            EXPECT_EQ(tree, c.tree);
        } else {
            EXPECT_EQ(tree, "P\n  \"a\"\n  \"|\" enc\n  \"b\"\n  \"|\" enc\n  \"c\"\n");
        }
    }
}

// Skipped data is passed over eight bytes at a time: whatever the length and
// wherever the next control character falls, it ends the skip there.
TEST(QxReaderKeywords, SkippedDataEndsAtItsControlCharacter) {
    // Lengths 0 to 19 cover every remainder modulo eight, and n % 9 zeros move where the data ends
    // within each eight-byte step.
    for (std::size_t n = 0; n < 20; ++n) {
        for (const char* next : {"}", "{}}", "\\par}"}) {
            SCOPED_TRACE(std::to_string(n) + next);
            const std::string data = std::string(n, 'a') + "\n" + std::string(n % 9, '0');
            // The same data sits first in an unknown starred destination, then as picture data
            // with pictures off; both groups are skipped whole, so only "xyz" is left.
            const std::string rtf = "{\\rtf1 x{\\*\\unknown " + data + next + "y{\\pict\\pngblip " + data + "}z}";
            TKWQuenbyXHTML converter;
            const std::string tree = ReadToTree(converter, rtf);
            EXPECT_EQ(tree, "P\n  \"xyz\"\n");
        }
    }
}

// --- real-world files -----------------------------------------------------------------

TEST(QxReaderCorpus, EveryCorpusFileConvertsWithoutCrashing) {
    // The corpus may be empty; then the loop runs zero times and the last check is skipped.
    const auto corpus = test::RtfCorpusFiles();
    int files = 0;
    for (const auto& path : corpus) {
        SCOPED_TRACE(path.filename().string());
        const std::string rtf = ReadFileBytes(path);
        for (const bool builder : {false, true}) {
            TKWQuenbyXHTML converter;
            if (builder) test::UseBuilderOptions(converter);
            std::string log;
            CollectLog(converter, log);
            (void)converter.Convert(rtf);
            // Real files may warn about fonts, but every one with a header reads through.
            if (rtf.starts_with("{\\rtf")) {
                EXPECT_EQ(log.find("error:"), std::string::npos) << log;
            }
        }
        ++files;
    }
    if (!corpus.empty()) {
        EXPECT_GT(files, 0);
    }
}

}  // namespace
}  // namespace kl
