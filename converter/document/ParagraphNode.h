// A paragraph of the document tree.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "converter/document/Node.h"
#include "converter/document/NodePool.h"

namespace kl {

// Runs in order; created with one empty run. Keeps a pointer to its last run
// so that appending text never walks the children.
class TParagraphNode final : public TSimpleDomNode<ISimpleDomParagraph>, public TPooledNode<TParagraphNode> {
public:
    TParagraphNode();

    TNodeData* GetData() override { return &FProps; }
    ISimpleDomNode* SetData(std::unique_ptr<TNodeData> data) override;
    void StartRun() override;
    void SetParagraphProperties(const TParagraphProperties& props) override { FProps = props; }
    TParagraphProperties& ParagraphProperties() override { return FProps; }
    ISimpleDomTextNode* Run(int i) const override;
    ISimpleDomTextNode* LastRun() const override { return FLastRun; }
    bool HasWrittenRuns() const override { return FWritten != nullptr; }
    void AppendWrittenRun(std::string_view markup) override;
    std::vector<std::string> TakeWrittenMarkup() override;
    void RemoveRuns(int count) override;

protected:
    void ChildrenChanged() override;

private:
    TParagraphProperties FProps;
    ISimpleDomTextNode* FLastRun = nullptr;
    std::unique_ptr<std::vector<std::string>> FWritten;  // null: none (most paragraphs)
};

}  // namespace kl
