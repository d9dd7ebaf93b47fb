// TDualLists: the two lists of an assignment dialog without any window.
// List1 holds the entries not assigned, List2 the assigned ones; every entry
// remembers on which side it started, so after the user's moves the lists
// tell exactly which relation rows to delete and which to insert.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kl {

// What every entry carries while it is moved around.
struct TDualListItem {
    int32_t Id = 0;            // first column of the row the entry came from
    bool WasAssigned = false;  // true: it came from the assigned side
};

struct TDualListEntry {
    std::string Text;  // Windows-1252 bytes, as the database holds them
    TDualListItem Item;
};

enum class TListSide { lsSource, lsDest };

[[nodiscard]] constexpr TListSide OtherSide(TListSide side) {
    return side == TListSide::lsSource ? TListSide::lsDest : TListSide::lsSource;
}

class TDualLists {
public:
    // Appends an entry to one side, keeping the order the rows come in.
    void Add(TListSide side, std::string text, TDualListItem item);
    [[nodiscard]] const std::vector<TDualListEntry>& List(TListSide side) const {
        return side == TListSide::lsSource ? FList1 : FList2;
    }
    [[nodiscard]] const std::vector<TDualListEntry>& List1() const { return FList1; }
    [[nodiscard]] const std::vector<TDualListEntry>& List2() const { return FList2; }

    // Moves the entries at `indices` of `from` (any order; repeated or
    // out-of-range indices are ignored) to the other side. Each moved entry
    // goes before the first entry there whose text sorts after it (letter
    // case ignored), so a list in name order stays in name order. Returns
    // the moved entries' new indices on the other side, ascending. Linear in
    // the sizes of both lists plus the sort of the moved ones.
    std::vector<int> Move(TListSide from, const std::vector<int>& indices);
    // Moves every entry of `from` across.
    std::vector<int> MoveAll(TListSide from);

    // Ids to unassign: entries on the source side that started assigned, in list order.
    [[nodiscard]] std::vector<int32_t> Deletes() const;
    // Ids to assign: entries on the destination side that started unassigned, in list order.
    [[nodiscard]] std::vector<int32_t> Inserts() const;

    // The order entries take: letter case ignored, then the bytes.
    [[nodiscard]] static bool TextBefore(const std::string& a, const std::string& b);

private:
    std::vector<TDualListEntry>& Side(TListSide side) { return side == TListSide::lsSource ? FList1 : FList2; }
    std::vector<TDualListEntry> FList1, FList2;
};

}  // namespace kl
