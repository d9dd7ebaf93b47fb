/*
 * Tests the Firebird wrapper against a fresh one-project database per test. TFbDatabase connects,
 * TFbTransaction scopes work on a connection, and TFbQuery prepares, binds named parameters,
 * executes and fetches. Text is checked byte for byte through both connection character sets. The
 * tests also cover NULL against empty, timestamps and integer limits, generators, commit and
 * rollback, and Firebird's messages for bad files, bad SQL and a refused network connection.
 * Disconnecting or destroying a database must leave its transactions and queries inert, and they
 * throw when used.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "common/DateTime.h"
#include "db/firebird/FbDatabase.h"
#include "testing/ErrorCheck.h"
#include "testing/TestDatabase.h"

namespace kl {
namespace {

using test::Count;
using test::ParamsFor;

// A project database with one project, opened per test.
class FbDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The CMS_DATA rows the tests insert need project 1 for their foreign key.
        FFile = test::MakeDatabase(FDir, "INSERT INTO CMS_PROJECT (PROJECT_ID, PROJECT_NAME) VALUES (1, 'Demo');");
    }

    // Writes DATA_NAME and DATA_TEXT of item `id` over a connection with `charSet`.
    void WriteItem(const std::string& charSet, int id, const std::string& name, const std::string& text) {
        // Opens its own connection, so the write character set is chosen apart from the read one.
        // The commit makes the row visible to ReadItem's new connection.
        TFbDatabase db(ParamsFor(FFile, charSet));
        db.Connect();
        TFbTransaction tr(db, TFbTransactionKind::ftReadWrite);
        TFbQuery insert(db, tr,
                        "INSERT INTO CMS_DATA (DATA_ID, FK_PROJECT_ID, DATA_NAME, DATA_TEXT) "
                        "VALUES (:ID, :PROJECT_ID, :NAME, :TEXT)");
        // The names are bound in other letter cases than :ID, :NAME and :TEXT in the statement,
        // relying on lookup that ignores case.
        insert.SetInteger("id", id);
        insert.SetInteger("project_id", 1);
        insert.SetText("Name", name);
        insert.SetText("TEXT", text);
        insert.Execute();
        tr.Commit();
    }

    // Reads DATA_NAME and DATA_TEXT of item `id` as the builder does (select *).
    std::pair<std::string, std::string> ReadItem(const std::string& charSet, int id) {
        TFbDatabase db(ParamsFor(FFile, charSet));
        db.Connect();
        TFbTransaction tr(db, TFbTransactionKind::ftReadOnlySnapshot);
        // With select *, columns are found by name, again in mixed case.
        TFbQuery query(db, tr, "select * from cms_data where data_id = :data_id");
        query.SetInteger("DATA_ID", id);
        query.Execute();
        EXPECT_TRUE(query.Fetch());
        return {query.AsText("DATA_NAME"), query.AsText("data_text")};
    }

    test::TTempFolder FDir;
    std::filesystem::path FFile;
};

// Returns the 224 bytes 0x20 to 0xFF. The counter is an int so that b <= 0xFF can become false.
std::string AllBytesFrom0x20() {
    std::string bytes;
    for (int b = 0x20; b <= 0xFF; ++b) bytes += static_cast<char>(b);
    return bytes;
}

// Text stays the database's bytes whatever the connection character set:
// every byte 0x20-0xFF (the five bytes Windows-1252 leaves undefined too),
// CR LF, and BLOB text of 1 MB.
TEST_F(FbDatabaseTest, TextRoundTripsByteForByteThroughBothCharSets) {
    // Appends blocks of all bytes, each followed by a numbered CR LF line, until there are at
    // least 1 MiB. It then cuts to exactly 1 << 20 = 1048576 bytes, so the last block may end
    // partway through.
    std::string big;
    big.reserve(1 << 20);
    for (size_t i = 0; big.size() < (1u << 20); ++i) {
        big += AllBytesFrom0x20();
        big += "\r\nline " + std::to_string(i) + "\r\n";
    }
    big.resize(1 << 20);
    const std::string shortText = AllBytesFrom0x20();

    static const struct {
        const char* writeCharSet;
        const char* readCharSet;
    } kCases[] = {{"NONE", "NONE"}, {"NONE", "WIN1252"}, {"WIN1252", "NONE"}, {"WIN1252", "WIN1252"}};
    // Each case writes a new id, 10 to 13, so no case overwrites an earlier case's row.
    int id = 10;
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.writeCharSet) + " -> " + c.readCharSet);
        WriteItem(c.writeCharSet, id, shortText, big);
        const auto [name, text] = ReadItem(c.readCharSet, id);
        EXPECT_EQ(name, shortText);
        // Checking the size first stops on a length mismatch. Comparing with == keeps gtest from
        // printing two megabyte strings when the contents differ.
        ASSERT_EQ(text.size(), big.size());
        EXPECT_TRUE(text == big) << "BLOB text differs";
        ++id;
    }
}

// Row 1 binds empty texts and a NULL timestamp, and row 2 binds NULL texts. The same prepared
// insert is run twice with new values.
TEST_F(FbDatabaseTest, NullIsDistinctFromEmpty) {
    TFbDatabase db(ParamsFor(FFile, "WIN1252"));
    db.Connect();
    TFbTransaction tr(db, TFbTransactionKind::ftReadWrite);
    TFbQuery insert(db, tr,
                    "INSERT INTO CMS_DATA (DATA_ID, FK_PROJECT_ID, DATA_NAME, DATA_TEXT, DATA_DATETIME) "
                    "VALUES (:ID, 1, :NAME, :TEXT, :WHEN)");
    insert.SetInteger("ID", 1);
    insert.SetText("NAME", "");
    insert.SetText("TEXT", "");
    insert.SetNull("WHEN");
    insert.Execute();
    insert.SetInteger("ID", 2);
    insert.SetNull("NAME");
    insert.SetNull("TEXT");
    insert.Execute();

    TFbQuery query(db, tr, "select * from cms_data order by data_id");
    query.Execute();
    ASSERT_TRUE(query.Fetch());
    EXPECT_FALSE(query.IsNull("DATA_NAME"));
    EXPECT_FALSE(query.IsNull("DATA_TEXT"));
    EXPECT_TRUE(query.IsNull("DATA_DATETIME"));
    // A NULL timestamp reads as 0.0 and a NULL text as the empty string, so IsNull is the only way
    // to tell them from real values.
    EXPECT_EQ(query.AsDateTime("DATA_DATETIME"), 0.0);
    EXPECT_FALSE(query.IsNull("DATA_VERSION")) << "the column default is the empty text";
    ASSERT_TRUE(query.Fetch());
    EXPECT_TRUE(query.IsNull("DATA_NAME"));
    EXPECT_TRUE(query.IsNull("DATA_TEXT"));
    EXPECT_EQ(query.AsText("DATA_NAME"), "");
    EXPECT_EQ(query.AsText("DATA_TEXT"), "");
    // After the last row, Fetch returns false and Eof becomes true.
    EXPECT_FALSE(query.Fetch());
    EXPECT_TRUE(query.Eof());
}

TEST_F(FbDatabaseTest, TimestampsAndNumbersRoundTrip) {
    // 29 February 2024 checks a leap day, and 500 ms checks that fractions survive within 1e-7
    // days, about 8.6 ms. AsText drops the fraction.
    const TDateTime when = EncodeDateTime(2024, 2, 29, 23, 59, 58, 500);
    TFbDatabase db(ParamsFor(FFile));
    db.Connect();
    TFbTransaction tr(db, TFbTransactionKind::ftReadWrite);
    TFbQuery insert(db, tr, "INSERT INTO CMS_DATA (DATA_ID, FK_PROJECT_ID, DATA_DATETIME) VALUES (:ID, 1, :WHEN)");
    insert.SetInteger(0, -2147483647 - 1);  // by position, the lowest 32-bit id
    insert.SetDateTime(1, when);
    insert.Execute();
    EXPECT_EQ(insert.RowsAffected(), 1);

    TFbQuery query(db, tr, "select data_id, data_datetime, data_id * 0.5 as half from cms_data");
    query.Execute();
    ASSERT_TRUE(query.Fetch());
    // Written as -2147483647 - 1 because the literal 2147483648 does not fit an int.
    EXPECT_EQ(query.AsInteger("data_id"), -2147483647 - 1);
    EXPECT_EQ(query.AsText(0), "-2147483648");
    EXPECT_NEAR(query.AsDateTime(1), when, 1e-7);
    EXPECT_EQ(query.AsText("DATA_DATETIME"), "2024-02-29 23:59:58");
    // Multiplying by 0.5 gives an exact decimal with one place, so AsText shows -2147483648 * 0.5
    // as -1073741824.0.
    EXPECT_EQ(query.AsText("HALF"), "-1073741824.0");
    EXPECT_EQ(query.Field(1).Kind, TFbFieldKind::fkTimestamp);
}

// Parameters are found by name in any letter case, a repeated name takes one
// value, and colons inside literals and comments are not parameters.
TEST_F(FbDatabaseTest, NamedParameters) {
    TFbDatabase db(ParamsFor(FFile));
    db.Connect();
    TFbTransaction tr(db, TFbTransactionKind::ftReadWrite);
    TFbQuery query(db, tr,
                   "select project_id, ':not_a_param' as lit /* :nor_this */ from cms_project\n"
                   "-- :nor_that\n"
                   "where project_id = :Id or project_id = :ID + :offset");
    // :Id and :ID count as one parameter, named as first written, so there are two parameters, not
    // three. The colon texts in the literal and both comments are skipped.
    ASSERT_EQ(query.ParamCount(), 2);
    EXPECT_EQ(query.ParamName(0), "Id");
    EXPECT_EQ(query.ParamName(1), "offset");
    // Names bind without the colon and in any case. With id 5 and offset -4, the second condition
    // is project_id = 1, which finds the row.
    query.SetInteger("id", 5);
    query.SetInteger(":OFFSET", -4);
    query.Execute();
    ASSERT_TRUE(query.Fetch());
    EXPECT_EQ(query.AsInteger(0), 1);
    EXPECT_EQ(query.AsText("LIT"), ":not_a_param");
    // An unknown name throws, and so does index 2, which is past the two parameters.
    EXPECT_THROW(query.SetInteger("missing", 1), EKestError);
    EXPECT_THROW(query.SetInteger(2, 1), EKestError);

    // Text bound to an integer parameter is converted by the server.
    query.SetText("ID", "1");
    // Offset 100 makes the second condition 101, so the row must come from the converted text "1".
    query.SetInteger("offset", 100);
    query.Execute();
    EXPECT_TRUE(query.Fetch());

    // Text longer than a short column can take is refused with a message,
    // never cut; positional "?" parameters are not supported.
    TFbQuery rename(db, tr, "update cms_project set project_name = :name");
    rename.SetText("name", std::string(40000, 'x'));
    EXPECT_THROW(rename.Execute(), EKestError);
    rename.SetText("name", std::string(300, 'x'));
    EXPECT_THROW(rename.Execute(), EKestError) << "the column holds 255 bytes";
    TFbQuery positional(db, tr);
    EXPECT_THROW(positional.Prepare("select * from cms_project where project_id = ?"), EKestError);
}

// Each of the six generators hands out positive, consecutive values. The "_id" in lower case still
// finds them.
TEST_F(FbDatabaseTest, GeneratorsDrawIncreasingIds) {
    TFbDatabase db(ParamsFor(FFile));
    db.Connect();
    TFbTransaction tr(db, TFbTransactionKind::ftReadWrite);
    for (const char* word : {"PROJECT", "PAGE", "COLLECTION", "DATA", "TEMPLATE", "SNIPPET"}) {
        SCOPED_TRACE(word);
        const std::string generator = std::string("CMS_") + word + "_id";
        const int32_t first = GenId(db, tr, generator);
        const int32_t second = GenId(db, tr, generator);
        EXPECT_GT(first, 0);
        EXPECT_EQ(second, first + 1);
    }
    // Generators are outside transactions: a rolled-back id is still used.
    const int32_t before = GenId(db, tr, "CMS_PAGE_ID");
    tr.Rollback();
    tr.Restart();
    // The id drawn before the rollback is not given out again, so the next draw is before + 1.
    EXPECT_EQ(GenId(db, tr, "CMS_PAGE_ID"), before + 1);

    // A name carrying SQL text must be refused with EKestError, and an unknown generator's error
    // must name it.
    EXPECT_THROW((void)GenId(db, tr, "CMS_PAGE_ID,1) from rdb$database; --"), EKestError);
    EXPECT_TRUE(test::ThrowsErrorWith([&] { (void)GenId(db, tr, "CMS_NOSUCH_ID"); }, {"CMS_NOSUCH_ID"}));
}

// Errors carry Firebird's own text.
TEST_F(FbDatabaseTest, FailuresCarryFirebirdsMessage) {
    // A text file with a database's extension must fail to open, with its path in the message.
    const std::string textFile = FDir.Write("notes.gdb", "plain text, not a database\n");
    const struct {
        const char* title;
        std::string database;
        TFbProvider provider;
        std::string expected;  // part of the message
    } kCases[] = {
        {"missing file", (FDir.Path() / "nowhere" / "missing.gdb").string(), TFbProvider::fpEmbedded, "missing.gdb"},
        {"not a database", textFile, TFbProvider::fpEmbedded, textFile},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.title);
        TFbConnectParams params = ParamsFor(c.database);
        params.Provider = c.provider;
        TFbDatabase db(params);
        EXPECT_TRUE(test::ThrowsErrorWith([&] { db.Connect(); }, {c.expected}));
        // A failed Connect leaves the object disconnected.
        EXPECT_FALSE(db.Connected());
    }

    TFbDatabase db(ParamsFor(FFile));
    db.Connect();
    TFbTransaction tr(db, TFbTransactionKind::ftReadOnlySnapshot);
    static const struct {
        const char* sql;
        const char* expected;
    } kBadSql[] = {
        {"select * from cms_nosuch", "CMS_NOSUCH"},
        {"select nosuch_column from cms_project", "NOSUCH_COLUMN"},
        {"selec * from cms_project", "Token unknown"},
    };
    for (const auto& c : kBadSql) {
        SCOPED_TRACE(c.sql);
        TFbQuery query(db, tr);
        // Each bad statement fails in Prepare with Firebird's text, for example "Token unknown"
        // for the misspelled keyword, and the query stays unprepared.
        EXPECT_TRUE(test::ThrowsErrorWith([&] { query.Prepare(c.sql); }, {c.expected}));
        EXPECT_FALSE(query.Prepared());
    }

    // A read-only transaction refuses writes with Firebird's reason.
    TFbQuery update(db, tr, "update cms_project set project_name = 'x'");
    EXPECT_TRUE(test::ThrowsErrorWith([&] { update.Execute(); }, {"read-only"}));

    TFbQuery select(db, tr, "select * from cms_project");
    EXPECT_THROW((void)select.AsText(0), EKestError) << "no current row before Execute";
    select.Execute();
    ASSERT_TRUE(select.Fetch());
    // An unknown column throws rather than returning an empty value.
    EXPECT_THROW((void)select.AsText("NOSUCH"), EKestError);
    EXPECT_THROW((void)select.AsInteger("PROJECT_NAME"), EKestError) << "'Demo' is no number";
}

// Without a running server the network provider reports Firebird's network
// error. (The embedded engine does not check passwords, so a wrong password
// can only be shown against a server.)
TEST_F(FbDatabaseTest, ServerThatIsNotRunningGivesFirebirdsMessage) {
    // A loopback port that is bound but not listening: connections to it are
    // refused, and no other process can take it while the test runs.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 in the zeroed address lets the system pick a free port, and getsockname reads back
    // which one it chose.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const int port = ntohs(address.sin_port);
    // Closes the socket when the test returns, also after a failing ASSERT. The port thus stays
    // bound for the whole connect attempt.
    struct TCloser {
        int Fd;
        ~TCloser() { ::close(Fd); }
    } closer{fd};

    // The database string has the form host/port:path and points the server provider at the bound
    // port. The password plays no part, because no connection is made.
    TFbConnectParams params = ParamsFor("127.0.0.1/" + std::to_string(port) + ":" + FFile.string());
    params.Provider = TFbProvider::fpServer;
    params.Password = "wrong";
    TFbDatabase db(params);
    EXPECT_TRUE(test::ThrowsErrorWith([&] { db.Connect(); }, {"network request"}));
}

TEST_F(FbDatabaseTest, CommitRollbackAndRowsAffected) {
    TFbDatabase db(ParamsFor(FFile, "WIN1252"));
    db.Connect();
    TFbTransaction tr(db, TFbTransactionKind::ftReadWrite);
    TFbQuery rename(db, tr, "UPDATE CMS_PROJECT SET PROJECT_NAME = :NAME WHERE PROJECT_ID = :ID");
    rename.SetText("NAME", "Renamed");
    rename.SetInteger("ID", 1);
    rename.Execute();
    // The update matches the existing project once.
    EXPECT_EQ(rename.RowsAffected(), 1);
    rename.SetInteger("ID", 99);
    rename.Execute();
    EXPECT_EQ(rename.RowsAffected(), 0) << "a changed or deleted row matches nothing";
    // After Rollback the transaction is inactive, and Commit throws until Restart begins a new
    // one.
    tr.Rollback();
    EXPECT_FALSE(tr.Active());
    EXPECT_THROW(tr.Commit(), EKestError);

    tr.Restart();
    // The rollback undid the rename, so 'Demo' is still there.
    EXPECT_EQ(Count(db, tr, "select count(*) from cms_project where project_name = 'Demo'"), 1);
    TFbQuery stamp(db, tr, "UPDATE CMS_PROJECT SET FTP_LAST_UPLOAD=CURRENT_TIMESTAMP WHERE PROJECT_ID=:ID");
    stamp.SetInteger("ID", 1);
    stamp.Execute();
    tr.Commit();

    TFbTransaction reader(db, TFbTransactionKind::ftReadOnlySnapshot);
    TFbQuery query(db, reader, "select ftp_last_upload from cms_project");
    query.Execute();
    ASSERT_TRUE(query.Fetch());
    // A tolerance of 1/24 of a day allows an hour between the server's stamp and the local clock.
    EXPECT_NEAR(query.AsDateTime(0), NowLocal(), 1.0 / 24) << "stamped with the server's time";
}

// Disconnect ends what was made on the connection; using it afterwards is an
// error, not a crash, and reconnecting works (the editor does this around
// every build).
TEST_F(FbDatabaseTest, DisconnectInvalidatesTransactionsAndQueries) {
    TFbDatabase db(ParamsFor(FFile));
    db.Connect();
    TFbTransaction tr(db, TFbTransactionKind::ftReadWrite);
    TFbQuery query(db, tr, "select project_name from cms_project");
    query.Execute();
    ASSERT_TRUE(query.Fetch());

    // Disconnect ends the transaction and unprepares the query, but both objects stay usable once
    // reconnected.
    db.Disconnect();
    EXPECT_FALSE(db.Connected());
    EXPECT_FALSE(tr.Active());
    EXPECT_FALSE(query.Prepared());
    EXPECT_THROW(query.Execute(), EKestError);
    // A new transaction on a disconnected database throws.
    EXPECT_THROW(TFbTransaction(db, TFbTransactionKind::ftReadWrite), EKestError);

    // After reconnecting, Restart and Prepare must be called again before the query can run.
    db.Connect();
    tr.Restart();
    query.Prepare("select project_name from cms_project");
    query.Execute();
    ASSERT_TRUE(query.Fetch());
    EXPECT_EQ(query.AsText(0), "Demo");

    // A connection destroyed first leaves its transaction and query inert
    // (the sanitizer build would catch a use of freed state here).
    auto early = std::make_unique<TFbDatabase>(ParamsFor(FFile));
    early->Connect();
    auto orphanTr = std::make_unique<TFbTransaction>(*early, TFbTransactionKind::ftReadOnlySnapshot);
    auto orphanQuery = std::make_unique<TFbQuery>(*early, *orphanTr, "select * from cms_project");
    orphanQuery->Execute();
    // The database is destroyed while its transaction and query live on. Execute must then throw,
    // the transaction must report inactive, and resetting them afterwards must not touch the freed
    // connection.
    early.reset();
    EXPECT_THROW(orphanQuery->Execute(), EKestError);
    EXPECT_FALSE(orphanTr->Active());
    orphanQuery.reset();
    orphanTr.reset();
}

}  // namespace
}  // namespace kl
