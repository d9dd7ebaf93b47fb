/*
 * Feeds single listing lines to the Unix, DOS/IIS and MLSD parsers and checks each resulting
 * TFtpListEntry field by field; it then tests the timestamp parser, whole-listing parsing and the
 * conversion of entries into TExtraFileData. Each Expect row pairs a line with its kind, name,
 * size, date and link target. CheckAll requires the parser to accept the line, and Check compares
 * every field, so a row with size -1 also asserts that SizeAvail is false.
 */
#include <gtest/gtest.h>

#include "ftp/FtpExtraFileData.h"
#include "ftp/client/ListParser.h"

namespace kl {
namespace {

using K = TFtpItemKind;

// The reference "now" for Unix lines that give a time instead of a year: the year comes from here.
const TDateTime kToday = EncodeDateTime(2026, 12, 12, 13, 0);

struct Expect {
    const char* Line;
    K Kind;
    const char* Name;
    int64_t Size;  // -1: not given
    int Year, Month, Day, Hour, Minute;
    const char* Target;
};

// Both names must equal the expected one, so LocalFileName has to carry the server's name
// unchanged. Dates are compared only down to the minute, so seconds from MLSD are not checked.
void Check(const TFtpListEntry& e, const Expect& c) {
    EXPECT_EQ(e.ItemType, c.Kind);
    EXPECT_EQ(e.FileName, c.Name);
    EXPECT_EQ(e.LocalFileName, c.Name);
    EXPECT_EQ(e.SizeAvail, c.Size >= 0);
    if (c.Size >= 0) {
        EXPECT_EQ(e.Size, c.Size);
    }
    const auto d = DecodeDateTime(e.ModifiedDate);
    EXPECT_EQ(d.year, c.Year);
    EXPECT_EQ(d.month, c.Month);
    EXPECT_EQ(d.day, c.Day);
    EXPECT_EQ(d.hour, c.Hour);
    EXPECT_EQ(d.minute, c.Minute);
    EXPECT_EQ(e.LinkTarget, c.Target);
}

// Every line of `cases` parses with `parse` into what its row expects.
template <std::size_t N, class Parse>
void CheckAll(const Expect (&cases)[N], Parse parse) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Line);
        TFtpListEntry e;
        ASSERT_TRUE(parse(c.Line, e));
        Check(e, c);
    }
}

// Dec 20 10:00 lies after the reference date of 12 Dec 2026, so it goes in 2025. A link whose
// target ends in / counts as a directory link. A device with "1,   3" in the size column has no
// size. One blank ends the time, so the name keeps its second leading blank.
TEST(ListParser, UnixLines) {
    static const Expect kCases[] = {
        {"drwxr-xr-x   2 user     group        4096 Dec 12 13:11 folder name", K::ditDirectory, "folder name", 4096,
         2026, 12, 12, 13, 11, ""},
        {"-rw-r--r--   1 root     root      1234567 Jan  5  2019 archive.tar.gz", K::ditFile, "archive.tar.gz", 1234567,
         2019, 1, 5, 0, 0, ""},
        {"lrwxrwxrwx   1 root     root            8 Dec 12 13:11 la -> ../a.txt", K::ditSymbolicLink, "la", 8, 2026, 12,
         12, 13, 11, "../a.txt"},
        {"lrwxrwxrwx 1 u g 4 Mar 1 2020 www -> /var/www/", K::ditSymbolicLinkDir, "www", 4, 2020, 3, 1, 0, 0,
         "/var/www/"},
        {"-rw-r--r-- 1 owner 42 Jul 4 09:30 no group.txt", K::ditFile, "no group.txt", 42, 2026, 7, 4, 9, 30, ""},
        {"crw-rw-rw-   1 root root   1,   3 Jan  1  2020 null", K::ditOther, "null", -1, 2020, 1, 1, 0, 0, ""},
        // a time instead of a year: this year, or last year when that date lies ahead
        {"-rw-r--r--   1 ftp ftp  10 Dec 20 10:00 future.txt", K::ditFile, "future.txt", 10, 2025, 12, 20, 10, 0, ""},
        {"-rw-r--r--   1 ftp ftp  10 Feb 29  2020 leap.txt", K::ditFile, "leap.txt", 10, 2020, 2, 29, 0, 0, ""},
        {"-rwsr-sr-t   1 0 0  7 Jun 30 23:59  two blanks", K::ditFile, " two blanks", 7, 2026, 6, 30, 23, 59, ""},
    };
    CheckAll(kCases, [](std::string_view l, TFtpListEntry& e) { return ParseUnixListLine(l, kToday, e); });
}

// Two-digit years 19 and 20 become 2019 and 2020, 12:00AM is hour 0, and thousands separators in
// sizes are dropped. <DIR> means no size, and the ISO date form uses a 24-hour time.
TEST(ListParser, DosAndIisLines) {
    static const Expect kCases[] = {
        {"01-31-20  02:15PM       <DIR>          My Folder", K::ditDirectory, "My Folder", -1, 2020, 1, 31, 14, 15, ""},
        {"12-24-1999  11:59AM            1,234 old file.txt", K::ditFile, "old file.txt", 1234, 1999, 12, 24, 11, 59,
         ""},
        {"2021-06-30  23:05              5120 iis.log", K::ditFile, "iis.log", 5120, 2021, 6, 30, 23, 5, ""},
        {"10-05-19  12:00AM  17 midnight.txt", K::ditFile, "midnight.txt", 17, 2019, 10, 5, 0, 0, ""},
    };
    CheckAll(kCases, ParseDosListLine);
}

// Fact names match in any case. The name starts after the first "; ", so it may itself contain
// semicolons. With no modify fact, the date stays 0, which decodes as 30 Dec 1899.
TEST(ListParser, MlsdLines) {
    static const Expect kCases[] = {
        {"modify=20261212131123;perm=radfwMT;size=3;type=file;unique=fe00ga721e6; la", K::ditFile, "la", 3, 2026, 12,
         12, 13, 11, ""},
        {"Type=dir;Modify=20200101000000; sub dir", K::ditDirectory, "sub dir", -1, 2020, 1, 1, 0, 0, ""},
        {"type=OS.unix=slink:/target;size=1; lnk", K::ditSymbolicLink, "lnk", 1, 1899, 12, 30, 0, 0, "/target"},
        {"type=file;sizd=9;modify=19991231235959.123; ; semi;colon", K::ditFile, "; semi;colon", 9, 1999, 12, 31, 23,
         59, ""},
    };
    CheckAll(kCases, ParseMlsdLine);
    TFtpListEntry e;
    ASSERT_TRUE(ParseMlsdLine("type=dir;unique=801g2; x", e));
    EXPECT_EQ(e.UniqueId, "801g2");
}

// Every line the Unix parser refuses must be refused by the DOS parser too. The DOS rows fail on
// month 13, hour 25, a non-numeric size or a missing name. The MLSD rows fail on the current or
// parent folder, a missing type, a missing name, or no facts at all.
TEST(ListParser, RejectedLines) {
    static const char* const kUnix[] = {
        "total 12",
        "",
        "garbage line here",
        "-rw-r--r-- 1 a b 10 Foo 12 2020 badmonth",
        "-rw-r--r-- 1 a b 10 Jan 12 2020",
        "drwxr-xr-x 2 a b 4096 Jan 32 2020 badday",
        "-rw-r--r-- 1 a b 10 Jan 12 99:99 badtime",
    };
    for (const char* line : kUnix) {
        SCOPED_TRACE(line);
        TFtpListEntry e;
        EXPECT_FALSE(ParseUnixListLine(line, kToday, e));
        EXPECT_FALSE(ParseDosListLine(line, e));
    }
    static const char* const kDos[] = {"13-01-20  02:15PM  <DIR>  x", "01-31-20  25:15PM  1 x",
                                       "01-31-20  02:15PM  12a x", "01-31-20  02:15PM  <DIR>"};
    for (const char* line : kDos) {
        SCOPED_TRACE(line);
        TFtpListEntry e;
        EXPECT_FALSE(ParseDosListLine(line, e));
    }
    static const char* const kMlsd[] = {"type=cdir; /pub", "type=pdir; /", "size=10; untyped", "type=file;", "nofacts"};
    for (const char* line : kMlsd) {
        SCOPED_TRACE(line);
        TFtpListEntry e;
        EXPECT_FALSE(ParseMlsdLine(line, e));
    }
}

// The first fourteen characters must be digits that form a valid date and time. A fraction after
// the dot is dropped, second 60 passes as a leap second, and any failure returns 0.
TEST(ListParser, TimestampsOfMdtmAndMlsd) {
    static const struct {
        const char* text;
        TDateTime expected;
    } kCases[] = {
        {"20210305142233", EncodeDateTime(2021, 3, 5, 14, 22, 33)},
        {"20210305142233.789", EncodeDateTime(2021, 3, 5, 14, 22, 33)},  // fraction ignored
        {"20161231235960", EncodeDateTime(2016, 12, 31, 23, 59, 60)},    // leap second
        {"2021030514223", 0},                                            // too short
        {"2021030514223x", 0},
        {"20211305142233", 0},
        {"20210332142233", 0},
        {"20210305242233", 0},
        {"20210305146033", 0},
        {"20210305142262", 0},
        {"", 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseFtpTimestamp(c.text), c.expected);
    }
}

// With false, the listing is read line by line as Unix or DOS, so both forms can mix in one reply;
// "total" lines and empty lines yield nothing, and CRLF endings are stripped. With true, the lines
// are MLSD and the cdir entry is left out.
TEST(ListParser, WholeListingsSkipWhatIsNoEntry) {
    const auto unix = ParseListing(
        "total 8\r\n-rw-r--r-- 1 a b 3 Jan 1 2020 a.txt\r\n\r\n01-31-20  02:15PM  <DIR>  dos dir\r\n", false, kToday);
    ASSERT_EQ(unix.size(), 2u);
    EXPECT_EQ(unix[0].FileName, "a.txt");
    EXPECT_EQ(unix[1].ItemType, K::ditDirectory);
    const auto mlsd = ParseListing("type=cdir; .\ntype=file;size=1; f\ntype=dir; d", true, kToday);
    ASSERT_EQ(mlsd.size(), 2u);
    EXPECT_EQ(mlsd[1].FileName, "d");
}

// A symbolic link to a folder counts as both directory and link. ".." is the parent folder, while
// "." is neither parent nor subfolder. Every folder gets the icon of ".", and files get one chosen
// by extension.
TEST(ExtraFileData, FromListEntryKindsAndFlags) {
    static const struct {
        K kind;
        const char* name;
        bool isDir, isLink, subDir, parentDir;
    } kCases[] = {
        {K::ditFile, "a.txt", false, false, false, false},    {K::ditDirectory, "d", true, false, true, false},
        {K::ditSymbolicLink, "l", false, true, false, false}, {K::ditSymbolicLinkDir, "ld", true, true, true, false},
        {K::ditDirectory, "..", true, false, false, true},    {K::ditDirectory, ".", true, false, false, false},
        {K::ditOther, "dev", false, false, false, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TFtpListEntry e;
        e.ItemType = c.kind;
        e.FileName = e.LocalFileName = c.name;
        const auto d = TExtraFileData::FromListEntry(e);
        EXPECT_EQ(d->IsDirectory, c.isDir);
        EXPECT_EQ(d->IsLink, c.isLink);
        EXPECT_EQ(d->IsSubDir(), c.subDir);
        EXPECT_EQ(d->IsParentDir(), c.parentDir);
        EXPECT_EQ(d->Size, 0);  // no size in the listing
        if (c.isDir) {
            EXPECT_EQ(d->IconIndex, FileIconIndex(u".", true));
        }
    }
    // The UTF-8 bytes of LocalFileName become the UTF-16 Name, and a given size is carried over.
    TFtpListEntry e;
    e.ItemType = K::ditFile;
    e.LocalFileName =
        "Gr\xC3\xBC\xC3\x9F"
        "e.HTML";
    e.Size = 5;
    e.SizeAvail = true;
    const auto d = TExtraFileData::FromListEntry(e);
    EXPECT_EQ(d->Name, u"Grüße.HTML");
    EXPECT_EQ(d->Size, 5);
    EXPECT_EQ(d->IconIndex, FileIconIndex(u"x.html", false));  // by type, case ignored
    EXPECT_NE(d->IconIndex, FileIconIndex(u"x.png", false));
}

// SizeKB divides by 1024 and rounds up: 1025 bytes give 2, 1024 give 1, and 0 stays 0.
TEST(ExtraFileData, SizeKBRoundsUp) {
    static const struct {
        int64_t size, kb;
    } kCases[] = {{0, 0}, {1, 1}, {1023, 1}, {1024, 1}, {1025, 2}, {20971520, 20480}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.size);
        TExtraFileData d;
        d.Size = c.size;
        EXPECT_EQ(d.SizeKB(), c.kb);
    }
}

}  // namespace
}  // namespace kl
