// Shared character property records: runs with the same properties point to
// one immutable record, so a document of a million runs holds a handful.
#pragma once

#include <cstddef>
#include <memory>
#include <unordered_map>

#include "converter/document/DocumentInterfaces.h"

namespace kl {

// One per document builder (or per conversion run). Records handed out stay
// valid as long as a run holds them, whatever happens to the pool.
class TCharacterPropertiesPool {
public:
    // The pooled record equal to `props` (made when new). A document with
    // more distinct formats than the pool keeps starts the pool afresh, so
    // its memory stays bounded by the runs, never by the formats seen.
    [[nodiscard]] std::shared_ptr<const TCharacterProperties> Intern(const TCharacterProperties& props);
    void Clear() noexcept;

private:
    static constexpr std::size_t kMaxRecords = 4096;
    struct THash {
        std::size_t operator()(const TCharacterProperties& p) const noexcept;
    };
    struct TEqual {
        bool operator()(const TCharacterProperties& a, const TCharacterProperties& b) const noexcept { return a == b; }
    };
    // Keys point into the records they map to.
    std::unordered_map<std::reference_wrapper<const TCharacterProperties>, std::shared_ptr<const TCharacterProperties>,
                       THash, TEqual>
        FRecords;
    std::shared_ptr<const TCharacterProperties> FLast;  // the usual hit: the same format again
};

}  // namespace kl
