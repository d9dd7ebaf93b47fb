/*
 * Turns RTF and editor documents into comparable text. ConverterTree runs the converter's reader
 * and builder over RTF bytes and prints the resulting paragraph and run tree. EditorDump prints a
 * QTextDocument's blocks and fragments. RoundTripFailure loads with LoadRtf, saves with SaveRtf,
 * and compares trees, dumps and saved bytes in a fixed order, reporting the first check that
 * differs. ReadCases splits a data file into titled RTF cases. The Props helpers print a property
 * only when it is set, so two dumps differ only where some property really differs.
 */
#include "RoundTrip.h"

#include <QFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <memory>

#include "common/Cp1252.h"
#include "converter/Converter.h"
#include "converter/document/DocumentBuilder.h"
#include "converter/rtf/RtfReader.h"
#include "converter/tests/TreeDump.h"
#include "editor/richtext/RichTextCodec.h"
#include "editor/richtext/RichTextFormat.h"
#include "testing/BuilderOptions.h"

namespace kl::test {
namespace {

// Prints paragraph properties as " name=value" pairs and leaves out every zero value, so a
// paragraph with all defaults prints as an empty string. For example, Alignment 2 and LeftIndent
// 360 with everything else zero give " align=2 li=360".
std::string Props(const TParagraphProperties& p) {
    std::string s;
    auto add = [&s](const char* name, int value) {
        if (value != 0) s += std::string(" ") + name + "=" + std::to_string(value);
    };
    add("align", p.Alignment);
    add("dir", p.Direction);
    add("inlist", p.InList);
    add("listtype", p.ListType);
    add("li", p.LeftIndent);
    add("ri", p.RightIndent);
    add("fi", p.FirstIndent);
    add("table", p.TableDepth);
    add("cellend", p.CellEnd);
    add("rowend", p.RowEnd);
    add("merge", p.Cell.Merge);
    add("width", p.Cell.Width);
    // Each of the four cell sides that has a nonzero border adds its own " border=" pair, in side
    // order 0 to 3.
    for (int side = 0; side < 4; ++side) add("border", p.Cell.Borders[side]);
    add("level", p.ListLevel);
    add("format", p.ListFormat);
    add("start", p.ListStart);
    add("listid", p.ListId);
    add("heading", p.HeadingLevel);
    add("note", p.NoteKind);
    return s;
}

// Style, font name and size are always printed, while the remaining properties are printed only
// when set. A nonzero Direction shows as a bare " rtl". The UTF-16 hyperlink is converted to UTF-8
// so it fits the string.
std::string Props(TCharacterProperties p) {
    std::string s = " style=" + std::to_string(p.Style);
    if (p.VerticalAlign != 0) s += " valign=" + std::to_string(p.VerticalAlign);
    if (p.Direction != 0) s += " rtl";
    s += " font=" + p.FontName + " size=" + std::to_string(p.FontSize);
    if (!p.Color.empty()) s += " color=" + p.Color;
    if (!p.BackgroundColor.empty()) s += " bg=" + p.BackgroundColor;
    if (!p.HighlightColor.empty()) s += " hl=" + p.HighlightColor;
    if (!p.Language.empty()) s += " lang=" + p.Language;
    if (!p.Hyperlink.empty()) s += " link=" + Utf16ToUtf8(p.Hyperlink);
    return s;
}

// Prints "-" for a brush with no style; otherwise prints QColor::name(), which has the form
// "#rrggbb".
std::string Color(const QBrush& brush) {
    return brush.style() == Qt::NoBrush ? std::string("-") : brush.color().name().toStdString();
}

// A colour kept from the RTF, "-" for none.
std::string Kept(const QTextFormat& format, int property) {
    return format.hasProperty(property) ? format.colorProperty(property).name().toStdString() : std::string("-");
}

}  // namespace

// Builder options are applied before the writer is made from the converter. A parse that throws
// becomes a one-line "error: " result, so a failing text shows up as a tree difference instead of
// ending the test.
std::string ConverterTree(const QByteArray& rtf) {
    TKWQuenbyXHTML converter;
    UseBuilderOptions(converter);
    auto builder = std::make_shared<TQxWriter>(converter);
    try {
        TQxReader reader(converter, builder);
        reader.Parse(std::string_view(rtf.constData(), std::size_t(rtf.size())));
    } catch (const std::exception& e) {
        return std::string("error: ") + e.what();
    }
    ISimpleDomDocument& tree = *builder->GetDocument();
    std::string out;
    for (int i = 0; i < tree.ChildCount(); ++i) {
        ISimpleDomParagraph* paragraph = tree.Paragraph(i);
        out += "P" + Props(paragraph->ParagraphProperties()) + "\n";
        std::u16string text;
        std::string props;
        bool encoded = false;
        // Emits the collected text as one run line, with " enc" for encoded text and then its
        // properties, and clears the text. props and encoded stay set, so the next run is compared
        // against them.
        auto flush = [&] {
            if (!text.empty()) out += "  " + QuoteText(text) + (encoded ? " enc" : "") + props + "\n";
            text.clear();
        };
        for (int r = 0; r < paragraph->ChildCount(); ++r) {
            ISimpleDomTextNode* run = paragraph->Run(r);
            // Empty runs are skipped, so they neither print nor split equal neighbours.
            if (run->GetText().empty()) continue;
            TCharacterProperties chr = run->ReadCharacterProperties();
            chr.Charset = 0;
            const std::string runProps = Props(chr);
            // An encoded run never merges with its neighbours: the text is flushed before it, and
            // the encoded flag then forces a flush before the next run. Example: runs "a" and "b"
            // with equal properties print as "ab"; if "b" is encoded, they print as "a" and then
            // "b" enc.
            if (run->GetEncoded() || encoded || runProps != props) flush();
            props = runProps;
            encoded = run->GetEncoded();
            text += run->GetText();
        }
        flush();
    }
    return out;
}

std::string EditorDump(const QTextDocument& document) {
    std::string out;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat format = block.blockFormat();
        // Only the horizontal alignment bits are kept, printed as their integer value.
        out += "P align=" + std::to_string(int(format.alignment() & Qt::AlignHorizontal_Mask));
        if (format.layoutDirection() == Qt::RightToLeft) out += " rtl";
        out += " li=" + std::to_string(format.leftMargin()) + " ri=" + std::to_string(format.rightMargin()) +
               " fi=" + std::to_string(format.textIndent());
        // Indents kept but not shown (list items) count as well.
        for (const auto& [name, property] : {std::pair{" kli=", kRtfLeftIndent}, std::pair{" kri=", kRtfRightIndent},
                                             std::pair{" kfi=", kRtfFirstIndent}})
            if (format.hasProperty(property)) out += name + std::to_string(format.intProperty(property));
        if (format.headingLevel() > 0) out += " h" + std::to_string(format.headingLevel());
        // A list item prints its list style, indent and kept start as numbers separated by "/",
        // followed by the item text that Qt generates for the block.
        if (const QTextList* list = block.textList())
            out += " list=" + std::to_string(int(list->format().style())) + "/" +
                   std::to_string(list->format().indent()) + "/" +
                   std::to_string(list->format().intProperty(kRtfListStart)) + " item " +
                   list->itemText(block).toStdString();
        out += "\n";
        // Each fragment is a stretch of text with a single character format, so one line is
        // printed per format change.
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat f = fragment.charFormat();
            // Only the first font family is printed, or nothing when no family is set.
            const QStringList families = f.fontFamilies().toStringList();
            out += "  " + QuoteText(fragment.text().toStdU16String()) + " w=" + std::to_string(f.fontWeight()) +
                   (f.fontItalic() ? " i" : "") + (f.fontUnderline() ? " u" : "") + (f.fontStrikeOut() ? " s" : "") +
                   " font=" + (families.isEmpty() ? std::string() : families.front().toStdString()) +
                   " size=" + std::to_string(f.fontPointSize()) + " fg=" + Color(f.foreground()) +
                   " bg=" + Color(f.background()) + " valign=" + std::to_string(int(f.verticalAlignment())) +
                   (f.isAnchor() ? " href=" + f.anchorHref().toStdString() : std::string()) +
                   (f.boolProperty(kRtfRightToLeft) ? " rtl" : "") + " cb=" + Kept(f, kRtfBackground) +
                   " hl=" + Kept(f, kRtfHighlight) + "\n";
        }
    }
    return out;
}

std::string RoundTripFailure(const QByteArray& rtf) {
    QTextDocument first;
    const TRichLoadResult loaded = LoadRtf(rtf, first);
    // A text the editor will not edit cannot round-trip; the reason comes from the load summary.
    if (!loaded.Editable()) return "not editable: " + loaded.Summary().toStdString();
    const QByteArray saved = SaveRtf(first);
    // Check (a): the converter must build the same tree from the saved bytes as from the original.
    const std::string before = ConverterTree(rtf);
    const std::string after = ConverterTree(saved);
    if (before != after)
        return "(a) the converter reads another tree\n--- original\n" + before + "--- saved\n" + after +
               "--- saved RTF\n" + saved.toStdString();
    QTextDocument second;
    const TRichLoadResult reloaded = LoadRtf(saved, second);
    // A reload that reports dropped formatting also fails, because the saved text should hold only
    // what the editor keeps.
    if (!reloaded.Editable() || reloaded.DropsFormatting)
        return "(b) the saved text loads as " + reloaded.Summary().toStdString();
    if (EditorDump(first) != EditorDump(second))
        return "(b) the saved text loads into another document\n--- loaded\n" + EditorDump(first) + "--- reloaded\n" +
               EditorDump(second) + "--- saved RTF\n" + saved.toStdString();
    // Check (c): saving the reloaded document must reproduce the first save byte for byte.
    const QByteArray again = SaveRtf(second);
    if (again != saved)
        return "(c) saving again gives other bytes\n--- first\n" + saved.toStdString() + "\n--- second\n" +
               again.toStdString();
    // The builder takes a text as RTF by its start.
    if (!saved.startsWith("{\\rtf1\\ansi\\ansicpg1252\\deff0")) return "the saved text starts otherwise";
    // Every byte must be below 128.
    for (const char c : saved)
        if (static_cast<unsigned char>(c) >= 128) return "the saved text is not ASCII";
    // An empty string means all checks passed.
    return {};
}

std::vector<TRtfCase> ReadCases(const std::string& path) {
    QFile file(QString::fromStdString(path));
    std::vector<TRtfCase> cases;
    // An unreadable file yields no cases.
    if (!file.open(QIODevice::ReadOnly)) return cases;
    // Lines before the first "== " title are ignored, and blank lines are dropped. The remaining
    // lines are joined with '\n' and no trailing newline, so the lines "{\rtf1" and "x}" become
    // "{\rtf1\nx}".
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("== ")) {
            cases.push_back({line.mid(3).trimmed().toStdString(), {}});
        } else if (!cases.empty() && !line.trimmed().isEmpty()) {
            if (!cases.back().Rtf.isEmpty()) cases.back().Rtf += '\n';
            cases.back().Rtf += line;
        }
    }
    return cases;
}

}  // namespace kl::test
