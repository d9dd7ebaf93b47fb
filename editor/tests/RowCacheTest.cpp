// The row cache on its own: no Qt and no database (a recording writer
// stands in for it).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/data/RowCache.h"

namespace kl::test {
namespace {

using K = TFbFieldKind;

// CMS_PAGE-like columns: key, short text, long text, numeric, timestamp, and
// a column of a joined table.
std::vector<TField> Fields() {
    // Only the name, the kind and the relation are filled in. Every other TField member keeps its
    // default.
    const auto field = [](const char* name, K kind, const char* relation) {
        TField f;
        f.FieldName = name;
        f.Kind = kind;
        f.Relation = relation;
        return f;
    };
    // PAGE_PRICE names its relation in lower case, yet the change statements still write it as a
    // CMS_PAGE column, so relations are matched without regard to case. PROJECT_NAME belongs to
    // another table and is never written.
    return {field("PAGE_ID", K::fkInteger, "CMS_PAGE"),     field("PAGE_NAME", K::fkText, "CMS_PAGE"),
            field("PAGE_BODY", K::fkBlobText, "CMS_PAGE"),  field("PAGE_PRICE", K::fkNumeric, "cms_page"),
            field("PAGE_DATE", K::fkTimestamp, "CMS_PAGE"), field("PROJECT_NAME", K::fkText, "CMS_PROJECT")};
}

// An RTF text with a Windows-1252 byte and CR LF, as a rich-edit control writes it.
const std::string kRtf = "{\\rtf1\\ansi Caf\xE9\r\n\\par}";

// The values follow the column order of Fields(). The timestamp is held as the number 45000.25.
TRow Row(int32_t id, const char* name) { return {id, std::string(name), kRtf, 2.5, 45000.25, std::string("Demo")}; }

TRowCache Loaded(std::vector<TRow> rows) {
    TRowCache cache("QryEditPage");
    // The table and key column named here are the ones every INSERT, UPDATE, DELETE and reread
    // statement uses.
    cache.SetUpdateTable("CMS_PAGE", "PAGE_ID");
    cache.Load(Fields(), std::move(rows));
    return cache;
}

// The parameters of a statement as "NAME=value" in order.
std::string ParamList(const TRowStatement& statement) {
    std::string list;
    for (const TStatementParam& p : statement.Params) {
        if (!list.empty()) list += ", ";
        list += p.Name + "=";
        // std::to_string prints doubles with six decimals, so 2.5 appears as "2.500000". Strings
        // are wrapped in single quotes as they are, with no escaping.
        if (IsNull(p.Value))
            list += "NULL";
        else if (const auto* i = std::get_if<int32_t>(&p.Value))
            list += std::to_string(*i);
        else if (const auto* d = std::get_if<double>(&p.Value))
            list += std::to_string(*d);
        else
            list += "'" + std::get<std::string>(p.Value) + "'";
    }
    return list;
}

// Each case changes at most one column of a copy of the original row and compares the statement
// built from it. An empty Sql means there is nothing to write. Updates name new values N<i>, old
// values O<i> and the key K, in that order.
TEST(RowCache, ChangeStatementsWriteOnlyWhatChanged) {
    const TRowCache cache = Loaded({Row(11, "index.html")});
    const TRow original = Row(11, "index.html");
    static const struct {
        const char* Title;
        TUpdateKind Kind;
        int Field;  // column set to Value (-1: none)
        TFieldValue Value;
        const char* Sql;
        const char* Params;
    } kCases[] = {
        {"short text", TUpdateKind::ukModify, 1, std::string("news.html"),
         "UPDATE CMS_PAGE SET PAGE_NAME = :N1 WHERE PAGE_ID = :K AND PAGE_NAME IS NOT DISTINCT FROM :O1",
         "N1='news.html', O1='index.html', K=11"},
        {"long text is not compared", TUpdateKind::ukModify, 2, std::string("<p>new</p>"),
         "UPDATE CMS_PAGE SET PAGE_BODY = :N2 WHERE PAGE_ID = :K", "N2='<p>new</p>', K=11"},
        {"to NULL", TUpdateKind::ukModify, 3, TFieldValue(),
         "UPDATE CMS_PAGE SET PAGE_PRICE = :N3 WHERE PAGE_ID = :K AND PAGE_PRICE IS NOT DISTINCT FROM :O3",
         "N3=NULL, O3=2.500000, K=11"},
        {"new key, row found by the old one", TUpdateKind::ukModify, 0, 12,
         "UPDATE CMS_PAGE SET PAGE_ID = :N0 WHERE PAGE_ID = :K", "N0=12, K=11"},
        {"same value", TUpdateKind::ukModify, 1, std::string("index.html"), "", ""},
        {"a text differing in one byte", TUpdateKind::ukModify, 2, std::string("{\\rtf1\\ansi Caf\xE9\n\\par}"),
         "UPDATE CMS_PAGE SET PAGE_BODY = :N2 WHERE PAGE_ID = :K", "N2='{\\rtf1\\ansi Caf\xE9\n\\par}', K=11"},
        {"joined table's column", TUpdateKind::ukModify, 5, std::string("Other"), "", ""},
        {"nothing", TUpdateKind::ukModify, -1, {}, "", ""},
        {"insert leaves NULLs out", TUpdateKind::ukInsert, 2, TFieldValue(),
         "INSERT INTO CMS_PAGE (PAGE_ID, PAGE_NAME, PAGE_PRICE, PAGE_DATE) VALUES (:N0, :N1, :N3, :N4)",
         "N0=11, N1='index.html', N3=2.500000, N4=45000.250000"},
        {"delete", TUpdateKind::ukDelete, -1, {}, "DELETE FROM CMS_PAGE WHERE PAGE_ID = :K", "K=11"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.Title);
        TRow values = original;
        // Cases with Field set to -1 leave values equal to the original row.
        if (c.Field >= 0) values[static_cast<std::size_t>(c.Field)] = c.Value;
        const TRowStatement statement = cache.ChangeStatement(c.Kind, values, original);
        EXPECT_EQ(statement.Sql, c.Sql);
        EXPECT_EQ(ParamList(statement), c.Params);
        // Updates and deletes are marked as touching exactly one row. Inserts are not, and
        // statements with no SQL are not checked.
        if (!statement.Sql.empty()) {
            EXPECT_EQ(statement.OneRow, c.Kind != TUpdateKind::ukInsert);
        }
    }
    // The reread looks up the row by its original key and selects every loaded column, the joined
    // one included, in field order.
    const TRowStatement reread = cache.RereadStatement(original);
    EXPECT_EQ(reread.Sql,
              "SELECT PAGE_ID, PAGE_NAME, PAGE_BODY, PAGE_PRICE, PAGE_DATE, PROJECT_NAME FROM CMS_PAGE "
              "WHERE PAGE_ID = :K");
    EXPECT_EQ(ParamList(reread), "K=11");
}

// Worked conversions: 2.9 becomes 2, which is truncation. " 42 pages" becomes 42, from the leading
// number. "yes" does not parse as a boolean and gives 0. The double 0.5 becomes "0.5", not
// to_string's six decimals. Blob bytes, CR LF among them, pass through unchanged. NULL stays NULL
// for every kind.
TEST(RowCache, ValuesTakeTheirColumnsForm) {
    static const struct {
        K Kind;
        TFieldValue In;
        TFieldValue Out;
    } kCases[] = {
        {K::fkInteger, 2.9, 2},
        {K::fkInteger, std::string(" 42 pages"), 42},
        {K::fkBoolean, std::string("yes"), 0},
        {K::fkNumeric, 3, 3.0},
        {K::fkTimestamp, std::string("45000.5"), 45000.5},
        {K::fkText, 7, std::string("7")},
        {K::fkBlobText, 0.5, std::string("0.5")},
        {K::fkBlob, std::string("\x80\r\n", 3), std::string("\x80\r\n", 3)},
        {K::fkInteger, TFieldValue(), TFieldValue()},
        {K::fkText, TFieldValue(), TFieldValue()},
    };
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ValueForKind(kCases[i].Kind, kCases[i].In), kCases[i].Out);
    }
}

// Records what would go to the database; fails the statements it is told to.
struct TRecordingWriter final : IRowWriter {
    // Every statement passed to Write, in order, including the ones that failed.
    std::vector<TRowStatement> Written;
    std::string FailWith;  // empty: every write succeeds
    TRow Current;          // what a reread finds (empty: the row is gone)
    // The returned string is the error message. Empty means the write succeeded.
    std::string Write(const TRowStatement& statement) override {
        Written.push_back(statement);
        return FailWith;
    }
    // The statement is ignored. The row found is whatever Current holds.
    bool Reread(const TRowStatement&, const std::vector<TField>&, TRow& row) override {
        if (Current.empty()) return false;
        row = Current;
        return true;
    }
};

TEST(RowCache, EditingAndApplying) {
    TRowCache cache = Loaded({Row(11, "index.html"), Row(12, "news.html"), Row(13, "about.html")});
    ASSERT_EQ(cache.RecNo(), 0);
    TRecordingWriter writer;
    bool reshaped = true;

    // An edit that changes nothing logs nothing.
    ASSERT_TRUE(cache.Edit());
    // Setting a column to the value it already has reports no change, and posting such an edit
    // logs nothing.
    EXPECT_FALSE(cache.SetBufferValue(1, std::string("index.html")));
    cache.PostBuffer();
    EXPECT_EQ(cache.ChangeCount(), 0);

    // The edit buffer is what the row shows until it is posted.
    cache.SetCurrent(1);
    ASSERT_TRUE(cache.Edit());
    EXPECT_TRUE(cache.SetBufferValue(1, std::string("press.html")));
    // Value shows the edit buffer, while CacheValue still returns the stored row until PostBuffer.
    EXPECT_EQ(cache.Value(1, 1), TFieldValue(std::string("press.html")));
    EXPECT_EQ(cache.CacheValue(1, 1), TFieldValue(std::string("news.html")));
    cache.PostBuffer();
    EXPECT_EQ(cache.ChangeCount(), 1);
    // A changed row that is being edited again waits until it is posted.
    ASSERT_TRUE(cache.Edit());
    // While any row is in edit state, ApplyUpdates refuses to start and writes nothing at all.
    EXPECT_FALSE(cache.ApplyUpdates(writer, nullptr, reshaped));
    EXPECT_TRUE(writer.Written.empty());
    cache.PostBuffer();

    // Deleting row 11 shifts row 12 to index 0. Appending then puts the new row after 12 and 13,
    // at index 2.
    cache.DeleteRow(0);
    EXPECT_EQ(cache.RecNo(), 0);  // the next row is current
    EXPECT_EQ(cache.Value(0, 0), TFieldValue(12));
    cache.AppendRow();
    EXPECT_EQ(cache.State(), TDataSetState::dsInsert);
    EXPECT_EQ(cache.RecNo(), 2);
    cache.SetBufferValue(0, 20);
    cache.SetBufferValue(1, std::string("new.html"));
    cache.PostBuffer();
    // Three changes are now pending: the delete of 11, the update of 12 and the insert of 20.
    EXPECT_EQ(cache.ChangeCount(), 3);

    // Deletes first, so a key freed by a delete can be inserted again.
    ASSERT_TRUE(cache.ApplyUpdates(writer, nullptr, reshaped));
    EXPECT_FALSE(reshaped);
    ASSERT_EQ(writer.Written.size(), 3u);
    EXPECT_EQ(writer.Written[0].Sql, "DELETE FROM CMS_PAGE WHERE PAGE_ID = :K");
    EXPECT_EQ(ParamList(writer.Written[0]), "K=11");
    EXPECT_EQ(ParamList(writer.Written[1]), "N1='press.html', O1='news.html', K=12");
    // The insert lists only PAGE_ID and PAGE_NAME, because every other column of the appended row
    // is still NULL.
    EXPECT_EQ(ParamList(writer.Written[2]), "N0=20, N1='new.html'");
    EXPECT_EQ(cache.ChangeCount(), 0);

    // Written rows are the new originals: a second edit compares with them.
    cache.SetCurrent(0);
    ASSERT_TRUE(cache.Edit());
    cache.SetBufferValue(1, std::string("latest.html"));
    cache.PostBuffer();
    ASSERT_TRUE(cache.ApplyUpdates(writer, nullptr, reshaped));
    // O1 is "press.html", the value just written, not the "news.html" first loaded.
    EXPECT_EQ(ParamList(writer.Written.back()), "N1='latest.html', O1='press.html', K=12");

    // A new row that is cancelled or deleted never reaches the database.
    cache.AppendRow();
    // CancelInsert drops the unposted row. The second new row is posted and then deleted, and it
    // also leaves no pending change.
    cache.CancelInsert(cache.RecNo());
    cache.AppendRow();
    cache.PostBuffer();
    cache.DeleteRow(cache.RecNo());
    // The rows left are 12, 13 and 20.
    EXPECT_EQ(cache.RecordCount(), 3);
    EXPECT_EQ(cache.ChangeCount(), 0);
}

// Both rows are changed to "Mine", and the writer refuses every write. The reconcile callback then
// decides each time. Skip goes on to the next row and keeps both changes. Abort stops after the
// first refusal. Cancel restores the loaded value. Refresh takes the reread row "Theirs".
TEST(RowCache, RefusedChangesFollowTheUsersChoice) {
    static const struct {
        TReconcileAction Action;
        const char* CachedName;  // of row 12 afterwards
        int Pending;
        std::size_t Writes;  // attempted: the update of 12, then the one of 13
        bool Reshaped;
    } kCases[] = {
        {TReconcileAction::raSkip, "Mine", 2, 2, false},
        {TReconcileAction::raAbort, "Mine", 2, 1, false},
        {TReconcileAction::raCancel, "news.html", 0, 2, true},
        {TReconcileAction::raRefresh, "Theirs", 0, 2, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(static_cast<int>(c.Action));
        TRowCache cache = Loaded({Row(12, "news.html"), Row(13, "about.html")});
        for (int row : {0, 1}) {
            cache.SetCurrent(row);
            ASSERT_TRUE(cache.Edit());
            cache.SetBufferValue(1, std::string("Mine"));
            cache.PostBuffer();
        }
        TRecordingWriter writer;
        writer.FailWith = "Record not found or changed by another user";
        writer.Current = Row(12, "Theirs");
        std::vector<std::string> asked;
        // The callback receives the kind of change, the writer's message and the refused row
        // values. What it returns decides how the refusal is handled.
        const auto reconcile = [&](TUpdateKind kind, const std::string& message, const TRow& values) {
            EXPECT_EQ(kind, TUpdateKind::ukModify);
            EXPECT_EQ(values[1], TFieldValue(std::string("Mine")));
            asked.push_back(message);
            return c.Action;
        };
        bool reshaped = false;
        // ApplyUpdates returns true only when no change is left pending.
        EXPECT_EQ(cache.ApplyUpdates(writer, reconcile, reshaped), c.Pending == 0);
        EXPECT_EQ(reshaped, c.Reshaped);
        EXPECT_EQ(writer.Written.size(), c.Writes);
        EXPECT_EQ(asked.size(), c.Writes);
        EXPECT_EQ(cache.ChangeCount(), c.Pending);
        EXPECT_EQ(cache.CacheValue(0, 1), TFieldValue(std::string(c.CachedName)));
    }
}

TEST(RowCache, FilterAndLookup) {
    TRowCache cache = Loaded({Row(11, "index.html"), Row(12, "news.html"), Row(13, "about.html")});
    cache.SetCurrent(2);
    // The predicate gets a row index and keeps every row whose name is not "news.html", which
    // leaves 11 and 13.
    cache.SetFilter(
        [&cache](int rowIndex) { return std::get<std::string>(cache.CacheValue(rowIndex, 1)) != "news.html"; });
    EXPECT_TRUE(cache.Filtered());
    EXPECT_EQ(cache.RecordCount(), 2);
    EXPECT_EQ(cache.RecNo(), 0);  // a new filter starts on the first row
    // FindRow searches column 0 and returns a position among the visible rows: 13 is now second. A
    // row hidden by the filter gives -1.
    EXPECT_EQ(cache.FindRow(0, 13), 1);
    EXPECT_EQ(cache.FindRow(0, 12), -1);  // filtered out
    // The field name matches even in a different case.
    EXPECT_EQ(cache.FindField("page_name"), 1);
    // Reading past the visible rows gives NULL.
    EXPECT_TRUE(IsNull(cache.Value(5, 0)));  // out of range
    cache.SetFilter(nullptr);
    EXPECT_EQ(cache.FindRow(0, 12), 1);

    // Closed for a build: nothing can be edited.
    cache.SetWritable(false);
    EXPECT_FALSE(cache.CanModify());
    EXPECT_FALSE(cache.Edit());
    cache.Clear();
    EXPECT_FALSE(cache.Active());
    EXPECT_EQ(cache.RecNo(), -1);
}

}  // namespace
}  // namespace kl::test
