/*
 * Holds the root of the document tree: FLastParagraph follows the final child so appends go to the
 * last paragraph, and encoded markup is kept in a run of its own.
 */
#include "converter/document/Document.h"

#include <algorithm>

#include "converter/document/ParagraphNode.h"

namespace kl {

TSimpleDomDocument::TSimpleDomDocument() { AddParagraph(); }

void TSimpleDomDocument::AppendText(std::u16string_view text) {
    if (FLastParagraph == nullptr) AddParagraph();
    if (FLastParagraph->LastRun() == nullptr) FLastParagraph->StartRun();
    FLastParagraph->LastRun()->AppendText(text);
}

void TSimpleDomDocument::AppendEncoded(std::u16string_view text) {
    // Empty markup would leave an encoded empty run behind, and the text that
    // follows would land in it unescaped.
    if (text.empty()) return;
    if (FLastParagraph == nullptr) AddParagraph();
    // Starting a run before and after isolates the markup: AppendEncoded of "<br />" then
    // AppendText of "a" leaves "a" in a separate, unencoded run.
    FLastParagraph->StartRun();
    ISimpleDomTextNode* run = FLastParagraph->LastRun();
    run->SetEncoded(true);
    run->AppendText(text);
    FLastParagraph->StartRun();
}

void TSimpleDomDocument::AppendSharedEncoded(const std::shared_ptr<const std::u16string>& text) {
    if (!text || text->empty()) return;
    if (FLastParagraph == nullptr) AddParagraph();
    FLastParagraph->StartRun();
    ISimpleDomTextNode* run = FLastParagraph->LastRun();
    run->SetEncoded(true);
    // An empty run shares the string rather than copying it; a run that already has text gets a
    // copy appended.
    if (run->GetText().empty())
        run->ShareText(text);
    else
        run->AppendText(*text);
    FLastParagraph->StartRun();
}

void TSimpleDomDocument::MoveNotesFrom(TSimpleDomDocument& other, std::uint8_t kind) {
    auto& from = other.FChildren;
    for (auto& child : from) {
        ISimpleDomParagraph* paragraph = child->AsParagraph();
        // Moving a child leaves a null slot; erase_if drops those slots after the loop, so the
        // loop never erases while iterating.
        if (paragraph != nullptr && paragraph->ParagraphProperties().NoteKind == kind) AppendChild(std::move(child));
    }
    std::erase_if(from, [](const auto& child) { return !child; });
    other.ChildrenChanged();
}

ISimpleDomParagraph* TSimpleDomDocument::AddParagraph() {
    AppendChild(std::make_unique<TParagraphNode>());
    return FLastParagraph;
}

void TSimpleDomDocument::RemoveParagraphs(int count) {
    // The count is clamped to 0..ChildCount; RemoveParagraphs(10) on 3 paragraphs removes all 3.
    const auto n = static_cast<std::size_t>(std::clamp(count, 0, ChildCount()));
    FChildren.erase(FChildren.begin(), FChildren.begin() + static_cast<std::ptrdiff_t>(n));
    ChildrenChanged();
}

ISimpleDomParagraph* TSimpleDomDocument::Paragraph(int i) const {
    ISimpleDomNode* child = GetChild(i);
    return child != nullptr ? child->AsParagraph() : nullptr;
}

void TSimpleDomDocument::ChildrenChanged() {
    // Becomes null when the document has no children, so the Append methods add a paragraph first.
    FLastParagraph = FChildren.empty() ? nullptr : FChildren.back()->AsParagraph();
}

}  // namespace kl
