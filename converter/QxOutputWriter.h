// Body output: turns the document tree into lines of markup (one block per
// paragraph, lists grouped) or into plain text lines.
#pragma once

#include <memory>
#include <string>

#include "common/StringList.h"

namespace kl {

class TQxBase;
class ISimpleDomDocument;
class ISimpleDomNode;

class TQxOutputWriter {
public:
    // The converter must outlive the writer; it supplies run encoding and
    // the element markup.
    explicit TQxOutputWriter(TQxBase& converter) noexcept : converter_(&converter) {}

    [[nodiscard]] std::shared_ptr<ISimpleDomDocument> GetDocument() const { return document_; }
    void SetDocument(std::shared_ptr<ISimpleDomDocument> document) { document_ = std::move(document); }
    void SetPlainText(bool flag) noexcept { plainText_ = flag; }
    void SetEmptyParagraphsAsLineBreaks(bool flag) noexcept { emptyParagraphsAsLineBreaks_ = flag; }
    void SetEmptyParagraphMarkup(std::string s) { emptyParagraphMarkup_ = std::move(s); }
    void SetLineBreakMarkup(std::string s) { lineBreakMarkup_ = std::move(s); }

    // Fills Lines() from the document. Runs are encoded in place. Lines
    // already produced stay when an exception leaves.
    void Execute();
    [[nodiscard]] const TStringList& Lines() const noexcept { return lines_; }

private:
    [[nodiscard]] std::string FormatParagraph(const ISimpleDomNode& paragraph);
    void ExecuteMarkup();
    void ExecutePlainText();

    TQxBase* converter_;
    std::shared_ptr<ISimpleDomDocument> document_;
    bool emptyParagraphsAsLineBreaks_ = false;
    bool plainText_ = false;
    std::string emptyParagraphMarkup_;
    std::string lineBreakMarkup_;
    TStringList lines_;
};

}  // namespace kl
