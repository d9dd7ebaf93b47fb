#include "converter/document/TextNode.h"

namespace kl {

TTextNode::TTextNode(const TCharacterProperties& props)
    : props_(std::make_shared<const TCharacterProperties>(props)) {}

ISimpleDomNode* TTextNode::SetData(std::unique_ptr<TNodeData> data) {
    if (auto* props = dynamic_cast<TCharacterProperties*>(data.get())) SetCharacterProperties(*props);
    return this;
}

void TTextNode::SetCharacterProperties(const TCharacterProperties& props) {
    props_ = std::make_shared<const TCharacterProperties>(props);
}

TCharacterProperties& TTextNode::CharacterProperties() {
    // Callers may change the record: give the run a copy of its own first.
    if (!props_)
        props_ = std::make_shared<const TCharacterProperties>();
    else if (props_.use_count() > 1)
        props_ = std::make_shared<const TCharacterProperties>(*props_);
    // The record is only ever shared as const; this run is its sole owner now.
    return const_cast<TCharacterProperties&>(*props_);
}

const TCharacterProperties& TTextNode::ReadCharacterProperties() const {
    static const TCharacterProperties kEmpty;
    return props_ ? *props_ : kEmpty;
}

ISimpleDomNode* TTextNode::PreviousSibling() const {
    if (!parent_) return nullptr;
    const int i = parent_->IndexOf(this);
    return i > 0 ? parent_->GetChild(i - 1) : nullptr;
}

ISimpleDomNode* TTextNode::NextSibling() const {
    if (!parent_) return nullptr;
    const int i = parent_->IndexOf(this);
    return i >= 0 ? parent_->GetChild(i + 1) : nullptr;
}

}  // namespace kl
