// A private Firebird server for the tests of the shared project database:
// Debian's /usr/sbin/firebird started in the foreground (as the user
// "firebird" when the tests run as root) on a free loopback port, with
// FIREBIRD pointing at a root folder of its own. That folder holds links to
// the packaged plugins, a copy of intl/, its own firebird.conf (the port,
// loopback only, its own security database), a databases.conf with the
// alias "kltest", a copy of the packaged security database whose SYSDBA
// password was set to kPassword before the start, a lock folder and a
// database folder the server owns. The system's own security database and
// configuration are only ever read (the security database copied).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>

#include "testing/TempFolder.h"

namespace kl::test {

class TFirebirdServer {
public:
    // The SYSDBA password of the private security database.
    static constexpr const char* kPassword = "kl-server-test";

    // The one server of this test program, started on first use and stopped
    // when the program ends; null when it cannot run here (Unavailable() says
    // why, and the server tests skip with that message).
    static TFirebirdServer* Shared();
    [[nodiscard]] static const std::string& Unavailable();

    ~TFirebirdServer();
    TFirebirdServer(const TFirebirdServer&) = delete;
    TFirebirdServer& operator=(const TFirebirdServer&) = delete;

    [[nodiscard]] int Port() const { return FPort; }
    // "127.0.0.1/<port>:<database folder>/<name>", the server path of a
    // database file in the folder the server owns.
    [[nodiscard]] std::string Path(const std::string& name) const;
    // "127.0.0.1/<port>:kltest": the alias (its file starts missing).
    [[nodiscard]] std::string AliasPath() const;
    [[nodiscard]] const std::filesystem::path& DatabaseFolder() const { return FData; }

    // Ends the server at once (SIGKILL), as a crash or a pulled cable would.
    void Kill() noexcept;
    // Starts it again on the same port; throws std::runtime_error when it
    // does not come up.
    void Start();

private:
    TFirebirdServer();
    void Prepare();
    void Stop() noexcept;

    TTempFolder FRoot;
    std::filesystem::path FData;
    pid_t FPid = -1;
    int FPort = 0;
};

}  // namespace kl::test
