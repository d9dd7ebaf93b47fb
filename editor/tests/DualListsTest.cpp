/*
 * Tests TDualLists, a pair of lists (not assigned and assigned) whose moves are turned into the
 * changes needed to store them. Deletes lists ids that started assigned and now sit on the source
 * side. Inserts lists ids that started unassigned and now sit on the destination side. Moving an
 * entry back cancels out. Both lists stay in case-insensitive name order, as the expected texts
 * show. A move returns the positions where the moved entries landed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/data/DualLists.h"

namespace kl {
namespace {

// One user action: move the entries at `Indices` of `From`, or all of them.
struct TStep {
    TListSide From;
    std::vector<int> Indices;
    bool All = false;
};

// Short aliases keep the table of cases readable.
constexpr TListSide S = TListSide::lsSource;
constexpr TListSide D = TListSide::lsDest;

// Not assigned: alpha(1) Charlie(3) echo(5); assigned: bravo(2) Delta(4).
TDualLists Start() {
    // The second value of each item pair marks whether the entry started out assigned; Deletes and
    // Inserts are measured against that start.
    TDualLists lists;
    lists.Add(S, "alpha", {1, false});
    lists.Add(S, "Charlie", {3, false});
    lists.Add(S, "echo", {5, false});
    lists.Add(D, "bravo", {2, true});
    lists.Add(D, "Delta", {4, true});
    return lists;
}

std::string Texts(const std::vector<TDualListEntry>& list) {
    std::string out;
    // Joins the entry texts with single spaces; an empty list gives "".
    for (const TDualListEntry& e : list) out += (out.empty() ? "" : " ") + e.Text;
    return out;
}

TEST(DualLists, MoveScriptsGiveTheDifferences) {
    static const struct {
        const char* Title;
        std::vector<TStep> Steps;
        std::vector<int32_t> Deletes, Inserts;
        const char* Left;
        const char* Right;
    } kCases[] = {
        {"nothing moved", {}, {}, {}, "alpha Charlie echo", "bravo Delta"},
        {"right", {{S, {1}}}, {}, {3}, "alpha echo", "bravo Charlie Delta"},
        {"right and back", {{S, {1}}, {D, {1}}}, {}, {}, "alpha Charlie echo", "bravo Delta"},
        {"assigned entry left", {{D, {1}}}, {4}, {}, "alpha Charlie Delta echo", "bravo"},
        {"all right", {{S, {}, true}}, {}, {1, 3, 5}, "", "alpha bravo Charlie Delta echo"},
        {"all left", {{D, {}, true}}, {2, 4}, {}, "alpha bravo Charlie Delta echo", ""},
        {"mixed", {{S, {2, 0}}, {D, {1}}, {D, {0}}}, {2}, {5}, "alpha bravo Charlie", "Delta echo"},
        {"all right, then all left", {{S, {}, true}, {D, {}, true}}, {2, 4}, {}, "alpha bravo Charlie Delta echo", ""},
        {"bad indices ignored", {{S, {-1, 7, 0, 0}}}, {}, {1}, "Charlie echo", "alpha bravo Delta"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.Title);
        TDualLists lists = Start();
        // A ternary used as a statement chooses between moving everything and moving only the
        // listed indices.
        for (const TStep& step : c.Steps) step.All ? lists.MoveAll(step.From) : lists.Move(step.From, step.Indices);
        EXPECT_EQ(lists.Deletes(), c.Deletes);
        EXPECT_EQ(lists.Inserts(), c.Inserts);
        EXPECT_EQ(Texts(lists.List1()), c.Left);
        EXPECT_EQ(Texts(lists.List2()), c.Right);
    }
}

TEST(DualLists, MovedEntriesReportWhereTheyLanded) {
    TDualLists lists = Start();
    // The positions are in the destination after insertion: alpha lands at 0 and echo after Delta
    // at 3.
    EXPECT_EQ(lists.Move(S, {2, 0}), (std::vector<int>{0, 3}));  // alpha first, echo last
    EXPECT_EQ(Texts(lists.List2()), "alpha bravo Delta echo");
    // An empty index list moves nothing and reports nothing.
    EXPECT_TRUE(lists.Move(S, {}).empty());
    // Equal names keep the entry already there first.
    lists.Add(S, "bravo", {9, false});
    // The new "bravo" (id 9) lands at 2, after the bravo already at 1.
    EXPECT_EQ(lists.Move(S, {1}), (std::vector<int>{2}));
    EXPECT_EQ(lists.List2()[2].Item.Id, 9);
}

}  // namespace
}  // namespace kl
