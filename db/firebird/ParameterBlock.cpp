/*
 * Wraps Firebird's XpbBuilder for parameter blocks such as the DPB and TPB. Each call runs under a
 * fresh TStatus and Check, so a failure surfaces as EKestError instead of a status code.
 */
#include "db/firebird/Internal.h"
#include "db/firebird/Status.h"

namespace kl::fb {

using namespace Firebird;

TXpb::TXpb(unsigned kind) {
    TStatus st;
    // The builder starts empty (no initial buffer, length 0); tags are added one call at a time.
    FBuilder = Master()->getUtilInterface()->getXpbBuilder(st.Get(), kind, nullptr, 0);
    st.Check();
}

// Builders are freed with dispose rather than release.
TXpb::~TXpb() { FBuilder->dispose(); }

void TXpb::String(unsigned char tag, const std::string& value) {
    TStatus st;
    FBuilder->insertString(st.Get(), tag, value.c_str());
    st.Check();
}

void TXpb::Int(unsigned char tag, int value) {
    TStatus st;
    FBuilder->insertInt(st.Get(), tag, value);
    st.Check();
}

void TXpb::Tag(unsigned char tag) {
    TStatus st;
    FBuilder->insertTag(st.Get(), tag);
    st.Check();
}

unsigned TXpb::Length() {
    TStatus st;
    const unsigned length = FBuilder->getBufferLength(st.Get());
    st.Check();
    return length;
}

const unsigned char* TXpb::Buffer() {
    TStatus st;
    const unsigned char* buffer = FBuilder->getBuffer(st.Get());
    st.Check();
    return buffer;
}

}  // namespace kl::fb
