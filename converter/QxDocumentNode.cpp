// TSimpleDomNode is a template defined in its header; this unit instantiates
// it for the three node interfaces so their code is compiled once.
#include "converter/QxDocumentNode.h"

namespace kl {

template class TSimpleDomNode<ISimpleDomTextNode>;
template class TSimpleDomNode<ISimpleDomParagraph>;
template class TSimpleDomNode<ISimpleDomDocument>;

}  // namespace kl
