// Opening and saving an item text changes neither the built page nor the
// editor's document, and saving is a fixed point: over the titled cases of
// tests/data/roundtrip.txt and over the shared RTF corpus.
#include <gtest/gtest.h>

#include <QTextDocument>
#include <cstring>
#include <map>
#include <vector>

#include "RoundTrip.h"
#include "common/FileUtil.h"
#include "editor/richtext/RichTextCodec.h"
#include "testing/RtfCorpus.h"

namespace kl::test {
namespace {

TEST(RichTextRoundTrip, EveryCaseOfTheDataFile) {
    const std::vector<TRtfCase> cases = ReadCases(KL_RICHTEXT_DATA "/roundtrip.txt");
    ASSERT_GE(cases.size(), 30u);
    for (const TRtfCase& c : cases) EXPECT_EQ(RoundTripFailure(c.Rtf), "") << c.Title;
}

// The control word itself, not a longer one it starts ("\\v" is not "\\viewkind").
bool ContainsWord(const QByteArray& rtf, const char* word) {
    const qsizetype length = qsizetype(std::strlen(word));
    for (qsizetype at = rtf.indexOf(word); at >= 0; at = rtf.indexOf(word, at + 1)) {
        const char next = at + length < rtf.size() ? rtf[at + length] : ' ';
        if (!(next >= 'a' && next <= 'z')) return true;
    }
    return false;
}

// What each name of the read-only bar stands for in the raw RTF.
bool Holds(const QByteArray& rtf, const QString& what) {
    static const std::pair<const char*, std::vector<const char*>> kWords[] = {
        {"picture", {"\\pict", "\\shppict"}},
        {"table", {"\\intbl", "\\cell", "\\itap"}},
        {"footnote", {"\\footnote"}},
        {"header or footer",
         {"\\header", "\\headerf", "\\headerl", "\\headerr", "\\footer", "\\footerf", "\\footerl", "\\footerr"}},
        {"hidden text", {"\\v", "\\deleted"}},
        {"field", {"\\field"}},
        {"object", {"\\object", "\\shp", "\\do"}},
        {"comment", {"\\annotation", "\\atnid", "\\atrfstart"}},
    };
    for (const auto& [name, words] : kWords) {
        if (!what.contains(QLatin1String(name))) continue;
        for (const char* word : words)
            if (ContainsWord(rtf, word)) return true;
        return false;
    }
    return false;
}

// Files whose differences are known, with the reason (none so far).
const std::map<std::string, std::string> kKnownDifferences = {};

TEST(RichTextRoundTrip, EveryCorpusFile) {
    const auto files = RtfCorpusFiles();
    if (files.empty()) return;
    int editable = 0;
    for (const auto& path : files) {
        const std::string name = path.filename().string();
        const std::string bytes = ReadFileBytes(path.string());
        const QByteArray rtf(bytes.data(), qsizetype(bytes.size()));
        // The editor takes a text as RTF only when it begins with "{".
        if (!rtf.startsWith('{')) continue;
        QTextDocument document;
        const TRichLoadResult result = LoadRtf(rtf, document);
        if (!result.Editable()) {
            for (const QString& what : result.Unsupported)
                EXPECT_TRUE(Holds(rtf, what)) << name << " names " << what.toStdString();
            continue;
        }
        ++editable;
        const std::string failure = RoundTripFailure(rtf);
        const auto known = kKnownDifferences.find(name);
        if (known != kKnownDifferences.end())
            EXPECT_NE(failure, "") << name << " is listed as known (" << known->second << ") but passes now";
        else
            EXPECT_EQ(failure, "") << name;
    }
    EXPECT_GT(editable, 0);
}

}  // namespace
}  // namespace kl::test
