#include "FtpTestServer.h"

#include "common/Cp1252.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

namespace kl::test {

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "kl-ftp-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so it must be given the writable string buffer itself.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // make everything removable again (tests take permissions away)
    for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        std::error_code e2;
        // Symlinks are skipped so that no permission change reaches the file they point to; owner
        // read, write and execute are added to the bits already set.
        if (!it->is_symlink(e2)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, e2);
    }
    fs::remove_all(path_, ec);
}

ScriptServer::ScriptServer(const std::vector<std::string>& args) {
    int out[2], in[2];
    // Both pipes are close-on-exec, so in the script only the dup2 copies on 0 and 1 survive
    // execv.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(out[1], 1);
        ::dup2(in[0], 0);
        // args[0] is the script's name, taken relative to KL_FTP_TEST_DIR; the remaining args
        // follow as the script's own arguments.
        std::vector<std::string> all{"/usr/bin/python3"};
        all.push_back(std::string(KL_FTP_TEST_DIR) + "/" + args.at(0));
        all.insert(all.end(), args.begin() + 1, args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(in[0]);
    // The write end of the child's stdin stays open for the server's lifetime; closing it in the
    // destructor gives the script end-of-file.
    stdinFd_ = in[1];
    std::string line;
    char c = 0;
    // Reads one byte at a time until a line break, and gives up when nothing arrives within 15 s
    // or the child closes its output.
    pollfd p{out[0], POLLIN, 0};
    while (line.find('\n') == std::string::npos && ::poll(&p, 1, 15000) > 0 && ::read(out[0], &c, 1) == 1) line += c;
    ::close(out[0]);
    // atoi gives 0 for an empty or non-numeric line, which the next check turns into an exception.
    port_ = std::atoi(line.c_str());
    if (port_ <= 0) throw std::runtime_error("test server did not start: " + args.at(0));
}

ScriptServer::~ScriptServer() {
    if (stdinFd_ >= 0) ::close(stdinFd_);
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
}

std::string TestBytes(std::size_t size, unsigned seed) {
    // The same size and seed always give the same bytes, so expected data can be regenerated
    // instead of stored.
    std::mt19937 gen(seed);
    std::string s(size, '\0');
    for (auto& c : s) c = static_cast<char>(gen() & 0xFF);
    return s;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    // Parent folders are created first; an existing file is truncated.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

FtpServerTest::FtpServerTest(std::vector<std::string> serverOptions) : serverOptions_(std::move(serverOptions)) {}

void FtpServerTest::SetUp() {
    std::vector<std::string> args{"ftp_server.py", Root().string()};
    args.insert(args.end(), serverOptions_.begin(), serverOptions_.end());
    server_ = std::make_unique<ScriptServer>(args);
    client_.Host = "127.0.0.1";
    client_.Port = server_->Port();
    client_.ReadTimeoutMs = 10000;
    logger_.LogLevel = logDebug;
    // Every message is kept with its sender and level; LogText and Logged read from log_.
    logger_.OnLog = [this](const void* sender, TLogLevel level, const std::u16string& msg) {
        senders_.push_back(sender);
        log_.push_back({level, Utf16ToUtf8(msg)});
    };
    conn_->SetLogger(&logger_);
    conn_->SetFtp(&client_);
}

void FtpServerTest::TearDown() {
    // Disconnect comes first so the session ends while the server still listens.
    conn_->Disconnect();
    server_.reset();
}

void FtpServerTest::ConnectClient(const std::string& user) {
    client_.Username = user;
    // An empty user logs in with an empty password; any named user uses "secret".
    client_.Password = user.empty() ? "" : "secret";
    ASSERT_TRUE(conn_->Connect(u"")) << LogText();
}

std::string FtpServerTest::LogText() const {
    std::string out;
    for (const auto& l : log_) {
        // W for warnings, E for error and above, D for debug, no mark for the rest.
        out += l.level == logWarn ? "W " : l.level >= logError ? "E " : l.level == logDebug ? "D " : "";
        out += l.text + "\n";
    }
    return out;
}

bool FtpServerTest::Logged(const std::string& text) const {
    for (const auto& l : log_)
        if (l.text == text) return true;
    return false;
}

}  // namespace kl::test
