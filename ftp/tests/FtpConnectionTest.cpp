/*
 * Tests TFtpConnection, which runs on the settings of the attached TFtpClient, against the
 * scripted server: connecting with and without a start folder, login failures, folder changes,
 * uploads and downloads in passive and active mode, the temporary-name upload and its cleanup,
 * skipping an existing local file, and remote file operations with their refusals. Each outcome is
 * read back through the boolean results, the files under Root() and Local(), and the log lines
 * collected by the fixture, whose text and level are often checked exactly. A connection without a
 * client fails every call quietly.
 */
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "common/Cp1252.h"
#include "common/StringList.h"
#include "testing/FtpServerFixture.h"

namespace kl::test {
namespace {

class Connection : public FtpServerTest {};

// A connection with no TFtpClient attached: every call returns a neutral value and logs nothing,
// even with a logger at hand.
TEST(ConnectionWithoutClient, FailsQuietly) {
    int owner = 0;
    // The logger gets an owner because one without an owner swallows everything, and then the zero
    // count below would prove nothing.
    TLogger logger(&owner);
    int lines = 0;
    logger.OnLog = [&](const void*, TLogLevel, const std::u16string&) { ++lines; };
    TFtpConnection c;
    c.SetLogger(&logger);
    EXPECT_FALSE(c.Connect(u"/pub"));
    EXPECT_FALSE(c.Connected());
    EXPECT_FALSE(c.SupportsVerification());
    EXPECT_EQ(c.CurrentDir(), u"");
    // Disconnect and Abort on a connection that never connected must not fail or log.
    c.Disconnect();
    c.Abort();
    EXPECT_EQ(lines, 0);
}

TEST_F(Connection, ConnectLogsGreetingAndLoginReply) {
    ConnectClient();
    // A plain connect logs just the server's greeting and the login reply.
    EXPECT_EQ(LogText(), "220 KestLoomz test server ready.\n230 Login successful.\n");
    // Messages carry the fixture's owner tag as sender, not the logger or the connection.
    EXPECT_EQ(FSenders.at(0), &FOwnerTag);
    EXPECT_TRUE(FConn->Connected());
    EXPECT_EQ(FConn->CurrentDir(), u"/");
    FConn->Disconnect();
    EXPECT_FALSE(FConn->Connected());

    ConnectClient();
    FServer.reset();  // the server goes away
    // Polls up to 100 times at 10 ms, about one second, for the connection to notice the closed
    // socket.
    for (int i = 0; i < 100 && FConn->Connected(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(FConn->Connected());
    FConn->Disconnect();  // nothing to do, nothing logged
    // Four lines, two per connect: neither Disconnect nor the server's departure adds any.
    EXPECT_EQ(FLog.size(), 4u) << LogText();
}

TEST_F(Connection, ConnectWithFolderChangesOrLogsTheRefusal) {
    fs::create_directories(Root() / "pub");
    FClient.Username = "user";
    FClient.Password = "secret";
    // Connect uses the Username and Password set on the client above; the relative start folder
    // ends up as /pub.
    ASSERT_TRUE(FConn->Connect(u"pub"));
    EXPECT_EQ(FConn->CurrentDir(), u"/pub");
    EXPECT_TRUE(Logged("Setting working directory to pub"));
    FConn->Disconnect();
    ClearLog();
    ASSERT_TRUE(FConn->Connect(u"missing"));  // a failing folder change does not fail Connect
    EXPECT_EQ(FConn->CurrentDir(), u"/");
    // The server's refusal text is logged while the session stays at the root.
    EXPECT_NE(LogText().find("No such file or directory"), std::string::npos) << LogText();
}

TEST_F(Connection, ConnectFailures) {
    FClient.Username = "user";
    FClient.Password = "wrong";
    // A wrong password fails Connect and leaves no half-open session.
    EXPECT_FALSE(FConn->Connect(u""));
    EXPECT_NE(LogText().find("E Authentication failed."), std::string::npos) << LogText();
    EXPECT_FALSE(FConn->Connected());

    ClearLog();
    FServer.reset();  // nobody listens any more
    EXPECT_FALSE(FConn->Connect(u""));
    // A dead port gives the system's refusal text in the log.
    EXPECT_NE(LogText().find("Connection refused"), std::string::npos) << LogText();
}

TEST_F(Connection, ChangeDirToParentTravelsAsCwd) {
    fs::create_directories(Root() / "a" / "b");
    ConnectClient();
    ASSERT_TRUE(FConn->ChangeDir(u"a/b"));
    ClearLog();
    ASSERT_TRUE(FConn->ChangeDir(u".."));
    // ".." produces this single log line, and the folder goes from /a/b to /a.
    EXPECT_EQ(LogText(), "Returning to parent directory\n");
    EXPECT_EQ(FConn->CurrentDir(), u"/a");
}

TEST_F(Connection, QuotedCurrentDirWithDoubledQuotes) {
    ConnectClient();
    // A name containing quotes: a PWD reply doubles inner quotes, and CurrentDir must undo that to
    // give /say "hi".
    ASSERT_TRUE(FConn->MakeDir(u"say \"hi\""));
    ASSERT_TRUE(FConn->ChangeDir(u"say \"hi\""));
    EXPECT_EQ(FConn->CurrentDir(), u"/say \"hi\"");
}

// Upload and download byte-identical, passive and active, for the sizes
// that matter: nothing, one chunk, many chunks.
TEST_F(Connection, PutAndGetAreByteIdentical) {
    static const struct {
        std::size_t size;
        bool passive;
    } kCases[] = {{0, true}, {1000, true}, {20u << 20, true}, {0, false}, {1000, false}, {20u << 20, false}};
    ConnectClient();
    int n = 0;
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.size) + (c.passive ? " passive" : " active"));
        FClient.Passive = c.passive;
        // Each case gets its own name, f1.bin to f6.bin, and its own seed, so a mix-up between
        // files would show as a byte mismatch.
        const std::string name = "f" + std::to_string(++n) + ".bin";
        const std::string bytes = TestBytes(c.size, unsigned(n));
        WriteFile(Local(name), bytes);
        ASSERT_TRUE(FConn->Put(Utf8ToUtf16(Local(name)), Utf8ToUtf16(name))) << LogText();
        EXPECT_EQ(ReadFile(Root() / name), bytes);
        const std::string back = Local("back-" + name);
        ASSERT_TRUE(FConn->Get(Utf8ToUtf16(name), Utf8ToUtf16(back))) << LogText();
        EXPECT_EQ(ReadFile(back), bytes);
    }
    // Put replaces, never appends
    WriteFile(Local("f2.bin"), "short");
    // f2.bin already holds 1000 bytes on the server; after this Put it must hold exactly the five
    // new bytes.
    ASSERT_TRUE(FConn->Put(Utf8ToUtf16(Local("f2.bin")), u"f2.bin"));
    EXPECT_EQ(ReadFile(Root() / "f2.bin"), "short");
}

// An upload goes to a temporary name and is renamed over the target, so a
// connection lost in the middle leaves the live file as it was; the next
// upload into that folder clears what the broken one left.
TEST_F(Connection, InterruptedPutKeepsTheLiveFile) {
    WriteFile(Root() / "site/big.bin", "the live copy");
    const std::string big = TestBytes(16u << 20);
    WriteFile(Local("big.bin"), big);
    ConnectClient();
    FClient.OnWork = [&](TWorkMode, int64_t count) {
        // Past 2 MiB the server is destroyed mid-upload; the FServer check makes that happen only
        // once across later notifications.
        if (count > (2 << 20) && FServer) FServer.reset();  // the server goes away mid-transfer
    };
    EXPECT_FALSE(FConn->Put(Utf8ToUtf16(Local("big.bin")), u"site/big.bin"));
    FClient.OnWork = nullptr;
    EXPECT_EQ(ReadFile(Root() / "site/big.bin"), "the live copy");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(Root() / "site")) names.push_back(e.path().filename().string());
    // Two names: the untouched big.bin and the leftover temporary.
    ASSERT_EQ(names.size(), 2u);  // the broken temporary is there for the next run to clear

    // A fresh server on the same Root(), listening on a new port that the client must be told
    // about.
    FServer = std::make_unique<ScriptServer>(FtpServerScript(), std::vector<std::string>{Root().string()});
    FClient.Port = FServer->Port();
    ConnectClient();
    WriteFile(Local("small.txt"), "small");
    ASSERT_TRUE(FConn->Put(Utf8ToUtf16(Local("small.txt")), u"site/small.txt")) << LogText();
    // The temporary is named after the target with a leading dot and a .loomz- suffix, and the
    // next upload into site/ removes it.
    EXPECT_NE(LogText().find("Removed the stale temporary file site/.big.bin.loomz-"), std::string::npos) << LogText();
    ASSERT_TRUE(FConn->Put(Utf8ToUtf16(Local("big.bin")), u"site/big.bin")) << LogText();
    names.clear();
    for (const auto& e : fs::directory_iterator(Root() / "site")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    // Sorted because directory order is unspecified; only the two real files remain.
    EXPECT_EQ(names, (std::vector<std::string>{"big.bin", "small.txt"}));
    EXPECT_EQ(ReadFile(Root() / "site/big.bin"), big);
}

TEST(UploadTemporary, NamesOfOurPatternOnly) {
    static const struct {
        const char* name;
        bool ours;
    } kCases[] = {
        {".a.txt.loomz-0123abcd", true}, {"..htaccess.loomz-ffffffff", true},
        {"a.txt.loomz-0123abcd", false}, {".a.txt.loomz-0123ABCD", false},
        {".a.txt.loomz-0123abc", false}, {".loomz-0123abcd", false},
        {".a.txt.tmp", false},
    };
    // The cases show the pattern IsUploadTemporary accepts: a leading dot, a non-empty base name,
    // then .loomz- and eight lowercase hex digits; uppercase digits, seven digits, a missing dot
    // or an empty base are all rejected.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TFtpConnection::IsUploadTemporary(c.name), c.ours);
    }
}

TEST_F(Connection, GetOntoAnExistingFileSkipsIt) {
    WriteFile(Root() / "a.txt", "remote");
    WriteFile(Local("a.txt"), "local");
    ConnectClient();
    ClearLog();
    // An existing local file is not an error: Get returns true, logs the skip and keeps the local
    // content.
    EXPECT_TRUE(FConn->Get(u"a.txt", Utf8ToUtf16(Local("a.txt"))));
    EXPECT_EQ(LogText(), "Get a.txt\n-> " + Local("a.txt") + "\nSkipping \"a.txt\" (file already exists)\n");
    EXPECT_EQ(ReadFile(Local("a.txt")), "local");
}

// A local failure is reported as itself: no reply of an earlier command is
// passed off as the reason.
TEST_F(Connection, PutOfAnUnreadableLocalFileLogsTheLocalError) {
    ConnectClient();
    fs::create_directories(Local() / "folder");
    // A missing file and a folder both fail to open as local files.
    for (const std::string& local : {Local("missing.txt"), Local("folder")}) {
        SCOPED_TRACE(local);
        ClearLog();
        EXPECT_FALSE(FConn->Put(Utf8ToUtf16(local), u"x.txt"));
        // Exactly one error line naming the local path, and nothing from the server.
        EXPECT_EQ(LogText(), "E Cannot open local file \"" + local + "\"\n");
        EXPECT_FALSE(fs::exists(Root() / "x.txt"));
    }
    EXPECT_TRUE(fs::is_empty(Root()));  // no temporary file either
}

TEST_F(Connection, FailedGetLeavesNoFileBehind) {
    ConnectClient();
    // The server's refusal is logged.
    EXPECT_FALSE(FConn->Get(u"missing.txt", Utf8ToUtf16(Local("m.txt"))));
    EXPECT_NE(LogText().find("No such file or directory"), std::string::npos) << LogText();
    // Local() must hold nothing at all, not even an empty or partial file.
    EXPECT_TRUE(fs::is_empty(Local()));
}

TEST_F(Connection, RemoteFileOperationsAndTheirRefusals) {
    WriteFile(Root() / "old.txt", "x");
    WriteFile(Root() / "full" / "inside.txt", "x");
    ConnectClient();
    EXPECT_TRUE(FConn->Rename(u"old.txt", u"new.txt"));
    EXPECT_TRUE(fs::exists(Root() / "new.txt"));
    EXPECT_TRUE(FConn->MakeDir(u"made"));
    EXPECT_TRUE(fs::is_directory(Root() / "made"));
    EXPECT_TRUE(FConn->RemoveDir(u"made"));
    EXPECT_FALSE(fs::exists(Root() / "made"));
    EXPECT_TRUE(FConn->Delete(u"new.txt"));
    EXPECT_FALSE(fs::exists(Root() / "new.txt"));

    static const struct {
        const char* what;
        // Each operation runs through the IFtpConnection interface and must return false.
        std::function<bool(IFtpConnection&)> op;
    } kRefused[] = {
        {"rename of a missing file", [](IFtpConnection& c) { return c.Rename(u"nope.txt", u"x.txt"); }},
        {"delete of a missing file", [](IFtpConnection& c) { return c.Delete(u"nope.txt"); }},
        {"mkdir of an existing folder", [](IFtpConnection& c) { return c.MakeDir(u"full"); }},
        {"rmdir of a full folder", [](IFtpConnection& c) { return c.RemoveDir(u"full"); }},
        {"cwd into a missing folder", [](IFtpConnection& c) { return c.ChangeDir(u"nope"); }},
    };
    for (const auto& c : kRefused) {
        SCOPED_TRACE(c.what);
        ClearLog();
        EXPECT_FALSE(c.op(*FConn));
        // ASSERT so that FLog.back() below is never read on an empty log.
        ASSERT_FALSE(FLog.empty());
        // the server's refusal, as an error
        EXPECT_EQ(FLog.back().Text,
                  std::to_string(FClient.LastReply().Code) + " " + std::string(Trim(FClient.LastReply().Text)));
        EXPECT_EQ(FLog.back().Level, logError);
        // Permanent refusals only: codes of 500 and up.
        EXPECT_GE(FClient.LastReply().Code, 500);
    }
    // The refused rmdir left the folder and its file in place.
    EXPECT_TRUE(fs::exists(Root() / "full" / "inside.txt"));
}

TEST_F(Connection, Utf8NamesTravelUnchanged) {
    // A non-ASCII name with an umlaut and a multi-byte euro sign; the server must store its UTF-8
    // bytes unchanged.
    const std::u16string name = u"Grüße €.txt";
    WriteFile(Local("src.txt"), "umlaut");
    ConnectClient();
    ASSERT_TRUE(FConn->Put(Utf8ToUtf16(Local("src.txt")), name));
    EXPECT_EQ(ReadFile(Root() / Utf16ToUtf8(name)), "umlaut");
    ASSERT_TRUE(FConn->MakeDir(u"Ordner ä"));
    ASSERT_TRUE(FConn->ChangeDir(u"Ordner ä"));
    EXPECT_EQ(FConn->CurrentDir(), u"/Ordner ä");
}

TEST_F(Connection, AnonymousReadsButMayNotWrite) {
    WriteFile(Root() / "pub.txt", "public");
    // An empty user name logs in anonymously.
    ConnectClient("");
    EXPECT_TRUE(FConn->Get(u"pub.txt", Utf8ToUtf16(Local("pub.txt"))));
    EXPECT_EQ(ReadFile(Local("pub.txt")), "public");
    // The server refuses the upload for the anonymous user, so Put returns false.
    EXPECT_FALSE(FConn->Put(Utf8ToUtf16(Local("pub.txt")), u"up.txt"));
    EXPECT_FALSE(FConn->SupportsVerification());  // pyftpdlib offers no checksum command
}

}  // namespace
}  // namespace kl::test
