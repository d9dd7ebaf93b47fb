// Where loomz-ftp takes the password from: --password (with a warning), the
// environment, ~/.netrc (only a private one), in that order.
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <sstream>

#include "ftp/tools/LoomzFtpPassword.h"
#include "ftp/tools/LoomzFtpTool.h"
#include "testing/FtpServerFixture.h"

namespace kl::test {
namespace {

using loomzftp::NetrcLookup;

// NetrcLookup scans netrc text for the entry of a host and, when a login is given, for the entry
// of that login. It fills in login and password, returns whether an entry was found, and falls
// back to the default entry.
TEST(Netrc, FindsTheEntryForTheHost) {
    const std::string netrc =
        "# my servers\n"
        "machine ftp.example.org login me password first\n"
        "machine 127.0.0.1\n  login user\n  password \"two words\" # quoted\n"
        "machine 127.0.0.1 login other password third\n"
        "macdef init\ncd /\nmachine hidden.example.org login h password h\n\n"
        "machine tabs.example.org\tlogin\tt\tpassword\tp\\ q\n"
        "default login anonymous password guest@\n";
    struct Case {
        std::string Host, Login;
        bool Found;
        std::string WantLogin, WantPassword;
    };
    // Host names match in any case, and without a login the first machine entry wins. A quoted
    // value keeps its blank, a backslash escapes one, and tabs separate tokens like blanks. A
    // macdef body, up to its blank line, holds no entries. A login that neither the host's entries
    // nor the default entry have finds nothing.
    const Case cases[] = {
        {"ftp.example.org", "", true, "me", "first"},
        {"FTP.Example.ORG", "me", true, "me", "first"},  // host names in any case
        {"127.0.0.1", "", true, "user", "two words"},    // the first entry for the host
        {"127.0.0.1", "other", true, "other", "third"},  // the one for the given login
        {"tabs.example.org", "", true, "t", "p q"},
        {"elsewhere.org", "", true, "anonymous", "guest@"},       // default
        {"hidden.example.org", "", true, "anonymous", "guest@"},  // inside a macdef: no entry
        {"127.0.0.1", "nobody", false, "", ""},                   // neither the host's nor default's login
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Host + " " + c.Login);
        std::string login, password;
        EXPECT_EQ(NetrcLookup(netrc, c.Host, c.Login, login, password), c.Found);
        if (!c.Found) continue;
        EXPECT_EQ(login, c.WantLogin);
        EXPECT_EQ(password, c.WantPassword);
    }
    std::string login, password;
    // No machine matches and there is no default entry, so nothing is found.
    EXPECT_FALSE(NetrcLookup("machine a login b password c\n", "x", "", login, password));
}

// Sets an environment variable (or removes it) for one scope.
class EnvVar {
public:
    // Saves the current value first so the destructor can put it back; an empty optional removes
    // the variable instead of setting it.
    EnvVar(const char* name, std::optional<std::string> value) : FName(name) {
        if (const char* old = std::getenv(name)) FOld = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~EnvVar() {
        if (FOld)
            ::setenv(FName, FOld->c_str(), 1);
        else
            ::unsetenv(FName);
    }

private:
    // Kept as a pointer, so the name passed in must outlive the object; the tests pass string
    // literals.
    const char* FName;
    std::optional<std::string> FOld;
};

// FtpServerTest supplies the plain FTP server, FServer, that every case lists.
class LoomzFtpPassword : public FtpServerTest {};

// The first source that has a password wins; a .netrc that others can read
// is ignored with a warning; --password works but warns.
TEST_F(LoomzFtpPassword, ComesFromTheFirstSourceThatHasOne) {
    TTempFolder home;
    // HOME points at an empty temporary folder, so ~/.netrc is the file each case writes and never
    // the real one.
    const EnvVar homeVar("HOME", home.Path().string());
    const std::string host = "127.0.0.1:" + std::to_string(FServer->Port());
    const std::string netrcWarning = "/.netrc is ignored: it must belong to you and no one else may read or write it";
    const std::string argvWarning = "warning: a password on the command line can be read by other users";
    struct Case {
        std::string Name;
        std::optional<std::string> Netrc;  // none: no file
        unsigned Mode;
        std::optional<std::string> Env;
        std::vector<std::string> Options;
        int Exit;
        std::vector<std::string> Says, SaysNot;
    };
    const std::vector<Case> cases{
        {"netrc gives user and password",
         "machine 127.0.0.1 login user password secret\n",
         0600,
         std::nullopt,
         {},
         0,
         {"as user\n"},
         {netrcWarning, argvWarning}},
        {"netrc default entry",
         "machine elsewhere login x password y\ndefault login user password secret\n",
         0600,
         std::nullopt,
         {"--user", "user"},
         0,
         {},
         {netrcWarning}},
        {"netrc readable by others",
         "machine 127.0.0.1 login user password secret\n",
         0644,
         std::nullopt,
         {"--user", "user"},
         1,
         {netrcWarning},
         {}},
        {"environment before netrc",
         "machine 127.0.0.1 login user password wrong\n",
         0600,
         "secret",
         {"--user", "user"},
         0,
         {},
         {netrcWarning}},
        {"command line before environment",
         std::nullopt,
         0,
         "wrong",
         {"--user", "user", "--password", "secret"},
         0,
         {argvWarning},
         {}},
        {"no source", std::nullopt, 0, std::nullopt, {"--user", "user"}, 1, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const fs::path netrc = home.Path() / ".netrc";
        // Each case starts with no .netrc, so a file left by the previous case cannot answer for
        // this one. The mode is set after writing, so 0644 or 0600 is exactly what the tool finds.
        fs::remove(netrc);
        if (c.Netrc) {
            WriteFile(netrc, *c.Netrc);
            ::chmod(netrc.c_str(), c.Mode);
        }
        // This lasts until the end of the iteration, so the next case sees the variable as it was
        // before.
        const EnvVar env("LOOMZ_FTP_PASSWORD", c.Env);
        std::vector<std::string> args = c.Options;
        for (const std::string& a : {std::string("ls"), host, std::string("/")}) args.push_back(a);
        std::ostringstream out, err;
        // Exit is 1 when no source has a password. The case with a .netrc others can read ends
        // there too, because that file is ignored and nothing else supplies a password.
        EXPECT_EQ(RunLoomzFtp(args, out, err, false), c.Exit) << err.str();
        for (const auto& text : c.Says) EXPECT_NE(err.str().find(text), std::string::npos) << text << err.str();
        for (const auto& text : c.SaysNot) EXPECT_EQ(err.str().find(text), std::string::npos) << text << err.str();
    }
}

}  // namespace
}  // namespace kl::test
