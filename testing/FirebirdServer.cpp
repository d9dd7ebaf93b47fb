/*
 * Builds and runs the private Firebird server behind TFirebirdServer. Shared() makes the one
 * instance on its first call and keeps a failure's reason instead of trying again. The constructor
 * checks the packaged program and security database, Prepare() lays out the root folder and sets
 * the SYSDBA password with isql-fb, and Start() forks the server with its own environment and
 * waits until its port accepts. Kill() and Stop() end the server's whole process group. Start()
 * may be called again afterwards and reuses FPort and the firebird.conf already written.
 */
#include "testing/FirebirdServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>
#include <vector>

#include "testing/LoopbackPorts.h"
#include "testing/ProgramRun.h"

namespace kl::test {
namespace fs = std::filesystem;

namespace {

constexpr const char* kProgram = "/usr/sbin/firebird";
// The packaged tree the root folder links into, and from which it copies intl/.
constexpr const char* kPackaged = "/usr/lib/x86_64-linux-gnu/firebird/3.0";
constexpr const char* kSecurity = "/var/lib/firebird/3.0/system/security3.fdb";

// The account the server runs as: "firebird" when we may switch to it,
// otherwise ourselves (then everything is ours anyway).
struct TAccount {
    // Switch becomes true only for root with a "firebird" account; the defaults are this process's
    // own ids.
    bool Switch = false;
    uid_t Uid = ::geteuid();
    gid_t Gid = ::getegid();
};

TAccount ServerAccount() {
    TAccount account;
    if (::geteuid() != 0) return account;
    // Root without a "firebird" account keeps Switch false, so the server then runs as root.
    if (const passwd* pw = ::getpwnam("firebird")) {
        account.Switch = true;
        account.Uid = pw->pw_uid;
        account.Gid = pw->pw_gid;
    }
    return account;
}

// Without a switch the files already belong to the server's account; a failed chown throws and so
// aborts Prepare().
void GiveTo(const fs::path& path, const TAccount& account) {
    if (!account.Switch) return;
    if (::chown(path.c_str(), account.Uid, account.Gid) != 0)
        throw std::runtime_error("Cannot hand " + path.string() + " to the firebird user");
}

// Empty unless Shared() failed; Unavailable() hands it out.
std::string& Reason() {
    static std::string reason;
    return reason;
}

}  // namespace

// `tried` makes setup happen once: after a failure every later call returns null at once, without
// a new attempt.
TFirebirdServer* TFirebirdServer::Shared() {
    static std::unique_ptr<TFirebirdServer> server;
    static bool tried = false;
    if (!tried) {
        tried = true;
        try {
            server.reset(new TFirebirdServer());
        } catch (const std::exception& e) {
            Reason() = std::string("The private Firebird server cannot run here (") + e.what() +
                       "); server tests skipped. scripts/install-deps installs firebird3.0-server.";
        }
    }
    return server.get();
}

const std::string& TFirebirdServer::Unavailable() { return Reason(); }

TFirebirdServer::TFirebirdServer() {
    if (::access(kProgram, X_OK) != 0) throw std::runtime_error(std::string(kProgram) + " is not installed");
    if (::access(kSecurity, R_OK) != 0) throw std::runtime_error(std::string(kSecurity) + " cannot be read");
    // Prepare() leaves a firebird.conf without a port; the loop below replaces it before each
    // start.
    Prepare();
    // The free port may be taken between our look and the server's bind.
    for (int attempt = 0; attempt < 5 && FPid <= 0; ++attempt) {
        // Each attempt takes a fresh port and rewrites the config, so the server binds the port
        // just chosen.
        FPort = FreeLoopbackPort();
        std::ofstream(FRoot.Path() / "firebird.conf")
            << "RemoteServicePort = " << FPort
            << "\nRemoteBindAddress = 127.0.0.1\nSecurityDatabase = " << (FRoot.Path() / "security3.fdb").string()
            << "\nServerMode = Super\n";
        try {
            Start();
        } catch (const std::exception&) {
            // Earlier failures are swallowed so that the loop tries again; the fifth leaves the
            // constructor, and Shared() records its message.
            if (attempt == 4) throw;
        }
    }
}

// Stop() does nothing when FPid is already -1, for example after Kill().
TFirebirdServer::~TFirebirdServer() { Stop(); }

void TFirebirdServer::Prepare() {
    const fs::path root = FRoot.Path();
    const TAccount account = ServerAccount();
    // Read and enter for everyone, so a server switched to "firebird" can reach the links and
    // files in a folder owned by root.
    fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    // Links, not copies: the packaged plugins, libraries and messages are only read.
    for (const char* link : {"plugins", "lib", "UDF", "firebird.msg"})
        fs::create_symlink(fs::path(kPackaged) / link, root / link);
    // intl/ holds a link into /etc: a real copy keeps the character sets
    // independent of the packaged configuration.
    fs::create_directory(root / "intl");
    for (const auto& entry : fs::directory_iterator(fs::path(kPackaged) / "intl"))
        fs::copy_file(fs::canonical(entry.path()), root / "intl" / entry.path().filename());
    fs::copy_file("/etc/firebird/3.0/plugins.conf", root / "plugins.conf");
    FData = root / "data";
    fs::create_directory(FData);
    fs::create_directory(root / "lock");
    fs::create_directory(root / "work");
    // The alias "kltest" names a file that does not exist yet.
    std::ofstream(root / "databases.conf") << "kltest = " << (FData / "kltest.fdb").string() << "\n";
    // A first, portless config that points the embedded isql-fb run below at the copied security
    // database; the constructor overwrites it.
    std::ofstream(root / "firebird.conf") << "SecurityDatabase = " << (root / "security3.fdb").string() << "\n";

    // A known SYSDBA password, set in the copy by the embedded engine: with
    // FIREBIRD pointing here, isql manages the users of this copy only.
    fs::copy_file(kSecurity, root / "security3.fdb");
    std::ofstream(root / "password.sql") << "CREATE OR ALTER USER SYSDBA PASSWORD '" << kPassword
                                         << "' USING PLUGIN Srp;\nCOMMIT;\n";
    // Runs in work/, so RunProgram's stdout.txt and stderr.txt land in the root folder, the parent
    // of work/.
    const TProgramRun run =
        RunProgram("/usr/bin/isql-fb",
                   {"-q", "-user", "SYSDBA", "-i", (root / "password.sql").string(), (root / "security3.fdb").string()},
                   root / "work", {"FIREBIRD=" + root.string(), "FIREBIRD_LOCK=" + (root / "lock").string()});
    if (run.Status != 0) throw std::runtime_error("isql-fb could not set the SYSDBA password: " + run.Err);

    // Only the lock files, the data folder and the security copy change owner, since those are
    // what the server writes; everything else stays ours and readable.
    for (const auto& entry : fs::recursive_directory_iterator(root / "lock")) GiveTo(entry.path(), account);
    for (const fs::path& path : {root / "lock", FData, root / "security3.fdb"}) GiveTo(path, account);
}

void TFirebirdServer::Start() {
    // A running server is left alone, so no second process is started.
    if (FPid > 0) return;
    const TAccount account = ServerAccount();
    const std::string root = FRoot.Path().string();
    const std::string log = root + "/server.log";
    // Everything the child needs is made before the fork: between fork and
    // exec only system calls are safe in a process with threads.
    std::vector<std::string> variables = {"FIREBIRD=" + root, "FIREBIRD_LOCK=" + root + "/lock",
                                          "PATH=/usr/sbin:/usr/bin:/sbin:/bin"};
    std::vector<char*> environment;
    // The pointers point into `variables`, which lives on this frame and so outlasts the execle in
    // the child.
    for (std::string& v : variables) environment.push_back(v.data());
    environment.push_back(nullptr);
    // Opened here: the server's account may not create files in the root folder.
    const int logFd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    const pid_t pid = ::fork();
    // In the child: first its own process group, so that kill(-pid) reaches the server and
    // anything it starts (the parent repeats setpgid, because either process may run first). Then
    // the groups are dropped and the gid set before the uid, since after setuid it could no longer
    // change. Exit 126 marks a failed setup step, 127 a failed exec.
    if (pid == 0) {
        ::setpgid(0, 0);
        if (account.Switch &&
            (::setgroups(0, nullptr) != 0 || ::setgid(account.Gid) != 0 || ::setuid(account.Uid) != 0))
            ::_exit(126);
        // The server goes with the test program, even when that one crashes.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::chdir(root.c_str()) != 0) ::_exit(126);
        // dup2 copies do not carry O_CLOEXEC, so the log survives the exec as stdout and stderr;
        // without it the server writes to the test's own streams.
        if (logFd >= 0) {
            ::dup2(logFd, 1);
            ::dup2(logFd, 2);
        }
        ::execle(kProgram, kProgram, static_cast<char*>(nullptr), environment.data());
        ::_exit(127);
    }
    // Closed in the parent whether or not the fork worked.
    if (logFd >= 0) ::close(logFd);
    if (pid < 0) throw std::runtime_error("Cannot fork the Firebird server");
    ::setpgid(pid, pid);
    // At most 400 characters of the server's log for the error message; an empty log adds nothing.
    const auto said = [&] {
        std::ifstream in(log);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return text.empty() ? std::string() : ": " + text.substr(0, 400);
    };
    // Polls every 50 ms. A server that exits early is reaped and reported with its wait status
    // instead of waiting out the full 10 s.
    for (int i = 0; i < 200; ++i) {  // 10 s at most
        if (AcceptsOnLoopback(FPort)) {
            // FPid is set only once the port accepts, so a failed start leaves it at -1 and the
            // constructor can try again.
            FPid = pid;
            return;
        }
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid)
            throw std::runtime_error("the server ended at start (wait status " + std::to_string(status) + ")" + said());
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(-pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    throw std::runtime_error("the server did not listen within 10 s" + said());
}

// Kills the whole group and reaps the server so no zombie stays; FPid -1 lets a later Start() run.
void TFirebirdServer::Kill() noexcept {
    if (FPid <= 0) return;
    ::kill(-FPid, SIGKILL);
    ::waitpid(FPid, nullptr, 0);
    FPid = -1;
}

// SIGTERM to the group, then up to 100 polls 50 ms apart; a server still running after that is
// finished with Kill().
void TFirebirdServer::Stop() noexcept {
    if (FPid <= 0) return;
    ::kill(-FPid, SIGTERM);
    for (int i = 0; i < 100; ++i) {  // a clean shutdown takes well under 5 s
        if (::waitpid(FPid, nullptr, WNOHANG) == FPid) {
            FPid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    Kill();
}

std::string TFirebirdServer::Path(const std::string& name) const {
    return "127.0.0.1/" + std::to_string(FPort) + ":" + (FData / name).string();
}

std::string TFirebirdServer::AliasPath() const { return "127.0.0.1/" + std::to_string(FPort) + ":kltest"; }

}  // namespace kl::test
