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
    text_.clear();
    starts_.clear();
    if (!document_) return;
    if (plainText_) ExecutePlainText();
    else ExecuteMarkup();
}

void TQxOutputWriter::AddLine(std::string_view line) {
    starts_.push_back(text_.size());
    text_ += line;
    text_ += kCrLf;
}

std::vector<std::string> TQxOutputWriter::Lines() const {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < starts_.size(); ++i) {
        const std::size_t end = (i + 1 < starts_.size() ? starts_[i + 1] : text_.size()) - 2;
        lines.push_back(text_.substr(starts_[i], end - starts_[i]));
    }
    return lines;
}

std::string TQxOutputWriter::TakeText() {
    starts_.clear();
    return std::exchange(text_, std::string());
}

void TQxOutputWriter::ExecutePlainText() {
    const int count = document_->ChildCount();
    for (int i = 0; i < count; ++i) {
        const ISimpleDomParagraph* paragraph = document_->Paragraph(i);
        std::u16string text;
        for (int r = 0; r < paragraph->ChildCount(); ++r) text += paragraph->Run(r)->GetText();
        AddLine(Utf16ToCp1252(text));
    }
}

std::string TQxOutputWriter::EncodeBody(ISimpleDomParagraph& paragraph) {
    std::string body;
    for (int r = 0; r < paragraph.ChildCount(); ++r) {
        ISimpleDomTextNode* run = paragraph.Run(r);
        if (!run->GetText().empty()) body += converter_->EncodeRun(*run);
    }
    return body;
}

void TQxOutputWriter::ExecuteMarkup() {
    // One pass, encoding every run once and holding one paragraph back: a
    // paragraph's closing depends on whether the next one is a list item.
    // A list item is a list paragraph with content; an empty paragraph
    // between items ends the list, so every list that opens also closes.
    // Empty paragraphs wait until content follows them: trailing ones go.
    const int count = document_->ChildCount();
    const std::string contentIndent = converter_->Translator().ContentIndent();
    const std::string emptyLine =
        emptyParagraphsAsLineBreaks_ ? "    " + lineBreakMarkup_
                                     : emptyParagraphMarkup_.substr(0, emptyParagraphMarkup_.size() - 2);
    // A list keeps the element it was opened with, even when a later item
    // has the other list type: the closing tag must match the opening one.
    bool bulleted = false;
    bool previousIsItem = false;
    int held = -1;  // paragraph whose body waits in heldBody
    std::string heldBody;
    int pendingEmpty = 0;

    auto emit = [&](int i, std::string body, bool nextIsItem) {
        const TParagraphProperties& props = document_->Paragraph(i)->ParagraphProperties();
        std::string text;
        if (props.InList) {
            text.reserve(body.size() + 96);
            if (!previousIsItem) {
                bulleted = props.ListType == 11;
                text += "    ";
                text += bulleted ? converter_->UnorderedListStart() : converter_->OrderedListStart();
                text += kCrLf;
            }
            text += "      ";
            text += converter_->ListItemStart();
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
            const std::string start = converter_->Translator().ParagraphStartTag(props);
            text.reserve(start.size() + body.size() + 8);
            text += start;
            text += body;
            if (converter_->ConvertUsingPrettyIndents()) {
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
            body = EncodeBody(*document_->Paragraph(i));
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
        if (held >= 0) emit(held, std::move(heldBody), document_->Paragraph(i)->ParagraphProperties().InList != 0);
        for (; pendingEmpty > 0; --pendingEmpty) {
            AddLine(emptyLine);
            previousIsItem = false;
        }
        held = i;
        heldBody = std::move(body);
    }
    if (held >= 0) emit(held, std::move(heldBody), false);
    // Trailing empty paragraphs leave the document.
    for (; pendingEmpty > 0; --pendingEmpty) document_->RemoveChild(document_->LastParagraph());
}

}  // namespace kl
