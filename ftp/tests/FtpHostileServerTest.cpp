// A broken or hostile server gets a bounded read, a refusal or a timeout:
// never a hang, a crash, unbounded memory or a file outside the target.
#include "FtpTestServer.h"

#include "common/Cp1252.h"
#include "ftp/batch/FtpFileCollector.h"
#include "ftp/batch/FtpFileDownloader.h"

#include <chrono>

namespace kl::test {
namespace {

class Hostile : public ::testing::Test {
protected:
    void Start(const std::string& scenario) {
        server_ = std::make_unique<ScriptServer>(std::vector<std::string>{"hostile_server.py", scenario});
        client_.Host = "127.0.0.1";
        client_.Port = server_->Port();
        client_.ReadTimeoutMs = 700;
        client_.ConnectTimeoutMs = 700;
        logger_.LogLevel = logDebug;
        logger_.OnLog = [this](const void*, TLogLevel level, const std::u16string& m) {
            log_ += (level == logWarn ? "W " : level >= logError ? "E " : "") + Utf16ToUtf8(m) + "\n";
        };
        conn_->SetFtp(&client_);
        conn_->SetLogger(&logger_);
        started_ = std::chrono::steady_clock::now();
    }
    [[nodiscard]] double Seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    }
    bool Has(const std::string& text) const { return log_.find(text) != std::string::npos; }

    TempDir local_;
    std::unique_ptr<ScriptServer> server_;
    TFtpClient client_;
    int owner_ = 0;
    TLogger logger_{&owner_};
    std::string log_;
    std::shared_ptr<TFtpConnection> conn_ = std::make_shared<TFtpConnection>();
    std::chrono::steady_clock::time_point started_;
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
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.scenario);
        log_.clear();
        Start(c.scenario);
        int idles = 0;
        client_.OnIdle = [&] { ++idles; };
        EXPECT_FALSE(conn_->Connect(u""));
        EXPECT_TRUE(Has(c.message)) << log_;
        EXPECT_FALSE(conn_->Connected());
        EXPECT_LT(Seconds(), 5.0);
        if (std::string(c.scenario) == "silent") {
            EXPECT_GE(idles, 5);  // the GUI stays alive while we wait
        }
    }
}

TEST_F(Hostile, PassiveAddressOfAnotherHostIsRefused) {
    Start("pasv_foreign");
    ASSERT_TRUE(conn_->Connect(u""));
    EXPECT_THROW(client_.List(), EFtpError);
    const std::string file = (local_.Path() / "a.txt").string();
    WriteFile(file, "a");
    EXPECT_FALSE(conn_->Put(Utf8ToUtf16(file), u"a.txt"));
    EXPECT_TRUE(Has("E Refusing the passive address 10.1.2.3")) << log_;
}

TEST_F(Hostile, MalformedPassiveAnswersAreRefused) {
    for (const char* scenario : {"bad_epsv", "bad_pasv"}) {
        SCOPED_TRACE(scenario);
        log_.clear();
        Start(scenario);
        ASSERT_TRUE(conn_->Connect(u""));
        const std::string file = (local_.Path() / "a.txt").string();
        WriteFile(file, "a");
        EXPECT_FALSE(conn_->Put(Utf8ToUtf16(file), u"a.txt"));
        EXPECT_TRUE(Has(std::string("E Malformed ") + (scenario[4] == 'e' ? "EPSV" : "PASV") + " reply.")) << log_;
        EXPECT_TRUE(conn_->Connected());  // the session itself is fine
        conn_->Disconnect();
    }
}

TEST_F(Hostile, ActiveDataConnectionFromAnotherAddressIsRefused) {
    Start("active_foreign");
    client_.Passive = false;
    ASSERT_TRUE(conn_->Connect(u""));
    const std::string file = (local_.Path() / "a.txt").string();
    WriteFile(file, TestBytes(100000));
    EXPECT_FALSE(conn_->Put(Utf8ToUtf16(file), u"a.txt"));
    EXPECT_TRUE(Has("nobody talked to me")) << log_;  // the intruder got nothing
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
        log_.clear();
        Start(c.scenario);
        ASSERT_TRUE(conn_->Connect(u""));
        EXPECT_TRUE(conn_->SupportsVerification());
        const std::string file = (local_.Path() / (std::string(c.scenario) + ".bin")).string();
        WriteFile(file, TestBytes(70000));
        EXPECT_EQ(conn_->Put(Utf8ToUtf16(file), u"f.bin"), c.ok) << log_;
        EXPECT_TRUE(Has(std::string("Verifying transfer integrity ...\n") + c.line)) << log_;
        // and the way back: a corrupt download is removed, so no later run skips it
        const std::string back = file + ".back";
        EXPECT_EQ(conn_->Get(u"f.bin", Utf8ToUtf16(back)), c.ok);
        EXPECT_EQ(fs::exists(back), c.ok);
        conn_->Disconnect();
    }
}

TEST_F(Hostile, DataChannelFallsBackToPasvAndPort) {
    static const struct {
        const char* scenario;
        bool passive;
    } kCases[] = {{"pasv_only", true}, {"port_only", false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.scenario);
        Start(c.scenario);
        client_.Passive = c.passive;
        ASSERT_TRUE(conn_->Connect(u""));
        const std::string file = (local_.Path() / (std::string(c.scenario) + ".bin")).string();
        WriteFile(file, TestBytes(300000));
        ASSERT_TRUE(conn_->Put(Utf8ToUtf16(file), u"f.bin")) << log_;
        client_.List();  // the second transfer goes the fallback way at once
        ASSERT_EQ(client_.ListResult().size(), 1u);
        EXPECT_EQ(client_.ListResult()[0].Size, 300000);
        conn_->Disconnect();
    }
}

TEST_F(Hostile, MultiLineRepliesKeepTheirLines) {
    Start("record");
    ASSERT_TRUE(conn_->Connect(u""));
    EXPECT_EQ(client_.Greeting().Code, 220);
    EXPECT_EQ(client_.Greeting().Text, "hostile ready\n 220 is not the end\nstill greeting\nready");
    EXPECT_TRUE(Has("220 hostile ready\n 220 is not the end\nstill greeting\nready\n230 welcome\n")) << log_;
}

TEST_F(Hostile, DownloadStaysInsideTheTargetFolder) {
    Start("traversal");
    ASSERT_TRUE(conn_->Connect(u""));
    const fs::path target = local_.Path() / "dl";
    fs::create_directory(target);
    TFtpFileCollector collector;
    collector.SetFtp(&client_);
    collector.SetLogger(&logger_);
    collector.Collect(u"sub", u"ok.txt\n..");
    // names with "/" or NUL never enter the batch
    for (const auto& f : collector.Files()) EXPECT_EQ(f.find(u"evil"), std::u16string::npos);
    TFtpFileDownloader downloader;
    downloader.SetConnection(conn_);
    downloader.SetTargetDir(Utf8ToUtf16(target.string()));
    EXPECT_FALSE(downloader.Download(collector));  // not everything was taken
    EXPECT_EQ(ReadFile(target / "ok.txt"), "abc");
    EXPECT_EQ(ReadFile(target / "sub/inner.txt"), "abc");
    // nothing landed beside the target folder
    std::vector<std::string> beside;
    for (const auto& e : fs::directory_iterator(local_.Path())) beside.push_back(e.path().filename().string());
    EXPECT_EQ(beside, std::vector<std::string>{"dl"});
    EXPECT_TRUE(Has("W Refusing \"/..\": it would be written outside the target folder")) << log_;
    EXPECT_TRUE(Has("W Refusing remote name \"../evil.txt\"")) << log_;
    EXPECT_TRUE(Has(std::string("W Refusing remote name \"a\0b.txt\"", 32))) << log_;
    EXPECT_TRUE(Has("W Refusing remote name \"../../up\"")) << log_;
    EXPECT_TRUE(Has("Ready")) << log_;  // the batch went on to the end
}

TEST_F(Hostile, EndlessFolderTreeStopsAtTheDepthBound) {
    Start("endless_tree");
    ASSERT_TRUE(conn_->Connect(u""));
    TFtpFileCollector collector;
    collector.SetFtp(&client_);
    collector.SetLogger(&logger_);
    collector.MaxDepth = 5;
    collector.Collect(u"top", u"");
    EXPECT_EQ(collector.Directories().size(), 6u);  // top and five levels below
    EXPECT_EQ(collector.Files().size(), 6u);
    EXPECT_TRUE(Has("W Not descending into \"/top/deeper/deeper/deeper/deeper/deeper/deeper\" (more than 5 folder levels)"))
        << log_;
    EXPECT_EQ(conn_->CurrentDir(), u"/");
}

TEST_F(Hostile, ParentFolderTravelsAsCwdDotDot) {
    Start("record");
    ASSERT_TRUE(conn_->Connect(u""));
    EXPECT_TRUE(conn_->ChangeDir(u".."));
    EXPECT_EQ(client_.LastReply().Text, "went up by CWD ..");
}

TEST_F(Hostile, CommandsCannotBeSmuggledThroughNames) {
    Start("record");
    ASSERT_TRUE(conn_->Connect(u""));
    EXPECT_FALSE(conn_->MakeDir(u"x\r\nDELE important"));
    EXPECT_TRUE(Has("E Refusing a name with a line break or NUL character.")) << log_;
    EXPECT_TRUE(conn_->Connected());
}

}  // namespace
}  // namespace kl::test
