// The reader's rich sink: what it hears, and that the tree stays as it was.
#include <gtest/gtest.h>

#include "TreeDump.h"
#include "common/FileUtil.h"
#include "converter/Converter.h"
#include "converter/document/DocumentBuilder.h"
#include "converter/rtf/RtfReader.h"
#include "testing/BuilderOptions.h"
#include "testing/RtfCorpus.h"

namespace kl {
namespace {

// Writes what it hears as lines ("font 1 Times New Roman family=1 charset=0").
class TRecordingSink final : public IQxRichSink {
public:
    // One line per event, in the order heard. Group starts and ends are only counted in Depth.
    std::string Heard;
    int Depth = 0;

    void GroupStart() override { ++Depth; }
    void GroupEnd() override { --Depth; }
    // Family and charset are written as numbers, so \f1\froman\fcharset238 Times New Roman gives
    // "entry 1 Times New Roman family=1 charset=238".
    void FontEntry(const TQxFontEntry& font) override {
        Heard += "entry " + std::to_string(font.Number) + " " + font.Name + " family=" + std::to_string(font.Family) +
                 " charset=" + std::to_string(font.Charset) + "\n";
    }
    void DefaultFont(std::int32_t number) override { Heard += "deff " + std::to_string(number) + "\n"; }
    void Font(std::int32_t number) override { Heard += "f " + std::to_string(number) + "\n"; }
    void FontSize(std::int32_t halfPoints) override { Heard += "fs " + std::to_string(halfPoints) + "\n"; }
    void FieldResult(std::string_view instruction) override { Heard += "field " + std::string(instruction) + "\n"; }
    void Note(TQxNote note) override { Heard += "note " + std::to_string(static_cast<int>(note)) + "\n"; }
};

// Parses the RTF through a reader with the builder options and the given sink, which may be null.
// Returns the dumped tree, or "error: " and the message of any std::exception thrown while
// reading, so comparing two runs compares their failures too.
std::string Tree(std::string_view rtf, IQxRichSink* sink) {
    TKWQuenbyXHTML converter;
    test::UseBuilderOptions(converter);
    // The writer is shared so its document can be dumped after the reader is gone.
    auto writer = std::make_shared<TQxWriter>(converter);
    try {
        TQxReader reader(converter, writer);
        reader.SetRichSink(sink);
        reader.Parse(rtf);
    } catch (const std::exception& e) {
        return std::string("error: ") + e.what();
    }
    return test::DumpTree(*writer->GetDocument());
}

// The second \f1 entry, "Again", is not reported, and \deff is heard before the table's entries.
// Notes for pictures and tables are written through their enum values, while the others are
// compared as plain numbers.
TEST(RichSink, HearsWhatTheBuilderLoses) {
    TRecordingSink sink;
    Tree(
        "{\\rtf1\\deff1{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman\\fcharset238 Times New Roman;}{\\f1 Again;}}"
        "{\\stylesheet{\\s0 Normal;}}\\sb120\\viewkind4 a{\\f0\\fs21 b}"
        "{\\field{\\*\\fldinst{HYPERLINK \"http://x/\"}}{\\fldrslt c}}{\\pict\\pngblip 00}{\\*\\shppict{\\pict 00}}"
        "{\\nonshppict{\\pict 00}}{\\header h}\\intbl d\\cell\\row{\\object x}{\\*\\atnid me}{\\footnote n}}",
        &sink);
    const int picture = static_cast<int>(TQxNote::Picture), table = static_cast<int>(TQxNote::Table);
    const std::string expected =
        "deff 1\nentry 0 Arial family=2 charset=0\nentry 1 Times New Roman family=1 charset=238\n"
        "note 8\nnote 8\nf 0\nfs 21\nfield HYPERLINK \"http://x/\"\nnote " +
        std::to_string(picture) + "\nnote " + std::to_string(picture) + "\nnote 3\nnote " + std::to_string(table) +
        "\nnote " + std::to_string(table) + "\nnote " + std::to_string(table) + "\nnote 6\nnote 7\nnote 2\n";
    EXPECT_EQ(sink.Heard, expected);
    // Every group but the document's own, at whose end the reader stops.
    EXPECT_EQ(sink.Depth, 1);
}

// Over the corpus, when there is one, attaching the recording sink must leave the dumped tree, or
// the error text, exactly as it is without a sink.
TEST(RichSink, LeavesTheTreeAsItWasOverTheCorpus) {
    const auto files = test::RtfCorpusFiles();
    if (files.empty()) return;
    for (const auto& path : files) {
        const std::string rtf = ReadFileBytes(path);
        TRecordingSink sink;
        EXPECT_EQ(Tree(rtf, &sink), Tree(rtf, nullptr)) << path.filename();
    }
}

}  // namespace
}  // namespace kl
