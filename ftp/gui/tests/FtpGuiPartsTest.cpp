// The panel's inner parts: the log keeps its last lines, the folder combo
// its history without repeats.
#include <gtest/gtest.h>

#include <QComboBox>

#include "ftp/gui/FtpGuiParts.h"

namespace kl::test {
namespace {

TEST(LogPanel, KeepsTheLast10000LinesOneLinePerMessage) {
    TLogPanel log;
    for (int i = 0; i < TLogPanel::kMaxLines + 50; ++i) log.AddLine(QString::number(i));
    log.Flush();
    log.AddLine("two\nlines");
    const QStringList lines = log.Lines();
    ASSERT_EQ(lines.size(), TLogPanel::kMaxLines);
    EXPECT_EQ(lines.front(), "51");
    EXPECT_EQ(lines.back(), "two lines");
}

TEST(DirectoryPanel, HistoryHoldsEachFolderOnce) {
    TDirectoryPanel panel;
    for (const char* dir : {"/", "/pub", "", "/", "/pub/x"}) panel.SetDir(dir);
    EXPECT_EQ(panel.History(), (QStringList{"/", "/pub", "/pub/x"}));
    EXPECT_EQ(panel.Combo()->currentText(), "/pub/x");
    panel.ClearHistory();
    EXPECT_TRUE(panel.History().isEmpty());
}

}  // namespace
}  // namespace kl::test
