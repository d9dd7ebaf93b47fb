#include "converter/QxOutputWriter.h"

#include <vector>

#include "common/Cp1252.h"
#include "converter/QxBase.h"
#include "converter/QxSimpleDomInterfaces.h"

namespace kl {
namespace {

const char* const kCrLf = "\r\n";

}  // namespace

void TQxOutputWriter::Execute() {
    lines_.Clear();
    if (!document_) return;
    if (plainText_) ExecutePlainText();
    else ExecuteMarkup();
}

void TQxOutputWriter::ExecutePlainText() {
    const int count = document_->ChildCount();
    for (int i = 0; i < count; ++i) {
        const ISimpleDomParagraph* paragraph = document_->Paragraph(i);
        std::u16string text;
        for (int r = 0; r < paragraph->ChildCount(); ++r) text += paragraph->Run(r)->GetText();
        lines_.Add(Utf16ToCp1252(text));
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
    // Encode every paragraph once; a paragraph whose body is blank is an
    // empty paragraph. Run encoding changes the runs, so this happens once.
    const int count = document_->ChildCount();
    std::vector<std::string> bodies(static_cast<std::size_t>(count));
    std::vector<bool> empty(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        auto& body = bodies[static_cast<std::size_t>(i)];
        body = EncodeBody(*document_->Paragraph(i));
        empty[static_cast<std::size_t>(i)] = Trim(body).empty();
    }
    // Trailing empty paragraphs go.
    int last = count;
    while (last > 0 && empty[static_cast<std::size_t>(last - 1)]) {
        document_->RemoveChild(document_->Paragraph(last - 1));
        --last;
    }
    // A list item is a list paragraph with content: an empty paragraph
    // between items ends the list, so every list that opens also closes.
    auto isItem = [&](int i) {
        return i >= 0 && i < last && !empty[static_cast<std::size_t>(i)] &&
               document_->Paragraph(i)->ParagraphProperties().InList != 0;
    };
    const std::string contentIndent = converter_->Translator().ContentIndent();
    // A list keeps the element it was opened with, even when a later item
    // has the other list type: the closing tag must match the opening one.
    bool bulleted = false;
    for (int i = 0; i < last; ++i) {
        if (empty[static_cast<std::size_t>(i)]) {
            if (emptyParagraphsAsLineBreaks_) {
                lines_.Add("    " + lineBreakMarkup_);
            } else {
                lines_.Add(emptyParagraphMarkup_.substr(0, emptyParagraphMarkup_.size() - 2));
            }
            continue;
        }
        const TParagraphProperties& props = document_->Paragraph(i)->ParagraphProperties();
        std::string text;
        if (props.InList) {
            if (!isItem(i - 1)) {
                bulleted = props.ListType == 11;
                text += "    ";
                text += bulleted ? converter_->UnorderedListStart() : converter_->OrderedListStart();
                text += kCrLf;
            }
            text += "      " + converter_->ListItemStart() + kCrLf + contentIndent;
            text += bodies[static_cast<std::size_t>(i)];
            text += std::string(kCrLf) + "      </li>";
            if (!isItem(i + 1)) {
                text += kCrLf;
                text += bulleted ? "    </ul>" : "    </ol>";
            }
        } else {
            text = converter_->Translator().ParagraphStartTag(props);
            text += bodies[static_cast<std::size_t>(i)];
            text += converter_->ConvertUsingPrettyIndents() ? std::string(kCrLf) + "    </p>"
                                                            : std::string("</p>");
        }
        lines_.Add(std::move(text));
    }
}

}  // namespace kl
