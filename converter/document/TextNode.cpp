#include "converter/document/TextNode.h"

#include <utility>

namespace kl {

TTextNode::TTextNode(const TCharacterProperties& props) : FProps(std::make_shared<const TCharacterProperties>(props)) {}

void TTextNode::AppendText(std::u16string_view text) {
    if (text.empty()) return;
    if (FSharedText) FText = *std::exchange(FSharedText, nullptr);
    FText.append(text);
}

void TTextNode::ShareText(std::shared_ptr<const std::u16string> text) {
    FText.clear();
    FSharedText = text && !text->empty() ? std::move(text) : nullptr;
}

ISimpleDomNode* TTextNode::SetData(std::unique_ptr<TNodeData> data) {
    if (auto* props = dynamic_cast<TCharacterProperties*>(data.get())) SetCharacterProperties(*props);
    return this;
}

void TTextNode::SetCharacterProperties(const TCharacterProperties& props) {
    FProps = std::make_shared<const TCharacterProperties>(props);
}

TCharacterProperties& TTextNode::CharacterProperties() {
    // Callers may change the record: give the run a copy of its own first.
    if (!FProps)
        FProps = std::make_shared<const TCharacterProperties>();
    else if (FProps.use_count() > 1)
        FProps = std::make_shared<const TCharacterProperties>(*FProps);
    // The record is only ever shared as const; this run is its sole owner now.
    return const_cast<TCharacterProperties&>(*FProps);
}

const TCharacterProperties& TTextNode::ReadCharacterProperties() const {
    static const TCharacterProperties kEmpty;
    return FProps ? *FProps : kEmpty;
}

ISimpleDomNode* TTextNode::PreviousSibling() const {
    if (!FParent) return nullptr;
    const int i = FParent->IndexOf(this);
    return i > 0 ? FParent->GetChild(i - 1) : nullptr;
}

ISimpleDomNode* TTextNode::NextSibling() const {
    if (!FParent) return nullptr;
    const int i = FParent->IndexOf(this);
    return i >= 0 ? FParent->GetChild(i + 1) : nullptr;
}

}  // namespace kl
