#include "converter/document/DocumentBuilder.h"

#include <algorithm>

#include "common/Cp1252.h"
#include "converter/ConverterOptions.h"
#include "converter/document/Bookmarks.h"
#include "converter/document/Document.h"

namespace kl {
namespace {

// Whether a paragraph shows text: runs written already, or a run with text.
bool HasText(const ISimpleDomParagraph& paragraph) {
    if (paragraph.HasWrittenRuns()) return true;
    for (int r = 0; r < paragraph.ChildCount(); ++r)
        if (!paragraph.Run(r)->GetText().empty()) return true;
    return false;
}

}  // namespace

TQxWriter::TQxWriter(const IQxWriterOptions& options)
    : FOptions(options),
      FDocument(std::make_shared<TSimpleDomDocument>()),
      FConverter(std::make_unique<TUnicodeConverter>()) {
    FConverter->SetCharset(FDocumentCharset);
}

template <class T>
void TQxWriter::SetParField(T TParagraphProperties::*field, T value) {
    if (FPar.*field == value) return;
    FPar.*field = value;
    UpdateParagraph();
}

template <class T>
void TQxWriter::SetCharField(T TCharacterProperties::*field, const T& value, bool allowed) {
    if (!allowed || FChr.*field == value) return;
    FChr.*field = value;
    StartRun();
}

void TQxWriter::SetCharacterProperties(const TCharacterProperties& props) {
    // Every group end comes here: one run start for all the changes, not one each.
    FBatching = true;
    FRunPending = false;
    SetCharDirection(props.Direction);
    SetBackgroundColor(props.BackgroundColor);
    SetHighlightColor(props.HighlightColor);
    SetFontColor(props.Color);
    SetFontSize(props.FontSize);
    SetFontStyle(props.Style);
    SetFontName(props.FontName);
    SetCharset(props.Charset);
    SetLanguage(props.Language);
    SetHyperlink(props.Hyperlink);
    if (props.VerticalAlign == 1) {
        SetSubscript(true);
    } else if (props.VerticalAlign == 2) {
        SetSuperscript(true);
    } else {
        SetSubscript(false);
        SetSuperscript(false);
    }
    FBatching = false;
    if (FRunPending) StartRun();
}

void TQxWriter::SetParagraphProperties(const TParagraphProperties& props) {
    FPar.Alignment = props.Alignment;
    FPar.Direction = props.Direction;
    FPar.InList = props.InList;
    FPar.LeftIndent = props.LeftIndent;
    FPar.RightIndent = props.RightIndent;
    FPar.FirstIndent = props.FirstIndent;
    SetTableDepth(props.TableDepth);
}

void TQxWriter::ResetCharacterFormat() {
    const TQxOptionsOptimize& optimize = FOptions.OptionsOptimize();
    SetBackgroundColor({});
    SetHighlightColor({});
    SetCharset(FDocumentCharset);
    SetFontColor(optimize.DefaultFontColor());
    SetFontName(optimize.DefaultFontName());
    SetFontSize(optimize.DefaultFontSize());
    SetFontStyle(0);
    SetSubscript(false);
    SetSuperscript(false);
    FHidden = false;
}

void TQxWriter::StartRun() {
    if (FBatching) {
        FRunPending = true;
        return;
    }
    ISimpleDomParagraph* paragraph = FDocument->LastParagraph();
    if (paragraph == nullptr) paragraph = FDocument->AddParagraph();
    paragraph->StartRun();
    paragraph->LastRun()->ShareCharacterProperties(Snapshot());
    CheckRunsFinal();
}

void TQxWriter::CheckRunsFinal() {
    // Runs enough that writing them costs little per run. Only the last run
    // takes text, and the one before it more tabs: the others are final,
    // but for bookmark anchors and internal links (resolved at the end) and
    // a note's reference (filled in when the note ends).
    constexpr int kRuns = 1024;
    if (!FOnRunsFinal || FPinned || FInNote) return;
    const ISimpleDomParagraph* paragraph = FDocument->LastParagraph();
    if (paragraph != nullptr && paragraph->ChildCount() >= kRuns) FOnRunsFinal();
}

const std::shared_ptr<const std::u16string>& TQxWriter::TabText() {
    const std::string& markup = FOptions.TabMarkup();
    if (!FTabText || markup != FTabTextOf) {
        FTabTextOf = markup;
        FTabText = std::make_shared<const std::u16string>(Cp1252ToUtf16(markup));
    }
    return FTabText;
}

const std::shared_ptr<const std::u16string>& TQxWriter::LineBreakText() {
    // The options do not change while a document is read.
    if (!FLineBreakText)
        FLineBreakText = std::make_shared<const std::u16string>(Cp1252ToUtf16(FOptions.LineBreakMarkup()));
    return FLineBreakText;
}

void TQxWriter::UpdateParagraph() {
    if (ISimpleDomParagraph* paragraph = FDocument->LastParagraph()) paragraph->SetParagraphProperties(FPar);
}

void TQxWriter::SetAlignment(std::uint8_t alignment) { SetParField(&TParagraphProperties::Alignment, alignment); }

void TQxWriter::SetParagraphDirection(std::uint8_t direction) {
    SetParField(&TParagraphProperties::Direction, direction);
}

void TQxWriter::SetInList(bool inList) {
    SetParField(&TParagraphProperties::InList, static_cast<std::uint8_t>(inList ? 1 : 0));
}

void TQxWriter::SetListType(std::uint8_t listType) { SetParField(&TParagraphProperties::ListType, listType); }

// Out of line: a class deriving from the builder elsewhere needs SetParField instantiated here.
void TQxWriter::SetHeadingLevel(std::uint8_t level) { SetParField(&TParagraphProperties::HeadingLevel, level); }

void TQxWriter::SetLeftIndent(std::int32_t twips) { SetParField(&TParagraphProperties::LeftIndent, twips); }

void TQxWriter::SetRightIndent(std::int32_t twips) { SetParField(&TParagraphProperties::RightIndent, twips); }

void TQxWriter::SetFirstIndent(std::int32_t twips) { SetParField(&TParagraphProperties::FirstIndent, twips); }

void TQxWriter::SetFontColor(const std::string& color) {
    SetCharField(&TCharacterProperties::Color, color, FOptions.FontConversionOptions().Contains(opFontColor));
}

void TQxWriter::SetBackgroundColor(const std::string& color) {
    SetCharField(&TCharacterProperties::BackgroundColor, color,
                 FOptions.FontConversionOptions().Contains(opFontBGColor));
}

void TQxWriter::SetHighlightColor(const std::string& color) {
    SetCharField(&TCharacterProperties::HighlightColor, color,
                 FOptions.FontConversionOptions().Contains(opFontHLColor));
}

void TQxWriter::SetFontName(const std::string& name) {
    SetCharField(&TCharacterProperties::FontName, name, FOptions.FontConversionOptions().Contains(opFontName));
}

void TQxWriter::SetCharset(int charset) {
    if (FChr.Charset == charset) return;
    FChr.Charset = charset;
    FConverter->SetCharset(charset);
}

void TQxWriter::SetFontStyle(std::uint8_t style) {
    SetCharField(&TCharacterProperties::Style, style, FOptions.FontConversionOptions().Contains(opFontStyle));
}

void TQxWriter::SetFontSize(std::int32_t size) {
    SetCharField(&TCharacterProperties::FontSize, size, FOptions.FontConversionOptions().Contains(opFontSize));
}

void TQxWriter::SetCharDirection(std::uint8_t direction) { SetCharField(&TCharacterProperties::Direction, direction); }

void TQxWriter::SetSubscript(bool on) {
    if (IsSubscript() == on) return;
    FChr.VerticalAlign = on ? 1 : 0;
    StartRun();
}

void TQxWriter::SetSuperscript(bool on) {
    if (IsSuperscript() == on) return;
    FChr.VerticalAlign = on ? 2 : 0;
    StartRun();
}

void TQxWriter::SetLanguage(const std::string& code) {
    if (!FOptions.ConvertLanguage() || FChr.Language == code) return;
    FChr.Language = code == FOptions.DefaultLanguage() ? std::string() : code;
    StartRun();
}

void TQxWriter::SetHyperlink(const std::u16string& target) {
    // Internal links are resolved when the whole document is known.
    if (target.starts_with(u'#')) FPinned = true;
    SetCharField(&TCharacterProperties::Hyperlink, target);
}

void TQxWriter::WriteChar(std::uint8_t byte) {
    if (FHidden || byte == 0 || byte == 12) return;
    if (byte == 9) {
        StartRun();
        // The tab's run keeps the format but not the font; documents of tabs
        // share that record as they share the markup.
        ISimpleDomParagraph* paragraph = FDocument->LastParagraph();
        ISimpleDomTextNode* run = paragraph->LastRun();
        std::shared_ptr<const TCharacterProperties> props = run->SharedCharacterProperties();
        if (props && !props->FontName.empty()) {
            if (props != FTabSource) {
                TCharacterProperties tab = *props;
                tab.FontName.clear();
                FTabRecord = FPool.Intern(tab);
                FTabSource = props;
            }
            props = FTabRecord;
        }
        // A row of tabs of one format is one run that counts them: a page of
        // tabs costs a run, not a run per tab.
        const int runs = paragraph->ChildCount();
        if (ISimpleDomTextNode* before = runs >= 2 ? paragraph->Run(runs - 2) : nullptr;
            before != nullptr && before->SharedCharacterProperties() == props && before->RepeatSharedText(TabText()))
            return;
        run->ShareCharacterProperties(std::move(props));
        FDocument->AppendSharedEncoded(TabText());
        StartRun();
        return;
    }
    if (byte == 10 && FInNote) {
        // A note is one paragraph: its paragraph marks are line breaks (the
        // last one goes at its end).
        StartRun();
        FNoteBreak = FDocument->LastParagraph()->LastRun();
        FDocument->AppendSharedEncoded(LineBreakText());
        StartRun();
        return;
    }
    if (byte == 10) {
        FDocument->AddParagraph()->SetParagraphProperties(FPar);
        StartRun();
        ParagraphEnded();
        return;
    }
    const std::u16string text = FConverter->ConvertByte(byte);
    if (!text.empty()) FDocument->AppendText(text);
}

void TQxWriter::ParagraphEnded() {
    if (!FOnParagraphsFinal || FPinned || FInNote) return;
    // The cells of an unfinished row get their formats at its end.
    if (std::any_of(FRowCells.begin(), FRowCells.end(), [](const auto& cells) { return !cells.empty(); })) return;
    // The paragraph just ended stays: FinishNotes takes empty paragraphs off
    // the end of the text back to the last one with text. Those before it
    // are final.
    const int ended = FDocument->ChildCount() - 2;
    const ISimpleDomParagraph* paragraph = FDocument->Paragraph(ended);
    if (paragraph != nullptr && HasText(*paragraph)) FOnParagraphsFinal(ended);
}

void TQxWriter::WriteAscii(std::string_view bytes) {
    if (FHidden || bytes.empty()) return;
    // A waiting lead byte makes the first byte a trail byte.
    if (FConverter->IsWaitingForTrailByte()) {
        WriteChar(static_cast<std::uint8_t>(bytes.front()));
        bytes.remove_prefix(1);
    }
    FWide.assign(bytes.begin(), bytes.end());
    FDocument->AppendText(FWide);
    // Line breaks and pictures add runs without a format change.
    CheckRunsFinal();
}

void TQxWriter::WriteText(std::u16string_view text) {
    if (FHidden) return;
    FDocument->AppendText(text);
    CheckRunsFinal();
}

void TQxWriter::SetListNumbering(std::uint8_t level, std::uint8_t format, std::int32_t start, std::int32_t listId) {
    SetParField(&TParagraphProperties::ListLevel, std::min(level, kMaxListLevel));
    SetParField(&TParagraphProperties::ListFormat, format);
    SetParField(&TParagraphProperties::ListStart, start);
    SetParField(&TParagraphProperties::ListId, listId);
}

namespace {

std::string LowerRoman(int n) {
    static const std::pair<int, const char*> kDigits[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"},
                                                          {90, "xc"},  {50, "l"},   {40, "xl"}, {10, "x"},   {9, "ix"},
                                                          {5, "v"},    {4, "iv"},   {1, "i"}};
    std::string s;
    for (const auto& [value, digits] : kDigits)
        for (; n >= value; n -= value) s += digits;
    return s;
}

}  // namespace

void TQxWriter::BeginNote() {
    if (FInNote) return;  // a note in a note stays its text
    // The reference: an encoded superscript run of its own, filled in when
    // the note ends (only then is it known to be an endnote).
    StartRun();
    FNoteReference = FDocument->LastParagraph()->LastRun();
    TCharacterProperties reference = FChr;
    reference.Hyperlink.clear();
    reference.VerticalAlign = 2;
    FNoteReference->ShareCharacterProperties(std::make_shared<const TCharacterProperties>(reference));
    FDocument->AppendEncoded(u"?");
    StartRun();
    if (!FNotes) {
        FNotes = std::make_shared<TSimpleDomDocument>();
        FNotes->RemoveChild(FNotes->LastParagraph());
    }
    FMainDocument = FDocument;
    FDocument = FNotes;
    FInNote = true;
    FNoteIsEndnote = false;
    FNoteBreak = nullptr;
    FPar.NoteKind = 1;
    FNotes->AddParagraph()->SetParagraphProperties(FPar);
    StartRun();
    FNoteBackLink = FDocument->LastParagraph()->LastRun();
    FNoteBackLink->ShareCharacterProperties(nullptr);
    FDocument->AppendEncoded(u"?");
    StartRun();
}

void TQxWriter::EndNote() {
    if (!FInNote) return;
    ISimpleDomParagraph* note = FDocument->LastParagraph();
    // A paragraph mark closing the note is no line break.
    if (FNoteBreak != nullptr) {
        bool last = true;
        for (int r = note->ChildCount() - 1; r >= 0 && note->Run(r) != FNoteBreak; --r)
            if (!note->Run(r)->GetText().empty()) last = false;
        if (last) FNoteBreak->SetText(u"");
    }
    note->ParagraphProperties().NoteKind = FNoteIsEndnote ? 2 : 1;
    const int number = FNoteIsEndnote ? ++FEndnotes : ++FFootnotes;
    const std::string label = FNoteIsEndnote ? LowerRoman(number) : std::to_string(number);
    const std::string id = (FNoteIsEndnote ? "en" : "fn") + FOptions.NoteIdPrefix() + "-" + std::to_string(number);
    FNoteReference->SetText(Cp1252ToUtf16("<a id=\"" + id + "-ref\" href=\"#" + id + "\">" + label + "</a>"));
    FNoteBackLink->SetText(Cp1252ToUtf16("<a id=\"" + id + "\" href=\"#" + id + "-ref\">" + label + "</a> "));
    FDocument = FMainDocument;
    FMainDocument.reset();
    FInNote = false;
    FPar.NoteKind = 0;
}

void TQxWriter::FinishNotes() {
    EndNote();
    if (!FNotes) return;
    auto* main = dynamic_cast<TSimpleDomDocument*>(FDocument.get());
    if (main == nullptr) return;
    // Empty paragraphs ending the text would stand between it and the notes.
    while (main->ChildCount() > 1 && !HasText(*main->LastParagraph())) main->RemoveChild(main->LastParagraph());
    main->MoveNotesFrom(*FNotes, 1);
    main->MoveNotesFrom(*FNotes, 2);
    // Bookmarks in the notes are link targets like those in the text: the
    // document takes those whose anchors came along with their notes.
    for (const auto& [name, anchor] : FNotes->Bookmarks()) {
        const ISimpleDomNode* paragraph = anchor->GetParent();
        if (paragraph != nullptr && paragraph->GetParent() == main) main->AddBookmark(name, anchor);
    }
    FNotes.reset();
}

void TQxWriter::SetTableDepth(std::uint8_t depth) {
    SetParField(&TParagraphProperties::TableDepth, std::min(depth, kMaxTableDepth));
}

void TQxWriter::EndTableCell() {
    const std::uint8_t depth = std::max<std::uint8_t>(FPar.TableDepth, 1);
    ISimpleDomParagraph* cell = FDocument->LastParagraph();
    if (cell == nullptr) cell = FDocument->AddParagraph();
    cell->ParagraphProperties().TableDepth = depth;
    cell->ParagraphProperties().CellEnd = 1;
    FRowCells.resize(std::max<std::size_t>(FRowCells.size(), depth + 1u));
    FRowCells[depth].push_back(cell);
    FDocument->AddParagraph()->SetParagraphProperties(FPar);
    StartRun();
}

void TQxWriter::EndTableRow(std::uint8_t depth, const std::vector<TCellFormat>& formats) {
    depth = std::clamp<std::uint8_t>(depth, 1, kMaxTableDepth);
    if (depth >= FRowCells.size() || FRowCells[depth].empty()) return;
    std::vector<ISimpleDomParagraph*>& cells = FRowCells[depth];
    for (std::size_t k = 0; k < cells.size() && k < formats.size(); ++k)
        cells[k]->ParagraphProperties().Cell = formats[k];
    cells.back()->ParagraphProperties().RowEnd = 1;
    cells.clear();
}

void TQxWriter::WriteBookmark(const std::u16string& name) {
    // One anchor per name in the text and the notes together: ids are unique.
    const bool known = FDocument->HasBookmark(name) || (FMainDocument && FMainDocument->HasBookmark(name)) ||
                       (FNotes && FNotes->HasBookmark(name));
    if (FHidden || name.empty() || known) return;
    StartRun();
    // The anchor has no formatting of its own: neither inside a link nor a
    // link itself.
    ISimpleDomTextNode* anchor = FDocument->LastParagraph()->LastRun();
    anchor->ShareCharacterProperties(nullptr);
    FDocument->AppendEncoded(Cp1252ToUtf16(BookmarkAnchor(name)));
    FDocument->AddBookmark(name, anchor);
    // Anchors are emptied or kept when the whole document is known.
    FPinned = true;
    StartRun();
}

void TQxWriter::ResetParagraphFormat() {
    SetAlignment(0);
    SetInList(false);
    SetListType(0);
    SetListNumbering(0, 0, 0, 0);
    SetHeadingLevel(0);
    SetLeftIndent(0);
    SetRightIndent(0);
    SetFirstIndent(0);
    SetTableDepth(0);
    FNumbering = false;
}

}  // namespace kl
