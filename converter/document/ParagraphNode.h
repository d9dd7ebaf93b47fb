// A paragraph of the document tree.
#pragma once

#include "converter/document/Node.h"

namespace kl {

// Runs in order; created with one empty run. Keeps a pointer to its last run
// so that appending text never walks the children.
class TParagraphNode final : public TSimpleDomNode<ISimpleDomParagraph> {
public:
    TParagraphNode();

    TNodeData* GetData() override { return &props_; }
    ISimpleDomNode* SetData(std::unique_ptr<TNodeData> data) override;
    void StartRun() override;
    void SetParagraphProperties(const TParagraphProperties& props) override { props_ = props; }
    TParagraphProperties& ParagraphProperties() override { return props_; }
    ISimpleDomTextNode* Run(int i) const override;
    ISimpleDomTextNode* LastRun() const override { return lastRun_; }

protected:
    void ChildrenChanged() override;

private:
    TParagraphProperties props_;
    ISimpleDomTextNode* lastRun_ = nullptr;
};

}  // namespace kl
