// FTPS against real servers: pyftpdlib's TLS handler and vsftpd with
// ssl_enable and require_ssl_reuse, each with a self-signed certificate the
// test makes for 127.0.0.1.
#include <functional>
#include <iostream>
#include <map>
#include <sstream>

#include "ftp/tests/LoomzFtpPeers.h"
#include "ftp/tools/LoomzFtpTool.h"
#include "testing/FtpServerFixture.h"
#include "testing/VsftpdServer.h"

namespace kl::test {
namespace {

class FtpTls : public ::testing::Test {
protected:
    // Runs `test` against pyftpdlib's TLS handler and, where it is
    // installed, vsftpd; both serve the same certificate.
    template <typename F>
    void ForEachServer(F test) {
        TTempFolder root, log;
        ScriptServer server(FtpServerScript(), {root.Path().string(), "--tls", FCert.Cert.string(), FCert.Key.string(),
                                                "--log", log / "commands.log"});
        const FtpPeer py{"pyftpdlib",
                         root.Path(),
                         "127.0.0.1:" + std::to_string(server.Port()),
                         "/",
                         {"--user", "user", "--password", "secret"},
                         [&] { return ReadFile(log / "commands.log"); }};
        ForEachPeer(py, test, &FCert);
    }
    int Run(const FtpPeer& peer, const std::vector<std::string>& args) { return RunLoomzFtpOn(peer, args, FOut, FErr); }

    TTempFolder FCertDir;
    TestCertificate FCert = MakeTestCertificate(FCertDir.Path());
    std::ostringstream FOut, FErr;
};

std::string PlainHex(std::string fp) {
    std::erase(fp, ':');
    for (auto& c : fp) c = char(std::tolower(static_cast<unsigned char>(c)));
    return fp;
}

// The certificate decides before the user name goes out: an untrusted one
// and one that is not the pinned one end the connection with what a person
// needs to judge it; the pinned one carries files both ways, passive and
// active, with the TLS session resumed on every data connection (vsftpd
// refuses the transfer otherwise).
TEST_F(FtpTls, TheCertificateDecidesBeforeTheLogin) {
    std::string otherFp = FCert.Sha256;
    otherFp[0] = otherFp[0] == 'A' ? 'B' : 'A';
    struct Case {
        std::string Name;
        std::vector<std::string> Options;
        int Exit;
        std::vector<std::string> Says;
    };
    const std::vector<Case> cases{
        {"untrusted",
         {"--tls"},
         1,
         {"error: The server's certificate is not trusted (self-signed certificate); not logging in.\n",
          "\nsubject: CN=127.0.0.1\nissuer: CN=127.0.0.1\nvalid from 20",
          "\nSHA-256 fingerprint: " + FCert.Sha256 + "\n"}},
        {"another pinned",
         {"--fingerprint", otherFp},
         1,
         {"error: The server's certificate is not the pinned one (" + otherFp + "); not logging in.\n",
          "\nSHA-256 fingerprint: " + FCert.Sha256 + "\n"}},
        {"pinned, passive",
         {"--fingerprint", FCert.Sha256},
         0,
         {"certificate pinned (SHA-256 " + FCert.Sha256 + ")\n"}},
        {"pinned as plain hex, active",
         {"--active", "--fingerprint", PlainHex(FCert.Sha256)},
         0,
         {"certificate pinned (SHA-256 " + FCert.Sha256 + ")\n"}},
    };
    ForEachServer([&](const FtpPeer& peer) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.Name);
            TTempFolder local;
            local.Write("site/index.html", "<p>home</p>");
            local.Write("site/empty.txt", "");
            local.Write("site/img/big.bin", TestBytes(300000));
            const std::size_t users = Count(peer.ServerLog(), "USER ");
            std::vector<std::string> args = c.Options;
            for (const char* a : {"put", "HOST", "ROOT"}) args.push_back(a);
            args.push_back(local / "site");
            EXPECT_EQ(Run(peer, args), c.Exit) << FErr.str();
            for (const auto& text : c.Says) EXPECT_NE(FErr.str().find(text), std::string::npos) << text << FErr.str();
            if (c.Exit != 0) {
                EXPECT_EQ(Count(peer.ServerLog(), "USER "), users) << peer.ServerLog();
                EXPECT_FALSE(fs::exists(peer.Root / "site"));
                continue;
            }
            EXPECT_NE(FErr.str().find("\nTLS: TLSv1."), std::string::npos) << FErr.str();
            EXPECT_EQ(Tree(peer.Root / "site"), Tree(local.Path() / "site"));
            args = c.Options;
            for (const char* a : {"get", "HOST", "ROOT"}) args.push_back(a);
            args.push_back(local / "back");
            args.push_back("site");
            EXPECT_EQ(Run(peer, args), 0) << FErr.str();
            EXPECT_EQ(Tree(local.Path() / "back/site"), Tree(local.Path() / "site"));
            fs::remove_all(peer.Root / "site");
        }
    });
}

// TLS asked of a server without it ends the connection: never a login in
// the clear.
TEST(FtpTlsPlain, AServerWithoutTlsIsLeftBeforeTheLogin) {
    TTempFolder root, log;
    ScriptServer server(FtpServerScript(), {root.Path().string(), "--log", log / "commands.log"});
    std::ostringstream out, err;
    const int status = RunLoomzFtp({"--tls", "--user", "user", "ls", "127.0.0.1:" + std::to_string(server.Port()), "/"},
                                   out, err, false);
    EXPECT_EQ(status, 1);
    EXPECT_NE(err.str().find("error: The server refused AUTH TLS (\"5"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("not logging in without encryption.\n"), std::string::npos) << err.str();
    const std::string commands = ReadFile(log / "commands.log");
    EXPECT_NE(commands.find("<- AUTH TLS"), std::string::npos) << commands;
    EXPECT_EQ(commands.find("USER"), std::string::npos) << commands;
}

// Without a pin the trust store decides, and it checks the host: a
// certificate for "localhost" that the store trusts (through the extra
// trust file) is good for "localhost" and refused for 127.0.0.1. The library
// tells how the certificate was accepted, and hands a refused one over.
TEST(FtpTlsClient, TheTrustStoreChecksTheHost) {
    TTempFolder certDir, root;
    const TestCertificate cert = MakeTestCertificate(certDir.Path(), "DNS:localhost");
    ScriptServer server(FtpServerScript(), {root.Path().string(), "--tls", cert.Cert.string(), cert.Key.string()});
    for (const std::string host : {"localhost", "127.0.0.1"}) {
        SCOPED_TRACE(host);
        TFtpClient client;
        client.Host = host;
        client.Port = server.Port();
        client.Username = "user";
        client.Password = "secret";
        client.ReadTimeoutMs = 10000;
        client.Tls.Enabled = true;
        client.Tls.ExtraTrustFile = cert.Cert.string();
        const bool good = host == "localhost";
        try {
            client.Connect();
            EXPECT_TRUE(good);
        } catch (const EFtpCertificateError& e) {
            EXPECT_FALSE(good) << e.what();
            EXPECT_EQ(e.Certificate.Sha256, cert.Sha256);
            EXPECT_NE(std::string(e.what()).find("IP address mismatch"), std::string::npos) << e.what();
        }
        const TFtpTlsInfo& info = client.TlsInfo();
        EXPECT_EQ(info.Active, good);
        EXPECT_EQ(info.Verified, good);
        EXPECT_FALSE(info.Pinned);
        EXPECT_EQ(info.Certificate.Subject, "CN=localhost");
        EXPECT_EQ(info.Protocol.rfind("TLSv1.", 0), 0u) << info.Protocol;
        EXPECT_FALSE(info.Cipher.empty());
        if (good) {
            client.List();
            client.Disconnect();
        }
    }
}

}  // namespace
}  // namespace kl::test
