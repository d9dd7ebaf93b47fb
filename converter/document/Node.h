// Shared implementation of the tree nodes: text, parent link, owned children.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "converter/document/DocumentInterfaces.h"

namespace kl {

// Implements ISimpleDomNode on top of `Interface` (one of the node interfaces),
// so each concrete node class derives from exactly one interface.
template <class Interface>
class TSimpleDomNode : public Interface {
public:
    void AppendText(std::u16string_view text) override { FText.append(text); }
    ISimpleDomNode* AppendChild(std::unique_ptr<ISimpleDomNode> node) override {
        if (!node) return nullptr;
        node->SetParent(this);
        FChildren.push_back(std::move(node));
        ChildrenChanged();
        return FChildren.back().get();
    }
    TNodeData* GetData() override { return nullptr; }
    ISimpleDomNode* SetData(std::unique_ptr<TNodeData>) override { return this; }
    const std::u16string& GetText() const override { return FText; }
    void SetText(std::u16string text) override { FText = std::move(text); }
    int ChildCount() const override { return static_cast<int>(FChildren.size()); }
    ISimpleDomNode* GetChild(int i) const override {
        return i >= 0 && i < ChildCount() ? FChildren[static_cast<std::size_t>(i)].get() : nullptr;
    }
    ISimpleDomNode* LastChild() const override { return FChildren.empty() ? nullptr : FChildren.back().get(); }
    int IndexOf(const ISimpleDomNode* node) const override {
        for (std::size_t i = 0; i < FChildren.size(); ++i)
            if (FChildren[i].get() == node) return static_cast<int>(i);
        return -1;
    }
    ISimpleDomNode* PreviousSibling() const override {
        if (!FParent) return nullptr;
        const int i = FParent->IndexOf(this);
        return i > 0 ? FParent->GetChild(i - 1) : nullptr;
    }
    ISimpleDomNode* NextSibling() const override {
        if (!FParent) return nullptr;
        const int i = FParent->IndexOf(this);
        return i >= 0 ? FParent->GetChild(i + 1) : nullptr;
    }
    void RemoveChild(ISimpleDomNode* node) override {
        // The last child is the usual case (trailing paragraphs), so look there first.
        auto it =
            !FChildren.empty() && FChildren.back().get() == node
                ? FChildren.end() - 1
                : std::find_if(FChildren.begin(), FChildren.end(), [node](const auto& c) { return c.get() == node; });
        if (it == FChildren.end()) return;
        FChildren.erase(it);
        ChildrenChanged();
    }
    ISimpleDomNode* GetParent() const override { return FParent; }
    void SetParent(ISimpleDomNode* parent) override { FParent = parent; }

protected:
    // Called after the children list changed, for caches of derived nodes.
    virtual void ChildrenChanged() {}

    std::u16string FText;
    std::vector<std::unique_ptr<ISimpleDomNode>> FChildren;
    ISimpleDomNode* FParent = nullptr;
};

}  // namespace kl
