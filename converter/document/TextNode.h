// A text run of the document tree.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "converter/document/DocumentInterfaces.h"
#include "converter/document/NodePool.h"

namespace kl {

// Text with one set of character properties; created empty and not encoded.
// A leaf: it never has children. Its properties are shared with the runs that
// have the same ones until one of them changes its own (copy on write).
class TTextNode final : public ISimpleDomTextNode, public TPooledNode<TTextNode> {
public:
    TTextNode() { new (&FText) std::u16string(); }
    explicit TTextNode(const TCharacterProperties& props);
    TTextNode(const TTextNode&) = delete;
    TTextNode& operator=(const TTextNode&) = delete;
    ~TTextNode() override { DropText(); }

    void AppendText(std::u16string_view text) override;
    // A run has no children: the node is dropped and null returned.
    ISimpleDomNode* AppendChild(std::unique_ptr<ISimpleDomNode>) override { return nullptr; }
    TNodeData* GetData() override { return &CharacterProperties(); }
    ISimpleDomNode* SetData(std::unique_ptr<TNodeData> data) override;
    const std::u16string& GetText() const override { return Shared() ? *FShared.Text : FText; }
    void SetText(std::u16string text) override;
    int ChildCount() const override { return 0; }
    ISimpleDomNode* GetChild(int) const override { return nullptr; }
    ISimpleDomNode* LastChild() const override { return nullptr; }
    int IndexOf(const ISimpleDomNode*) const override { return -1; }
    ISimpleDomNode* PreviousSibling() const override;
    ISimpleDomNode* NextSibling() const override;
    void RemoveChild(ISimpleDomNode*) override {}
    ISimpleDomNode* GetParent() const override { return reinterpret_cast<ISimpleDomNode*>(FParentAndFlags & ~kFlags); }
    void SetParent(ISimpleDomNode* parent) override {
        FParentAndFlags = reinterpret_cast<std::uintptr_t>(parent) | (FParentAndFlags & kFlags);
    }

    void SetCharacterProperties(const TCharacterProperties& props) override;
    void ShareCharacterProperties(std::shared_ptr<const TCharacterProperties> props) override {
        FProps = std::move(props);
    }
    TCharacterProperties& CharacterProperties() override;
    const TCharacterProperties& ReadCharacterProperties() const override;
    std::shared_ptr<const TCharacterProperties> SharedCharacterProperties() const override { return FProps; }
    void ShareText(std::shared_ptr<const std::u16string> text) override;
    std::size_t Repeats() const override { return Shared() ? FShared.Count : 1; }
    bool RepeatSharedText(const std::shared_ptr<const std::u16string>& text) override;
    bool GetEncoded() const override { return (FParentAndFlags & kEncoded) != 0; }
    void SetEncoded(bool encoded) override { SetFlag(kEncoded, encoded); }

private:
    // The two flags sit in the low bits of the parent's address, always
    // free as nodes are aligned to their pointers: a run is 64 bytes, not 72.
    static constexpr std::uintptr_t kShared = 1;   // the union holds FSharedText
    static constexpr std::uintptr_t kEncoded = 2;  // GetEncoded
    static constexpr std::uintptr_t kFlags = kShared | kEncoded;
    static_assert(alignof(ISimpleDomNode) > kFlags);
    bool Shared() const noexcept { return (FParentAndFlags & kShared) != 0; }
    void SetFlag(std::uintptr_t flag, bool on) noexcept {
        FParentAndFlags = on ? FParentAndFlags | flag : FParentAndFlags & ~flag;
    }
    // Destroys whichever text the run holds; the union is raw memory after.
    void DropText() noexcept;

    // A text shared with other runs (the tabs), and how many times it
    // stands in a row.
    struct TSharedText {
        std::shared_ptr<const std::u16string> Text;
        std::size_t Count = 1;
    };
    // A document of a million runs holds a million of these: the run's own
    // text and a text shared with other runs take the same room, kShared
    // telling which one lives there.
    union {
        std::u16string FText;
        TSharedText FShared;
    };
    std::uintptr_t FParentAndFlags = 0;
    std::shared_ptr<const TCharacterProperties> FProps;  // null: all empty
};

}  // namespace kl
