// Body output: turns the document tree into lines of markup (one block per
// paragraph, lists grouped) or into plain text lines.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "converter/document/DocumentInterfaces.h"

namespace kl {

class TQxBase;
class ISimpleDomDocument;
class ISimpleDomParagraph;

class TQxOutputWriter {
public:
    // The converter must outlive the writer; it supplies run encoding and
    // the element markup.
    explicit TQxOutputWriter(TQxBase& converter) noexcept : FConverter(&converter) {}

    [[nodiscard]] std::shared_ptr<ISimpleDomDocument> GetDocument() const { return FDocument; }
    void SetDocument(std::shared_ptr<ISimpleDomDocument> document) { FDocument = std::move(document); }
    void SetPlainText(bool flag) noexcept { FPlainText = flag; }
    void SetEmptyParagraphsAsLineBreaks(bool flag) noexcept { FEmptyParagraphsAsLineBreaks = flag; }
    void SetEmptyParagraphMarkup(std::string s) { FEmptyParagraphMarkup = std::move(s); }
    void SetLineBreakMarkup(std::string s) { FLineBreakMarkup = std::move(s); }
    // Text that comes before the first line (a page head); not a line.
    void SetPrefix(std::string text) { FPrefix = std::move(text); }
    // With a sink, the text goes to it in pieces as it is made (Lines()
    // then holds none); Finish hands over the rest.
    void SetSink(std::function<void(std::string_view)> sink) { FSink = std::move(sink); }
    void Finish();
    // Frees each paragraph's runs once they are written, for a caller that
    // needs the tree no more (the conversion run): the tree shrinks as the
    // output grows.
    void SetReleaseRuns(bool flag) noexcept { FReleaseRuns = flag; }

    // Fills Lines() from the document: one entry per paragraph block (list
    // items of one list together), without the final CR LF. Runs are encoded
    // in place; trailing empty paragraphs are removed from the document.
    // After WriteFinal, goes on where that stopped.
    void Execute();
    // For a document still being read: its paragraphs before `count` will
    // not change any more. Writes those it can (a paragraph waits for the
    // next one with content, a table for its end) and takes them out of the
    // document; Execute writes the rest. The first call starts the text.
    void WriteFinal(int count);
    // For the last paragraph of a document still being read: its runs but
    // the last two will not change. Writes them into the paragraph
    // (AppendWrittenRun) and frees them; markup only. A failure comes out
    // when the paragraph is written.
    void WriteFinalRuns();
    [[nodiscard]] std::vector<std::string> Lines() const;
    // The lines joined, each followed by CR LF (the lines are kept that way,
    // so big outputs are held once); the writer is empty afterwards.
    [[nodiscard]] std::string TakeText();

private:
    // A paragraph's markup: what was written while it was read, in pieces,
    // then the markup of the runs left.
    struct TBody {
        std::vector<std::string> Written;
        std::string Rest;
        // Nothing but blanks (Trim would leave nothing).
        [[nodiscard]] bool Blank() const;
        // The whole markup; the pieces are freed as they are copied.
        [[nodiscard]] std::string Joined() &&;
    };
    // The encoded runs of one paragraph.
    [[nodiscard]] TBody EncodeBody(ISimpleDomParagraph& paragraph);
    // Appends a run's markup (a counted run's as often as it counts).
    void EncodeRun(std::string& body, ISimpleDomTextNode& run);
    // Starts the text and the markup state (Execute or WriteFinal do it).
    void Start();
    // Writes paragraphs from FState.Next up to `count` (not all of them
    // unless `last`: no paragraph follows).
    void MarkupUpTo(int count, bool last);
    // The block of one paragraph; `nextIsItem`: a list item follows.
    void Emit(const TParagraphProperties& props, TBody body, bool nextIsItem);
    // The table starting at paragraph i ends before paragraph `count`.
    [[nodiscard]] bool TableEndsBefore(int i, int count);
    // A list item with ConvertLists: closes and opens the nested lists
    // between the previous item and this one; `last`: no item follows.
    // Inside a table cell the cell closes them (`last` false).
    [[nodiscard]] std::string NestedListItem(const TParagraphProperties& props, const std::string& body, bool last);
    // Closes the innermost open list (ConvertLists): its lines.
    [[nodiscard]] std::string CloseInnermostList();
    [[nodiscard]] std::string OrderedListStartTag(const TParagraphProperties& props) const;
    // Paragraph i (of table depth `depth` or more) starts a table: its
    // markup, and i moves past it. False, with i unchanged, when no cell ends
    // before the table's paragraphs do (then they are plain paragraphs).
    bool TableMarkup(int& i, int depth, std::string& out);
    // The width and border attributes of a cell's td element, as the
    // document type allows them (empty when it allows neither).
    [[nodiscard]] std::string CellAttributes(const TCellFormat& format) const;
    // Paragraph i's table depth (0 without ConvertTables).
    [[nodiscard]] int DepthOf(int i) const;
    // The markup of a paragraph inside a table cell.
    // `pad`: the cell's indent.
    [[nodiscard]] std::string CellParagraph(const TParagraphProperties& props, const std::string& body,
                                            std::string_view pad) const;
    void PlainTextUpTo(int count);

    TQxBase* FConverter;
    std::shared_ptr<ISimpleDomDocument> FDocument;
    bool FEmptyParagraphsAsLineBreaks = false;
    bool FPlainText = false;
    std::string FEmptyParagraphMarkup;
    std::string FLineBreakMarkup;
    // Adds one line (its CR LF is added here).
    void AddLine(std::string_view line);
    // A line written straight into the text: BeginLine, appends to FText, EndLine.
    void BeginLine() { FStarts.push_back(FText.size()); }
    void EndLine();
    // Appends a paragraph's body to the line being made.
    void AppendBody(TBody body);
    // Pieces big enough that the sink's writes cost little, small enough to
    // stay in the cache.
    static constexpr std::size_t kPiece = 64 * 1024;
    void ReleaseRuns(ISimpleDomParagraph& paragraph) const;
    std::string FPrefix;
    std::function<void(std::string_view)> FSink;
    bool FReleaseRuns = false;

    // The lists open around the current item, outermost first (ConvertLists).
    struct TOpenList {
        bool Ordered;
        std::int32_t Id;
        std::uint8_t Format;
        std::int32_t Start;
    };
    std::vector<TOpenList> FOpenLists;
    // Where the markup stopped, so that it can go on.
    struct TState {
        std::string ContentIndent;
        std::string EmptyLine;  // an empty paragraph's line
        bool Bulleted = false;  // the open list (without ConvertLists) is bulleted
        bool PreviousIsItem = false;
        bool Held = false;  // a paragraph waits in HeldProps and HeldBody
        TParagraphProperties HeldProps;
        TBody HeldBody;
        int PendingEmpty = 0;  // empty paragraphs waiting for content
        int Next = 0;          // the next paragraph to write
        int TableScan = 0;     // paragraphs from the waiting table's start to here are in tables
    };
    TState FState;
    bool FStarted = false;
    // A paragraph whose runs failed to encode while it was read, and why.
    const ISimpleDomParagraph* FFailedParagraph = nullptr;
    std::exception_ptr FFailure;
    // Per table depth: paragraphs before this index start no table there.
    int FNoTableBefore[kMaxTableDepth + 2] = {};
    std::string FText;                 // every line followed by CR LF
    std::vector<std::size_t> FStarts;  // where each line starts in FText
};

}  // namespace kl
