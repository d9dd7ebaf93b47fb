/*
 * Interns character properties so that equal formats share one immutable record. Intern first
 * compares against the last record handed out, then looks in the map, and only then makes a new
 * record. The record's own storage serves as its map key. THash mixes every field that equality
 * compares, so equal records always hash alike.
 */
#include "converter/document/PropertiesPool.h"

#include <functional>
#include <string>

namespace kl {

std::size_t TCharacterPropertiesPool::THash::operator()(const TCharacterProperties& p) const noexcept {
    std::size_t h = std::hash<std::string>()(p.FontName);
    // Folds each value into h with a shift-and-xor mix, so the order of the fields matters.
    auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    // Empty strings are skipped; equal records skip the same ones, so their hashes still match.
    if (!p.Language.empty()) mix(std::hash<std::string>()(p.Language));
    if (!p.Color.empty()) mix(std::hash<std::string>()(p.Color));
    if (!p.BackgroundColor.empty()) mix(std::hash<std::string>()(p.BackgroundColor));
    if (!p.HighlightColor.empty()) mix(std::hash<std::string>()(p.HighlightColor));
    if (!p.Hyperlink.empty()) mix(std::hash<std::u16string>()(p.Hyperlink));
    // The three small fields go in as one value at bit offsets 0, 8 and 16; an overlap between
    // them could only cause collisions, not wrong matches.
    mix(static_cast<std::size_t>(p.Style) | static_cast<std::size_t>(p.Direction) << 8 |
        static_cast<std::size_t>(p.VerticalAlign) << 16);
    mix(static_cast<std::size_t>(static_cast<std::uint32_t>(p.FontSize)) << 32 | static_cast<std::uint32_t>(p.Charset));
    return h;
}

std::shared_ptr<const TCharacterProperties> TCharacterPropertiesPool::Intern(const TCharacterProperties& props) {
    if (FLast && *FLast == props) return FLast;
    if (const auto it = FRecords.find(std::cref(props)); it != FRecords.end()) return FLast = it->second;
    // Runs and FLast keep their records alive past the clear; a format seen again afterwards gets
    // a new, equal record.
    if (FRecords.size() >= kMaxRecords) FRecords.clear();
    auto record = std::make_shared<const TCharacterProperties>(props);
    // The key refers to the record the value owns, so it lives exactly as long as its entry.
    FRecords.emplace(std::cref(*record), record);
    return FLast = std::move(record);
}

void TCharacterPropertiesPool::Clear() noexcept {
    FRecords.clear();
    FLast.reset();
}

}  // namespace kl
