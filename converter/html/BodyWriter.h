// Body output: turns the document tree into lines of markup (one block per
// paragraph, lists grouped) or into plain text lines.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <vector>

namespace kl {

class TQxBase;
class ISimpleDomDocument;
class ISimpleDomParagraph;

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

    // Fills Lines() from the document: one entry per paragraph block (list
    // items of one list together), without the final CR LF. Runs are encoded
    // in place; trailing empty paragraphs are removed from the document.
    void Execute();
    [[nodiscard]] std::vector<std::string> Lines() const;
    // The lines joined, each followed by CR LF (the lines are kept that way,
    // so big outputs are held once); the writer is empty afterwards.
    [[nodiscard]] std::string TakeText();

private:
    // The encoded runs of one paragraph, concatenated.
    [[nodiscard]] std::string EncodeBody(ISimpleDomParagraph& paragraph);
    void ExecuteMarkup();
    void ExecutePlainText();

    TQxBase* converter_;
    std::shared_ptr<ISimpleDomDocument> document_;
    bool emptyParagraphsAsLineBreaks_ = false;
    bool plainText_ = false;
    std::string emptyParagraphMarkup_;
    std::string lineBreakMarkup_;
    // Adds one line (its CR LF is added here).
    void AddLine(std::string_view line);

    std::string text_;                 // every line followed by CR LF
    std::vector<std::size_t> starts_;  // where each line starts in text_
};

}  // namespace kl
