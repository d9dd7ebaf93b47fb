// The document builder: turns the reader's property changes and characters
// into paragraphs and runs.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "converter/ConverterInterfaces.h"
#include "converter/document/PropertiesPool.h"
#include "converter/rtf/Charsets.h"

namespace kl {

class TSimpleDomDocument;

// One per conversion run. `options` (the converter) must outlive the builder.
// Every operation works on the last paragraph and its last run only.
class TQxWriter : public IQxWriter {
public:
    explicit TQxWriter(const IQxWriterOptions& options);

    TCharacterProperties GetCharacterProperties() const override { return FChr; }
    void SetCharacterProperties(const TCharacterProperties& props) override;
    TParagraphProperties GetParagraphProperties() const override { return FPar; }
    void SetParagraphProperties(const TParagraphProperties& props) override;
    void ResetCharacterFormat() override;
    void StartRun() override;
    void SetAlignment(std::uint8_t alignment) override;
    int GetDocumentCharset() const override { return FDocumentCharset; }
    void SetDocumentCharset(int charset) override { FDocumentCharset = charset; }
    bool GetNumbering() const override { return FNumbering; }
    void SetNumbering(bool numbering) override { FNumbering = numbering; }
    void SetListType(std::uint8_t listType) override;
    std::uint8_t GetListType() const override { return FPar.ListType; }
    void SetInList(bool inList) override;
    bool GetInList() const override { return FPar.InList != 0; }
    void SetDefaultFontName(const std::string& name) override { FDefaultFontName = name; }
    const std::string& GetDefaultFontName() const override { return FDefaultFontName; }
    void SetFontColor(const std::string& color) override;
    void SetBackgroundColor(const std::string& color) override;
    void SetHighlightColor(const std::string& color) override;
    void SetCharset(int charset) override;
    void SetFontStyle(std::uint8_t style) override;
    std::uint8_t GetFontStyle() const override { return FChr.Style; }
    void SetFontSize(std::int32_t size) override;
    bool GetHidden() const override { return FHidden; }
    void SetHidden(bool hidden) override { FHidden = hidden; }
    void SetSuperscript(bool on) override;
    bool IsSubscript() const override { return FChr.VerticalAlign == 1; }
    void SetSubscript(bool on) override;
    bool IsSuperscript() const override { return FChr.VerticalAlign == 2; }
    void SetLanguage(const std::string& code) override;
    void SetLeftIndent(std::int32_t twips) override;
    void SetRightIndent(std::int32_t twips) override;
    void SetFirstIndent(std::int32_t twips) override;
    std::shared_ptr<ISimpleDomDocument> GetDocument() const override { return FDocument; }
    void SetFontName(const std::string& name) override;
    void SetCharDirection(std::uint8_t direction) override;
    void SetParagraphDirection(std::uint8_t direction) override;
    void WriteChar(std::uint8_t byte) override;
    void ResetParagraphFormat() override;
    void WriteAscii(std::string_view bytes) override;
    void WriteText(std::u16string_view text) override;
    void SetHyperlink(const std::u16string& target) override;
    void SetDefaultCodePage(int codePage) override { FConverter->SetDefaultCodePage(codePage); }
    void WriteBookmark(const std::u16string& name) override;
    void SetListNumbering(std::uint8_t level, std::uint8_t format, std::int32_t start, std::int32_t listId) override;
    void SetHeadingLevel(std::uint8_t level) override;
    void BeginNote() override;
    void MarkEndnote() override { FNoteIsEndnote = FInNote; }
    void EndNote() override;
    void FinishNotes() override;
    void SetTableDepth(std::uint8_t depth) override;
    std::uint8_t GetTableDepth() const override { return FPar.TableDepth; }
    void EndTableCell() override;
    void EndTableRow(std::uint8_t depth, const std::vector<TCellFormat>& formats) override;

    // Called as the document grows with a count of its leading paragraphs
    // that nothing read later changes (nor FinishNotes, nor the resolution
    // of bookmark links), for a writer that frees them as it writes them.
    // The hook may take paragraphs out of the document (RemoveParagraphs);
    // once the document holds a bookmark anchor or an internal link the
    // count stops growing.
    void SetOnParagraphsFinal(std::function<void(int)> hook) { FOnParagraphsFinal = std::move(hook); }
    // Called when the last paragraph has many runs, all but its last two
    // final (same conditions), for a writer that writes them at once
    // (AppendWrittenRun) and frees them (RemoveRuns).
    void SetOnRunsFinal(std::function<void()> hook) { FOnRunsFinal = std::move(hook); }

private:
    // A long paragraph: tells the hook its runs are final.
    void CheckRunsFinal();
    // After a paragraph mark: tells the hook what became final.
    void ParagraphEnded();
    // Stores a changed paragraph property and copies the record into the last paragraph.
    template <class T>
    void SetParField(T TParagraphProperties::*field, T value);
    // Stores a changed character property (when its option allows) and starts a run.
    template <class T>
    void SetCharField(T TCharacterProperties::*field, const T& value, bool allowed = true);
    // Copies the current paragraph record into the last paragraph.
    void UpdateParagraph();
    // The current character properties as a record runs can share.
    [[nodiscard]] std::shared_ptr<const TCharacterProperties> Snapshot() { return FPool.Intern(FChr); }
    // The tab and line-break markup, made once and shared by their runs.
    [[nodiscard]] const std::shared_ptr<const std::u16string>& TabText();
    [[nodiscard]] const std::shared_ptr<const std::u16string>& LineBreakText();

    const IQxWriterOptions& FOptions;
    TCharacterProperties FChr;
    TParagraphProperties FPar;
    std::string FDefaultFontName;
    int FDocumentCharset = 0;
    std::shared_ptr<ISimpleDomDocument> FDocument;
    bool FNumbering = false;
    bool FHidden = false;
    std::unique_ptr<IUnicodeConverter> FConverter;
    // Runs share their records: a document holds one per format.
    TCharacterPropertiesPool FPool;
    // A tab's run has no font: its record, and the one it was made from.
    std::shared_ptr<const TCharacterProperties> FTabSource, FTabRecord;
    std::shared_ptr<const std::u16string> FTabText, FLineBreakText;
    std::string FTabTextOf;    // the tab markup FTabText was made of
    std::u16string FWide;      // scratch buffer of WriteAscii
    bool FBatching = false;    // inside SetCharacterProperties
    bool FRunPending = false;  // a run start was asked for while batching
    // Notes: the main document while a note is written into FNotes, the
    // reference and the back link of the note being read, its last line break.
    std::shared_ptr<ISimpleDomDocument> FMainDocument;
    std::shared_ptr<TSimpleDomDocument> FNotes;
    bool FInNote = false;
    bool FNoteIsEndnote = false;
    ISimpleDomTextNode* FNoteReference = nullptr;
    ISimpleDomTextNode* FNoteBackLink = nullptr;
    ISimpleDomTextNode* FNoteBreak = nullptr;
    int FFootnotes = 0;
    int FEndnotes = 0;
    // Per table depth, the paragraphs ending the cells of the row being read.
    std::vector<std::vector<ISimpleDomParagraph*>> FRowCells;
    std::function<void(int)> FOnParagraphsFinal;
    std::function<void()> FOnRunsFinal;
    // The document has anchors or internal links, resolved at its end: no
    // paragraph is final before then.
    bool FPinned = false;
};

}  // namespace kl
