// The rtf2xhtml tool, run in-process on real files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "common/FileUtil.h"
#include "converter/tools/FdWriter.h"
#include "converter/tools/InputFile.h"
#include "converter/tools/Rtf2xhtmlTool.h"
#include "testing/TempFolder.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

// Result of one in-process run: the status the tool returned and every byte it wrote to its output
// and log descriptors, read back from the files.
struct ToolRun {
    int status;
    std::string out, err;
};

// Runs the tool as its main() does: standard input from a file descriptor,
// the output and the log to descriptors (files here).
ToolRun RunTool(std::vector<std::string> args, const std::string& input = "") {
    // The folder holds the three files that act as stdin, stdout and stderr; they are read back
    // before it goes out of scope at return.
    test::TTempFolder dir;
    // Write returns the path of the file it created, which is opened at once as the tool's
    // standard input; O_CLOEXEC keeps these descriptors out of any child process.
    const int in = ::open(dir.Write("stdin", input).c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open((dir / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = ::open((dir / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    int status;
    {
        // The writers live in their own block so they are destroyed before the descriptors are
        // closed and the files read back.
        TFdWriter outWriter(out), errWriter(err);
        status = RunRtf2Xhtml(args, in, outWriter, errWriter);
    }
    // Closed only after the writers' block has ended, so the files hold all that the run wrote.
    for (const int fd : {in, out, err}) ::close(fd);
    return {status, ReadFileBytes(dir / "stdout"), ReadFileBytes(dir / "stderr")};
}

TEST(Rtf2Xhtml, ConvertsStandardInputWithOptions) {
    // Options come both as "--set Name=Value" and as "--set=Name=Value"; the HyperlinkList value
    // itself holds "=", and the expected link shows it is kept whole as the value.
    const auto r = RunTool({"--set", "OptionsHead.AddOuterHTML=false", "--set=DocumentType=dtXHTML_10_Transitional",
                            "--set", "ConvertHyperlinks=true", "--set", "HyperlinkOptions=[hoUseHyperlinkList]",
                            "--set", "HyperlinkList=Home page=index.html"},
                           "{\\rtf1{\\colortbl;\\red0\\green0\\blue255;}\\cf1\\ul Home page}");
    EXPECT_EQ(r.status, 0) << r.err;
    // With the outer HTML off only the body paragraph is left, indented and ended with CR LF; the
    // text "Home page" matches the list entry and becomes a link to index.html.
    EXPECT_EQ(r.out, "    <p>\r\n      <a href=\"index.html\">Home page</a>\r\n    </p>\r\n");
}

TEST(Rtf2Xhtml, WritesUtf8) {
    const auto plain = RunTool({"--set", "ConvertToPlainText=true"}, "{\\rtf1 caf\\'e9 \\'80}");
    // The escaped bytes \'e9 and \'80 come out as multibyte UTF-8, and plain-text mode still ends
    // the line with CR LF.
    EXPECT_EQ(plain.out, "caf\xc3\xa9 \xe2\x82\xac\r\n");
    // Head tags given in UTF-8 must reach the page unchanged.
    const auto page = RunTool({"--set", "OptionsHead.HeadTags=<meta name=\"x\" content=\"\xc3\xa9\" />"}, "{\\rtf1 x}");
    EXPECT_NE(page.out.find("<meta name=\"x\" content=\"\xc3\xa9\" />"), std::string::npos) << page.out;
}

TEST(Rtf2Xhtml, ReadsAFileAndWrapsByDefault) {
    test::TTempFolder dir;
    // A path argument replaces standard input as the source.
    const auto r = RunTool({dir.Write("letter.rtf", "{\\rtf1 x}")});
    EXPECT_EQ(r.status, 0);
    // With no options the whole page is written: the XML declaration first, and the closing html
    // tag last with no line ending after it.
    EXPECT_TRUE(r.out.starts_with("<?xml version=\"1.0\"?>\r\n"));
    EXPECT_TRUE(r.out.ends_with("  </body>\r\n</html>"));
    // Information lines only when asked for.
    EXPECT_EQ(r.err, "");
    // The same file is given again, so --verbose may change only the log and never the output.
    const auto verbose = RunTool({"--verbose", (dir.Path() / "letter.rtf").string()});
    EXPECT_EQ(verbose.out, r.out);
    EXPECT_NE(verbose.err.find("logInfo: Start wrapping"), std::string::npos);
}

// A full disk: status 1 and the system's reason, not a silent success.
// Regular files are read one way, everything else another: both give the
// bytes as they are.
TEST(Rtf2Xhtml, ReadsFilesOfEveryKind) {
    test::TTempFolder dir;
    // An escaped byte plus 100000 plain bytes, more than a pipe usually buffers, so the FIFO
    // writer blocks until the tool has read its way through.
    const std::string body = "{\\rtf1 caf\\'e9\\par " + std::string(100000, 'x') + "}";
    const fs::path fifo = dir.Path() / "pipe.rtf";
    // A FIFO is not a regular file, so it takes the other read path than plain.rtf.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for writing blocks until a reader opens it, so the writer runs on its own
    // thread while RunTool reads; join waits for it to finish.
    std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << body; });
    const auto piped = RunTool({"--set", "OptionsHead.AddOuterHTML=false", fifo.string()});
    writer.join();
    const auto plain = RunTool({"--set", "OptionsHead.AddOuterHTML=false", dir.Write("plain.rtf", body)});
    EXPECT_EQ(plain.status, 0) << plain.err;
    // Both read paths must give the same bytes, so the two outputs have to match exactly.
    EXPECT_EQ(piped.out, plain.out);
    EXPECT_NE(plain.out.find("caf&#233;"), std::string::npos);
    EXPECT_NE(plain.out.find(std::string(100000, 'x')), std::string::npos);
    // An empty file reads without error but fails the header check, and that gives status 1.
    const auto empty = RunTool({dir.Write("empty.rtf", "")});
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(empty.err, "logError: No RTF header found: the text is empty\n");
}

// Another program cutting the input short while it is read must not end the
// process with SIGBUS; the lost part reads as zero bytes, and the reader
// learns of it. A second file open at once is read, not mapped.
TEST(InputFile, AFileCutShortWhileReadIsReportedNotACrash) {
    test::TTempFolder dir;
    // Five pages plus the header and brace, so the view spans far more than the one page that
    // survives the truncation below.
    const std::string body = "{\\rtf1 " + std::string(5 * 4096, 'x') + "}";
    const std::string path = dir.Write("shrinks.rtf", body);
    // The first file opened is mapped; Bytes gives a view over it, and that view is kept across
    // the truncation.
    TInputFile input(path);
    ASSERT_EQ(input.Bytes().size(), body.size());
    EXPECT_FALSE(input.Changed());
    {
        // Opened while input is still open, so it is read rather than mapped, and it must still
        // give its exact bytes.
        TInputFile second(dir.Write("other.rtf", "{\\rtf1 other}"));
        EXPECT_EQ(second.Bytes(), "{\\rtf1 other}");
    }
    // Cuts the file to one page while the first view is still live.
    ASSERT_EQ(::truncate(path.c_str(), 4096), 0);
    const std::string_view bytes = input.Bytes();
    // The first page is untouched; the fourth page, now past the end, reads as zeros instead of
    // raising SIGBUS, and Changed reports the cut.
    EXPECT_EQ(bytes.substr(0, 4096), std::string_view(body).substr(0, 4096));
    EXPECT_EQ(bytes.substr(3 * 4096, 4096), std::string(4096, '\0'));
    EXPECT_TRUE(input.Changed());
}

TEST(Rtf2Xhtml, AFailedWriteGivesStatusOneAndTheSystemsMessage) {
    // Every write to /dev/full fails with "No space left on device", which gives a real write
    // error; systems without it skip the test.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    test::TTempFolder dir;
    const int in = ::open(dir.Write("in.rtf", "{\\rtf1 x}").c_str(), O_RDONLY | O_CLOEXEC);
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    const int log = ::open((dir / "log").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    {
        TFdWriter out(full), err(log);
        // A conversion and --help both write to the full device, so each must return 1.
        EXPECT_EQ(RunRtf2Xhtml({}, in, out, err), 1);
        EXPECT_EQ(RunRtf2Xhtml({"--help"}, in, out, err), 1);
    }
    for (const int fd : {in, full, log}) ::close(fd);
    // The message ends with the system's own text for the failed write.
    EXPECT_EQ(ReadFileBytes(dir / "log"), "rtf2xhtml: cannot write the output: No space left on device\n");
}

TEST(Rtf2Xhtml, FailuresGiveStatusOne) {
    // Each case gives the arguments, the standard input and the exact log line; a null err means
    // the wording comes from the system, so only the path is looked for.
    static const struct {
        std::vector<std::string> args;
        const char* input;
        const char* err;
    } kCases[] = {
        {{},
         "not rtf",
         "logError: No RTF header found: the text starts with \"not rtf\" at byte 0, not with \"{\\rtf\"\n"},
        {{"--set", "Nope=1"}, "{\\rtf1}", "rtf2xhtml: Unknown option \"Nope\"\n"},
        {{"--set"}, "", "rtf2xhtml: --set needs Name=Value\n"},
        {{"--set", "ConvertSpaces"}, "", "rtf2xhtml: --set needs Name=Value, not \"ConvertSpaces\"\n"},
        {{"--frobnicate"}, "", "rtf2xhtml: Unknown argument \"--frobnicate\" (try --help)\n"},
        {{"a.rtf", "b.rtf"}, "", "rtf2xhtml: Only one input file may be given\n"},
        {{"/nonexistent/file.rtf"}, "", nullptr},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.input);
        const auto r = RunTool(k.args, k.input);
        EXPECT_EQ(r.status, 1);
        if (k.err) {
            EXPECT_EQ(r.err, k.err);
        } else {
            EXPECT_NE(r.err.find("/nonexistent/file.rtf"), std::string::npos) << r.err;
        }
    }
}

// The tool switches on what the component leaves off by default.
TEST(Rtf2Xhtml, ConvertsTablesUnlessTurnedOff) {
    // One row with one cell: the tool switches table conversion on, so the run with no extra
    // option must give a table.
    const std::string rtf = "{\\rtf1\\trowd\\cellx100\\pard\\intbl A\\cell\\row}";
    const auto on = RunTool({"--set", "OptionsHead.AddOuterHTML=false"}, rtf);
    EXPECT_NE(on.out.find("<table>"), std::string::npos) << on.out;
    const auto off = RunTool({"--set", "OptionsHead.AddOuterHTML=false", "--set", "ConvertTables=false"}, rtf);
    EXPECT_EQ(off.out.find("<table>"), std::string::npos) << off.out;
}

TEST(Rtf2Xhtml, HelpListsOptions) {
    // Options set before --help are listed with their current values, so the listing shows
    // DocumentType as set here.
    const auto r = RunTool({"--set", "DocumentType=dtXHTML_11", "--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Usage: rtf2xhtml"), std::string::npos);
    EXPECT_NE(r.out.find("DocumentType (TDocumentType) = dtXHTML_11"), std::string::npos);
}

}  // namespace
}  // namespace kl
