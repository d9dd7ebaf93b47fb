// The document tree: a document of paragraphs of text runs.
#pragma once

#include <unordered_map>

#include "converter/document/Node.h"

namespace kl {

// Created with one paragraph. Shared (std::shared_ptr) by the document builder
// and the body output writer for one conversion run.
class TSimpleDomDocument final : public TSimpleDomNode<ISimpleDomDocument> {
public:
    TSimpleDomDocument();

    // Appends to the text of the last run of the last paragraph.
    void AppendText(std::u16string_view text) override;
    void AppendEncoded(std::u16string_view text) override;
    void AppendSharedEncoded(const std::shared_ptr<const std::u16string>& text) override;
    ISimpleDomParagraph* AddParagraph() override;
    ISimpleDomParagraph* Paragraph(int i) const override;
    ISimpleDomParagraph* LastParagraph() const override { return FLastParagraph; }
    void RemoveParagraphs(int count) override;
    // Moves the paragraphs of `other` with NoteKind `kind` to the end.
    void MoveNotesFrom(TSimpleDomDocument& other, std::uint8_t kind);
    bool AddBookmark(const std::u16string& name, ISimpleDomTextNode* anchor) override {
        return FBookmarks.emplace(name, anchor).second;
    }
    bool HasBookmark(const std::u16string& name) const override { return FBookmarks.contains(name); }
    const std::unordered_map<std::u16string, ISimpleDomTextNode*>& Bookmarks() const override { return FBookmarks; }

protected:
    void ChildrenChanged() override;

private:
    ISimpleDomParagraph* FLastParagraph = nullptr;
    std::unordered_map<std::u16string, ISimpleDomTextNode*> FBookmarks;
};

}  // namespace kl
