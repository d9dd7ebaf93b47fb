/*
 * Takes new data for a text run only when it is character properties.
 */
#include "converter/QxDocumentText.h"

namespace kl {

ISimpleDomNode* TTextNode::SetData(std::unique_ptr<TNodeData> data) {
    if (auto* props = dynamic_cast<TCharacterProperties*>(data.get())) props_ = std::move(*props);
    return this;
}

}  // namespace kl
