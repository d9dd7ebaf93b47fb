// The remote file list: what an entry shows, the counters, the orders, the
// type names and what a selection allows.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QListView>
#include <QMenu>
#include <QMimeDatabase>
#include <QTreeView>
#include <string>
#include <vector>

#include "ftp/NativeNames.h"
#include "ftp/gui/FtpListView.h"
#include "ftp/gui/FtpOptions.h"

namespace kl::test {
namespace {

// A listing entry: folders end in "/".
TFtpListEntry Entry(std::string name, int64_t size = 0, double modified = 0) {
    // The display name and the local name are both set to the same bytes.
    TFtpListEntry e;
    const bool folder = !name.empty() && name.back() == '/';
    // The trailing slash only marks a folder; it is removed before the name is stored.
    if (folder) name.pop_back();
    e.FileName = e.LocalFileName = name;
    e.ItemType = folder ? TFtpItemKind::ditDirectory : TFtpItemKind::ditFile;
    e.Size = size;
    // Folders carry no usable size, so AddEntry must not count theirs in TotalBytes.
    e.SizeAvail = !folder;
    e.ModifiedDate = modified;
    return e;
}

class ListView : public ::testing::Test {
protected:
    // Raw names in display order, which is how the sort tests compare orders.
    std::vector<std::string> Names() {
        std::vector<std::string> out;
        for (int r = 0; r < Model().Count(); ++r) out.push_back(Model().Row(r).RawName);
        return out;
    }
    TFtpListModel& Model() { return FView.Model(); }
    // The text a view shows for that cell, through the model's default display role.
    QString Cell(int row, int column) { return Model().index(row, column).data().toString(); }
    TFtpListView FView;
};

TEST_F(ListView, EntriesShowTheirSizeDateAndTypeAndCount) {
    const double day = 45000.5;  // 2023-03-15 12:00
    const struct {
        const char* Name;
        int64_t Size;
        const char* SizeText;  // nullptr: not added
    } kCases[] = {
        {".", 0, nullptr},
        {"../", 0, nullptr},
        {"empty.bin", 0, "0 KB"},
        {"a.txt", 1536, "2 KB"},
        {"big.zip", 1263616, "1,234 KB"},
        {"docs/", 0, ""},
    };
    // "." and ".." are accepted, since AddEntry returns true for them, but neither becomes a row,
    // which is why four rows remain.
    for (const auto& c : kCases) EXPECT_TRUE(FView.AddEntry(Entry(c.Name, c.Size, day)));
    ASSERT_EQ(Model().Count(), 4);
    for (int r = 0; r < Model().Count(); ++r) {
        SCOPED_TRACE(Model().Row(r).RawName);
        for (const auto& c : kCases) {
            // A row matches a case by its raw name plus "/" for a folder, as the cases are
            // spelled; for example, 1536 bytes round up to "2 KB" and 1263616 bytes, which is
            // exactly 1234 KB, show as "1,234 KB".
            if (c.SizeText && Model().Row(r).RawName + (Model().Record(r).IsDirectory ? "/" : "") == c.Name) {
                EXPECT_EQ(Cell(r, lcSize), QString::fromUtf8(c.SizeText));
            }
        }
        // Every row, the folder included, shows the same date and time cell.
        EXPECT_EQ(Cell(r, lcDate), QStringLiteral("3/15/23 12:00:00 PM"));
    }
    // The empty file counts as a file, and only the sizes of files add up to TotalBytes.
    EXPECT_EQ(Model().FileCount, 3);
    EXPECT_EQ(Model().DirCount, 1);
    EXPECT_EQ(Model().TotalBytes, 1536 + 1263616);
    EXPECT_EQ(Model().Record(3).Size, -1);  // the folder sorts before every file by size
}

// A name keeps its bytes for the server and shows them as UTF-8; names no
// command could carry never enter the list.
TEST_F(ListView, NamesKeepTheirBytes) {
    const std::string latin1 = "caf\xe9.html";
    // The first name is not valid UTF-8; it is still accepted, shown with a replacement character
    // and kept with its original bytes.
    EXPECT_TRUE(FView.AddEntry(Entry(latin1, 1)));
    EXPECT_TRUE(
        FView.AddEntry(Entry("gr\xc3\xbc\xc3\x9f"
                             "e.txt",
                             1)));
    // Refused names: CR and LF, a folder with LF, an embedded NUL (the length of 5 keeps it), and
    // a name that contains a slash.
    for (const std::string& bad : {std::string("two\r\nlines"), std::string("line\nbreak/"), std::string("nul\0x", 5),
                                   std::string("../evil.txt")})
        EXPECT_FALSE(FView.AddEntry(Entry(bad, 1)));
    ASSERT_EQ(Model().Count(), 2);
    EXPECT_EQ(Model().Row(0).Caption, QStringLiteral("caf\uFFFD.html"));
    EXPECT_EQ(ToNativeName(Model().Record(0).Name), latin1);
    EXPECT_EQ(Model().Row(1).Caption, QStringLiteral("gr\u00fc\u00dfe.txt"));
    EXPECT_EQ(Model().FileCount, 2);
}

TEST_F(ListView, SortsByStoredValues) {
    Model().AddParentEntry();
    FView.AddEntry(Entry("beta/", 0, 45003));
    FView.AddEntry(Entry("Alpha/", 0, 45001));
    FView.AddEntry(Entry("zeta.txt", 10, 45002));
    FView.AddEntry(Entry("apple.html", 3000, 45004));
    FView.AddEntry(Entry("Big.css", 1, 45000));
    Model().SortNow();
    using V = std::vector<std::string>;
    // The default order puts ".." first, then folders, then files, each group sorted by name
    // without regard to case.
    EXPECT_EQ(Names(), (V{"..", "Alpha", "beta", "apple.html", "Big.css", "zeta.txt"}));
    const struct {
        const char* Step;
        std::function<void()> Act;
        V Expected;
    } kSteps[] = {
        {"Size", [&] { FView.ColumnClick(lcSize); }, V{"Alpha", "beta", "..", "Big.css", "zeta.txt", "apple.html"}},
        {"Size again", [&] { FView.ColumnClick(lcSize); },
         V{"apple.html", "zeta.txt", "Big.css", "..", "Alpha", "beta"}},
        {"Date", [&] { FView.ColumnClick(lcDate); }, V{"..", "Big.css", "Alpha", "zeta.txt", "beta", "apple.html"}},
        {"Name descending", [&] { FView.ColumnClick(lcName), FView.ColumnClick(lcName); },
         V{"zeta.txt", "Big.css", "apple.html", "beta", "Alpha", ".."}},
        {"Size keeps its flag", [&] { FView.ColumnClick(lcSize); },
         V{"apple.html", "zeta.txt", "Big.css", "..", "beta", "Alpha"}},
        {"by Date keeps the date's direction", [&] { FView.OrderMenu()->actions().at(2)->trigger(); },
         V{"..", "Big.css", "Alpha", "zeta.txt", "beta", "apple.html"}},
        {"Type: folders by name, then types", [&] { FView.ColumnClick(lcType); },
         V{"..", "Alpha", "beta", "Big.css", "apple.html", "zeta.txt"}},
    };
    for (const auto& s : kSteps) {
        SCOPED_TRACE(s.Step);
        s.Act();
        EXPECT_EQ(Names(), s.Expected);
    }
    EXPECT_TRUE(FView.OrderMenu()->actions().at(3)->isChecked());  // the menu follows the key
}

TEST_F(ListView, FileTypeNames) {
    QMimeDatabase db;
    // The expected folder text comes from the system MIME database, so it follows the machine's
    // language.
    const QString folder = db.mimeTypeForName("inode/directory").comment();
    const QString html = db.mimeTypeForName("text/html").comment();
    ASSERT_FALSE(folder.isEmpty());
    TFileTypes& types = Model().Types();
    const struct {
        const char* Name;
        bool Folder;
        QString Expected;
    } kCases[] = {
        {"readme", false, "File"},   {"docs", true, folder},      {"x.abc", false, "ABC File"},
        {"Makefile", false, "File"}, {"index.html", false, html}, {"sub.html", true, folder},
        {"z.html", false, html},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(types.FileTypeName(QString::fromUtf8(c.Name), c.Folder), c.Expected);
    }
}

TEST_F(ListView, SelectionFlags) {
    Model().AddParentEntry();
    FView.AddEntry(Entry("dir/"));
    FView.AddEntry(Entry("a.txt", 5));
    FView.AddEntry(Entry("b.txt", 5));
    const struct {
        // Rows 0 to 3 are "..", the folder, a.txt and b.txt, in the order they were added.
        std::vector<int> Rows;     // ".." dir a.txt b.txt
        TSelectionFlags Expected;  // single, delete, batch, file, folder, rename
    } kCases[] = {
        {{}, {false, true, true, false, false, false}},     {{0}, {true, false, false, false, false, false}},
        {{1}, {true, true, true, false, true, true}},       {{2}, {true, true, false, true, false, true}},
        {{2, 3}, {false, true, true, false, false, false}}, {{0, 2}, {false, false, false, false, false, false}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.Rows.size());
        FView.DetailsView()->clearSelection();
        for (int r : c.Rows)
            FView.DetailsView()->selectionModel()->select(Model().index(r, 0),
                                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
        FView.UpdateSelectionFlags();
        const TSelectionFlags& f = FView.Flags();
        EXPECT_EQ(f.SingleSelection, c.Expected.SingleSelection);
        EXPECT_EQ(f.CanDelete, c.Expected.CanDelete);
        EXPECT_EQ(f.CanDownloadBatch, c.Expected.CanDownloadBatch);
        EXPECT_EQ(f.SingleFile, c.Expected.SingleFile);
        EXPECT_EQ(f.SingleFolder, c.Expected.SingleFolder);
        EXPECT_EQ(f.CanRename, c.Expected.CanRename);
    }
    std::u16string dirs, files;
    int64_t kb = -1;
    // The last case left ".." and a.txt selected; names end in CRLF, and 5 bytes round up to 1 KB.
    FView.GetSelection(dirs, files, kb);  // ".." and a.txt selected last
    EXPECT_EQ(dirs, u"..\r\n");
    EXPECT_EQ(files, u"a.txt\r\n");
    EXPECT_EQ(kb, 1);
}

// The four view styles show one model with one selection.
TEST_F(ListView, ViewMenuSwitchesViewsSharingTheSelection) {
    FView.AddEntry(Entry("a.txt", 1));
    FView.AddEntry(Entry("b.txt", 1));
    QWidget owner;
    QMenu* menu = FView.ViewMenu(&owner);
    // Four styles; Details, the last one, is checked from the start.
    ASSERT_EQ(menu->actions().size(), 4);
    EXPECT_TRUE(menu->actions().at(3)->isChecked());  // Details
    FView.SelectRow(1);
    const TViewStyle kStyles[] = {vsLargeIcons, vsSmallIcons, vsList, vsDetails};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        menu->actions().at(i)->trigger();
        EXPECT_EQ(FView.ViewStyle(), kStyles[i]);
        EXPECT_EQ(FView.CurrentView() == FView.DetailsView(), kStyles[i] == vsDetails);
        // Each view shares the one selection model's state, so row 1 stays selected across every
        // switch.
        EXPECT_EQ(FView.CurrentView()->selectionModel()->selectedRows().size(), 1);
        EXPECT_EQ(FView.SelectedRow(), 1);
    }
}

TEST_F(ListView, ColumnsFollowTheOptions) {
    TOptionsView options;
    QTreeView* tree = FView.DetailsView();
    FView.UpdateColumns(false, options);
    EXPECT_EQ(Model().headerData(lcSize, Qt::Horizontal, Qt::DisplayRole).toString(), "Size");
    EXPECT_EQ(
        (std::vector<int>{tree->columnWidth(0), tree->columnWidth(1), tree->columnWidth(2), tree->columnWidth(3)}),
        (std::vector<int>{150, 100, 150, 150}));
    // With no column visible, columns 1 to 3 collapse to zero width while the name column keeps
    // its 150.
    options.VisibleColumns.Bits = 0;
    FView.UpdateColumns(true, options);
    EXPECT_EQ(tree->columnWidth(0), 150);
    for (int c = 1; c < 4; ++c) EXPECT_EQ(tree->header()->sectionSize(c), 0) << c;
}

}  // namespace
}  // namespace kl::test
