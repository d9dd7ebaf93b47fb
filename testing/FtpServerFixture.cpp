/*
 * Supports the FTP tests. ScriptServer forks python3 on a test script and takes the server's port
 * from the first line the script prints. Free helpers make deterministic bytes, files and openssl
 * certificates. FtpServerTest starts a server serving Root() in SetUp, points FClient at it and
 * records every log line of FConn through FLogger; TearDown disconnects and then stops the server.
 */
#include "testing/FtpServerFixture.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "common/Cp1252.h"

namespace kl::test {

fs::path FtpServerScript() { return fs::path(KL_TESTING_DIR) / "ftp_server.py"; }

ScriptServer::ScriptServer(const fs::path& script, const std::vector<std::string>& args) {
    int out[2], in[2];
    // `out` carries the child's standard output to us and `in` carries our writes to its standard
    // input. O_CLOEXEC keeps all four ends out of python, while the dup2 copies on 0 and 1 survive
    // the exec.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    FPid = ::fork();
    if (FPid == 0) {
        ::dup2(out[1], 1);
        ::dup2(in[0], 0);
        std::vector<std::string> all{"/usr/bin/python3"};
        all.push_back(script.string());
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(in[0]);
    // The write end stays open for the object's lifetime; the destructor closes it.
    FStdinFd = in[1];
    std::string line;
    char c = 0;
    // Reads byte by byte up to the first newline, waiting at most 15 s for each byte; end of file,
    // an error or a timeout stop early.
    pollfd p{out[0], POLLIN, 0};
    while (line.find('\n') == std::string::npos && ::poll(&p, 1, 15000) > 0 && ::read(out[0], &c, 1) == 1) line += c;
    ::close(out[0]);
    // atoi gives 0 when there are no digits, so an empty or garbled line throws below; "2121\n"
    // gives 2121.
    FPort = std::atoi(line.c_str());
    if (FPort <= 0) throw std::runtime_error("test server did not start: " + script.string());
}

// Closes standard input first, then sends SIGTERM and waits without a timeout, so no zombie stays.
ScriptServer::~ScriptServer() {
    if (FStdinFd >= 0) ::close(FStdinFd);
    if (FPid > 0) {
        ::kill(FPid, SIGTERM);
        int status = 0;
        ::waitpid(FPid, &status, 0);
    }
}

// mt19937 is fully specified, so the same size and seed give the same bytes everywhere and a copy
// can be checked against a fresh call.
std::string TestBytes(std::size_t size, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(size, '\0');
    for (auto& c : s) c = static_cast<char>(gen() & 0xFF);
    return s;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    // Makes missing parent folders first; the stream truncates an existing file.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TestCertificate MakeTestCertificate(const fs::path& dir, const std::string& altName) {
    TestCertificate c{dir / "cert.pem", dir / "key.pem", {}};
    const std::string cn = altName.substr(altName.find(':') + 1);
    const std::string make =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj '/CN=" + cn +
        "' -addext 'subjectAltName=" + altName + "' -keyout '" + c.Key.string() + "' -out '" + c.Cert.string() +
        "' 2>/dev/null";
    if (std::system(make.c_str()) != 0) throw std::runtime_error("openssl could not make a certificate");
    const std::string show = "openssl x509 -noout -fingerprint -sha256 -in '" + c.Cert.string() + "'";
    FILE* p = ::popen(show.c_str(), "r");
    if (!p) throw std::runtime_error("openssl could not be run");
    // Only the first line openssl prints is read, at most 255 characters of it.
    char line[256] = {};
    const bool read = std::fgets(line, sizeof line, p) != nullptr;
    ::pclose(p);
    const std::string text = read ? line : "";
    const auto eq = text.find('=');
    if (eq == std::string::npos) throw std::runtime_error("openssl showed no fingerprint");
    // The text after '=': "X=AB:CD\n" gives "AB:CD" once the loop below strips the line end.
    c.Sha256 = text.substr(eq + 1);
    while (!c.Sha256.empty() && (c.Sha256.back() == '\n' || c.Sha256.back() == '\r')) c.Sha256.pop_back();
    return c;
}

FtpServerTest::FtpServerTest(std::vector<std::string> serverOptions) : FServerOptions(std::move(serverOptions)) {}

void FtpServerTest::SetUp() {
    // The server script gets the folder to serve first, then the fixture's options.
    std::vector<std::string> args{Root().string()};
    args.insert(args.end(), FServerOptions.begin(), FServerOptions.end());
    FServer = std::make_unique<ScriptServer>(FtpServerScript(), args);
    FClient.Host = "127.0.0.1";
    FClient.Port = FServer->Port();
    FClient.ReadTimeoutMs = 10000;
    FLogger.LogLevel = logDebug;
    // Each call records its sender as well, so tests can check which object logged.
    FLogger.OnLog = [this](const void* sender, TLogLevel level, const std::u16string& msg) {
        FSenders.push_back(sender);
        FLog.push_back({level, Utf16ToUtf8(msg)});
    };
    FConn->SetLogger(&FLogger);
    FConn->SetFtp(&FClient);
}

void FtpServerTest::TearDown() {
    FConn->Disconnect();
    FServer.reset();
}

void FtpServerTest::ConnectClient(const std::string& user) {
    FClient.Username = user;
    // An anonymous login gets an empty password; any named user gets "secret".
    FClient.Password = user.empty() ? "" : "secret";
    ASSERT_TRUE(FConn->Connect(u"")) << LogText();
}

std::string FtpServerTest::LogText() const {
    std::string out;
    for (const auto& l : FLog) {
        // Error and every level above it get "E "; a level with no prefix listed here gets none.
        out += l.Level == logWarn ? "W " : l.Level >= logError ? "E " : l.Level == logDebug ? "D " : "";
        out += l.Text + "\n";
    }
    return out;
}

bool FtpServerTest::Logged(const std::string& text) const {
    for (const auto& l : FLog)
        if (l.Text == text) return true;
    return false;
}

}  // namespace kl::test
