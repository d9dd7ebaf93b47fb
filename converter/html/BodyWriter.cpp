#include "converter/html/BodyWriter.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <utility>
#include <vector>

#include "common/Cp1252.h"
#include "common/StringList.h"
#include "converter/ConverterBase.h"
#include "converter/document/DocumentInterfaces.h"
#include "converter/document/TextNode.h"

namespace kl {
namespace {

const char* const kCrLf = "\r\n";

// `text` indented by `pad` on every line: line breaks of our own markup are
// whitespace between tags or attributes, never inside text.
std::string Indented(std::string_view text, std::string_view pad) {
    std::string indented(pad);
    for (const char c : text) {
        indented += c;
        if (c == '\n') indented += pad;
    }
    return indented;
}

}  // namespace

void TQxOutputWriter::Start() {
    FStarted = true;
    FText = std::move(FPrefix);
    FPrefix.clear();
    FStarts.clear();
    FState = TState();
    FState.ContentIndent = FConverter->Translator().ContentIndent();
    FState.EmptyLine = FEmptyParagraphsAsLineBreaks ? "    " + FLineBreakMarkup
                                                    : FEmptyParagraphMarkup.substr(0, FEmptyParagraphMarkup.size() - 2);
    std::fill(std::begin(FNoTableBefore), std::end(FNoTableBefore), 0);
    FOpenLists.clear();
}

void TQxOutputWriter::WriteFinal(int count) {
    if (!FStarted) Start();
    if (!FDocument) return;
    count = std::min(count, FDocument->ChildCount());
    if (FPlainText)
        PlainTextUpTo(count);
    else
        MarkupUpTo(count, false);
    // What is written leaves the document.
    const int done = FState.Next;
    if (done == 0) return;
    FDocument->RemoveParagraphs(done);
    FState.Next = 0;
    FState.TableScan = std::max(0, FState.TableScan - done);
    for (int& before : FNoTableBefore) before = std::max(0, before - done);
}

void TQxOutputWriter::Execute() {
    if (!FStarted) Start();
    FStarted = false;
    if (!FDocument) return;
    if (FPlainText) {
        PlainTextUpTo(FDocument->ChildCount());
        return;
    }
    MarkupUpTo(FDocument->ChildCount(), true);
    if (FState.Held) Emit(FState.HeldProps, std::move(FState.HeldBody), false);
    FState.Held = false;
    // Trailing empty paragraphs leave the document (those WriteFinal took
    // out are gone already).
    for (; FState.PendingEmpty > 0 && FDocument->LastParagraph() != nullptr; --FState.PendingEmpty)
        FDocument->RemoveChild(FDocument->LastParagraph());
}

void TQxOutputWriter::AddLine(std::string_view line) {
    BeginLine();
    FText += line;
    EndLine();
}

void TQxOutputWriter::EndLine() {
    FText += kCrLf;
    if (FSink && FText.size() >= kPiece) {
        FSink(FText);
        FText.clear();
        FStarts.clear();
    }
}

bool TQxOutputWriter::TBody::Blank() const {
    auto blank = [](std::string_view text) {
        return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x20; });
    };
    return std::all_of(Written.begin(), Written.end(), blank) && blank(Rest);
}

std::string TQxOutputWriter::TBody::Joined() && {
    if (Written.empty()) return std::move(Rest);
    std::size_t size = Rest.size();
    for (const std::string& piece : Written) size += piece.size();
    std::string text;
    text.reserve(size);
    for (std::string& piece : Written) {
        text += piece;
        std::string().swap(piece);
    }
    text += Rest;
    return text;
}

void TQxOutputWriter::AppendBody(TBody body) {
    std::size_t size = body.Rest.size();
    for (const std::string& piece : body.Written) size += piece.size();
    // A paragraph of megabytes (a page of tabs) goes to the sink as it is,
    // piece by piece, after the line so far, rather than being copied into
    // the text first.
    if (FSink && size >= kPiece) {
        if (!FText.empty()) FSink(FText);
        FText.clear();
        FStarts.clear();
        for (std::string& piece : body.Written) {
            FSink(piece);
            std::string().swap(piece);
        }
        FSink(body.Rest);
        return;
    }
    for (const std::string& piece : body.Written) FText += piece;
    FText += body.Rest;
}

void TQxOutputWriter::Finish() {
    if (FSink && !FText.empty()) FSink(FText);
    if (FSink) {
        FText.clear();
        FStarts.clear();
    }
}

void TQxOutputWriter::ReleaseRuns(ISimpleDomParagraph& paragraph) const {
    if (!FReleaseRuns) return;
    while (ISimpleDomNode* run = paragraph.LastChild()) paragraph.RemoveChild(run);
}

std::vector<std::string> TQxOutputWriter::Lines() const {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < FStarts.size(); ++i) {
        const std::size_t end = (i + 1 < FStarts.size() ? FStarts[i + 1] : FText.size()) - 2;
        lines.push_back(FText.substr(FStarts[i], end - FStarts[i]));
    }
    return lines;
}

std::string TQxOutputWriter::TakeText() {
    FStarts.clear();
    return std::exchange(FText, std::string());
}

void TQxOutputWriter::PlainTextUpTo(int count) {
    for (int& i = FState.Next; i < count; ++i) {
        const ISimpleDomParagraph* paragraph = FDocument->Paragraph(i);
        std::u16string text;
        for (int r = 0; r < paragraph->ChildCount(); ++r) {
            const ISimpleDomTextNode* run = paragraph->Run(r);
            for (std::size_t k = run->Repeats(); k > 0; --k) text += run->GetText();
        }
        AddLine(Utf16ToCp1252(text));
        ReleaseRuns(*FDocument->Paragraph(i));
    }
}

void TQxOutputWriter::EncodeRun(std::string& body, ISimpleDomTextNode& run) {
    if (run.GetText().empty()) return;
    const std::size_t repeats = run.Repeats();
    if (repeats == 1) {
        body += FConverter->EncodeRun(run);
    } else if (!FConverter->OnBeforeEncode && !FConverter->OnAfterEncode) {
        // Copies of one encoded run read the same: the markup once, repeated.
        const std::string once = FConverter->EncodeRun(run);
        body.reserve(body.size() + once.size() * repeats);
        for (std::size_t k = 0; k < repeats; ++k) body += once;
    } else {
        // The events see each copy as a run of its own, as it was read.
        for (std::size_t k = 0; k < repeats; ++k) {
            TTextNode copy;
            copy.SetParent(run.GetParent());
            copy.ShareCharacterProperties(run.SharedCharacterProperties());
            copy.SetText(run.GetText());
            copy.SetEncoded(run.GetEncoded());
            body += FConverter->EncodeRun(copy);
        }
    }
}

TQxOutputWriter::TBody TQxOutputWriter::EncodeBody(ISimpleDomParagraph& paragraph) {
    // A failure while the paragraph was read comes where it would have come.
    if (&paragraph == FFailedParagraph) {
        FFailedParagraph = nullptr;
        std::rethrow_exception(std::exchange(FFailure, nullptr));
    }
    TBody body;
    body.Written = paragraph.TakeWrittenMarkup();
    for (int r = 0; r < paragraph.ChildCount(); ++r) EncodeRun(body.Rest, *paragraph.Run(r));
    ReleaseRuns(paragraph);
    return body;
}

void TQxOutputWriter::WriteFinalRuns() {
    if (FPlainText || !FDocument || FFailedParagraph != nullptr) return;
    ISimpleDomParagraph* paragraph = FDocument->LastParagraph();
    if (paragraph == nullptr) return;
    const int count = paragraph->ChildCount() - 2;
    if (count <= 0) return;
    try {
        for (int r = 0; r < count; ++r) {
            ISimpleDomTextNode& run = *paragraph->Run(r);
            if (run.GetText().empty()) continue;
            std::string markup;
            EncodeRun(markup, run);
            paragraph->AppendWrittenRun(markup);
        }
    } catch (...) {
        FFailedParagraph = paragraph;
        FFailure = std::current_exception();
        return;
    }
    paragraph->RemoveRuns(count);
}

void TQxOutputWriter::Emit(const TParagraphProperties& props, TBody body, bool nextIsItem) {
    TState& st = FState;
    std::string& text = FText;
    if (props.InList && FConverter->ConvertLists()) {
        AddLine(NestedListItem(props, std::move(body).Joined(), !nextIsItem));
        st.PreviousIsItem = true;
        return;
    }
    BeginLine();
    if (props.InList) {
        if (!st.PreviousIsItem) {
            st.Bulleted = props.ListType == 11;
            text += "    ";
            text += st.Bulleted ? FConverter->UnorderedListStart() : FConverter->OrderedListStart();
            text += kCrLf;
        }
        text += "      ";
        text += FConverter->ListItemStart();
        text += kCrLf;
        text += st.ContentIndent;
        AppendBody(std::move(body));
        text += kCrLf;
        text += "      </li>";
        if (!nextIsItem) {
            text += kCrLf;
            text += st.Bulleted ? "    </ul>" : "    </ol>";
        }
    } else {
        std::string start = FConverter->Translator().ParagraphStartTag(props);
        std::string end = "</p>";
        if (props.HeadingLevel > 0 && FConverter->ConvertHeadings()) {
            // A heading is a paragraph with another element name.
            const int level = std::min(6, props.HeadingLevel + FConverter->HeadingOffset());
            const std::string tag = std::string(1, 'h') + std::to_string(level);
            if (const auto at = start.find("<p"); at != std::string::npos) start.replace(at + 1, 1, tag);
            end = "</" + tag + ">";
        }
        text += start;
        AppendBody(std::move(body));
        if (FConverter->ConvertUsingPrettyIndents()) {
            text += kCrLf;
            text += "    ";
        }
        text += end;
    }
    st.PreviousIsItem = props.InList != 0;
    EndLine();
}

bool TQxOutputWriter::TableEndsBefore(int i, int count) {
    int& j = FState.TableScan;
    j = std::max(j, i);
    while (j < count && DepthOf(j) > 0) ++j;
    return j < count;
}

void TQxOutputWriter::MarkupUpTo(int count, bool last) {
    // One pass, encoding every run once and holding one paragraph back: a
    // paragraph's closing depends on whether the next one is a list item.
    // A list item is a list paragraph with content; an empty paragraph
    // between items ends the list, so every list that opens also closes.
    // Empty paragraphs wait until content follows them: trailing ones go.
    // A list keeps the element it was opened with, even when a later item
    // has the other list type: the closing tag must match the opening one.
    TState& st = FState;
    auto emitHeld = [&](bool nextIsItem) {
        if (st.Held) Emit(st.HeldProps, std::move(st.HeldBody), nextIsItem);
        st.Held = false;
    };
    while (st.Next < count) {
        const int i = st.Next;
        if (DepthOf(i) > 0) {
            // A table is written whole: not before a paragraph after it is final.
            if (!last && !TableEndsBefore(i, count)) return;
            std::string table;
            int next = i;
            if (TableMarkup(next, 1, table)) {
                emitHeld(false);
                for (; st.PendingEmpty > 0; --st.PendingEmpty) AddLine(st.EmptyLine);
                st.PreviousIsItem = false;
                AddLine(table);
                st.Next = next;
                continue;
            }
        }
        ++st.Next;
        ISimpleDomParagraph& paragraph = *FDocument->Paragraph(i);
        TBody body;
        try {
            body = EncodeBody(paragraph);
        } catch (...) {
            // The lines so far are the result: the held paragraph belongs to them.
            emitHeld(false);
            throw;
        }
        if (body.Blank()) {
            emitHeld(false);
            ++st.PendingEmpty;
            continue;
        }
        emitHeld(paragraph.ParagraphProperties().InList != 0);
        for (; st.PendingEmpty > 0; --st.PendingEmpty) {
            AddLine(st.EmptyLine);
            st.PreviousIsItem = false;
        }
        st.Held = true;
        st.HeldProps = paragraph.ParagraphProperties();
        st.HeldBody = std::move(body);
    }
}

std::string TQxOutputWriter::OrderedListStartTag(const TParagraphProperties& props) const {
    static const char* const kTypes[] = {"1", "I", "i", "A", "a"};
    static const char* const kStyles[] = {"decimal", "upper-roman", "lower-roman", "upper-alpha", "lower-alpha"};
    const IQxTranslator& translator = FConverter->Translator();
    const std::size_t format = props.ListFormat <= kListLowerLetter ? props.ListFormat : kListDecimal;
    if (format == kListDecimal && props.ListStart <= 1) return FConverter->OrderedListStart();
    std::string tag = "<ol" + FConverter->ClassAttribute("ol");
    std::string style = FConverter->ElementStyles().Value("ol");
    // XHTML Basic has neither the style element nor style attributes.
    const bool css = translator.IsElementSupported("style");
    if (translator.IsTransitional()) {
        // The attributes say it where the type has them.
        if (format != kListDecimal) tag += std::string(" type=\"") + kTypes[format] + "\"";
        if (props.ListStart > 1) tag += " start=\"" + std::to_string(props.ListStart) + "\"";
    } else if (format != kListDecimal && css) {
        if (!style.empty() && !style.ends_with(';')) style += ';';
        style += std::string("list-style-type:") + kStyles[format] + ";";
    }
    if (!style.empty() && css) tag += " style=\"" + FConverter->EncodeAttribute(style) + "\"";
    return tag + ">";
}

std::string TQxOutputWriter::NestedListItem(const TParagraphProperties& props, const std::string& body, bool last) {
    const std::size_t level = std::min<std::size_t>(props.ListLevel, kMaxListLevel);
    const bool ordered = props.ListType != 11;
    auto indent = [](std::size_t depth) { return std::string(4 + 4 * depth, ' '); };
    std::string text;
    auto line = [&text](const std::string& s) {
        if (!text.empty()) text += "\r\n";
        text += s;
    };
    auto closeTop = [&] { line(CloseInnermostList()); };
    // Another list at the outer level starts afresh.
    if (!FOpenLists.empty() && FOpenLists.front().Id != props.ListId)
        while (!FOpenLists.empty()) closeTop();
    while (FOpenLists.size() > level + 1) closeTop();
    if (FOpenLists.size() == level + 1) {
        // Another kind or numbering at this level is another list.
        const TOpenList& top = FOpenLists.back();
        if (top.Ordered != ordered || (ordered && (top.Format != props.ListFormat || top.Start != props.ListStart)))
            closeTop();
        else
            line(indent(level) + "  </li>");
    }
    while (FOpenLists.size() < level + 1) {
        const std::size_t depth = FOpenLists.size();
        const bool own = depth == level;  // levels skipped on the way get a plain item
        const bool isOrdered = own ? ordered : true;
        line(indent(depth) + (isOrdered ? (own ? OrderedListStartTag(props) : FConverter->OrderedListStart())
                                        : FConverter->UnorderedListStart()));
        FOpenLists.push_back(
            {isOrdered, props.ListId, own ? props.ListFormat : kListDecimal, own ? props.ListStart : 0});
        if (!own) line(indent(depth) + "  " + FConverter->ListItemStart());
    }
    line(indent(level) + "  " + FConverter->ListItemStart());
    line(indent(level) + "  " + body);
    if (last)
        while (!FOpenLists.empty()) closeTop();
    return text;
}

std::string TQxOutputWriter::CloseInnermostList() {
    const std::string indent(4 + 4 * (FOpenLists.size() - 1), ' ');
    std::string text = indent + "  </li>\r\n" + indent + (FOpenLists.back().Ordered ? "</ol>" : "</ul>");
    FOpenLists.pop_back();
    return text;
}

int TQxOutputWriter::DepthOf(int i) const {
    if (!FConverter->ConvertTables()) return 0;
    ISimpleDomParagraph* paragraph = FDocument->Paragraph(i);
    return paragraph != nullptr ? paragraph->ParagraphProperties().TableDepth : 0;
}

std::string TQxOutputWriter::CellParagraph(const TParagraphProperties& props, const std::string& body,
                                           std::string_view pad) const {
    std::string text = FConverter->Translator().ParagraphStartTag(props);
    text += body;
    text += FConverter->ConvertUsingPrettyIndents() ? "\r\n    </p>" : "</p>";
    return Indented(text, pad);
}

std::string TQxOutputWriter::CellAttributes(const TCellFormat& format) const {
    const IQxTranslator& translator = FConverter->Translator();
    // XHTML Basic has neither style attributes nor widths on cells.
    if (!FConverter->ConvertCellFormats() || !translator.IsElementSupported("style")) return {};
    // 15 twips to the pixel (96 pixels to the inch).
    const std::string px = std::to_string(std::max(1, (format.Width + 7) / 15));
    std::string attributes, css;
    if (format.Width > 0) {
        // Transitional types say it with the attribute made for it.
        if (translator.IsTransitional())
            attributes = " width=\"" + px + "\"";
        else
            css = "width:" + px + "px;";
    }
    static const char* const kSides[] = {"top", "right", "bottom", "left"};
    for (std::size_t side = 0; side < 4; ++side)
        if (format.Borders[side] > 0)
            css += std::string("border-") + kSides[side] + ":" + std::to_string(format.Borders[side]) + "px solid;";
    if (!css.empty()) attributes += " style=\"" + css + "\"";
    return attributes;
}

bool TQxOutputWriter::TableMarkup(int& i, int depth, std::string& out) {
    const int count = FDocument->ChildCount();
    // A row needs a cell end of this depth before the table's paragraphs end.
    auto rowAhead = [&](int from) {
        for (int j = from; j < count && DepthOf(j) >= depth; ++j)
            if (DepthOf(j) == depth && FDocument->Paragraph(j)->ParagraphProperties().CellEnd) return true;
        return false;
    };
    if (i < FNoTableBefore[depth]) return false;
    if (!rowAhead(i)) {
        // Remembered, so a long run of such paragraphs is scanned once.
        int j = i;
        while (j < count && DepthOf(j) >= depth) ++j;
        FNoTableBefore[depth] = j;
        return false;
    }
    struct TCell {
        std::string Content;
        int Span = 1;
        TCellFormat Format;
    };
    const std::string indent(static_cast<std::size_t>(4 + 6 * (depth - 1)), ' ');
    const std::string pad(indent.size() + 2, ' ');
    out += indent + "<table>";
    while (i < count && DepthOf(i) >= depth && rowAhead(i)) {
        std::vector<TCell> cells;
        bool rowEnd = false;
        while (!rowEnd && i < count && DepthOf(i) >= depth) {
            TCell cell;
            TCellFormat format;
            // A cell's lists are its own: they open and close inside it.
            const std::vector<TOpenList> outerLists = std::exchange(FOpenLists, {});
            auto closeLists = [&] {
                while (!FOpenLists.empty()) cell.Content += "\r\n" + Indented(CloseInnermostList(), pad);
            };
            while (i < count && DepthOf(i) >= depth) {
                if (DepthOf(i) > depth) {
                    std::string nested;
                    if (TableMarkup(i, depth + 1, nested)) {
                        closeLists();
                        cell.Content += "\r\n" + nested;
                        continue;
                    }
                }
                ISimpleDomParagraph* paragraph = FDocument->Paragraph(i++);
                const TParagraphProperties& props = paragraph->ParagraphProperties();
                const std::string body = EncodeBody(*paragraph).Joined();
                if (Trim(body).empty()) {
                    // Nothing to show: the cell drops it, and a list goes on past it.
                } else if (props.InList && FConverter->ConvertLists()) {
                    cell.Content += "\r\n" + Indented(NestedListItem(props, body, false), pad);
                } else {
                    closeLists();
                    cell.Content += "\r\n" + CellParagraph(props, body, pad);
                }
                if (props.CellEnd && props.TableDepth == depth) {
                    format = props.Cell;
                    rowEnd = props.RowEnd != 0;
                    break;
                }
            }
            closeLists();
            FOpenLists = outerLists;
            // A cell merged into the one before widens it.
            if (format.Merge == 2 && !cells.empty()) {
                TCell& wide = cells.back();
                ++wide.Span;
                wide.Content += cell.Content;
                // Its width is the sum of the widths, when all are known.
                wide.Format.Width = wide.Format.Width > 0 && format.Width > 0
                                        ? std::min(wide.Format.Width + format.Width, kMaxCellWidth)
                                        : 0;
            } else {
                cell.Format = format;
                cells.push_back(std::move(cell));
            }
        }
        out += "\r\n" + indent + "  <tr>";
        for (const TCell& cell : cells) {
            out += "\r\n" + indent + "    <td";
            if (cell.Span > 1) out += " colspan=\"" + std::to_string(cell.Span) + "\"";
            out += CellAttributes(cell.Format);
            out += ">" + cell.Content;
            if (!cell.Content.empty()) out += "\r\n" + indent + "    ";
            out += "</td>";
        }
        out += "\r\n" + indent + "  </tr>";
    }
    out += "\r\n" + indent + "</table>";
    return true;
}

}  // namespace kl
