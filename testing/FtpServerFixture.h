// Test fixtures: a real pyftpdlib server on 127.0.0.1 (or the scripted
// hostile one), temp folders, and a connection wired to a recording logger.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ftp/FtpConnection.h"
#include "ftp/FtpSimpleLogger.h"
#include "ftp/client/FtpClient.h"
#include "testing/TempFolder.h"

namespace kl::test {

namespace fs = std::filesystem;

// Runs a Python test server script (Debian's /usr/bin/python3, which has
// pyftpdlib) with `args` after the script's path, and reads the port it
// prints. The server ends when this object closes its standard input.
class ScriptServer {
public:
    ScriptServer(const fs::path& script, const std::vector<std::string>& args);
    ~ScriptServer();
    ScriptServer(const ScriptServer&) = delete;
    ScriptServer& operator=(const ScriptServer&) = delete;
    [[nodiscard]] int Port() const { return FPort; }

private:
    pid_t FPid = -1;
    int FStdinFd = -1;
    int FPort = 0;
};

// Deterministic bytes of a given size (so corrupt copies show).
[[nodiscard]] std::string TestBytes(std::size_t size, unsigned seed = 1);
void WriteFile(const fs::path& path, const std::string& bytes);
[[nodiscard]] std::string ReadFile(const fs::path& path);

// The pyftpdlib server script the fixture runs (options: see the script).
[[nodiscard]] fs::path FtpServerScript();

// A self-signed certificate and its key, made with the openssl program.
struct TestCertificate {
    fs::path Cert, Key;  // PEM files
    std::string Sha256;  // "AB:CD:...", as `openssl x509 -fingerprint -sha256` prints it
};
// Makes one in `dir` for `altName` ("IP:127.0.0.1", "DNS:localhost"), valid
// for two days; throws std::runtime_error when openssl fails.
[[nodiscard]] TestCertificate MakeTestCertificate(const fs::path& dir, const std::string& altName = "IP:127.0.0.1");

struct LogLine {
    TLogLevel Level;
    std::string Text;  // UTF-8
};

// A real FTP server serving Root(), with a client, a logger and a
// connection ready to connect as "user".
class FtpServerTest : public ::testing::Test {
protected:
    explicit FtpServerTest(std::vector<std::string> serverOptions = {});
    void SetUp() override;
    void TearDown() override;

    // Connects the client as "user" (or anonymous with an empty user).
    void ConnectClient(const std::string& user = "user");
    [[nodiscard]] fs::path Root() const { return FRoot.Path(); }
    [[nodiscard]] fs::path Local() const { return FLocal.Path(); }
    [[nodiscard]] std::string Local(const std::string& name) const { return (FLocal.Path() / name).string(); }
    // All log lines so far, one per line, "W " prefix for warnings, "E " errors, "D " debug.
    [[nodiscard]] std::string LogText() const;
    [[nodiscard]] bool Logged(const std::string& text) const;
    void ClearLog() { FLog.clear(); }

    TTempFolder FRoot, FLocal;
    std::vector<std::string> FServerOptions;
    std::unique_ptr<ScriptServer> FServer;
    TFtpClient FClient;
    int FOwnerTag = 0;
    TLogger FLogger{&FOwnerTag};
    std::vector<LogLine> FLog;
    std::vector<const void*> FSenders;
    std::shared_ptr<TFtpConnection> FConn = std::make_shared<TFtpConnection>();
};

}  // namespace kl::test
