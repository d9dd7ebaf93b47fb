#include "converter/document/ParagraphNode.h"

#include "converter/document/TextNode.h"

namespace kl {

TParagraphNode::TParagraphNode() { AppendChild(std::make_unique<TTextNode>()); }

ISimpleDomNode* TParagraphNode::SetData(std::unique_ptr<TNodeData> data) {
    if (auto* props = dynamic_cast<TParagraphProperties*>(data.get())) FProps = std::move(*props);
    return this;
}

void TParagraphNode::StartRun() {
    if (FLastRun == nullptr || !FLastRun->GetText().empty()) AppendChild(std::make_unique<TTextNode>());
}

ISimpleDomTextNode* TParagraphNode::Run(int i) const {
    ISimpleDomNode* child = GetChild(i);
    return child != nullptr ? child->AsTextNode() : nullptr;
}

void TParagraphNode::ChildrenChanged() { FLastRun = FChildren.empty() ? nullptr : FChildren.back()->AsTextNode(); }

}  // namespace kl
