/*
 * Reads and writes Firebird blobs for query columns within the query's transaction. ReadBlob
 * fetches segments until the engine reports no more data and caches the bytes for each column, so
 * a repeated read of a cached column returns the stored copy. WriteBlob stores bytes in 32768-byte
 * segments and returns the new blob id.
 */
#include <algorithm>
#include <cstring>

#include "db/firebird/FbDatabase.h"
#include "db/firebird/Internal.h"
#include "db/firebird/Status.h"

namespace kl {

using namespace Firebird;
using namespace fb;

std::string TFbQuery::TImpl::ReadBlob(int index) const {
    auto& cached = FBlobCache[static_cast<size_t>(index)];
    if (cached) return *cached;
    ISC_QUAD id;
    // The column holds the blob id as an ISC_QUAD, which is copied out byte by byte.
    std::memcpy(&id, ColumnData(index), sizeof id);
    TStatus st;
    IBlob* blob = Attachment()->openBlob(st.Get(), ImplOf(*FTransaction).Require(), &id, 0, nullptr);
    st.Check();
    std::string bytes;
    std::vector<char> buffer(65535);
    for (;;) {
        unsigned got = 0;
        const int result = blob->getSegment(st.Get(), static_cast<unsigned>(buffer.size()), buffer.data(), &got);
        // On failure the blob handle is released before Check throws.
        if (st.Failed()) {
            blob->release();
            st.Check();
        }
        // RESULT_SEGMENT means the buffer held only part of a segment; both results append and
        // continue, and any other result ends the loop.
        if (result == IStatus::RESULT_OK || result == IStatus::RESULT_SEGMENT) {
            bytes.append(buffer.data(), got);
        } else {
            break;
        }
    }
    blob->close(st.Get());
    if (st.Failed()) blob->release();
    cached = bytes;
    return bytes;
}

ISC_QUAD TFbQuery::TImpl::WriteBlob(std::string_view bytes) {
    ISC_QUAD id{};
    TStatus st;
    IBlob* blob = Attachment()->createBlob(st.Get(), ImplOf(*FTransaction).Require(), &id, 0, nullptr);
    st.Check();
    constexpr size_t kSegment = 32768;
    // An empty string writes no segment and gives an empty blob that still has its own id.
    for (size_t at = 0; at < bytes.size(); at += kSegment) {
        const size_t n = std::min(kSegment, bytes.size() - at);
        blob->putSegment(st.Get(), static_cast<unsigned>(n), bytes.data() + at);
        if (st.Failed()) {
            blob->release();
            st.Check();
        }
    }
    blob->close(st.Get());
    if (st.Failed()) {
        blob->release();
        st.Check();
    }
    return id;
}

}  // namespace kl
