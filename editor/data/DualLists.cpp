/*
 * Keeps the unassigned and assigned entries of an assignment dialog in two vectors and moves
 * chosen entries between them by a case-folded ordered merge. Each entry's starting side then
 * tells Deletes and Inserts which ids changed. Add fills both sides first, then Move and MoveAll
 * shuffle them.
 */
#include "editor/data/DualLists.h"

#include <algorithm>
#include <numeric>

namespace kl {
namespace {

// Lowers ASCII A to Z only; every other byte, including Windows-1252 letters above 127, compares
// as it is.
unsigned char Fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }

}  // namespace

bool TDualLists::TextBefore(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = Fold(static_cast<unsigned char>(a[i]));
        const unsigned char y = Fold(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y;
    }
    // With equal folded prefixes the shorter text comes first; with equal length and fold the raw
    // bytes decide, so "ABC" sorts before "abc" because 'A' is 65 and 'a' is 97.
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

void TDualLists::Add(TListSide side, std::string text, TDualListItem item) {
    Side(side).push_back({std::move(text), item});
}

std::vector<int> TDualLists::Move(TListSide from, const std::vector<int>& indices) {
    std::vector<TDualListEntry>& source = Side(from);
    std::vector<TDualListEntry>& target = Side(OtherSide(from));
    // One flag per source index, so a repeated index marks its entry once and out-of-range ones
    // are dropped.
    std::vector<char> chosen(source.size(), 0);
    for (int i : indices)
        if (i >= 0 && static_cast<std::size_t>(i) < source.size()) chosen[static_cast<std::size_t>(i)] = 1;

    std::vector<TDualListEntry> moved, kept;
    kept.reserve(source.size());
    for (std::size_t i = 0; i < source.size(); ++i) (chosen[i] ? moved : kept).push_back(std::move(source[i]));
    source = std::move(kept);
    if (moved.empty()) return {};
    // Sorted so that one forward pass over the target places them all; stable, so equal texts keep
    // their source order.
    std::stable_sort(moved.begin(), moved.end(),
                     [](const TDualListEntry& a, const TDualListEntry& b) { return TextBefore(a.Text, b.Text); });

    // One merge pass: a moved entry goes before the first target entry that
    // sorts after it; ties keep the target's entry first.
    std::vector<TDualListEntry> merged;
    merged.reserve(target.size() + moved.size());
    std::vector<int> positions;
    positions.reserve(moved.size());
    std::size_t t = 0;
    for (TDualListEntry& entry : moved) {
        while (t < target.size() && !TextBefore(entry.Text, target[t].Text)) merged.push_back(std::move(target[t++]));
        // Index in the merged list, which only grows, so positions come out ascending. Example:
        // target "apple", "Cherry" and moved "banana" copy "apple" first, so "banana" lands at 1.
        positions.push_back(static_cast<int>(merged.size()));
        merged.push_back(std::move(entry));
    }
    while (t < target.size()) merged.push_back(std::move(target[t++]));
    target = std::move(merged);
    return positions;
}

std::vector<int> TDualLists::MoveAll(TListSide from) {
    std::vector<int> all(List(from).size());
    std::iota(all.begin(), all.end(), 0);
    return Move(from, all);
}

std::vector<int32_t> TDualLists::Deletes() const {
    std::vector<int32_t> ids;
    for (const TDualListEntry& e : FList1)
        if (e.Item.WasAssigned) ids.push_back(e.Item.Id);
    return ids;
}

std::vector<int32_t> TDualLists::Inserts() const {
    std::vector<int32_t> ids;
    for (const TDualListEntry& e : FList2)
        if (!e.Item.WasAssigned) ids.push_back(e.Item.Id);
    return ids;
}

}  // namespace kl
