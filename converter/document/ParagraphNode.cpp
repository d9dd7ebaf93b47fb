#include "converter/document/ParagraphNode.h"

#include "converter/document/TextNode.h"

namespace kl {

TParagraphNode::TParagraphNode() { AppendChild(std::make_unique<TTextNode>()); }

ISimpleDomNode* TParagraphNode::SetData(std::unique_ptr<TNodeData> data) {
    if (auto* props = dynamic_cast<TParagraphProperties*>(data.get())) props_ = std::move(*props);
    return this;
}

void TParagraphNode::StartRun() {
    if (lastRun_ == nullptr || !lastRun_->GetText().empty())
        AppendChild(std::make_unique<TTextNode>());
}

ISimpleDomTextNode* TParagraphNode::Run(int i) const {
    return dynamic_cast<ISimpleDomTextNode*>(GetChild(i));
}

void TParagraphNode::ChildrenChanged() {
    lastRun_ = children_.empty() ? nullptr : dynamic_cast<ISimpleDomTextNode*>(children_.back().get());
}

}  // namespace kl
