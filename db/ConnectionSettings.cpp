/*
 * Decides which database the programs open and with which login, and turns that choice into
 * Firebird connect parameters or a child process's environment. TakeConnectionOptions strips
 * --database and --user from the front of a command line. ResolveConnection fills each part from
 * those options, then from the environment, then from the settings file, which only fills fields
 * still empty. ApplyConnection and RequirePassword branch on IsServerDatabase: a local path keeps
 * the program's own login, while a server path takes the setting's user, role and password, asking
 * on the terminal when no password was given.
 */
#include "db/ConnectionSettings.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>

#include "common/KestError.h"
#include "common/StringList.h"

namespace kl {

namespace {

// A nonempty run of letters, digits, '_' and '-': "3050" and "fb-svc" pass, "" and "data.d" fail.
bool IsPortOrService(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text)
        if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '_' && c != '-') return false;
    return true;
}

// [Database] values of the settings file; Qt's ini files may quote them.
void ReadSettingsFile(const std::filesystem::path& file, TConnectionSetting& setting) {
    std::ifstream in(file);
    std::string line;
    bool inSection = false;
    while (std::getline(in, line)) {
        const std::string_view text = Trim(line);
        if (text.empty() || text[0] == ';' || text[0] == '#') continue;
        if (text.front() == '[') {
            // Any other section header ends [Database], so its keys are ignored until [Database]
            // appears again.
            inSection = text == "[Database]";
            continue;
        }
        const size_t eq = text.find('=');
        // A missing file reads no lines, so the loop ends at once and the setting is unchanged.
        if (!inSection || eq == std::string_view::npos) continue;
        const std::string_view name = Trim(text.substr(0, eq));
        std::string_view value = Trim(text.substr(eq + 1));
        // Strips one pair of surrounding double quotes; a value of a single '"' is kept as it is.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        // Only fields still empty after the options and environment are filled, so of repeated
        // keys the first nonempty one wins.
        if (name == "Database" && setting.Database.empty()) setting.Database = value;
        if (name == "User" && setting.User.empty()) setting.User = value;
        if (name == "Role" && setting.Role.empty()) setting.Role = value;
    }
}

std::string FromEnvironment(const TEnvironment& environment, const char* name) {
    // An empty std::function reads as every variable being unset.
    const char* value = environment ? environment(name) : nullptr;
    return value != nullptr ? std::string(value) : std::string();
}

}  // namespace

bool IsServerDatabase(std::string_view database) {
    for (std::string_view scheme : {"inet://", "inet4://", "inet6://"})
        if (database.substr(0, scheme.size()) == scheme) return true;
    const size_t colon = database.find(':');
    // No colon, or a colon at the start or end, means a local path.
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == database.size()) return false;
    const std::string_view host = database.substr(0, colon);
    const size_t slash = host.find('/');
    const std::string_view name = host.substr(0, slash);
    // "./a:b" gives the name "." and is local; "srv/3050:/db" gives the name "srv" and the port
    // "3050".
    if (name.empty() || name == "." || name == "..") return false;
    // "host/port": one slash with a port or service name after it; any other
    // slash before the colon makes it a local path.
    return slash == std::string_view::npos || IsPortOrService(host.substr(slash + 1));
}

bool TConnectionSetting::Server() const { return IsServerDatabase(Database); }

TEnvironment ProcessEnvironment() {
    return [](const char* name) { return static_cast<const char*>(std::getenv(name)); };
}

std::filesystem::path UserSettingsFile(const TEnvironment& environment) {
    std::filesystem::path base = FromEnvironment(environment, "XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME counts as unset; when HOME is unset too, the base is the relative
    // ".config".
    if (base.empty() || base.is_relative())
        base = std::filesystem::path(FromEnvironment(environment, "HOME")) / ".config";
    return base / "KestLoomz" / "KestLoomz.conf";
}

// Stops at the first argument that is not a connection option, so options after an operand stay in
// the returned rest; a repeated option overwrites the earlier value.
std::vector<std::string> TakeConnectionOptions(const std::vector<std::string>& args, TConnectionOptions& options) {
    size_t i = 0;
    for (; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::string* target = nullptr;
        std::string name;
        for (const auto& [option, field] :
             {std::pair<const char*, std::string*>{"--database", &options.Database}, {"--user", &options.User}}) {
            // Only the exact option or the option followed by '=' matches, so "--databases" ends
            // the scan.
            if (arg == option || arg.rfind(std::string(option) + "=", 0) == 0) {
                target = field;
                name = option;
            }
        }
        // Checked before the break, so any argument starting with --password throws, even one that
        // would otherwise end the options.
        if (arg.rfind("--password", 0) == 0)
            throw EKestError(
                "A password is never given on the command line (others can read it there); "
                "set ISC_PASSWORD or let the program ask.");
        if (target == nullptr) break;
        std::string value;
        // "--user=bob" takes "bob"; "--user=" gives an empty value and throws.
        if (arg.size() > name.size()) {
            value = arg.substr(name.size() + 1);
        } else if (i + 1 < args.size()) {
            // The separate form takes the next argument whatever it is; at the end of args the
            // value stays empty and throws.
            value = args[++i];
        }
        if (value.empty()) throw EKestError("The option " + name + " needs a value.");
        *target = value;
    }
    // For {"--user", "bob", "in.rtf"}, i stops at 2 and {"in.rtf"} is returned.
    return {args.begin() + static_cast<std::ptrdiff_t>(i), args.end()};
}

TConnectionSetting ResolveConnection(const TConnectionOptions& options, const TEnvironment& environment,
                                     const std::filesystem::path& settingsFile) {
    TConnectionSetting setting;
    setting.Database =
        !options.Database.empty() ? options.Database : FromEnvironment(environment, "KESTLOOMZ_DATABASE");
    setting.User = !options.User.empty() ? options.User : FromEnvironment(environment, "ISC_USER");
    // The password comes only from the environment; the settings file can still supply Role.
    setting.Password = FromEnvironment(environment, "ISC_PASSWORD");
    setting.Role = FromEnvironment(environment, "KESTLOOMZ_ROLE");
    if (!settingsFile.empty()) ReadSettingsFile(settingsFile, setting);
    return setting;
}

TFbConnectParams ApplyConnection(const TConnectionSetting& setting, TFbConnectParams defaults) {
    TFbConnectParams params = std::move(defaults);
    // A local path, including an empty Database, keeps the defaults' provider, user, password and
    // role.
    if (!setting.Server()) {
        // An embedded file keeps the program's own login: the engine checks
        // no password, but it does check rights, and a server account's
        // name from ISC_USER has none in a file made by kl-createdb.
        if (!setting.Database.empty()) params.Database = setting.Database;
        return params;
    }
    params.Provider = TFbProvider::fpServer;
    params.Database = setting.Database;
    // Always replaced, even with an empty value, so the default password never reaches a server.
    params.Password = setting.Password;
    if (!setting.User.empty()) params.User = setting.User;
    if (!setting.Role.empty()) params.Role = setting.Role;
    return params;
}

std::vector<std::pair<std::string, std::string>> ConnectionEnvironment(const TConnectionSetting& setting) {
    std::vector<std::pair<std::string, std::string>> environment;
    // The names match those ResolveConnection reads, so a child process resolves the same setting,
    // and the password travels in the environment rather than on a command line.
    if (!setting.Database.empty()) environment.emplace_back("KESTLOOMZ_DATABASE", setting.Database);
    if (!setting.User.empty()) environment.emplace_back("ISC_USER", setting.User);
    if (!setting.Password.empty()) environment.emplace_back("ISC_PASSWORD", setting.Password);
    if (!setting.Role.empty()) environment.emplace_back("KESTLOOMZ_ROLE", setting.Role);
    return environment;
}

std::string AskPasswordOnTerminal(const std::string& prompt) {
    // The prompt uses the terminal directly, so it still works when stdin and stdout are
    // redirected.
    const int fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return {};
    termios saved{};
    // When tcgetattr fails, the fd is no terminal: echo is not touched and nothing is restored
    // later.
    const bool terminal = ::tcgetattr(fd, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    std::string password;
    if (::write(fd, prompt.data(), prompt.size()) >= 0) {
        // Reads one byte at a time until a newline, end of input or 1024 bytes; the newline is not
        // kept.
        char c = 0;
        while (::read(fd, &c, 1) == 1 && c != '\n' && password.size() < 1024) password += c;
        // With echo off, the user's Enter printed no line break, so one is written here.
        [[maybe_unused]] const auto written = ::write(fd, "\n", 1);
    }
    if (terminal) ::tcsetattr(fd, TCSAFLUSH, &saved);
    ::close(fd);
    return password;
}

void RequirePassword(TConnectionSetting& setting) {
    // Only server logins need a password, and one already taken from ISC_PASSWORD is kept without
    // asking.
    if (!setting.Server() || !setting.Password.empty()) return;
    setting.Password =
        AskPasswordOnTerminal("Password for " + (setting.User.empty() ? std::string("SYSDBA") : setting.User) + " on " +
                              setting.Database + ": ");
    if (setting.Password.empty())
        throw EKestError("No password for the server database " + setting.Database +
                         ": set ISC_PASSWORD in the environment (never on the command line).");
}

std::string ConnectFailureText(const std::string& database, const std::string& firebirdText) {
    // Firebird's status has one line per entry, the later ones starting with
    // "-"; the user gets them as one line.
    std::string joined;
    size_t start = 0;
    // Using <= lets text that ends in a newline run one last, empty part, which is then dropped.
    while (start <= firebirdText.size()) {
        size_t end = firebirdText.find('\n', start);
        if (end == std::string::npos) end = firebirdText.size();
        std::string_view part = Trim(std::string_view(firebirdText).substr(start, end - start));
        if (!part.empty() && part.front() == '-') part.remove_prefix(1);
        // "I/O error\n-file not found" joins to "I/O error; file not found".
        if (!part.empty()) joined += (joined.empty() ? "" : "; ") + std::string(part);
        start = end + 1;
    }
    return "Cannot open the project database " + database + ": " + joined;
}

}  // namespace kl
