// The document tree: a document of paragraphs of text runs.
#pragma once

#include <unordered_set>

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
    ISimpleDomParagraph* AddParagraph() override;
    ISimpleDomParagraph* Paragraph(int i) const override;
    ISimpleDomParagraph* LastParagraph() const override { return FLastParagraph; }
    bool AddBookmark(const std::u16string& name) override { return FBookmarks.insert(name).second; }
    bool HasBookmark(const std::u16string& name) const override { return FBookmarks.contains(name); }

protected:
    void ChildrenChanged() override;

private:
    ISimpleDomParagraph* FLastParagraph = nullptr;
    std::unordered_set<std::u16string> FBookmarks;
};

}  // namespace kl
