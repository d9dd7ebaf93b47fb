#include "converter/html/BodyWriter.h"

#include <utility>
#include <vector>

#include "common/Cp1252.h"
#include "common/StringList.h"
#include "converter/ConverterBase.h"
#include "converter/document/DocumentInterfaces.h"

namespace kl {
namespace {

const char* const kCrLf = "\r\n";

}  // namespace

void TQxOutputWriter::Execute() {
    FText.clear();
    FStarts.clear();
    if (!FDocument) return;
    if (FPlainText)
        ExecutePlainText();
    else
        ExecuteMarkup();
}

void TQxOutputWriter::AddLine(std::string_view line) {
    FStarts.push_back(FText.size());
    FText += line;
    FText += kCrLf;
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

void TQxOutputWriter::ExecutePlainText() {
    const int count = FDocument->ChildCount();
    for (int i = 0; i < count; ++i) {
        const ISimpleDomParagraph* paragraph = FDocument->Paragraph(i);
        std::u16string text;
        for (int r = 0; r < paragraph->ChildCount(); ++r) text += paragraph->Run(r)->GetText();
        AddLine(Utf16ToCp1252(text));
    }
}

std::string TQxOutputWriter::EncodeBody(ISimpleDomParagraph& paragraph) {
    std::string body;
    for (int r = 0; r < paragraph.ChildCount(); ++r) {
        ISimpleDomTextNode* run = paragraph.Run(r);
        if (!run->GetText().empty()) body += FConverter->EncodeRun(*run);
    }
    return body;
}

void TQxOutputWriter::ExecuteMarkup() {
    // One pass, encoding every run once and holding one paragraph back: a
    // paragraph's closing depends on whether the next one is a list item.
    // A list item is a list paragraph with content; an empty paragraph
    // between items ends the list, so every list that opens also closes.
    // Empty paragraphs wait until content follows them: trailing ones go.
    const int count = FDocument->ChildCount();
    const std::string contentIndent = FConverter->Translator().ContentIndent();
    const std::string emptyLine = FEmptyParagraphsAsLineBreaks
                                      ? "    " + FLineBreakMarkup
                                      : FEmptyParagraphMarkup.substr(0, FEmptyParagraphMarkup.size() - 2);
    // A list keeps the element it was opened with, even when a later item
    // has the other list type: the closing tag must match the opening one.
    bool bulleted = false;
    bool previousIsItem = false;
    int held = -1;  // paragraph whose body waits in heldBody
    std::string heldBody;
    int pendingEmpty = 0;

    auto emit = [&](int i, std::string body, bool nextIsItem) {
        const TParagraphProperties& props = FDocument->Paragraph(i)->ParagraphProperties();
        std::string text;
        if (props.InList) {
            text.reserve(body.size() + 96);
            if (!previousIsItem) {
                bulleted = props.ListType == 11;
                text += "    ";
                text += bulleted ? FConverter->UnorderedListStart() : FConverter->OrderedListStart();
                text += kCrLf;
            }
            text += "      ";
            text += FConverter->ListItemStart();
            text += kCrLf;
            text += contentIndent;
            text += body;
            text += kCrLf;
            text += "      </li>";
            if (!nextIsItem) {
                text += kCrLf;
                text += bulleted ? "    </ul>" : "    </ol>";
            }
        } else {
            const std::string start = FConverter->Translator().ParagraphStartTag(props);
            text.reserve(start.size() + body.size() + 8);
            text += start;
            text += body;
            if (FConverter->ConvertUsingPrettyIndents()) {
                text += kCrLf;
                text += "    </p>";
            } else {
                text += "</p>";
            }
        }
        previousIsItem = props.InList != 0;
        AddLine(text);
    };

    for (int i = 0; i < count; ++i) {
        std::string body;
        try {
            body = EncodeBody(*FDocument->Paragraph(i));
        } catch (...) {
            // The lines so far are the result: the held paragraph belongs to them.
            if (held >= 0) emit(held, std::move(heldBody), false);
            throw;
        }
        if (Trim(body).empty()) {
            if (held >= 0) emit(held, std::move(heldBody), false);
            held = -1;
            ++pendingEmpty;
            continue;
        }
        if (held >= 0) emit(held, std::move(heldBody), FDocument->Paragraph(i)->ParagraphProperties().InList != 0);
        for (; pendingEmpty > 0; --pendingEmpty) {
            AddLine(emptyLine);
            previousIsItem = false;
        }
        held = i;
        heldBody = std::move(body);
    }
    if (held >= 0) emit(held, std::move(heldBody), false);
    // Trailing empty paragraphs leave the document.
    for (; pendingEmpty > 0; --pendingEmpty) FDocument->RemoveChild(FDocument->LastParagraph());
}

}  // namespace kl
