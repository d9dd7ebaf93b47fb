/*
 * Implements a run whose union holds either its own string or a shared text with a repeat count;
 * the kShared flag says which member is live. Each switch destroys the live member through
 * DropText, sets the flag, and constructs the other member in place. Properties are shared const
 * records. CharacterProperties copies a shared record before handing it out for writing.
 */
#include "converter/document/TextNode.h"

#include <utility>

namespace kl {

// The record is made for this run alone, not taken from a pool. The union's string must be
// constructed by hand.
TTextNode::TTextNode(const TCharacterProperties& props) : FProps(std::make_shared<const TCharacterProperties>(props)) {
    new (&FText) std::u16string();
}

void TTextNode::DropText() noexcept {
    // Leaves the flag as it was; each caller either resets the flag and constructs a member, or is
    // the destructor.
    if (Shared())
        FShared.~TSharedText();
    else
        FText.~basic_string();
}

void TTextNode::AppendText(std::u16string_view text) {
    if (text.empty()) return;
    if (Shared()) {
        // The shared text is copied out before its holder goes: it may be
        // the last one.
        std::u16string own;
        // Example: shared "\t" with Count 3 plus "x" gives own text "\t\t\tx", with 4 characters
        // reserved.
        own.reserve(FShared.Text->size() * FShared.Count + text.size());
        for (std::size_t i = 0; i < FShared.Count; ++i) own += *FShared.Text;
        own.append(text);
        // SetText sees the shared flag, drops the shared holder and constructs FText.
        SetText(std::move(own));
        return;
    }
    FText.append(text);
}

void TTextNode::SetText(std::u16string text) {
    if (!Shared()) {
        FText = std::move(text);
        return;
    }
    DropText();
    SetFlag(kShared, false);
    new (&FText) std::u16string(std::move(text));
}

void TTextNode::ShareText(std::shared_ptr<const std::u16string> text) {
    // The shared member therefore never holds null or empty text.
    if (!text || text->empty()) {
        SetText({});
        return;
    }
    DropText();
    SetFlag(kShared, true);
    new (&FShared) TSharedText{std::move(text), 1};
}

bool TTextNode::RepeatSharedText(const std::shared_ptr<const std::u16string>& text) {
    // Matches by pointer identity, not by content, and only on an encoded run. On false the caller
    // must add the text some other way.
    if (!Shared() || !GetEncoded() || FShared.Text != text) return false;
    ++FShared.Count;
    return true;
}

ISimpleDomNode* TTextNode::SetData(std::unique_ptr<TNodeData> data) {
    if (auto* props = dynamic_cast<TCharacterProperties*>(data.get())) SetCharacterProperties(*props);
    return this;
}

void TTextNode::SetCharacterProperties(const TCharacterProperties& props) {
    // A fresh record, even when another run already holds an equal one.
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
    // A run with no record reads as empty properties without allocating one.
    return FProps ? *FProps : kEmpty;
}

ISimpleDomNode* TTextNode::PreviousSibling() const {
    const ISimpleDomNode* parent = GetParent();
    if (!parent) return nullptr;
    // An index of -1, for a run its parent does not list, gives null.
    const int i = parent->IndexOf(this);
    return i > 0 ? parent->GetChild(i - 1) : nullptr;
}

ISimpleDomNode* TTextNode::NextSibling() const {
    const ISimpleDomNode* parent = GetParent();
    if (!parent) return nullptr;
    const int i = parent->IndexOf(this);
    return i >= 0 ? parent->GetChild(i + 1) : nullptr;
}

}  // namespace kl
