/*
 * Tests the high-level FTP client against a scripted local server: folder listings through MLSD
 * and through LIST, size and date queries, ASCII line-end conversion, progress notifications and
 * an abort from inside a running download. Each test builds its files under Root() and then calls
 * ConnectClient() before any client call. ClientWithoutMlsd starts the server with --no-mlsd, so
 * the same listing has to come through LIST instead. Both listing tests share CheckListing, so the
 * two paths must yield identical entries.
 */
#include <map>

#include "common/Cp1252.h"
#include "testing/FtpServerFixture.h"

namespace kl::test {
namespace {

class Client : public FtpServerTest {};

// The server is started with --no-mlsd, so SupportsFeature reports no MLST and List has to parse
// LIST output instead.
class ClientWithoutMlsd : public FtpServerTest {
protected:
    ClientWithoutMlsd() : FtpServerTest({"--no-mlsd"}) {}
};

// The same folder through MLSD and through LIST gives the same entries.
void CheckListing(TFtpClient& client) {
    client.List();
    std::map<std::string, TFtpListEntry> byName;
    // Entries are keyed by name, so the checks don't depend on the order the server lists them; a
    // duplicate name would overwrite an earlier entry and shrink the count below 3.
    for (const auto& e : client.ListResult()) byName[e.FileName] = e;
    // The two files and the folder written by MakeListingTree. ASSERT returns from this helper on
    // a mismatch, before operator[] could insert default entries for missing names.
    ASSERT_EQ(byName.size(), 3u);
    EXPECT_EQ(byName["file name.txt"].ItemType, TFtpItemKind::ditFile);
    EXPECT_EQ(byName["file name.txt"].Size, 1234);
    EXPECT_TRUE(byName["file name.txt"].SizeAvail);
    EXPECT_EQ(byName["folder"].ItemType, TFtpItemKind::ditDirectory);
    EXPECT_EQ(DecodeDateTime(byName["file name.txt"].ModifiedDate).year, 2021);
    // The non-ASCII name must come back under the same UTF-8 key; its size is the two bytes "ab".
    EXPECT_EQ(byName["ä.txt"].Size, 2);
}

void MakeListingTree(const fs::path& root) {
    WriteFile(root / "file name.txt", TestBytes(1234));
    WriteFile(root / "ä.txt", "ab");
    fs::create_directory(root / "folder");
    // Five times 365 days before now, a date far in the past, so the date parsing of each listing
    // form is exercised on an old file.
    const auto t = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 5);
    fs::last_write_time(root / "file name.txt", t);
}

TEST_F(Client, ListingThroughMlsd) {
    MakeListingTree(Root());
    ConnectClient();
    EXPECT_TRUE(FClient.SupportsFeature("mlst"));
    CheckListing(FClient);
}

TEST_F(ClientWithoutMlsd, ListingThroughList) {
    MakeListingTree(Root());
    ConnectClient();
    EXPECT_FALSE(FClient.SupportsFeature("MLST"));
    CheckListing(FClient);
}

TEST_F(Client, FailedListingKeepsThePreviousResult) {
    WriteFile(Root() / "a.txt", "a");
    ConnectClient();
    FClient.List();
    ASSERT_EQ(FClient.ListResult().size(), 1u);
    fs::remove(Root() / "a.txt");
    fs::remove_all(Root());  // the server cannot list its folder any more
    // List throws EFtpError and must leave ListResult untouched, so a caller still holds the last
    // good listing.
    EXPECT_THROW(FClient.List(), EFtpError);
    EXPECT_EQ(FClient.ListResult().size(), 1u);
}

TEST_F(Client, SizeAndModificationTime) {
    WriteFile(Root() / "a.bin", TestBytes(4321));
    ConnectClient();
    FClient.TransferType = TFtpTransferType::ftASCII;
    EXPECT_EQ(FClient.Size("a.bin"), 4321);  // asks in binary mode, as servers demand
    // A missing file gives -1 rather than throwing; FileDate likewise gives 0 for it.
    EXPECT_EQ(FClient.Size("missing"), -1);
    EXPECT_GT(FClient.FileDate("a.bin"), EncodeDateTime(2020, 1, 1));
    EXPECT_EQ(FClient.FileDate("missing"), 0);
}

TEST_F(Client, AsciiTransfersConvertLineEnds) {
    ConnectClient();
    FClient.SetTransferType(TFtpTransferType::ftASCII);
    // Mixed line ends, a bare LF and a CRLF: both come back as LF, so a CRLF is folded rather than
    // doubled.
    WriteFile(Local("t.txt"), "one\ntwo\r\nthree\n");
    FClient.Put(Local("t.txt"), "t.txt");
    // the server stores its own line ends; the round trip gives ours back
    FClient.Get("t.txt", Local("back.txt"), false);
    EXPECT_EQ(ReadFile(Local("back.txt")), "one\ntwo\nthree\n");
    // A second Get onto the now existing back.txt, with false as the last argument, throws
    // EFtpFileExists instead of overwriting it.
    EXPECT_THROW(FClient.Get("t.txt", Local("back.txt"), false), EFtpFileExists);
}

TEST_F(Client, WorkNotificationsAndAbortFromInsideATransfer) {
    // 20u << 20 is 20 MiB, 20971520 bytes, the figure expected in the begin event below.
    WriteFile(Root() / "big.bin", TestBytes(20u << 20));
    ConnectClient();
    std::vector<std::string> events;
    int64_t last = 0;
    FClient.OnWorkBegin = [&](TWorkMode m, int64_t expected) {
        events.push_back((m == TWorkMode::wmRead ? "begin read " : "begin write ") + std::to_string(expected));
    };
    FClient.OnWork = [&](TWorkMode, int64_t count) {
        // Progress counts must rise strictly from one notification to the next.
        EXPECT_GT(count, last);
        last = count;
    };
    FClient.OnWorkEnd = [&](TWorkMode) { events.push_back("end"); };
    FClient.Get("big.bin", Local("big.bin"), false);
    // The final count equals the full file size, so the last chunk is reported too.
    EXPECT_EQ(last, 20 << 20);
    // One begin event carrying the expected size and one end event for the whole transfer.
    EXPECT_EQ(events, (std::vector<std::string>{"begin read 20971520", "end"}));

    // The GUI's abort arrives through a notification; the transfer ends at once,
    // no partial file is left and the connection serves the next command.
    FClient.OnWork = [&](TWorkMode, int64_t count) {
        // Abort is called from within the OnWork callback once more than 1 MiB (1 << 20 bytes) has
        // arrived, so the client is re-entered in the middle of its own transfer loop.
        if (count > (1 << 20)) FClient.Abort();
    };
    EXPECT_THROW(FClient.Get("big.bin", Local("partial.bin"), false), EFtpError);
    EXPECT_FALSE(fs::exists(Local("partial.bin")));
    FClient.OnWork = nullptr;
    // The root as current dir shows the control connection still answers after the abort.
    EXPECT_EQ(FClient.RetrieveCurrentDir(), "/");
}

}  // namespace
}  // namespace kl::test
