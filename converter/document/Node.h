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
    void AppendText(std::u16string_view text) override { text_.append(text); }
    ISimpleDomNode* AppendChild(std::unique_ptr<ISimpleDomNode> node) override {
        if (!node) return nullptr;
        node->SetParent(this);
        children_.push_back(std::move(node));
        ChildrenChanged();
        return children_.back().get();
    }
    TNodeData* GetData() override { return nullptr; }
    ISimpleDomNode* SetData(std::unique_ptr<TNodeData>) override { return this; }
    const std::u16string& GetText() const override { return text_; }
    void SetText(std::u16string text) override { text_ = std::move(text); }
    int ChildCount() const override { return static_cast<int>(children_.size()); }
    ISimpleDomNode* GetChild(int i) const override {
        return i >= 0 && i < ChildCount() ? children_[static_cast<std::size_t>(i)].get() : nullptr;
    }
    ISimpleDomNode* LastChild() const override {
        return children_.empty() ? nullptr : children_.back().get();
    }
    int IndexOf(const ISimpleDomNode* node) const override {
        for (std::size_t i = 0; i < children_.size(); ++i)
            if (children_[i].get() == node) return static_cast<int>(i);
        return -1;
    }
    ISimpleDomNode* PreviousSibling() const override {
        if (!parent_) return nullptr;
        const int i = parent_->IndexOf(this);
        return i > 0 ? parent_->GetChild(i - 1) : nullptr;
    }
    ISimpleDomNode* NextSibling() const override {
        if (!parent_) return nullptr;
        const int i = parent_->IndexOf(this);
        return i >= 0 ? parent_->GetChild(i + 1) : nullptr;
    }
    void RemoveChild(ISimpleDomNode* node) override {
        // The last child is the usual case (trailing paragraphs), so look there first.
        auto it = !children_.empty() && children_.back().get() == node
                      ? children_.end() - 1
                      : std::find_if(children_.begin(), children_.end(),
                                     [node](const auto& c) { return c.get() == node; });
        if (it == children_.end()) return;
        children_.erase(it);
        ChildrenChanged();
    }
    ISimpleDomNode* GetParent() const override { return parent_; }
    void SetParent(ISimpleDomNode* parent) override { parent_ = parent; }

protected:
    // Called after the children list changed, for caches of derived nodes.
    virtual void ChildrenChanged() {}

    std::u16string text_;
    std::vector<std::unique_ptr<ISimpleDomNode>> children_;
    ISimpleDomNode* parent_ = nullptr;
};

}  // namespace kl
