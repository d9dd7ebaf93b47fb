// Where the project database is and who connects to it: the one setting that
// the editor, the builder and the tools share.
//
// The database is either the embedded file (the default: ../db/KestLoomz.gdb
// opened by the engine inside the program, as a single user works) or a
// database on a Firebird server, named in Firebird's own forms:
// "host:/path", "host/port:/path", "host:alias", "host/port:alias" or
// "inet://host:port/path". Each part is taken from the first source that
// has it: the command line (--database, --user), the environment
// (KESTLOOMZ_DATABASE, ISC_USER, ISC_PASSWORD, KESTLOOMZ_ROLE), then the
// per-user settings file (section [Database], keys Database, User, Role).
// A password never comes from a command line or the settings file.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/firebird/FbDatabase.h"

namespace kl {

struct TConnectionSetting {
    std::string Database;  // empty: the program's embedded database file
    std::string User;      // empty: the program's default user
    std::string Password;  // empty: none given (a server will refuse the login)
    std::string Role;      // empty: no role

    // True when Database names a database on a server.
    [[nodiscard]] bool Server() const;
};

// True for Firebird's server forms above; false for a local file path
// (absolute or relative, also one holding ":" after a "/").
[[nodiscard]] bool IsServerDatabase(std::string_view database);

// Reads an environment variable; null when unset. Tests give their own.
using TEnvironment = std::function<const char*(const char* name)>;
[[nodiscard]] TEnvironment ProcessEnvironment();

// The per-user settings file: $XDG_CONFIG_HOME (or ~/.config) +
// "/KestLoomz/KestLoomz.conf". Read only; the user or the editor writes it.
[[nodiscard]] std::filesystem::path UserSettingsFile(const TEnvironment& environment);

// The connection options of a command line.
struct TConnectionOptions {
    std::string Database;
    std::string User;
};

// Takes "--database X" and "--user X" (also "--database=X") from the front
// of `args` and returns the rest. A password option, a missing value or an
// empty one throws EKestError with a message for the user.
[[nodiscard]] std::vector<std::string> TakeConnectionOptions(const std::vector<std::string>& args,
                                                             TConnectionOptions& options);

// The setting from the three sources in their order. A settings file that is
// missing or unreadable counts as empty.
[[nodiscard]] TConnectionSetting ResolveConnection(const TConnectionOptions& options, const TEnvironment& environment,
                                                   const std::filesystem::path& settingsFile);

// The program's connection parameters with the setting applied: `defaults`
// are the program's own (embedded file, user, password, character set). A
// server database switches to the network provider with the setting's
// user, role and password (never the built-in password); a local file only
// replaces the path and keeps the program's own login.
[[nodiscard]] TFbConnectParams ApplyConnection(const TConnectionSetting& setting, TFbConnectParams defaults);

// The environment a program started by this one needs to reach the same
// database as the same user (names and values; empty parts are left out).
[[nodiscard]] std::vector<std::pair<std::string, std::string>> ConnectionEnvironment(const TConnectionSetting& setting);

// Asks for a password on the controlling terminal without echo; empty when
// there is no terminal (a program started without one) or nothing was typed.
[[nodiscard]] std::string AskPasswordOnTerminal(const std::string& prompt);

// Fills in a missing password of a server login from the terminal. Throws
// EKestError telling how to give one when there is none.
void RequirePassword(TConnectionSetting& setting);

// A Firebird failure at connect turned into one line for the user, naming
// the database: the login, an unreachable server, a missing database.
[[nodiscard]] std::string ConnectFailureText(const std::string& database, const std::string& firebirdText);

}  // namespace kl
