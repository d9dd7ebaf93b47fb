// Contracts between the converter's parts: the options the document builder
// reads, the document builder the RTF reader drives, the reader itself, and
// the picture adapter a caller supplies for embedded pictures.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "converter/ConverterTypes.h"
#include "converter/document/DocumentInterfaces.h"

namespace kl {

class TQxOptionsOptimize;

// What the document builder reads from the converter (TQxBase implements it).
class IQxWriterOptions {
public:
    virtual ~IQxWriterOptions() = default;
    [[nodiscard]] virtual bool ConvertLanguage() const = 0;
    [[nodiscard]] virtual const std::string& DefaultLanguage() const = 0;
    [[nodiscard]] virtual TFontConversionOptions FontConversionOptions() const = 0;
    [[nodiscard]] virtual const TQxOptionsOptimize& OptionsOptimize() const = 0;
    [[nodiscard]] virtual const std::string& TabString() const = 0;
    // What a tab becomes in the current document type: TabString, with its
    // named references made numeric in the XML types.
    [[nodiscard]] virtual const std::string& TabMarkup() const = 0;
    // The line break element of the current document type.
    [[nodiscard]] virtual std::string LineBreakMarkup() const = 0;
    // What the ids of this conversion's notes start with ("fn-1", "fn2-1"):
    // conversions by one converter number their notes apart, so items that
    // share a page share no id.
    [[nodiscard]] virtual std::string NoteIdPrefix() const = 0;
};

// The document builder: holds the current character and paragraph properties
// while the reader works and decides where runs and paragraphs start.
class IQxWriter {
public:
    virtual ~IQxWriter() = default;

    [[nodiscard]] virtual TCharacterProperties GetCharacterProperties() const = 0;
    // Applies a saved record through the individual setters (so gates apply).
    virtual void SetCharacterProperties(const TCharacterProperties& props) = 0;
    [[nodiscard]] virtual TParagraphProperties GetParagraphProperties() const = 0;
    // Copies all but ListType into the current record; the tree is not touched.
    virtual void SetParagraphProperties(const TParagraphProperties& props) = 0;
    virtual void ResetCharacterFormat() = 0;
    virtual void StartRun() = 0;
    virtual void SetAlignment(std::uint8_t alignment) = 0;
    [[nodiscard]] virtual int GetDocumentCharset() const = 0;
    virtual void SetDocumentCharset(int charset) = 0;
    [[nodiscard]] virtual bool GetNumbering() const = 0;
    virtual void SetNumbering(bool numbering) = 0;
    virtual void SetListType(std::uint8_t listType) = 0;
    [[nodiscard]] virtual std::uint8_t GetListType() const = 0;
    virtual void SetInList(bool inList) = 0;
    [[nodiscard]] virtual bool GetInList() const = 0;
    virtual void SetDefaultFontName(const std::string& name) = 0;
    [[nodiscard]] virtual const std::string& GetDefaultFontName() const = 0;
    virtual void SetFontColor(const std::string& color) = 0;
    virtual void SetBackgroundColor(const std::string& color) = 0;
    virtual void SetHighlightColor(const std::string& color) = 0;
    virtual void SetCharset(int charset) = 0;
    virtual void SetFontStyle(std::uint8_t style) = 0;
    [[nodiscard]] virtual std::uint8_t GetFontStyle() const = 0;
    virtual void SetFontSize(std::int32_t size) = 0;
    [[nodiscard]] virtual bool GetHidden() const = 0;
    virtual void SetHidden(bool hidden) = 0;
    virtual void SetSuperscript(bool on) = 0;
    [[nodiscard]] virtual bool IsSubscript() const = 0;
    virtual void SetSubscript(bool on) = 0;
    [[nodiscard]] virtual bool IsSuperscript() const = 0;
    virtual void SetLanguage(const std::string& code) = 0;
    virtual void SetLeftIndent(std::int32_t twips) = 0;
    virtual void SetRightIndent(std::int32_t twips) = 0;
    virtual void SetFirstIndent(std::int32_t twips) = 0;
    // The document being built; shared with the body output writer.
    [[nodiscard]] virtual std::shared_ptr<ISimpleDomDocument> GetDocument() const = 0;
    virtual void SetFontName(const std::string& name) = 0;
    virtual void SetCharDirection(std::uint8_t direction) = 0;
    virtual void SetParagraphDirection(std::uint8_t direction) = 0;
    // One RTF text byte: 9 tab, 10 paragraph mark, 0 and 12 nothing, others
    // through the character converter. Nothing while hidden.
    virtual void WriteChar(std::uint8_t byte) = 0;
    virtual void ResetParagraphFormat() = 0;

    // A run of text bytes 32..126 (no control bytes): the same as WriteChar
    // for each, in one step.
    virtual void WriteAscii(std::string_view bytes) = 0;
    // Already-decoded characters ("\u", "\bullet"); dropped while hidden.
    virtual void WriteText(std::u16string_view text) = 0;
    // Link target of the text that follows (a HYPERLINK field's result);
    // empty ends it. Not gated by the font options.
    virtual void SetHyperlink(const std::u16string& target) = 0;
    // Code page of the ANSI/default character sets ("\ansicpg").
    virtual void SetDefaultCodePage(int codePage) = 0;
    // An anchor for the bookmark `name` at this point of the text (nothing
    // when hidden or when the document has the name already).
    virtual void WriteBookmark(const std::u16string& name) = 0;
    // Lists (ConvertLists): the numbering of the current paragraph's list
    // item, as TParagraphProperties' list fields. Group ends keep them.
    virtual void SetListNumbering(std::uint8_t level, std::uint8_t format, std::int32_t start, std::int32_t listId) = 0;
    // Headings (ConvertHeadings): the current paragraph's outline level, 1
    // for the top; 0 none. Group ends keep it.
    virtual void SetHeadingLevel(std::uint8_t level) = 0;
    // Notes (ConvertNotes): the text from BeginNote to EndNote is a footnote
    // (an endnote after MarkEndnote); the text gets a numbered reference where
    // the note starts, the note goes to the end of the document. FinishNotes
    // moves the notes there, footnotes first, once the parse is done.
    virtual void BeginNote() = 0;
    virtual void MarkEndnote() = 0;
    virtual void EndNote() = 0;
    virtual void FinishNotes() = 0;
    // Tables (ConvertTables). Paragraphs carry their table's nesting level
    // (at most kMaxTableDepth; 0 outside tables).
    virtual void SetTableDepth(std::uint8_t depth) = 0;
    [[nodiscard]] virtual std::uint8_t GetTableDepth() const = 0;
    // Ends the current paragraph as the last one of a table cell.
    virtual void EndTableCell() = 0;
    // Ends the row of the table at `depth` whose cells have been read;
    // `cells` are its cells' formats, in order.
    virtual void EndTableRow(std::uint8_t depth, const std::vector<TCellFormat>& cells) = 0;
};

// Picture fields the reader's picture keywords set (RTF values as written).
struct TQxPictureProperties {
    std::int32_t PictureType = 0;  // 1 EMF, 2 PNG, 3 JPEG, 4 Mac PICT, 5 WMF
    std::int32_t MappingMode = 0;  // metafile mapping mode, 1..8
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int32_t GoalWidth = 0;
    std::int32_t GoalHeight = 0;
};

// Receives embedded pictures when ConvertPictures is on; implemented by the
// caller (the converter never writes picture files itself).
class IQxPictureAdapter {
public:
    virtual ~IQxPictureAdapter() = default;
    // The adapter's own record, which the picture keywords fill in.
    [[nodiscard]] virtual TQxPictureProperties& GetPictureProperties() = 0;
    virtual void BeginPicture() = 0;
    // One byte of picture data, in order.
    virtual void AddByte(std::uint8_t value) = 0;
    virtual void EndPicture() = 0;
    // Markup for the picture just ended (Windows-1252), put into the document as is.
    [[nodiscard]] virtual std::string GetHtml() = 0;
};

// The RTF reader as the conversion run sees it.
class IQxReader {
public:
    virtual ~IQxReader() = default;
    // Reads the whole text into the builder. Failures are thrown as EKestError
    // (the conversion run logs them); what was built so far stays in the document.
    virtual void Parse(std::string_view rtf) = 0;
};

}  // namespace kl
