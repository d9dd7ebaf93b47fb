/*
 * Tests how connection settings are found and turned into Firebird connect parameters. It covers
 * which database strings name a server, the precedence of command line, environment and settings
 * file, which command lines are refused, and how a setting is applied to the program's defaults.
 * Env builds a fake environment lookup from a map.
 */
#include <gtest/gtest.h>

#include <map>

#include "common/KestError.h"
#include "db/ConnectionSettings.h"
#include "testing/TempFolder.h"

namespace kl {
namespace {

// The map is held by a shared_ptr, so copies of the lookup share it and the c_str pointers it
// returns stay valid while any copy lives.
TEnvironment Env(std::map<std::string, std::string> values) {
    auto shared = std::make_shared<std::map<std::string, std::string>>(std::move(values));
    return [shared](const char* name) -> const char* {
        const auto it = shared->find(name);
        return it == shared->end() ? nullptr : it->second.c_str();
    };
}

TEST(ConnectionSettings, ServerFormsAndLocalPaths) {
    static const struct {
        const char* database;
        bool server;
    } kCases[] = {
        {"dbhost:/srv/kl/site.fdb", true},
        {"dbhost/3051:/srv/kl/site.fdb", true},
        {"dbhost:site", true},
        {"dbhost/gds_db:site", true},
        {"inet://dbhost:3051/srv/kl.fdb", true},
        {"127.0.0.1/40000:kltest", true},
        {"../db/KestLoomz.gdb", false},
        {"/srv/kl/site.fdb", false},
        {"db/sub.d:y.fdb", false},
        {"./a:b.fdb", false},
        {"a/b/c:d", false},
        {"", false},
        {"dbhost:", false},
        {":/path", false},
    };
    // Each case pairs a database string with whether IsServerDatabase must take it as a server.
    // The local cases include paths that contain a colon, and strings with nothing on one side of
    // the colon.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.database);
        EXPECT_EQ(IsServerDatabase(c.database), c.server);
    }
}

TEST(ConnectionSettings, CommandLineThenEnvironmentThenSettingsFile) {
    test::TTempFolder dir;
    // A Database key also appears in a General section, but only the one in the Database section
    // counts, and its quotes are removed.
    const std::string file = dir.Write("KestLoomz/KestLoomz.conf",
                                       "[General]\nDatabase=wrong:section\n[Database]\nDatabase=\"filehost:site\"\n"
                                       "User=fileuser\nRole=EDITOR\nPassword=never-read\n");
    TConnectionOptions options;
    TConnectionSetting s = ResolveConnection(options, Env({}), file);
    EXPECT_EQ(s.Database, "filehost:site");
    EXPECT_EQ(s.User, "fileuser");
    EXPECT_EQ(s.Role, "EDITOR");
    EXPECT_EQ(s.Password, "") << "a password never comes from the settings file";

    // Environment values override the file, and ISC_PASSWORD supplies the password.
    s = ResolveConnection(
        options, Env({{"KESTLOOMZ_DATABASE", "envhost:site"}, {"ISC_USER", "envuser"}, {"ISC_PASSWORD", "pw"}}), file);
    EXPECT_EQ(s.Database, "envhost:site");
    EXPECT_EQ(s.User, "envuser");
    EXPECT_EQ(s.Password, "pw");

    // Both the separate-value form and the = form are taken out into options, and the other
    // arguments come back in their order.
    const std::vector<std::string> rest =
        TakeConnectionOptions({"--database", "cmdhost:site", "--user=cmduser", "-5", "/out"}, options);
    EXPECT_EQ(rest, (std::vector<std::string>{"-5", "/out"}));
    // Command-line values override the environment.
    s = ResolveConnection(options, Env({{"KESTLOOMZ_DATABASE", "envhost:site"}, {"ISC_USER", "envuser"}}), file);
    EXPECT_EQ(s.Database, "cmdhost:site");
    EXPECT_EQ(s.User, "cmduser");

    // Nothing anywhere (a missing settings file too): the embedded default.
    s = ResolveConnection({}, Env({}), dir.Path() / "missing.conf");
    EXPECT_EQ(s.Database, "");
    // UserSettingsFile uses XDG_CONFIG_HOME when it is set, and HOME/.config otherwise.
    EXPECT_EQ(UserSettingsFile(Env({{"HOME", "/home/u"}})), "/home/u/.config/KestLoomz/KestLoomz.conf");
    EXPECT_EQ(UserSettingsFile(Env({{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "/cfg"}})),
              "/cfg/KestLoomz/KestLoomz.conf");
}

TEST(ConnectionSettings, RefusedCommandLines) {
    // Each line is refused: a password given on the command line in either form, an option with no
    // value, and an option with an empty value.
    static const std::vector<std::string> kCases[] = {
        {"--password", "secret", "1", "/out"}, {"--password=secret", "1", "/out"}, {"--database"}, {"--user=", "1"}};
    for (const auto& args : kCases) {
        SCOPED_TRACE(args.front());
        TConnectionOptions options;
        EXPECT_THROW((void)TakeConnectionOptions(args, options), EKestError);
    }
}

TEST(ConnectionSettings, AppliedToTheProgramsDefaults) {
    TFbConnectParams defaults;
    defaults.Database = "../db/KestLoomz.gdb";
    defaults.CharSet = "WIN1252";

    // Nothing set, or a server login in the environment: the embedded file
    // with exactly the program's own settings.
    for (const TConnectionSetting& setting :
         {TConnectionSetting{}, TConnectionSetting{"", "anna", "pw", "KL_EDITOR"}}) {
        // With no database named, the setting's user, password and role are ignored in favour of
        // the program's own login.
        const TFbConnectParams p = ApplyConnection(setting, defaults);
        EXPECT_EQ(p.Database, defaults.Database);
        EXPECT_EQ(p.User, "SYSDBA");
        EXPECT_EQ(p.Password, "plumbhorn");
        EXPECT_EQ(p.Role, "");
        EXPECT_EQ(p.Provider, TFbProvider::fpEmbedded);
    }
    // A local path replaces the default file.
    EXPECT_EQ(ApplyConnection({"/srv/other.gdb", "anna", "", ""}, defaults).Database, "/srv/other.gdb");

    // A server database gets the server provider and the setting's user and role, and keeps the
    // default character set.
    const TFbConnectParams p = ApplyConnection({"dbhost/3051:site", "anna", "", "KL_EDITOR"}, defaults);
    EXPECT_EQ(p.Provider, TFbProvider::fpServer);
    EXPECT_EQ(p.Database, "dbhost/3051:site");
    EXPECT_EQ(p.User, "anna");
    EXPECT_EQ(p.Password, "") << "a server never gets the built-in password";
    EXPECT_EQ(p.Role, "KL_EDITOR");
    EXPECT_EQ(p.CharSet, "WIN1252");

    // ConnectionEnvironment gives the variables that pass a setting on. An empty role adds no
    // variable.
    const auto env = ConnectionEnvironment({"dbhost/3051:site", "anna", "pw", ""});
    EXPECT_EQ(env, (std::vector<std::pair<std::string, std::string>>{
                       {"KESTLOOMZ_DATABASE", "dbhost/3051:site"}, {"ISC_USER", "anna"}, {"ISC_PASSWORD", "pw"}}));
    // Firebird's continuation lines, which start with a dash, are joined with "; " after the
    // database name.
    EXPECT_EQ(ConnectFailureText("h:x", "Unable to complete network request to host \"h\".\n-Failed to establish"),
              "Cannot open the project database h:x: Unable to complete network request to host \"h\".; Failed to "
              "establish");
}

}  // namespace
}  // namespace kl
