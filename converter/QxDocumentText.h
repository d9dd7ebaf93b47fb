// A text run of the document tree.
#pragma once

#include "converter/QxDocumentNode.h"

namespace kl {

// Text with one set of character properties; created empty and not encoded.
class TTextNode final : public TSimpleDomNode<ISimpleDomTextNode> {
public:
    TTextNode() = default;
    explicit TTextNode(const TCharacterProperties& props) : props_(props) {}

    TNodeData* GetData() override { return &props_; }
    ISimpleDomNode* SetData(std::unique_ptr<TNodeData> data) override;
    void SetCharacterProperties(const TCharacterProperties& props) override { props_ = props; }
    TCharacterProperties& CharacterProperties() override { return props_; }
    bool GetEncoded() const override { return encoded_; }
    void SetEncoded(bool encoded) override { encoded_ = encoded; }

private:
    TCharacterProperties props_;
    bool encoded_ = false;
};

}  // namespace kl
