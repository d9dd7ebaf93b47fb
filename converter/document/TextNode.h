// A text run of the document tree.
#pragma once

#include <memory>
#include <string>

#include "converter/document/DocumentInterfaces.h"
#include "converter/document/NodePool.h"

namespace kl {

// Text with one set of character properties; created empty and not encoded.
// A leaf: it never has children. Its properties are shared with the runs that
// have the same ones until one of them changes its own (copy on write).
class TTextNode final : public ISimpleDomTextNode, public TPooledNode<TTextNode> {
public:
    TTextNode() = default;
    explicit TTextNode(const TCharacterProperties& props);

    void AppendText(std::u16string_view text) override;
    // A run has no children: the node is dropped and null returned.
    ISimpleDomNode* AppendChild(std::unique_ptr<ISimpleDomNode>) override { return nullptr; }
    TNodeData* GetData() override { return &CharacterProperties(); }
    ISimpleDomNode* SetData(std::unique_ptr<TNodeData> data) override;
    const std::u16string& GetText() const override { return FSharedText ? *FSharedText : FText; }
    void SetText(std::u16string text) override {
        FSharedText.reset();
        FText = std::move(text);
    }
    int ChildCount() const override { return 0; }
    ISimpleDomNode* GetChild(int) const override { return nullptr; }
    ISimpleDomNode* LastChild() const override { return nullptr; }
    int IndexOf(const ISimpleDomNode*) const override { return -1; }
    ISimpleDomNode* PreviousSibling() const override;
    ISimpleDomNode* NextSibling() const override;
    void RemoveChild(ISimpleDomNode*) override {}
    ISimpleDomNode* GetParent() const override { return FParent; }
    void SetParent(ISimpleDomNode* parent) override { FParent = parent; }

    void SetCharacterProperties(const TCharacterProperties& props) override;
    void ShareCharacterProperties(std::shared_ptr<const TCharacterProperties> props) override {
        FProps = std::move(props);
    }
    TCharacterProperties& CharacterProperties() override;
    const TCharacterProperties& ReadCharacterProperties() const override;
    std::shared_ptr<const TCharacterProperties> SharedCharacterProperties() const override { return FProps; }
    void ShareText(std::shared_ptr<const std::u16string> text) override;
    bool GetEncoded() const override { return FEncoded; }
    void SetEncoded(bool encoded) override { FEncoded = encoded; }

private:
    std::u16string FText;
    std::shared_ptr<const std::u16string> FSharedText;  // when set, the text (FText is empty)
    ISimpleDomNode* FParent = nullptr;
    std::shared_ptr<const TCharacterProperties> FProps;  // null: all empty
    bool FEncoded = false;
};

}  // namespace kl
