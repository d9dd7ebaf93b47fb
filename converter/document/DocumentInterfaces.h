// The document tree's contracts: properties records carried by paragraphs and
// text runs, and the node interfaces the document builder and the body output
// writer work through.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kl {

// Base of the records a node carries as its data.
struct TNodeData {
    TNodeData() = default;
    TNodeData(const TNodeData&) = default;
    TNodeData& operator=(const TNodeData&) = default;
    virtual ~TNodeData() = default;
    friend bool operator==(const TNodeData&, const TNodeData&) { return true; }
};

// Style bits of TCharacterProperties::Style.
inline constexpr std::uint8_t kStyleBold = 1;
inline constexpr std::uint8_t kStyleItalic = 2;
inline constexpr std::uint8_t kStyleUnderline = 4;
inline constexpr std::uint8_t kStyleStrikeout = 8;

// Character properties of one text run. Plain value: copying is cloning.
struct TCharacterProperties : TNodeData {
    std::string Language;            // "de"; empty for none
    std::uint8_t Direction = 0;      // 0 left to right, 1 right to left
    std::string FontName;            // CSS family list, "Arial,Helvetica,sans-serif"
    std::string Color;               // "#rrggbb" lower case; empty for none
    std::string BackgroundColor;     // same form
    std::string HighlightColor;      // same form
    std::uint8_t Style = 0;          // kStyleBold | kStyleItalic | ...
    std::int32_t FontSize = 0;       // points; 0 for none
    std::int32_t Charset = 0;        // RTF font character set number
    std::uint8_t VerticalAlign = 0;  // 0 normal, 1 subscript, 2 superscript
    // Target of a HYPERLINK field whose result this run shows (only with
    // ConvertHyperlinks); empty for none. The body output links the run's
    // text to it, escaped like any attribute value.
    std::u16string Hyperlink;

    void Assign(const TCharacterProperties& other) { *this = other; }
    [[nodiscard]] std::unique_ptr<TCharacterProperties> Clone() const {
        return std::make_unique<TCharacterProperties>(*this);
    }
    friend bool operator==(const TCharacterProperties&, const TCharacterProperties&) = default;
};

// List numbering formats (Word's level number formats).
inline constexpr std::uint8_t kListDecimal = 0;
inline constexpr std::uint8_t kListUpperRoman = 1;
inline constexpr std::uint8_t kListLowerRoman = 2;
inline constexpr std::uint8_t kListUpperLetter = 3;
inline constexpr std::uint8_t kListLowerLetter = 4;
// Deepest list nesting the output keeps; deeper items count as this deep.
inline constexpr std::uint8_t kMaxListLevel = 8;

// Deepest table nesting the document keeps; deeper tables count as this deep.
inline constexpr std::uint8_t kMaxTableDepth = 32;

// A table cell as its row defines it: the horizontal merge (1 first cell, 2
// merged into the one before), its width and its borders.
struct TCellFormat {
    std::uint8_t Merge = 0;
    std::int32_t Width = 0;                 // twips; 0 when unknown or unusable
    std::array<std::uint8_t, 4> Borders{};  // pixels per side: top, right, bottom, left; 0 none
    friend bool operator==(const TCellFormat&, const TCellFormat&) = default;
};
// Widest cell border kept, in pixels; wider ones are drawn this wide.
inline constexpr std::uint8_t kMaxCellBorder = 10;
// Widest cell width kept (22 inches, the widest page Word lays out), in twips.
inline constexpr std::int32_t kMaxCellWidth = 31680;

// Paragraph properties. Plain value: copying is cloning.
struct TParagraphProperties : TNodeData {
    std::uint8_t Alignment = 0;    // 0 left, 1 right, 2 center, 3 justify
    std::uint8_t Direction = 0;    // 0 left to right, 1 right to left
    std::uint8_t InList = 0;       // Boolean: the paragraph is a list item
    std::uint8_t ListType = 0;     // numbering level 0..11; 11 = bulleted
    std::int32_t LeftIndent = 0;   // twips
    std::int32_t RightIndent = 0;  // twips
    std::int32_t FirstIndent = 0;  // twips, first line
    // Tables (with ConvertTables): the nesting level of the paragraph's
    // table (0: none); whether it ends a cell and that cell's row; the cell's
    // format (set on the paragraph ending the cell).
    std::uint8_t TableDepth = 0;
    std::uint8_t CellEnd = 0;
    std::uint8_t RowEnd = 0;
    TCellFormat Cell;
    // Lists (with ConvertLists): the item's level (0 outermost), its
    // numbering (kListDecimal ...; a bulleted list has ListType 11), the
    // first number (0: not given) and which list it belongs to.
    std::uint8_t ListLevel = 0;
    std::uint8_t ListFormat = 0;
    std::int32_t ListStart = 0;
    std::int32_t ListId = 0;
    // Headings (with ConvertHeadings): 1 for a top-level heading, 0 for none.
    std::uint8_t HeadingLevel = 0;
    // Notes (with ConvertNotes): 1 a footnote's paragraph, 2 an endnote's.
    std::uint8_t NoteKind = 0;

    void Assign(const TParagraphProperties& other) { *this = other; }
    [[nodiscard]] std::unique_ptr<TParagraphProperties> Clone() const {
        return std::make_unique<TParagraphProperties>(*this);
    }
    friend bool operator==(const TParagraphProperties&, const TParagraphProperties&) = default;
};

class ISimpleDomParagraph;
class ISimpleDomTextNode;

// One node of the tree. Nodes own their children and their data; the parent
// link does not own. Pointers handed out stay valid until the node is removed.
class ISimpleDomNode {
public:
    virtual ~ISimpleDomNode() = default;

    virtual void AppendText(std::u16string_view text) = 0;
    // Takes ownership; returns the appended node.
    virtual ISimpleDomNode* AppendChild(std::unique_ptr<ISimpleDomNode> node) = 0;
    // The node's properties record (TParagraphProperties for paragraphs,
    // TCharacterProperties for runs); null for the document.
    [[nodiscard]] virtual TNodeData* GetData() = 0;
    // Replaces the record (of the node's own record type; others are ignored).
    virtual ISimpleDomNode* SetData(std::unique_ptr<TNodeData> data) = 0;
    [[nodiscard]] virtual const std::u16string& GetText() const = 0;
    virtual void SetText(std::u16string text) = 0;
    [[nodiscard]] virtual int ChildCount() const = 0;
    // Child at index i from 0; null when out of range.
    [[nodiscard]] virtual ISimpleDomNode* GetChild(int i) const = 0;
    [[nodiscard]] virtual ISimpleDomNode* LastChild() const = 0;
    [[nodiscard]] virtual int IndexOf(const ISimpleDomNode* node) const = 0;
    [[nodiscard]] virtual ISimpleDomNode* PreviousSibling() const = 0;
    [[nodiscard]] virtual ISimpleDomNode* NextSibling() const = 0;
    // Frees the node and takes it out of the children; unknown nodes are ignored.
    virtual void RemoveChild(ISimpleDomNode* node) = 0;

    [[nodiscard]] virtual ISimpleDomNode* GetParent() const = 0;
    virtual void SetParent(ISimpleDomNode* parent) = 0;
    // The node as a paragraph or as a run; null when it is not one. (A cast
    // per child visited cost more than the rest of a walk over the tree.)
    [[nodiscard]] virtual ISimpleDomParagraph* AsParagraph() { return nullptr; }
    [[nodiscard]] virtual ISimpleDomTextNode* AsTextNode() { return nullptr; }
};

// A text run: text with one set of character properties.
class ISimpleDomTextNode : public ISimpleDomNode {
public:
    ISimpleDomTextNode* AsTextNode() final { return this; }
    // Copies the record into the run's own properties.
    virtual void SetCharacterProperties(const TCharacterProperties& props) = 0;
    // Shares an immutable record with other runs (copied when the run changes
    // it), so the many runs a document has cost little memory. Null: empty.
    virtual void ShareCharacterProperties(std::shared_ptr<const TCharacterProperties> props) = 0;
    // The run's own record, for changing (copies a shared record first).
    [[nodiscard]] virtual TCharacterProperties& CharacterProperties() = 0;
    // The run's properties for reading; never copies a shared record.
    [[nodiscard]] virtual const TCharacterProperties& ReadCharacterProperties() const = 0;
    // The run's record as it is shared (null: all empty); never copies.
    [[nodiscard]] virtual std::shared_ptr<const TCharacterProperties> SharedCharacterProperties() const {
        return std::make_shared<const TCharacterProperties>(ReadCharacterProperties());
    }
    // Makes the text a string shared with other runs (markup that repeats,
    // as the tab string): GetText gives it, a change copies it first.
    virtual void ShareText(std::shared_ptr<const std::u16string> text) { SetText(text ? *text : std::u16string()); }
    // How many times the text stands in a row (a row of tabs is one run):
    // the run reads as its text that many times. GetText gives it once.
    [[nodiscard]] virtual std::size_t Repeats() const { return 1; }
    // One more time the text when the run is encoded and shares `text`
    // itself (ShareText); false, and nothing changed, otherwise.
    virtual bool RepeatSharedText(const std::shared_ptr<const std::u16string>&) { return false; }
    // True when the text already is markup and must not be escaped again.
    [[nodiscard]] virtual bool GetEncoded() const = 0;
    virtual void SetEncoded(bool encoded) = 0;
};

// A paragraph: an ordered list of runs, never empty.
class ISimpleDomParagraph : public ISimpleDomNode {
public:
    ISimpleDomParagraph* AsParagraph() final { return this; }
    // Appends a new empty run unless the last run's text is still empty.
    virtual void StartRun() = 0;
    virtual void SetParagraphProperties(const TParagraphProperties& props) = 0;
    [[nodiscard]] virtual TParagraphProperties& ParagraphProperties() = 0;
    // Run i from 0 (null when out of range) and the last run (never null).
    [[nodiscard]] virtual ISimpleDomTextNode* Run(int i) const = 0;
    [[nodiscard]] virtual ISimpleDomTextNode* LastRun() const = 0;
    // Markup of runs with text written while the paragraph was still being
    // read (a long paragraph's runs leave it as they are written); it comes
    // before the markup of the runs left. Most paragraphs have none.
    [[nodiscard]] virtual bool HasWrittenRuns() const = 0;
    virtual void AppendWrittenRun(std::string_view markup) = 0;
    // The markup written, in pieces of some kilobytes (never one big block
    // to copy as it grows); the paragraph has none after.
    [[nodiscard]] virtual std::vector<std::string> TakeWrittenMarkup() = 0;
    // Frees the first `count` runs (written ones); the last run stays.
    virtual void RemoveRuns(int count) = 0;
};

// The document: an ordered list of paragraphs, never empty while building.
class ISimpleDomDocument : public ISimpleDomNode {
public:
    // Appends markup as its own encoded run in the last paragraph.
    virtual void AppendEncoded(std::u16string_view text) = 0;
    // The same for markup that repeats: the run shares the string.
    virtual void AppendSharedEncoded(const std::shared_ptr<const std::u16string>& text) {
        if (text) AppendEncoded(*text);
    }
    // Appends a new paragraph (with one empty run) and returns it.
    virtual ISimpleDomParagraph* AddParagraph() = 0;
    // Paragraph i from 0 (null when out of range) and the last one (null when
    // the output writer has removed them all).
    [[nodiscard]] virtual ISimpleDomParagraph* Paragraph(int i) const = 0;
    [[nodiscard]] virtual ISimpleDomParagraph* LastParagraph() const = 0;
    // Frees the first `count` paragraphs (written ones, as a big document is
    // read). None of them may hold a bookmark anchor: Bookmarks() keeps them.
    virtual void RemoveParagraphs(int count) = 0;
    // Bookmark names the document has anchors for, with the run holding each
    // anchor; AddBookmark is false for a name it already has.
    virtual bool AddBookmark(const std::u16string& name, ISimpleDomTextNode* anchor) = 0;
    [[nodiscard]] virtual bool HasBookmark(const std::u16string& name) const = 0;
    [[nodiscard]] virtual const std::unordered_map<std::u16string, ISimpleDomTextNode*>& Bookmarks() const = 0;
    // For the document, AppendText appends to the last run of the last paragraph.
};

}  // namespace kl
