// TSimpleDomNode is a template defined in its header; this unit instantiates
// it for the paragraph and document interfaces so their code is compiled once.
#include "converter/document/Node.h"

namespace kl {

template class TSimpleDomNode<ISimpleDomParagraph>;
template class TSimpleDomNode<ISimpleDomDocument>;

}  // namespace kl
