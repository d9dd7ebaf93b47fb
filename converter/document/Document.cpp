#include "converter/document/Document.h"

#include "converter/document/ParagraphNode.h"

namespace kl {

TSimpleDomDocument::TSimpleDomDocument() { AddParagraph(); }

void TSimpleDomDocument::AppendText(std::u16string_view text) {
    if (lastParagraph_ == nullptr) AddParagraph();
    if (lastParagraph_->LastRun() == nullptr) lastParagraph_->StartRun();
    lastParagraph_->LastRun()->AppendText(text);
}

void TSimpleDomDocument::AppendEncoded(std::u16string_view text) {
    // Empty markup would leave an encoded empty run behind, and the text that
    // follows would land in it unescaped.
    if (text.empty()) return;
    if (lastParagraph_ == nullptr) AddParagraph();
    lastParagraph_->StartRun();
    ISimpleDomTextNode* run = lastParagraph_->LastRun();
    run->SetEncoded(true);
    run->AppendText(text);
    lastParagraph_->StartRun();
}

ISimpleDomParagraph* TSimpleDomDocument::AddParagraph() {
    AppendChild(std::make_unique<TParagraphNode>());
    return lastParagraph_;
}

ISimpleDomParagraph* TSimpleDomDocument::Paragraph(int i) const {
    return dynamic_cast<ISimpleDomParagraph*>(GetChild(i));
}

void TSimpleDomDocument::ChildrenChanged() {
    lastParagraph_ =
        children_.empty() ? nullptr : dynamic_cast<ISimpleDomParagraph*>(children_.back().get());
}

}  // namespace kl
