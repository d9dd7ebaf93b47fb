// Stale temporary files in the output folder: which names are ours, and
// that only those go.
#include <gtest/gtest.h>

#include <algorithm>

#include "builder/site/OutputFolder.h"
#include "common/DurableFile.h"
#include "testing/TempFolder.h"

namespace kl {
namespace {

// The table expects a temporary name to be a dot, a non-empty name, a dot, then exactly ten
// lower-case hex digits. The 255-byte base name goes through TemporaryFileName, so even the
// longest name that the writer builds must still be recognised.
TEST(OutputFolderTest, TemporaryNamesAreOnlyThoseOurWriterMakes) {
    static const struct {
        std::string name;
        bool temporary;
    } kCases[] = {
        {".index.html.0123456789", true},
        {".index.html.abcdef0123", true},
        {TemporaryFileName(std::string(255, 'p'), "0123456789"), true},
        {"index.html", false},
        {".htaccess", false},
        {"index.html.0123456789", false},    // not hidden
        {".index.html.ABCDEF0123", false},   // upper-case digits
        {".index.html.012345678", false},    // nine digits
        {".index.html.0123456789a", false},  // eleven digits
        {".index.html.01234567xz", false},   // not hex
        {"..0123456789", false},             // no name
        {"page13.html.tmp1234", false},      // someone else's pattern
    };
    for (const auto& c : kCases) {
        // Failures are labelled with the name being checked, because one loop covers every row.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsTemporaryFileName(c.name), c.temporary);
    }
}

TEST(OutputFolderTest, RemovesStaleTemporaryFilesOnly) {
    test::TTempFolder dir;
    const std::string folder = dir.Path().string() + "/";
    for (const char* name : {".a.html.0123456789", ".NEWS-atom.xml.abcdefabcd", ".page.html.1111111111", "a.html",
                             ".htaccess", "keep.tmp"})
        dir.Write(name, "x");
    // A directory and a symlink are given names in the temporary pattern, so the test can check
    // that matching the name alone is not enough.
    std::filesystem::create_directory(dir.Path() / ".folder.html.2222222222");
    std::filesystem::create_symlink("/etc/hostname", dir.Path() / ".link.html.3333333333");

    // Only .a.html.0123456789 and .NEWS-atom.xml.abcdefabcd may go, which makes the count 2.
    // .page.html.1111111111 matches the pattern but stays because it is in the keep list. The
    // directory and the symlink stay too, as the listing below expects.
    EXPECT_EQ(RemoveStaleTemporaryFiles(folder, {".page.html.1111111111"}), 2u);
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) left.push_back(e.path().filename());
    // directory_iterator gives no set order, so the names are sorted before they are compared with
    // the sorted expected list.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".folder.html.2222222222", ".htaccess", ".link.html.3333333333",
                                              ".page.html.1111111111", "a.html", "keep.tmp"}));
    // A folder that does not exist counts as nothing removed. If an exception escaped here, the
    // test would fail.
    EXPECT_EQ(RemoveStaleTemporaryFiles(folder + "missing/", {}), 0u);
}

TEST(OutputFolderTest, ContentComparisonFindsEveryDifference) {
    test::TTempFolder dir;
    const std::string path = dir.Write("page.html", "abc\r\ndef");
    static const struct {
        std::vector<std::string> slices;
        bool same;
    } kCases[] = {
        {{"abc\r\ndef"}, true},   {{"abc", "\r\n", "def"}, true}, {{"abc\r\nde"}, false},
        {{"abc\r\ndefg"}, false}, {{"abc\r\ndeF"}, false},        {{}, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(::testing::PrintToString(c.slices));
        // A fresh comparer is used for each case, fed slice by slice against the file's
        // "abc\r\ndef". A split across the CR LF must still match. A short prefix, an extra byte,
        // a changed last byte and no feed at all must each count as different.
        TSameContent same(path);
        for (const auto& slice : c.slices) same.Feed(slice);
        EXPECT_EQ(same.Same(), c.same);
    }
    // TTempFolder::operator/ yields the text path of a file that was never written. A missing file
    // is not taken as empty, and neither is a folder (below). Only a real empty file has the
    // content "".
    EXPECT_FALSE(FileHasContent(dir / "missing.html", ""));
    EXPECT_TRUE(FileHasContent(dir.Write("empty.html", ""), ""));
    EXPECT_FALSE(FileHasContent(dir.Path().string(), "")) << "a folder";

    // Text between each <updated> and </updated> is emptied, nested ones included. A trailing
    // <updated> with no closing tag is left as it is.
    EXPECT_EQ(WithoutUpdatedTimes("<updated>1</updated><e><updated>2</updated></e><updated>open"),
              "<updated></updated><e><updated></updated></e><updated>open");
}

}  // namespace
}  // namespace kl
