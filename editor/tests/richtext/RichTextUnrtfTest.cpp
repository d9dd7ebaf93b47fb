// What we store is standard RTF: an independent reader (unrtf) reads from our
// saved text the same words the editor shows.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTextDocument>
#include <filesystem>

#include "RoundTrip.h"
#include "editor/richtext/RichTextCodec.h"
#include "testing/ProgramRun.h"
#include "testing/TempFolder.h"

namespace kl::test {
namespace {

// Words separated by single blanks (readers differ in how they lay out space).
QString Words(QString text) {
    text.replace(QChar(0x2028), QLatin1Char(' '));
    return text.simplified();
}

TEST(RichTextUnrtf, ReadsTheTextTheEditorShows) {
    const std::filesystem::path unrtf = "/usr/bin/unrtf";
    if (!std::filesystem::exists(unrtf)) GTEST_SKIP() << "unrtf is not installed (scripts/install-deps installs it)";
    const char* fixtures[] = {
        "plain text",
        "bold italic underline strike",
        "plain resets",
        "alignment",
        "indents",
        "line breaks and tabs",
        "escapes",
        "latin-1 letters",
        "sub and superscript",
        "demo item text 4",
    };
    const std::vector<TRtfCase> cases = ReadCases(KL_RICHTEXT_DATA "/roundtrip.txt");
    TTempFolder folder;
    int checked = 0;
    for (const TRtfCase& c : cases) {
        if (std::find(std::begin(fixtures), std::end(fixtures), c.Title) == std::end(fixtures)) continue;
        QTextDocument document;
        ASSERT_TRUE(LoadRtf(c.Rtf, document).Editable()) << c.Title;
        const QByteArray saved = SaveRtf(document);
        const std::string file =
            folder.Write("item.rtf", std::string_view(saved.constData(), std::size_t(saved.size())));
        const TProgramRun run = RunProgram(unrtf, {"--text", file}, folder.Path());
        ASSERT_EQ(run.Status, 0) << c.Title << ": " << run.Err;
        // unrtf's text starts after its banner's dashed line; it writes Latin-1
        // (and nothing sensible beyond, so the fixtures stay within it).
        const QString out = QString::fromLatin1(run.Out.data(), qsizetype(run.Out.size()));
        const qsizetype body = out.indexOf(QLatin1String("-----------------\n"));
        ASSERT_GE(body, 0) << run.Out;
        EXPECT_EQ(Words(out.mid(body + 18)).toStdString(), Words(document.toPlainText()).toStdString()) << c.Title;
        ++checked;
    }
    EXPECT_EQ(checked, int(std::size(fixtures)));
}

}  // namespace
}  // namespace kl::test
