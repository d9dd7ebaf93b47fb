// A broken or hostile server gets a bounded read, a refusal or a timeout:
// never a hang, a crash, unbounded memory or a file outside the target.
#include <chrono>

#include "common/Cp1252.h"
#include "ftp/batch/FtpFileCollector.h"
#include "ftp/batch/FtpFileDownloader.h"
#include "testing/FtpServerFixture.h"

namespace kl::test {
namespace {

// A fixture without a running server: each test calls Start with a scenario for hostile_server.py.
// Start may be called again in a loop, which replaces the server, rebinds the same connection
// object and restarts the timer.
class Hostile : public ::testing::Test {
protected:
    void Start(const std::string& scenario) {
        // The scenario is the script's only argument; the client is then pointed at the port this
        // server reports.
        FServer = std::make_unique<ScriptServer>(fs::path(KL_FTP_TEST_DIR) / "hostile_server.py",
                                                 std::vector<std::string>{scenario});
        FClient.Host = "127.0.0.1";
        FClient.Port = FServer->Port();
        // Short timeouts make a silent server fail fast, well inside the five-second bounds the
        // tests check.
        FClient.ReadTimeoutMs = 700;
        FClient.ConnectTimeoutMs = 700;
        FLogger.LogLevel = logDebug;
        FLogger.OnLog = [this](const void*, TLogLevel level, const std::u16string& m) {
            // Warnings are marked W, error and above E, and everything else carries no mark.
            FLog += (level == logWarn ? "W " : level >= logError ? "E " : "") + Utf16ToUtf8(m) + "\n";
        };
        // Called again on every Start, so the connection always works on the client settings made
        // just above.
        FConn->SetFtp(&FClient);
        FConn->SetLogger(&FLogger);
        // Seconds() measures from here, so server start-up time is left out of the bounds.
        FStarted = std::chrono::steady_clock::now();
    }
    [[nodiscard]] double Seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - FStarted).count();
    }
    bool Has(const std::string& text) const { return FLog.find(text) != std::string::npos; }

    TTempFolder FLocal;
    std::unique_ptr<ScriptServer> FServer;
    TFtpClient FClient;
    int FOwner = 0;
    TLogger FLogger{&FOwner};
    std::string FLog;
    std::shared_ptr<TFtpConnection> FConn = std::make_shared<TFtpConnection>();
    std::chrono::steady_clock::time_point FStarted;
};

TEST_F(Hostile, BrokenGreetingsEndInBoundedTime) {
    static const struct {
        const char* scenario;
        const char* message;
    } kCases[] = {
        {"endless_line", "reply line longer than 8192 bytes"},
        {"endless_multiline", "reply longer than 1 MB"},
        {"silent", "Timed out waiting for the server."},
        {"malformed", "malformed reply"},
    };
    // Each scenario gets a fresh server and an empty log. The messages give the limits: one reply
    // line over 8192 bytes, a multi-line reply over 1 MB, a silent server reaching the read
    // timeout, and a reply that doesn't parse.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.scenario);
        FLog.clear();
        Start(c.scenario);
        int idles = 0;
        // OnIdle counts the calls made while the client waits; the silent case must yield at least
        // five before its 700 ms timeout.
        FClient.OnIdle = [&] { ++idles; };
        EXPECT_FALSE(FConn->Connect(u""));
        EXPECT_TRUE(Has(c.message)) << FLog;
        EXPECT_FALSE(FConn->Connected());
        // Five seconds bounds each case, generous against the 700 ms timeouts.
        EXPECT_LT(Seconds(), 5.0);
        if (std::string(c.scenario) == "silent") {
            EXPECT_GE(idles, 5);  // the GUI stays alive while we wait
        }
    }
}

// A server behind NAT announces its private address in PASV: the data
// connection goes to the server's own address with the announced port.
TEST_F(Hostile, PassiveAddressOfAnotherHostIsReplacedByTheServers) {
    Start("pasv_foreign");
    ASSERT_TRUE(FConn->Connect(u""));
    const std::string file = (FLocal.Path() / "a.txt").string();
    WriteFile(file, TestBytes(100000));
    EXPECT_TRUE(FConn->Put(Utf8ToUtf16(file), u"a.txt")) << FLog;
    // Two uploads and a download each open a passive data connection, and every one has to reach
    // 127.0.0.1.
    EXPECT_TRUE(FConn->Put(Utf8ToUtf16(file), u"b.txt")) << FLog;
    EXPECT_TRUE(FConn->Get(u"a.txt", Utf8ToUtf16(file + ".back"))) << FLog;
    EXPECT_EQ(ReadFile(file + ".back"), TestBytes(100000));
    const std::string note =
        "The server announced the passive address 10.1.2.3; connecting to its address 127.0.0.1 instead\n";
    ASSERT_TRUE(Has(note)) << FLog;
    // The first and last positions of the note match, so it appears once for all three transfers.
    EXPECT_EQ(FLog.find(note), FLog.rfind(note));  // said once
}

TEST_F(Hostile, MalformedPassiveAnswersAreRefused) {
    for (const char* scenario : {"bad_epsv", "bad_pasv"}) {
        SCOPED_TRACE(scenario);
        FLog.clear();
        Start(scenario);
        ASSERT_TRUE(FConn->Connect(u""));
        const std::string file = (FLocal.Path() / "a.txt").string();
        WriteFile(file, "a");
        EXPECT_FALSE(FConn->Put(Utf8ToUtf16(file), u"a.txt"));
        // scenario[4] is the character after "bad_": 'e' in bad_epsv and 'p' in bad_pasv, which
        // picks the command named in the expected message.
        EXPECT_TRUE(Has(std::string("E Malformed ") + (scenario[4] == 'e' ? "EPSV" : "PASV") + " reply.")) << FLog;
        EXPECT_TRUE(FConn->Connected());  // the session itself is fine
        FConn->Disconnect();
    }
}

TEST_F(Hostile, ActiveDataConnectionFromAnotherAddressIsRefused) {
    Start("active_foreign");
    // Active mode: the client waits for the data connection, and the one this scenario opens comes
    // from another address.
    FClient.Passive = false;
    ASSERT_TRUE(FConn->Connect(u""));
    const std::string file = (FLocal.Path() / "a.txt").string();
    WriteFile(file, TestBytes(100000));
    EXPECT_FALSE(FConn->Put(Utf8ToUtf16(file), u"a.txt"));
    EXPECT_TRUE(Has("nobody talked to me")) << FLog;  // the intruder got nothing
    // Refusing the foreign connection must not stall the upload past the bound.
    EXPECT_LT(Seconds(), 5.0);
}

// Every checksum command we know (XCRC, XMD5, XSHA1, HASH) is used, and
// its answer decides the result both ways.
TEST_F(Hostile, IntegrityCheckDecidesTheResult) {
    static const struct {
        const char* scenario;
        bool ok;
        const char* line;
    } kCases[] = {
        {"good_checksum", true, "Transfer integrity verification successful!"},
        {"bad_checksum", false, "W Transfer integrity verification FAILED!"},
        {"check_xmd5", true, "Transfer integrity verification successful!"},
        {"check_xsha1", true, "Transfer integrity verification successful!"},
        {"check_hash", true, "Transfer integrity verification successful!"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.scenario);
        FLog.clear();
        Start(c.scenario);
        ASSERT_TRUE(FConn->Connect(u""));
        // Each of these servers advertises a checksum command, so verification is on offer before
        // the upload.
        EXPECT_TRUE(FConn->SupportsVerification());
        const std::string file = (FLocal.Path() / (std::string(c.scenario) + ".bin")).string();
        WriteFile(file, TestBytes(70000));
        // Put returns the check's verdict: true for a matching checksum, false for bad_checksum.
        EXPECT_EQ(FConn->Put(Utf8ToUtf16(file), u"f.bin"), c.ok) << FLog;
        // The verify line is followed directly by the verdict line, and a failure is marked as a
        // warning.
        EXPECT_TRUE(Has(std::string("Verifying transfer integrity ...\n") + c.line)) << FLog;
        // and the way back: a corrupt download is removed, so no later run skips it
        const std::string back = file + ".back";
        // Get checks as well: on a mismatch it fails and the downloaded file must not remain.
        EXPECT_EQ(FConn->Get(u"f.bin", Utf8ToUtf16(back)), c.ok);
        EXPECT_EQ(fs::exists(back), c.ok);
        FConn->Disconnect();
    }
}

// A check the server cannot run leaves a good transfer good: names with
// blanks never go to a command that splits them, HASH comes first, an empty
// file needs no check, a refusal is "not verified". Only --verify=require
// turns that into a failure.
TEST_F(Hostile, ChecksFromServersThatCannotRunThem) {
    static const struct {
        const char* scenario;
        const char* name;
        std::size_t size;
        TVerifyMode mode;
        bool ok;
        const char* line;  // expected in the log; "" for no check at all
    } kCases[] = {
        {"split_checksum", "with space.txt", 7000, TVerifyMode::vmAuto, true,
         "W Transfer integrity not verified: The server's XSHA1 cannot take a name with blanks."},
        {"split_checksum", "plain.txt", 7000, TVerifyMode::vmAuto, true, "Transfer integrity verification successful!"},
        {"split_checksum", "empty.txt", 0, TVerifyMode::vmAuto, true, ""},
        {"split_checksum", "empty.txt", 0, TVerifyMode::vmRequire, true, ""},
        {"hash_and_x", "with space.txt", 7000, TVerifyMode::vmAuto, true,
         "Transfer integrity verification successful!"},
        {"refused_checksum", "a.txt", 7000, TVerifyMode::vmAuto, true,
         "W Transfer integrity not verified: \"550 checksums are switched off here\""},
        {"refused_checksum", "a.txt", 7000, TVerifyMode::vmRequire, false,
         "E Transfer integrity not verified: \"550 checksums are switched off here\""},
        {"bad_checksum", "a.txt", 7000, TVerifyMode::vmOff, true, ""},
    };
    for (const auto& c : kCases) {
        // Scenario and name alone don't tell the cases apart, so the mode number goes into the
        // trace too.
        SCOPED_TRACE(std::string(c.scenario) + " " + c.name + " mode " + std::to_string(int(c.mode)));
        FLog.clear();
        Start(c.scenario);
        // The mode is set before connecting and holds for the Put and the Get below.
        FConn->SetVerifyMode(c.mode);
        ASSERT_TRUE(FConn->Connect(u""));
        const std::string file = (FLocal.Path() / c.name).string();
        WriteFile(file, TestBytes(c.size));
        EXPECT_EQ(FConn->Put(Utf8ToUtf16(file), Utf8ToUtf16(c.name)), c.ok) << FLog;
        const std::string back = file + ".back";
        // The Get must give the same verdict as the Put; a refused check under vmRequire fails
        // both.
        EXPECT_EQ(FConn->Get(Utf8ToUtf16(c.name), Utf8ToUtf16(back)), c.ok) << FLog;
        if (c.ok) {
            EXPECT_EQ(ReadFile(back), TestBytes(c.size));  // the complete file stays
        }
        // An empty expected line means no check at all, as for an empty file or vmOff: no
        // "Verifying" may appear.
        if (*c.line) {
            EXPECT_TRUE(Has(c.line)) << FLog;
        } else {
            EXPECT_FALSE(Has("Verifying")) << FLog;
        }
        // Both files go, so the next case, which may reuse empty.txt or a.txt, starts fresh.
        fs::remove(file);
        fs::remove(back);
        FConn->Disconnect();
    }
}

// A server that hangs up is a lost connection, told as such.
TEST_F(Hostile, ConnectionLostIsNoGracefulEnd) {
    Start("hangup");
    FConn->SetUseTempName(false);  // straight to STOR: no folder listing first
    ASSERT_TRUE(FConn->Connect(u""));
    const std::string file = (FLocal.Path() / "a.bin").string();
    WriteFile(file, TestBytes(1000));
    EXPECT_FALSE(FConn->Put(Utf8ToUtf16(file), u"a.bin"));
    // The hang-up is logged as a lost connection at error level.
    EXPECT_TRUE(Has("E Connection lost: the server closed the connection.\n")) << FLog;
    EXPECT_FALSE(Has("gracefully")) << FLog;
    // After the hang-up the session counts as down.
    EXPECT_FALSE(FConn->Connected());
}

TEST_F(Hostile, RefusedRenameFallsBackToDirectUploads) {
    Start("no_rename");
    ASSERT_TRUE(FConn->Connect(u""));
    const std::string file = (FLocal.Path() / "a.bin").string();
    for (int round = 1; round <= 2; ++round) {  // the first makes the target, the second meets it
        SCOPED_TRACE(round);
        WriteFile(file, TestBytes(5000, unsigned(round)));
        // Each round succeeds although the server refuses to rename the temporary.
        EXPECT_TRUE(FConn->Put(Utf8ToUtf16(file), u"a.bin")) << FLog;
        EXPECT_TRUE(FConn->Get(u"a.bin", Utf8ToUtf16(file + ".back"))) << FLog;
        // Each round writes bytes from its own seed, so the second download shows the target was
        // replaced.
        EXPECT_EQ(ReadFile(file + ".back"), TestBytes(5000, unsigned(round)));
        fs::remove(file + ".back");
    }
    // The refusal is warned about once the rename fails, and direct uploads take over for the rest
    // of the session.
    EXPECT_TRUE(Has("W The server refused to rename")) << FLog;
    EXPECT_TRUE(Has("uploading directly from now on")) << FLog;
    FClient.List();
    ASSERT_EQ(FClient.ListResult().size(), 1u);  // no temporary file left behind
    EXPECT_EQ(FClient.ListResult()[0].FileName, "a.bin");
}

TEST_F(Hostile, DataChannelFallsBackToPasvAndPort) {
    static const struct {
        const char* scenario;
        bool passive;
    } kCases[] = {{"pasv_only", true}, {"port_only", false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.scenario);
        Start(c.scenario);
        // pasv_only is run passive and port_only active; the upload must still find a data channel
        // the server accepts.
        FClient.Passive = c.passive;
        ASSERT_TRUE(FConn->Connect(u""));
        const std::string file = (FLocal.Path() / (std::string(c.scenario) + ".bin")).string();
        WriteFile(file, TestBytes(300000));
        ASSERT_TRUE(FConn->Put(Utf8ToUtf16(file), u"f.bin")) << FLog;
        FClient.List();  // the second transfer goes the fallback way at once
        ASSERT_EQ(FClient.ListResult().size(), 1u);
        // The listed size confirms all 300000 bytes arrived.
        EXPECT_EQ(FClient.ListResult()[0].Size, 300000);
        FConn->Disconnect();
    }
}

TEST_F(Hostile, MultiLineRepliesKeepTheirLines) {
    Start("record");
    ASSERT_TRUE(FConn->Connect(u""));
    EXPECT_EQ(FClient.Greeting().Code, 220);
    // The reply text holds every line after the leading code, joined by line breaks. " 220 is not
    // the end" starts with a blank, so it does not close the multi-line greeting.
    EXPECT_EQ(FClient.Greeting().Text, "hostile ready\n 220 is not the end\nstill greeting\nready");
    // The log shows the greeting with its code in front, followed by the login reply.
    EXPECT_TRUE(Has("220 hostile ready\n 220 is not the end\nstill greeting\nready\n230 welcome\n")) << FLog;
}

TEST_F(Hostile, DownloadStaysInsideTheTargetFolder) {
    Start("traversal");
    ASSERT_TRUE(FConn->Connect(u""));
    const fs::path target = FLocal.Path() / "dl";
    fs::create_directory(target);
    TFtpFileCollector collector;
    collector.SetFtp(&FClient);
    collector.SetLogger(&FLogger);
    // The second argument holds ok.txt and .. separated by a line break; the .. reappears below as
    // the refused "/..".
    collector.Collect(u"sub", u"ok.txt\n..");
    // names with "/" or NUL never enter the batch
    for (const auto& f : collector.Files()) EXPECT_EQ(f.find(u"evil"), std::u16string::npos);
    TFtpFileDownloader downloader;
    downloader.SetConnection(FConn);
    downloader.SetTargetDir(Utf8ToUtf16(target.string()));
    EXPECT_FALSE(downloader.Download(collector));  // not everything was taken
    EXPECT_EQ(ReadFile(target / "ok.txt"), "abc");
    EXPECT_EQ(ReadFile(target / "sub/inner.txt"), "abc");
    // nothing landed beside the target folder
    std::vector<std::string> beside;
    for (const auto& e : fs::directory_iterator(FLocal.Path())) beside.push_back(e.path().filename().string());
    // Only dl itself exists in the local folder.
    EXPECT_EQ(beside, std::vector<std::string>{"dl"});
    EXPECT_TRUE(Has("W Refusing \"/..\": it would be written outside the target folder")) << FLog;
    EXPECT_TRUE(Has("W Refusing remote name \"../evil.txt\"")) << FLog;
    // The length 32 keeps the embedded NUL, where a plain C string would end after the "a".
    EXPECT_TRUE(Has(std::string("W Refusing remote name \"a\0b.txt\"", 32))) << FLog;
    EXPECT_TRUE(Has("W Refusing remote name \"../../up\"")) << FLog;
    EXPECT_FALSE(Has("Ready")) << FLog;  // not everything was taken
}

TEST_F(Hostile, EndlessFolderTreeStopsAtTheDepthBound) {
    Start("endless_tree");
    ASSERT_TRUE(FConn->Connect(u""));
    TFtpFileCollector collector;
    collector.SetFtp(&FClient);
    collector.SetLogger(&FLogger);
    // A bound of 5 lets the collector enter top and five levels below it, but not the sixth.
    collector.MaxDepth = 5;
    collector.Collect(u"top", u"");
    EXPECT_EQ(collector.Directories().size(), 6u);  // top and five levels below
    EXPECT_EQ(collector.Files().size(), 6u);
    EXPECT_TRUE(
        Has("W Not descending into \"/top/deeper/deeper/deeper/deeper/deeper/deeper\" (more than 5 folder levels)"))
        << FLog;
    // After collecting, the connection is back in the folder it started in.
    EXPECT_EQ(FConn->CurrentDir(), u"/");
}

TEST_F(Hostile, ParentFolderTravelsAsCwdDotDot) {
    Start("record");
    ASSERT_TRUE(FConn->Connect(u""));
    EXPECT_TRUE(FConn->ChangeDir(u".."));
    // The record scenario echoes the command, so this text shows the parent folder was reached by
    // CWD ..
    EXPECT_EQ(FClient.LastReply().Text, "went up by CWD ..");
}

TEST_F(Hostile, CommandsCannotBeSmuggledThroughNames) {
    Start("record");
    ASSERT_TRUE(FConn->Connect(u""));
    // A CR LF inside the name would start a second command on the control connection.
    EXPECT_FALSE(FConn->MakeDir(u"x\r\nDELE important"));
    EXPECT_TRUE(Has("E Refusing a name with a line break or NUL character.")) << FLog;
    EXPECT_TRUE(FConn->Connected());
}

}  // namespace
}  // namespace kl::test
