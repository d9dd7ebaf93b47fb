/*
 * Runs vsftpd as a child process for tests. The constructor opens the served folder to others,
 * then tries up to five free loopback ports. Each try writes a configuration file into the private
 * config folder, forks and execs the server, and polls the port until it accepts connections. The
 * server gets its own process group, so Stop can signal the whole group and take its
 * per-connection children down with it. The destructor calls Stop, and LogText reads back the log
 * file the server writes beside its configuration.
 */
#include "testing/VsftpdServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "testing/LoopbackPorts.h"

namespace kl::test {
namespace {

constexpr const char* kProgram = "/usr/sbin/vsftpd";

}  // namespace

// X_OK only asks whether this process may execute the file; nothing is started.
bool VsftpdServer::Available() { return ::access(kProgram, X_OK) == 0; }

VsftpdServer::VsftpdServer(const std::filesystem::path& root, const std::filesystem::path& tlsCert,
                           const std::filesystem::path& tlsKey)
    : FRoot(root), FTlsCert(tlsCert), FTlsKey(tlsKey) {
    // vsftpd lists folders with fewer rights than it writes them: the private
    // temporary folder must be readable to others.
    std::filesystem::permissions(root, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                           std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                           std::filesystem::perms::others_exec);
    // The free port may be taken between our look and the server's bind: try a few.
    for (int attempt = 0; attempt < 5; ++attempt)
        if (TryStart(FreeLoopbackPort())) return;
    throw std::runtime_error("vsftpd did not start");
}

VsftpdServer::~VsftpdServer() { Stop(); }

bool VsftpdServer::TryStart(int port) {
    // Each try truncates and rewrites the whole file, so no port from an earlier try is left in
    // it.
    const auto conf = FConfig.Path() / "vsftpd.conf";
    std::ofstream(conf) << "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\nlisten_port=" << port
                        << "\nbackground=NO\nrun_as_launching_user=YES\nanonymous_enable=YES\nlocal_enable=NO\n"
                           "no_anon_password=YES\nwrite_enable=YES\nanon_upload_enable=YES\n"
                           "anon_mkdir_write_enable=YES\nanon_other_write_enable=YES\nanon_umask=022\n"
                           "anon_root="
                        << FRoot.string()
                        << "\nallow_writeable_chroot=YES\nseccomp_sandbox=NO\nutf8_filesystem=YES\n"
                           "pasv_enable=YES\nport_enable=YES\nconnect_from_port_20=NO\n"
                           "secure_chroot_dir="
                        << FConfig.Path().string()
                        << "\nxferlog_enable=YES\nxferlog_std_format=NO\nlog_ftp_protocol=YES\nvsftpd_log_file="
                        << (FConfig.Path() / "vsftpd.log").string() << "\n";
    // The TLS settings are appended only when a certificate path was given.
    if (!FTlsCert.empty())
        std::ofstream(conf, std::ios::app)
            << "ssl_enable=YES\nallow_anon_ssl=YES\nforce_anon_logins_ssl=YES\nforce_anon_data_ssl=YES\n"
               "require_ssl_reuse=YES\nssl_ciphers=HIGH\nrsa_cert_file="
            << FTlsCert.string() << "\nrsa_private_key_file=" << FTlsKey.string() << "\n";
    // In the child (pid 0) execl replaces the process; _exit(127) runs only if execl fails, and it
    // skips the parent's atexit handlers and stream flushes.
    FPid = ::fork();
    if (FPid == 0) {
        ::setpgid(0, 0);  // its per-connection children go with it
        const std::string c = conf.string();
        ::execl(kProgram, kProgram, c.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (FPid < 0) return false;
    ::setpgid(FPid, FPid);
    for (int i = 0; i < 200; ++i) {  // a generous runaway guard: 10 s
        if (AcceptsOnLoopback(port)) {
            FPort = port;
            return true;
        }
        int status = 0;
        // A server that has exited is reaped here, so FPid is cleared and Stop will not signal a
        // pid that is gone.
        if (::waitpid(FPid, &status, WNOHANG) == FPid) {  // could not bind: try another port
            FPid = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // A server that neither accepts nor exits within the polls is killed before the next port is
    // tried.
    Stop();
    return false;
}

void VsftpdServer::Stop() noexcept {
    // FPid is -1 before a start and after a stop, so repeated calls do nothing.
    if (FPid <= 0) return;
    ::kill(-FPid, SIGTERM);
    int status = 0;
    ::waitpid(FPid, &status, 0);
    FPid = -1;
}

std::string VsftpdServer::LogText() const {
    // If the log does not exist yet, nothing is copied and the result is an empty string.
    std::ifstream in(FConfig.Path() / "vsftpd.log");
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace kl::test
