// Our INI file: Windows-1252 bytes, names ignoring case, and the forms a
// hand-edited file takes.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "editor/IniFile.h"
#include "testing/TempFolder.h"

namespace kl::test {
namespace {

// Checks how a hand-edited file is read (case-insensitive names, trimmed values, first key wins,
// stray lines dropped) and how it is saved: CRLF line ends, "Key=Value" with no padding, and
// erased sections gone.
TEST(IniFile, ReadsHandEditedFilesAndWritesWindows1252) {
    TTempFolder folder;
    // The file mixes LF and CRLF line ends and repeats one section name in another case, so the
    // loader has to merge both blocks into one section.
    const std::string path = folder.Write("Styles.ini",
                                          "; a comment\n"
                                          "orphan=before any section\n"
                                          "[\xDC"
                                          "berschrift]\r\n"
                                          "  FontFace = Times \r\n"
                                          "fontface=second one is ignored\n"
                                          "no equals sign\n"
                                          "[other]\n"
                                          "Key=a=b\n"
                                          "[\xFC"
                                          "BERSCHRIFT]\n"
                                          "Bold=1\n");
    TIniFile ini(QString::fromStdString(path));
    ASSERT_TRUE(ini.Load());
    const QString name = QString::fromUtf8("\u00dcberschrift");
    // Both the surrounding spaces and the trailing CR are trimmed, and the later "fontface" line
    // is ignored because a key already holds that name.
    EXPECT_EQ(ini.ReadString(name, "FONTFACE", ""), "Times");
    // A section written twice (in another case) continues the first.
    EXPECT_EQ(ini.ReadString(name, "bold", ""), "1");
    // Only the first '=' divides key from value, so the value keeps its own '='.
    EXPECT_EQ(ini.ReadString("OTHER", "key", ""), "a=b");
    EXPECT_EQ(ini.ReadString("missing", "key", "fallback"), "fallback");
    // A key before any header belongs to no section and does not create one.
    EXPECT_FALSE(ini.SectionExists("orphan"));

    ini.WriteString(name, "Note", QString::fromUtf8("\u20ac 5"));
    ini.EraseSection("other");
    QString error;
    ASSERT_TRUE(ini.Save(&error)) << error.toStdString();
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // The saved section keeps the case of its first header and the keys in first-seen order, with
    // the newly written key last, each on its own CRLF line.
    EXPECT_NE(bytes.str().find("[\xDC"
                               "berschrift]\r\nFontFace=Times\r\nBold=1\r\nNote=\x80 5\r\n"),
              std::string::npos);
    EXPECT_EQ(bytes.str().find("other"), std::string::npos);

    TIniFile again(QString::fromStdString(path));
    ASSERT_TRUE(again.Load());
    // Reloading proves the single byte saved for the note reads back as the same Unicode text.
    EXPECT_EQ(again.ReadString(name, "note", ""), QString::fromUtf8("\u20ac 5"));
}

TEST(IniFile, MissingFileReadsEmptyAndUnwritableFolderFails) {
    TTempFolder folder;
    TIniFile missing(QString::fromStdString(folder / "none.ini"));
    // An absent file loads successfully and holds nothing.
    EXPECT_TRUE(missing.Load());
    EXPECT_TRUE(missing.ReadSection("StyleSheets").isEmpty());

    folder.Write("file", "x");
    // "file" is a regular file, so no folder can hold Styles.ini beneath it and Save must fail
    // with a message.
    TIniFile blocked(QString::fromStdString(folder / "file/Styles.ini"));
    blocked.WriteString("a", "b", "c");
    QString error;
    EXPECT_FALSE(blocked.Save(&error));
    EXPECT_FALSE(error.isEmpty());
}

}  // namespace
}  // namespace kl::test
