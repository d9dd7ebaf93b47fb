// A real vsftpd on 127.0.0.1 for the FTP tests: started by the test in the
// foreground with a configuration file of ours on a free loopback port, and
// stopped with the object. It serves anonymous users with every write
// permission and runs as the launching user without a chroot, so its paths
// are the real ones (RemoteRoot()).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "testing/TempFolder.h"

namespace kl::test {

class VsftpdServer {
public:
    // Whether the vsftpd program is installed (scripts/install-deps does).
    [[nodiscard]] static bool Available();
    // The message a test skips with when it is not.
    static constexpr const char* kMissing = "vsftpd is not installed (scripts/install-deps installs it); skipped";

    // Serves `root`; throws std::runtime_error when the server does not come up.
    // With `tlsCert` and `tlsKey` (PEM files) it serves FTPS only (explicit
    // TLS required for the login and the data, TLS sessions reused on the
    // data connections: require_ssl_reuse).
    explicit VsftpdServer(const std::filesystem::path& root, const std::filesystem::path& tlsCert = {},
                          const std::filesystem::path& tlsKey = {});
    ~VsftpdServer();
    VsftpdServer(const VsftpdServer&) = delete;
    VsftpdServer& operator=(const VsftpdServer&) = delete;

    [[nodiscard]] int Port() const { return FPort; }
    // The folder the server shows after login, which is `root`.
    [[nodiscard]] std::string RemoteRoot() const { return FRoot.string(); }
    // The server's protocol log so far (every command and reply).
    [[nodiscard]] std::string LogText() const;

private:
    bool TryStart(int port);
    void Stop() noexcept;

    std::filesystem::path FRoot, FTlsCert, FTlsKey;
    TTempFolder FConfig;
    pid_t FPid = -1;
    int FPort = 0;
};

}  // namespace kl::test
