// RTF into a QTextDocument (InsertRtf): the converter's reader drives the
// converter's own document builder, so the text is read exactly as the pages
// get it, and this builder as its rich sink keeps per run what the tree
// loses; the tree is then laid into the document.
#include <QColor>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <algorithm>
#include <map>
#include <unordered_map>
#include <vector>

#include "common/Cp1252.h"
#include "converter/Converter.h"
#include "converter/document/DocumentBuilder.h"
#include "converter/rtf/FieldInstruction.h"
#include "converter/rtf/RtfReader.h"
#include "editor/richtext/RichTextCodec.h"
#include "editor/richtext/RichTextFormat.h"

namespace kl {
namespace {

// Per run, what the converter's character record does not hold.
struct TRunExtras {
    bool Plain = false;
    std::int32_t HalfPoints = 0;  // 0: not given
    std::int32_t Font = -1;       // "\f" number; -1: not given (the default font)
    std::string Instruction;      // the field around the run
    friend bool operator==(const TRunExtras&, const TRunExtras&) = default;
};

// The converter's builder with the editor's extras: every run the tree gets
// is tagged with the extras in force when it started.
class TRichDocumentBuilder final : public TQxWriter, public IQxRichSink {
public:
    explicit TRichDocumentBuilder(const IQxWriterOptions& options) : TQxWriter(options) { Tag(); }

    // IQxWriter: runs are tagged as they start; \plain and hidden text are seen here.
    void StartRun() override {
        TQxWriter::StartRun();
        Tag();
    }
    void ResetCharacterFormat() override {
        Change([](TRunExtras& e) {
            e.Plain = true;
            e.HalfPoints = 0;
            e.Font = -1;
        });
        TQxWriter::ResetCharacterFormat();
    }
    void WriteChar(std::uint8_t byte) override {
        if (GetHidden() && byte != 0 && byte != 12) Note(TQxNote::HiddenText);
        TQxWriter::WriteChar(byte);
    }
    void WriteAscii(std::string_view bytes) override {
        if (GetHidden() && !bytes.empty()) Note(TQxNote::HiddenText);
        TQxWriter::WriteAscii(bytes);
    }
    void WriteText(std::u16string_view text) override {
        if (GetHidden() && !text.empty()) Note(TQxNote::HiddenText);
        TQxWriter::WriteText(text);
    }

    // IQxRichSink
    void GroupStart() override { FStack.push_back(FExtras); }
    void GroupEnd() override {
        if (FStack.empty()) return;
        const TRunExtras outer = std::move(FStack.back());
        FStack.pop_back();
        Change([&outer](TRunExtras& e) { e = outer; });
    }
    void FontEntry(const TQxFontEntry& font) override { FFonts.emplace(font.Number, font); }
    void DefaultFont(std::int32_t number) override { FDefaultFont = number; }
    void Font(std::int32_t number) override {
        Change([number](TRunExtras& e) { e.Font = number; });
    }
    void FontSize(std::int32_t halfPoints) override {
        Change([halfPoints](TRunExtras& e) { e.HalfPoints = halfPoints; });
    }
    void FieldResult(std::string_view instruction) override {
        if (HyperlinkTarget(instruction).empty()) Note(TQxNote::Field);
        Change([instruction](TRunExtras& e) { e.Instruction = std::string(instruction); });
    }
    void Note(TQxNote note) override {
        const auto it = std::find_if(FNotes.begin(), FNotes.end(), [note](const auto& n) { return n.first == note; });
        if (it != FNotes.end())
            ++it->second;
        else
            FNotes.emplace_back(note, 1);
    }

    [[nodiscard]] const TRunExtras& ExtrasOf(const ISimpleDomTextNode* run) const {
        static const TRunExtras kNone;
        const auto it = FRunExtras.find(run);
        return it == FRunExtras.end() ? kNone : it->second;
    }
    [[nodiscard]] const TQxFontEntry* FontOf(std::int32_t number) const {
        const auto it = FFonts.find(number);
        return it == FFonts.end() ? nullptr : &it->second;
    }
    [[nodiscard]] std::int32_t DefaultFontNumber() const { return FDefaultFont; }
    // What the reader noted, in the order first met, with counts.
    [[nodiscard]] const std::vector<std::pair<TQxNote, int>>& Notes() const { return FNotes; }
    [[nodiscard]] bool Noted(TQxNote note) const {
        return std::any_of(FNotes.begin(), FNotes.end(), [note](const auto& n) { return n.first == note; });
    }

private:
    // The last run is the one the next text goes into once its text is empty.
    void Tag() {
        ISimpleDomParagraph* paragraph = GetDocument()->LastParagraph();
        if (paragraph == nullptr) return;
        ISimpleDomTextNode* run = paragraph->LastRun();
        if (run->GetText().empty()) FRunExtras[run] = FExtras;
    }
    template <class F>
    void Change(F change) {
        TRunExtras next = FExtras;
        change(next);
        if (next == FExtras) return;
        FExtras = std::move(next);
        StartRun();
    }

    TRunExtras FExtras;
    std::vector<TRunExtras> FStack;
    std::unordered_map<const ISimpleDomTextNode*, TRunExtras> FRunExtras;
    std::map<std::int32_t, TQxFontEntry> FFonts;
    std::int32_t FDefaultFont = 0;
    std::vector<std::pair<TQxNote, int>> FNotes;
};

// The converter as the editor reads with it: the builder's settings (so runs
// get what the pages get) plus indents, without notes and pictures, which
// the editor only counts.
void ConfigureEditorReading(TKWQuenbyXHTML& converter) {
    converter.SetDocumentType(dtXHTML_10_Transitional);
    converter.SetConvertHyperlinks(true);
    converter.SetConvertTables(true);
    converter.SetConvertLists(true);
    converter.SetConvertHeadings(true);
    converter.SetConvertIndent(true);
    converter.SetKeepUngroupedFonts(true);
    converter.SetLogLevel(logError);
    TQxOptionsOptimize& optimize = converter.OptionsOptimize();
    optimize.SetIncludeDefaultFontStyle(true);
    optimize.SetDefaultFontName("Arial,Helvetica,sans-serif");
    optimize.SetDefaultFontSize(10);
}

QString Counted(int count, const char* one, const char* many) {
    return count == 1 ? QString::fromLatin1(one) : QStringLiteral("%1 %2").arg(count).arg(QLatin1String(many));
}

QStringList Unsupported(const std::vector<std::pair<TQxNote, int>>& notes) {
    QStringList what;
    for (const auto& [note, count] : notes) {
        switch (note) {
            case TQxNote::Picture:
                what << Counted(count, "a picture", "pictures");
                break;
            case TQxNote::Table:
                what << QStringLiteral("a table");
                break;
            case TQxNote::Footnote:
                what << Counted(count, "a footnote", "footnotes");
                break;
            case TQxNote::HeaderFooter:
                what << QStringLiteral("a header or footer");
                break;
            case TQxNote::HiddenText:
                what << QStringLiteral("hidden text");
                break;
            case TQxNote::Field:
                what << Counted(count, "a field", "fields");
                break;
            case TQxNote::Object:
                what << Counted(count, "an object", "objects");
                break;
            case TQxNote::Comment:
                what << Counted(count, "a comment", "comments");
                break;
            case TQxNote::Formatting:
                break;
        }
    }
    return what;
}

QString FontName(const TQxFontEntry& font) { return QString::fromStdU16String(Cp1252ToUtf16(font.Name)); }

QColor ColorOf(const std::string& hex) { return hex.size() == 7 ? QColor(QString::fromLatin1(hex)) : QColor(); }

QTextCharFormat CharFormatOf(const TCharacterProperties& props, const TRunExtras& extras,
                             const TRichDocumentBuilder& builder) {
    QTextCharFormat format;
    if (props.Style & kStyleBold) format.setFontWeight(QFont::Bold);
    if (props.Style & kStyleItalic) format.setFontItalic(true);
    if (props.Style & kStyleUnderline) format.setFontUnderline(true);
    if (props.Style & kStyleStrikeout) format.setFontStrikeOut(true);
    if (props.VerticalAlign == 1) format.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    if (props.VerticalAlign == 2) format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    if (props.Direction == 1) format.setProperty(kRtfRightToLeft, true);
    if (extras.Plain) format.setProperty(kRtfPlain, true);
    if (extras.HalfPoints > 0) {
        format.setFontPointSize(extras.HalfPoints / 2.0);
        format.setProperty(kRtfHalfPoints, extras.HalfPoints);
    } else if (props.FontSize > 0) {
        format.setFontPointSize(props.FontSize);  // the size "\plain" gives
    }
    if (extras.Font >= 0) {
        if (const TQxFontEntry* font = builder.FontOf(extras.Font)) {
            const QString name = FontName(*font);
            format.setFontFamilies(QStringList{name});
            format.setProperty(kRtfFontName, name);
            format.setProperty(kRtfFontFamily, int(font->Family));
            format.setProperty(kRtfFontCharset, int(font->Charset));
        }
    }
    if (const QColor color = ColorOf(props.Color); color.isValid()) format.setForeground(color);
    const QColor background = ColorOf(props.BackgroundColor);
    const QColor highlight = ColorOf(props.HighlightColor);
    if (background.isValid()) format.setProperty(kRtfBackground, background);
    if (highlight.isValid()) format.setProperty(kRtfHighlight, highlight);
    if (highlight.isValid())
        format.setBackground(highlight);
    else if (background.isValid())
        format.setBackground(background);
    if (!props.Hyperlink.empty()) {
        format.setAnchor(true);
        format.setAnchorHref(QString::fromStdU16String(props.Hyperlink));
        format.setProperty(kRtfFieldInstruction, QByteArray::fromStdString(extras.Instruction));
    }
    return format;
}

QTextBlockFormat BlockFormatOf(const TParagraphProperties& props) {
    QTextBlockFormat format;
    switch (props.Alignment) {
        case 1:
            format.setAlignment(Qt::AlignRight);
            break;
        case 2:
            format.setAlignment(Qt::AlignHCenter);
            break;
        case 3:
            format.setAlignment(Qt::AlignJustify);
            break;
        default:
            format.setAlignment(Qt::AlignLeft);
            break;
    }
    if (props.Direction == 1) format.setLayoutDirection(Qt::RightToLeft);
    // A list item's indents are kept but not shown: the list indents it
    // already, and the page shows the item by its list alone.
    const auto indent = [&format, &props](int property, std::int32_t twips, auto set) {
        if (twips == 0) return;
        format.setProperty(property, twips);
        if (!props.InList) (format.*set)(twips / kTwipsPerPixel);
    };
    indent(kRtfLeftIndent, props.LeftIndent, &QTextBlockFormat::setLeftMargin);
    indent(kRtfRightIndent, props.RightIndent, &QTextBlockFormat::setRightMargin);
    indent(kRtfFirstIndent, props.FirstIndent, &QTextBlockFormat::setTextIndent);
    if (props.HeadingLevel > 0) format.setHeadingLevel(props.HeadingLevel);
    return format;
}

QTextListFormat ListFormatOf(const TParagraphProperties& props) {
    QTextListFormat format;
    static const QTextListFormat::Style kNumbered[] = {QTextListFormat::ListDecimal, QTextListFormat::ListUpperRoman,
                                                       QTextListFormat::ListLowerRoman, QTextListFormat::ListUpperAlpha,
                                                       QTextListFormat::ListLowerAlpha};
    format.setStyle(props.ListType == 11 ? QTextListFormat::ListDisc
                                         : kNumbered[props.ListFormat <= kListLowerLetter ? props.ListFormat : 0]);
    format.setIndent(props.ListLevel + 1);
    format.setProperty(kRtfListStart, props.ListStart);
    if (props.ListId > 0)
        format.setProperty(kRtfListId, props.ListId);
    else
        format.setProperty(kRtfListLevel, int(props.ListType));
    return format;
}

bool SameList(const QTextListFormat& a, const QTextListFormat& b) {
    return a.style() == b.style() && a.property(kRtfListId) == b.property(kRtfListId) &&
           a.property(kRtfListStart) == b.property(kRtfListStart) &&
           a.property(kRtfListLevel) == b.property(kRtfListLevel);
}

// Lays the tree into the document at the cursor.
void Lay(ISimpleDomDocument& tree, const TRichDocumentBuilder& builder, const TKWQuenbyXHTML& converter,
         QTextCursor& cursor) {
    const std::u16string tab = Cp1252ToUtf16(converter.TabMarkup());
    const std::u16string lineBreak = Cp1252ToUtf16(converter.LineBreakMarkup());
    // Open lists by level; a paragraph outside lists, or another outer list, closes them.
    std::vector<QTextList*> open;
    std::int32_t openId = -1;
    QString text;
    // Bookmark anchors by run, and the names waiting for the next text.
    std::unordered_map<const ISimpleDomTextNode*, QString> bookmarks;
    for (const auto& [name, anchor] : tree.Bookmarks()) bookmarks.emplace(anchor, QString::fromStdU16String(name));
    QStringList pendingBookmarks;
    for (int i = 0; i < tree.ChildCount(); ++i) {
        ISimpleDomParagraph* paragraph = tree.Paragraph(i);
        const TParagraphProperties& props = paragraph->ParagraphProperties();
        const QTextBlockFormat blockFormat = BlockFormatOf(props);
        if (i > 0)
            cursor.insertBlock(blockFormat, QTextCharFormat());
        else if (cursor.block().length() <= 1)
            cursor.setBlockFormat(blockFormat);
        if (props.InList) {
            const QTextListFormat listFormat = ListFormatOf(props);
            const std::size_t level = props.ListLevel;
            if (openId != props.ListId) open.clear();
            openId = props.ListId;
            if (open.size() > level + 1) open.resize(level + 1);
            if (open.size() == level + 1 && open[level] != nullptr && SameList(open[level]->format(), listFormat)) {
                open[level]->add(cursor.block());
            } else {
                open.resize(level + 1, nullptr);
                open[level] = cursor.createList(listFormat);
            }
        } else {
            open.clear();
            openId = -1;
        }
        QTextCharFormat last;
        for (int r = 0; r < paragraph->ChildCount(); ++r) {
            ISimpleDomTextNode* run = paragraph->Run(r);
            const std::u16string& runText = run->GetText();
            if (runText.empty()) continue;
            const TCharacterProperties& chr = run->ReadCharacterProperties();
            if (run->GetEncoded()) {
                // Tabs and line breaks come as markup runs with the formatting in
                // force; a line break right after text has none of its own and
                // goes with that text. Anchors keep their bookmark's name for
                // the text that follows.
                if (runText == tab) {
                    cursor.insertText(QStringLiteral("\t"), CharFormatOf(chr, builder.ExtrasOf(run), builder));
                } else if (runText == lineBreak) {
                    // A line break read with formatting of its own started a run;
                    // when that looks like the text before, the mark keeps it apart.
                    QTextCharFormat format = last;
                    if (!(chr == TCharacterProperties{})) {
                        format = CharFormatOf(chr, builder.ExtrasOf(run), builder);
                        if (format == last) format.setProperty(kRtfBreakRunStart, true);
                    }
                    cursor.insertText(QString(QChar(0x2028)), format);
                } else if (const auto name = bookmarks.find(run); name != bookmarks.end()) {
                    pendingBookmarks << name->second;
                }
                continue;
            }
            last = CharFormatOf(chr, builder.ExtrasOf(run), builder);
            if (!pendingBookmarks.isEmpty()) {
                QTextCharFormat marked = last;
                marked.setProperty(kRtfBookmarks, pendingBookmarks);
                pendingBookmarks.clear();
                text = QString::fromStdU16String(runText);
                text.replace(QChar(0x2029), QChar(0x2028));
                cursor.insertText(text, marked);
                continue;
            }
            text = QString::fromStdU16String(runText);
            // Paragraph and line separators inside a run would split the block.
            text.replace(QChar(0x2029), QChar(0x2028));
            cursor.insertText(text, last);
        }
        // Bookmarks with no text after them in the paragraph end it.
        if (!pendingBookmarks.isEmpty()) {
            QTextBlockFormat marked = cursor.blockFormat();
            marked.setProperty(kRtfBookmarks, pendingBookmarks);
            cursor.setBlockFormat(marked);
            pendingBookmarks.clear();
        }
    }
}

}  // namespace

TRichLoadResult InsertRtf(const QByteArray& rtf, QTextCursor& cursor) {
    TRichLoadResult result;
    TKWQuenbyXHTML converter;
    ConfigureEditorReading(converter);
    converter.OnLog = [&result](TObject*, TLogLevel level, const std::string&) {
        if (level >= logError) result.ReaderError = true;
    };
    auto builder = std::make_shared<TRichDocumentBuilder>(converter);
    try {
        TQxReader reader(converter, builder);
        reader.SetRichSink(builder.get());
        reader.Parse(std::string_view(rtf.constData(), static_cast<std::size_t>(rtf.size())));
    } catch (...) {
        result.ReaderError = true;
    }
    result.Unsupported = Unsupported(builder->Notes());
    result.DropsFormatting = builder->Noted(TQxNote::Formatting);
    // One edit block: the document is laid out once, not again for the
    // root frame's format.
    cursor.beginEditBlock();
    Lay(*builder->GetDocument(), *builder, converter, cursor);
    // The default font, which runs without a font of their own use.
    if (const TQxFontEntry* font = builder->FontOf(builder->DefaultFontNumber())) {
        QTextDocument* document = cursor.document();
        QTextFrameFormat root = document->rootFrame()->frameFormat();
        if (!root.hasProperty(kRtfDefaultFontName)) {
            root.setProperty(kRtfDefaultFontName, FontName(*font));
            root.setProperty(kRtfDefaultFontFamily, int(font->Family));
            root.setProperty(kRtfDefaultFontCharset, int(font->Charset));
            document->rootFrame()->setFrameFormat(root);
        }
    }
    cursor.endEditBlock();
    return result;
}

}  // namespace kl
