// File facts, GIF headers, image elements and image placeholders.
#include <gtest/gtest.h>

#include "builder/model/WebFile.h"
#include "builder/site/Images.h"
#include "builder/tests/GifBytes.h"
#include "common/KestError.h"
#include "testing/TempFolder.h"

namespace kl {
namespace {

using test::GifBytes;
using test::TTempFolder;

// Sizes are bytes / 1024 rounded to nearest, with ties to even. 512 gives 0 (0.5), 1536 gives 2
// (1.5), 2560 gives 2 (2.5) and 3584 gives 4 (3.5). Results above INT32_MAX are clamped, as 2^53
// bytes shows.
TEST(WebFileTest, SizeInKBRoundsHalvesToEven) {
    static const struct {
        std::uintmax_t bytes;
        int32_t kb;
    } kCases[] = {{0, 0},    {511, 0},  {512, 0},  {513, 1},  {1024, 1},
                  {1536, 2}, {2560, 2}, {2561, 3}, {3584, 4}, {(std::uintmax_t(1) << 53), INT32_MAX}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(SizeInKB(c.bytes), c.kb);
    }
}

// Width and height are read from the bytes after the six-byte signature, and the signature itself
// is not compared. Sizes up to 0xFFFF come back whole. A short file returns false with both
// outputs zero, even when the width bytes were present. A missing file throws.
TEST(WebFileTest, GifHeaderGivesSizeShortOrForeignFilesDoNot) {
    TTempFolder dir;
    static const struct {
        const char* title;
        std::string bytes;
        bool complete;
        int32_t width, height;
    } kCases[] = {
        {"valid", GifBytes(88, 31), true, 88, 31},
        {"wide", GifBytes(0x1234, 0xFFFF), true, 0x1234, 0xFFFF},
        {"signature not examined", "PNG..." + GifBytes(7, 9).substr(6), true, 7, 9},
        {"truncated after the width", GifBytes(88, 31).substr(0, 8), false, 0, 0},
        {"empty", "", false, 0, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.title);
        const std::string path = dir.Write("x.gif", c.bytes);
        // Starting at -1 shows that a failed read sets the outputs to zero rather than leaving
        // them untouched.
        int32_t w = -1, h = -1;
        EXPECT_EQ(ReadGifSize(path, w, h), c.complete);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
    }
    int32_t w = 0, h = 0;
    EXPECT_THROW(ReadGifSize(dir / "missing.gif", w, h), EKestError);
}

// Each SetFileName refreshes size, date and GIF size. 1536 bytes gives 2 KB because 1.5 rounds to
// even.
TEST(WebFileTest, FileFactsOfPresentMissingHiddenAndGifFiles) {
    TTempFolder dir;
    TFileData data;
    data.SetFileName(dir.Write("setup.zip", std::string(1536, 'x')));
    EXPECT_EQ(data.SizeKB, 2);
    EXPECT_GT(data.FileDate, 40000.0);  // some day after 2009
    EXPECT_EQ(data.Width, 0);

    data.SetFileName(dir / "missing.zip");  // other extensions are never opened
    EXPECT_EQ(data.SizeKB, 0);
    EXPECT_EQ(data.FileDate, 0);

    data.SetFileName(dir.Write(".hidden.png", std::string(4096, 'x')));
    EXPECT_EQ(data.SizeKB, 0);  // hidden files count as not found
    EXPECT_EQ(data.FileDate, 0);

    // The upper-case extension is still read as a GIF.
    data.SetFileName(dir.Write("LOGO.GIF", GifBytes(88, 31)));
    EXPECT_EQ(data.Width, 88);
    EXPECT_EQ(data.Height, 31);

    // A missing GIF throws, because it is opened for its header; a missing non-GIF file only gets
    // zeros.
    EXPECT_THROW(data.SetFileName(dir / "gone.gif"), EKestError);

    data.SetFileName("");
    EXPECT_EQ(data.FileName(), "");
    EXPECT_EQ(data.SizeKB, 0);
}

// Only GIFs get width and height. "&" is escaped in both src and alt. A placeholder in another
// letter case is replaced only when the same text also holds an exact match.
TEST(WebFileTest, ImgTagAndPlaceholders) {
    TTempFolder dir;
    dir.Write("images/logo.gif", GifBytes(88, 31));
    dir.Write("images/photo.jpg", "jpeg");
    dir.Write("images/a&b.png", "png");
    // This folder has a GIF-like name; the count of 3 shows folders are not added.
    std::filesystem::create_directories(dir.Path() / "images/sub.gif");  // folders are skipped
    TImageCollection images;
    images.AddFolder(dir / "images/");
    ASSERT_EQ(images.Count(), 3u);

    static const struct {
        const char* title;
        const char* text;
        const char* expected;
    } kCases[] = {
        {"gif with size", "%logo.gif%",
         R"(<img src="images/logo.gif" border="0" width="88" height="31" alt="logo.gif" />)"},
        {"other type without size", "[%photo.jpg%]", R"([<img src="images/photo.jpg" border="0" alt="photo.jpg" />])"},
        {"name escaped in attributes", "%a&b.png%", R"(<img src="images/a&amp;b.png" border="0" alt="a&amp;b.png" />)"},
        {"other case alone is kept", "%LOGO.GIF%", "%LOGO.GIF%"},
        {"other case goes with an exact one", "%LOGO.GIF%%photo.jpg%%PHOTO.JPG%",
         R"(%LOGO.GIF%<img src="images/photo.jpg" border="0" alt="photo.jpg" /><img src="images/photo.jpg" border="0" alt="photo.jpg" />)"},
        {"folder name is no image", "%sub.gif%", "%sub.gif%"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(images.Replace(c.text), c.expected);
    }

    // A missing folder gives an empty collection, not an error.
    TImageCollection none;
    none.AddFolder(dir / "no-such-folder/");
    EXPECT_EQ(none.Count(), 0u);
}

}  // namespace
}  // namespace kl
