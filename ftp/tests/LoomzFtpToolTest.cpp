/*
 * Tests the loomz-ftp command-line tool end to end against a local FTP server fixture, and where
 * installed a vsftpd peer too. The LoomzFtp fixture runs the tool with captured standard output
 * and error streams, then checks exit status, the files the server holds, the messages and the
 * final summary line. Run replaces each "HOST" argument with the fixture server's address. RunOn
 * and ForEachPeer repeat one test body on every available server, each on its own folder. The
 * derived fixtures only change the server's start options: one writes a command log so STOR
 * commands can be counted, the other passes --deny for one folder.
 */
#include <algorithm>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>

#include "ftp/tests/LoomzFtpPeers.h"
#include "ftp/tools/LoomzFtpTool.h"
#include "testing/FtpServerFixture.h"
#include "testing/VsftpdServer.h"

namespace kl::test {
namespace {

// The names in `dir`, sorted.
std::vector<std::string> NamesIn(const fs::path& dir) {
    // directory_iterator gives no fixed order, so the names are sorted to make the comparison
    // stable; only direct entries are listed, not nested ones.
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// Fixture shared by the tests below; FServer, Root(), Local() and FServerOptions come from
// FtpServerTest.
class LoomzFtp : public FtpServerTest {
protected:
    // Clears both streams first, so each call's assertions see only that call's output.
    int Run(std::vector<std::string> args) {
        FOut.str("");
        FErr.str("");
        for (auto& a : args)
            if (a == "HOST") a = "127.0.0.1:" + std::to_string(FServer->Port());
        return RunLoomzFtp(args, FOut, FErr, false);
    }
    // Unlike Run, this does not clear the streams or replace "HOST" here; the peer and the
    // arguments go to RunLoomzFtpOn as they are.
    int RunOn(const FtpPeer& peer, const std::vector<std::string>& args) {
        return RunLoomzFtpOn(peer, args, FOut, FErr);
    }
    // Runs `test` against the fixture's pyftpdlib and, where it is
    // installed, vsftpd (each on an empty folder of its own).
    template <typename F>
    void ForEachPeer(F test) {
        // The pyftpdlib peer: its root folder, its address, login options and a reader for the
        // command log that LoomzFtpMirror makes the server write.
        const FtpPeer py{"pyftpdlib",
                         Root(),
                         "127.0.0.1:" + std::to_string(FServer->Port()),
                         "",
                         {"--user", "user", "--password", "secret"},
                         [this] { return ReadFile(FServerLog.Path() / "commands.log"); }};
        // Qualified so the call reaches the free function; an unqualified name would find this
        // member template again.
        kl::test::ForEachPeer(py, test);
    }
    // FOut gets what the tool prints as results (ls listings, usage), FErr its progress, error and
    // summary lines.
    std::ostringstream FOut, FErr;
    // Holds the server's commands.log when the server was started with --log.
    TTempFolder FServerLog;
};

class LoomzFtpMirror : public LoomzFtp {
protected:
    // Makes the fixture's server log every command, so Stored can count uploads from the server's
    // side.
    LoomzFtpMirror() { FServerOptions = {"--log", (FServerLog.Path() / "commands.log").string()}; }
};

// STOR commands in a server's log (pyftpdlib: "<- STOR x", vsftpd: "STOR x" quoted).
std::size_t Stored(const std::string& log) { return Count(log, "<- STOR ") + Count(log, "\"STOR "); }

// mirror makes the remote folder (made when missing) hold the local one:
// only what changed goes, nothing when nothing changed (as the server's own
// log shows), --dry-run changes nothing, --delete removes what is gone.
TEST_F(LoomzFtpMirror, SendsOnlyWhatChanged) {
    // The expected first summary reports 17 bytes: 11 for index.html, 1 for b.html, 4 for d.css
    // and 1 for the token.
    ForEachPeer([&](const FtpPeer& peer) {
        TTempFolder local;
        local.Write("site/index.html", "<p>home</p>");
        local.Write("site/a/b.html", "b");
        local.Write("site/a/c/d.css", "d {}");
        local.Write("site/.well-known/token", "t");
        // www/site does not exist on the server yet, so this first run also exercises the making
        // of the remote folder, here on three connections.
        ASSERT_EQ(RunOn(peer, {"mirror", local / "site", "HOST", "ROOT/www/site", "--parallel", "3"}), 0) << FErr.str();
        EXPECT_EQ(Tree(peer.Root / "www/site"), Tree(local.Path() / "site"));
        EXPECT_NE(FErr.str().find("\n4 files sent, 0 skipped, 0 failed, 17 bytes, "), std::string::npos) << FErr.str();

        // Files that exist only remotely, for --delete to find; gone/ is a whole folder with no
        // local counterpart.
        WriteFile(peer.Root / "www/site/extra.txt", "only remote");
        WriteFile(peer.Root / "www/site/gone/x.txt", "only remote");
        // b.html grows from 1 to 10 bytes, so a size comparison alone already marks it as changed.
        local.Write("site/a/b.html", "b, changed");
        local.Write("site/e.html", "new");
        // Upload count before the dry run, the baseline for the checks that follow.
        const std::size_t stored = Stored(peer.ServerLog());
        // Global options placed before the command name.
        ASSERT_EQ(RunOn(peer, {"--dry-run", "--delete", "mirror", local / "site", "HOST", "ROOT/www/site"}), 0)
            << FErr.str();
        for (const char* line : {"Would upload a/b.html\n", "Would upload e.html\n", "Would delete extra.txt\n",
                                 "Would delete gone/x.txt\n", "Would remove folder gone/\n"}) {
            EXPECT_NE(FErr.str().find(line), std::string::npos) << line << FErr.str();
        }
        // An unchanged file must not even be reported as a would-be upload.
        EXPECT_EQ(FErr.str().find("Would upload index.html"), std::string::npos) << FErr.str();
        EXPECT_EQ(ReadFile(peer.Root / "www/site/a/b.html"), "b");
        EXPECT_TRUE(fs::exists(peer.Root / "www/site/extra.txt"));
        // A dry run sends nothing: the server logged no further STOR.
        EXPECT_EQ(Stored(peer.ServerLog()), stored);

        ASSERT_EQ(RunOn(peer, {"mirror", local / "site", "HOST", "ROOT/www/site"}), 0) << FErr.str();
        // Exactly two uploads, b.html and e.html.
        EXPECT_EQ(Stored(peer.ServerLog()), stored + 2);
        EXPECT_EQ(ReadFile(peer.Root / "www/site/a/b.html"), "b, changed");
        EXPECT_TRUE(fs::exists(peer.Root / "www/site/extra.txt"));  // never without --delete

        ASSERT_EQ(RunOn(peer, {"mirror", "--delete", local / "site", "HOST", "ROOT/www/site"}), 0) << FErr.str();
        EXPECT_EQ(Stored(peer.ServerLog()), stored + 2);  // nothing changed, nothing sent
        // The five skipped files are index.html, a/b.html, a/c/d.css, the token and e.html.
        EXPECT_NE(FErr.str().find("\n0 files sent, 5 skipped, 0 failed, 0 bytes, "), std::string::npos) << FErr.str();
        // extra.txt and the folder gone/ were removed, so the remote tree equals the local one
        // again.
        EXPECT_EQ(Tree(peer.Root / "www/site"), Tree(local.Path() / "site"));
    });
}

// Names are bytes: Windows-1252 names (not UTF-8) and UTF-8 names go up and
// come back byte for byte.
TEST_F(LoomzFtp, AnyFileNameArrivesAsItIs) {
    ForEachPeer([&](const FtpPeer& peer) {
        TTempFolder local;
        // The escapes are raw bytes, written into the names just as they are.
        local.Write("site/fotos_\xe9t\xe9/caf\xe9.txt", "cp1252 in a cp1252 folder");
        local.Write("site/caf\xe9.txt", "cp1252");
        local.Write(
            "site/Gr\xc3\xbc\xc3\x9f"
            "e/\xe2\x82\xac.txt",
            "utf-8");
        // One name holds both a byte that is not UTF-8 and a valid UTF-8 sequence.
        local.Write("site/mixed \xe9 \xc3\xa9.txt", "both");
        // put uploads into the peer's root; the get below downloads the same folder into
        // local/back.
        ASSERT_EQ(RunOn(peer, {"put", "HOST", "ROOT", local / "site"}), 0) << FErr.str();
        EXPECT_EQ(Tree(peer.Root / "site"), Tree(local.Path() / "site"));

        ASSERT_EQ(RunOn(peer, {"get", "HOST", "ROOT", local / "back", "site"}), 0) << FErr.str();
        EXPECT_EQ(Tree(local.Path() / "back/site"), Tree(local.Path() / "site"));
    });
}

// A second publish of a grown site: folders that are there already are
// entered, new ones (nested too) are made, and a folder that can be neither
// made nor entered fails only the files below it.
TEST_F(LoomzFtp, RepublishAddsNewFolders) {
    ForEachPeer([&](const FtpPeer& peer) {
        TTempFolder local;
        local.Write("site/index.html", "<p>home</p>");
        local.Write("site/a/one.html", "one");
        // First publish, so site/ and site/a exist remotely before the site grows.
        ASSERT_EQ(RunOn(peer, {"put", "HOST", "ROOT", local / "site"}), 0) << FErr.str();

        local.Write("site/a/new/deep/two.html", "two");
        local.Write("site/b/three.html", "three");
        local.Write("site/blocked/four.html", "four");
        local.Write("site/zzz.html", "last");
        // A regular file in the way: the remote folder site/blocked can be neither created nor
        // entered.
        WriteFile(peer.Root / "site/blocked", "a file where a folder should go");
        // Status 1 because a file failed, while the other new files still arrive.
        EXPECT_EQ(RunOn(peer, {"put", "HOST", "ROOT", local / "site"}), 1) << FErr.str();
        EXPECT_EQ(ReadFile(peer.Root / "site/a/new/deep/two.html"), "two");
        EXPECT_EQ(ReadFile(peer.Root / "site/b/three.html"), "three");
        EXPECT_EQ(ReadFile(peer.Root / "site/zzz.html"), "last");  // the batch went on past the failure
        EXPECT_TRUE(fs::is_regular_file(peer.Root / "site/blocked"));
        const std::string err = FErr.str();
        // The folder failure is reported, and its file then fails without any upload attempt.
        EXPECT_NE(err.find("error: Failed to create directory \"site/blocked/\"\n"), std::string::npos) << err;
        EXPECT_NE(err.find("error: Failed to put site/blocked/four.html\n"), std::string::npos) << err;
        EXPECT_EQ(err.find("Put site/blocked/four.html"), std::string::npos) << err;  // not even tried
        // "Ready" is printed only after a run with no failure.
        EXPECT_EQ(err.find("Ready"), std::string::npos) << err;

        // With the local folder gone, a third run succeeds even though the remote file remains in
        // place.
        fs::remove_all(local / "site/blocked");
        EXPECT_EQ(RunOn(peer, {"put", "HOST", "ROOT", local / "site"}), 0) << FErr.str();
    });
}

TEST_F(LoomzFtp, PublishListFetchAndRemove) {
    // Local() paths live on the test's local side, Root() is the folder the server serves.
    WriteFile(Local("site/index.html"), "<p>home</p>");
    WriteFile(Local("site/img/logo.png"), TestBytes(5000));
    WriteFile(Local("feed.xml"), "<feed/>");
    // put's target folder www already exists on the server.
    fs::create_directory(Root() / "www");
    const std::vector<std::string> login{"--user", "user", "--password", "secret"};
    // Prepends the login options; rest is taken by value, so each call gets its own copy.
    auto with = [&](std::vector<std::string> rest) {
        rest.insert(rest.begin(), login.begin(), login.end());
        return rest;
    };

    // One put with two sources: a folder and a single file.
    ASSERT_EQ(Run(with({"put", "HOST", "www", Local("site"), Local("feed.xml")})), 0) << FErr.str();
    EXPECT_EQ(ReadFile(Root() / "www/site/img/logo.png"), TestBytes(5000));
    EXPECT_NE(FErr.str().find("Put site/index.html\n"), std::string::npos) << FErr.str();

    // --active selects the other data connection mode; the listing goes to FOut.
    ASSERT_EQ(Run(with({"--active", "ls", "HOST", "www/site"})), 0) << FErr.str();
    EXPECT_NE(FOut.str().find(" index.html\n"), std::string::npos) << FOut.str();
    // A leading "\n" is added so a "d " on the very first line matches as well.
    EXPECT_NE(("\n" + FOut.str()).find("\nd "), std::string::npos) << FOut.str();  // the img folder
    const std::string target = Local("fetched");
    // No login options: the download runs anonymously.
    ASSERT_EQ(Run({"get", "HOST", "/www", target, "site", "feed.xml"}), 0) << FErr.str();  // anonymous
    EXPECT_EQ(ReadFile(fs::path(target) / "site/img/logo.png"), TestBytes(5000));
    EXPECT_EQ(ReadFile(fs::path(target) / "feed.xml"), "<feed/>");

    ASSERT_EQ(Run(with({"rm", "HOST", "www", "site", "feed.xml"})), 0) << FErr.str();
    // rm removed both the folder and the file, leaving www empty.
    EXPECT_TRUE(fs::is_empty(Root() / "www"));
}

// Failures are "error:" lines with the server's reply quoted or the local
// reason (never an earlier command's reply), no "Ready" after one, and one
// summary line at the end.
TEST_F(LoomzFtp, MessagesSayWhatHappened) {
    WriteFile(Local("a.txt"), "a");
    // Each case names arguments, expected error lines in order, and the start of the summary line
    // (empty when none is expected).
    static const struct {
        std::vector<std::string> args;
        std::vector<const char*> lines;  // expected among the output lines, in this order
        const char* summary;             // the last line up to the time
    } kCases[] = {
        {{"put", "HOST", "/", "@a.txt"},  // anonymous may not write
         {"Put a.txt", "error: 550 Not enough privileges.", "error: Failed to put a.txt"},
         "0 files sent, 0 skipped, 1 failed, 0 bytes, "},
        {{"--user", "user", "--password", "secret", "put", "HOST", "/", "@nope.txt", "@a.txt"},
         {"Put nope.txt", "error: Cannot open local file \"@nope.txt\"", "error: Failed to put nope.txt", "Put a.txt"},
         "1 files sent, 0 skipped, 1 failed, 1 bytes, "},
        {{"ls", "HOST", "/nowhere"},
         {"error: 550 No such file or directory.", "error: Cannot change to the remote folder /nowhere"},
         ""},
        {{"get", "HOST", "/", "@dl", "absent.txt"},
         {"error: No such remote file or folder: absent.txt"},
         "0 files received, 0 skipped, 0 failed, 0 bytes, "},
    };
    // A copy of each case, so the '@' arguments can be rewritten without touching the static
    // table.
    for (auto c : kCases) {
        for (auto& a : c.args)
            if (a[0] == '@') a = Local(a.substr(1));
        // Failures are tagged with the case's last argument.
        SCOPED_TRACE(c.args[c.args.size() - 1]);
        EXPECT_EQ(Run(c.args), 1);
        std::vector<std::string> lines;
        std::istringstream in(FErr.str());
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        // Each expected line is searched from the previous match onwards, so the expected order is
        // enforced.
        auto at = lines.begin();
        for (std::string want : c.lines) {
            // Nine characters is the length of "@nope.txt", which becomes the full local path the
            // tool quotes.
            if (want.find('@') != std::string::npos) want.replace(want.find('@'), 9, Local("nope.txt"));
            at = std::find(at, lines.end(), want);
            ASSERT_NE(at, lines.end()) << want << "\n" << FErr.str();
        }
        EXPECT_EQ(FErr.str().find("Ready"), std::string::npos) << FErr.str();
        // An error must never follow the login reply directly, which would mean an earlier reply
        // was reported as this failure.
        EXPECT_EQ(FErr.str().find("Login successful.\nerror"), std::string::npos) << FErr.str();
        for (const auto& l : lines) {
            // Every line that mentions a failure must start with "error: ".
            if (l.find("Failed") != std::string::npos || l.find("Cannot") != std::string::npos) {
                EXPECT_EQ(l.rfind("error: ", 0), 0u) << l;
            }
        }
        // The ls case has an empty summary, so its summary check is skipped.
        if (*c.summary) {
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines.back().rfind(c.summary, 0), 0u) << FErr.str();
            // The summary ends with the elapsed time, printed with a " s" suffix.
            EXPECT_EQ(lines.back().substr(lines.back().size() - 2), " s");
        }
    }
}

// loomz-ftp sends hidden files and folders (a site's .well-known/) unless
// told not to, and counts what it leaves out.
TEST_F(LoomzFtp, HiddenEntriesGoUnlessExcluded) {
    WriteFile(Local("site/index.html"), "home");
    WriteFile(Local("site/.htaccess"), "rules");
    WriteFile(Local("site/.well-known/acme-challenge/token"), "proof");
    fs::create_directory(Root() / "a");
    fs::create_directory(Root() / "b");
    // Options placed after the operands are accepted too.
    ASSERT_EQ(Run({"put", "HOST", "a", Local("site"), "--user", "user", "--password", "secret"}), 0) << FErr.str();
    EXPECT_EQ(ReadFile(Root() / "a/site/.well-known/acme-challenge/token"), "proof");
    EXPECT_EQ(ReadFile(Root() / "a/site/.htaccess"), "rules");
    // 14 bytes: "home" 4, "rules" 5 and "proof" 5.
    EXPECT_NE(FErr.str().find("\n3 files sent, 0 skipped, 0 failed, 14 bytes, "), std::string::npos) << FErr.str();

    ASSERT_EQ(Run({"--no-hidden", "put", "HOST", "b", Local("site"), "--user", "user", "--password", "secret"}), 0)
        << FErr.str();
    // Only the direct entries of b/site are compared here.
    EXPECT_EQ(NamesIn(Root() / "b/site"), std::vector<std::string>{"index.html"});
    EXPECT_NE(FErr.str().find("Skipping hidden folder \"" + Local("site/.well-known") + "\"\n"), std::string::npos)
        << FErr.str();
    // Two skipped: .htaccess and the .well-known folder, counted once as a folder; 4 bytes for
    // index.html alone.
    EXPECT_NE(FErr.str().find("\n1 files sent, 2 skipped, 0 failed, 4 bytes, "), std::string::npos) << FErr.str();
}

class LoomzFtpWithLockedFolder : public LoomzFtp {
protected:
    // Starts the server with --deny for site/locked, the folder the test below cannot enter.
    LoomzFtpWithLockedFolder() { FServerOptions = {"--deny", "site/locked"}; }
};

// get goes on past a folder it cannot enter, reports it and ends with
// status 1; --update fetches what changed on the server since.
TEST_F(LoomzFtpWithLockedFolder, GetGoesOnPastAFolderItCannotEnterAndUpdates) {
    WriteFile(Root() / "site/a.txt", "a");
    WriteFile(Root() / "site/locked/x.txt", "x");
    WriteFile(Root() / "site/z/z.txt", "z");
    const std::string dl = Local("dl");
    // Status 1 because one folder failed, though the rest arrives.
    EXPECT_EQ(Run({"get", "HOST", "/", dl, "site"}), 1);
    EXPECT_EQ(ReadFile(fs::path(dl) / "site/a.txt"), "a");
    EXPECT_EQ(ReadFile(fs::path(dl) / "site/z/z.txt"), "z");
    EXPECT_FALSE(fs::exists(fs::path(dl) / "site/locked"));
    EXPECT_NE(FErr.str().find("error: Cannot enter \"/site/locked\": \"550 "), std::string::npos) << FErr.str();
    // 2 bytes from a.txt and z.txt; the single failure is the locked folder.
    EXPECT_NE(FErr.str().find("\n2 files received, 0 skipped, 1 failed, 2 bytes, "), std::string::npos) << FErr.str();

    // changed on the server: in size, and in time alone
    WriteFile(Root() / "site/a.txt", "a, longer");
    // Same size as before ("z" to "Z"); moving the time two hours forward makes only the time
    // differ.
    WriteFile(Root() / "site/z/z.txt", "Z");
    fs::last_write_time(Root() / "site/z/z.txt", fs::last_write_time(Root() / "site/z/z.txt") + std::chrono::hours(2));
    // Without the locked folder, later runs have nothing to fail on.
    fs::remove_all(Root() / "site/locked");
    EXPECT_EQ(Run({"get", "HOST", "/", dl, "site"}), 0) << FErr.str();
    // Without --update, files already present locally are kept, even when the server's copy
    // changed.
    EXPECT_EQ(ReadFile(fs::path(dl) / "site/a.txt"), "a");  // kept without --update
    EXPECT_NE(FErr.str().find("\n0 files received, 2 skipped, 0 failed, 0 bytes, "), std::string::npos) << FErr.str();
    EXPECT_EQ(Run({"get", "--update", "HOST", "/", dl, "site"}), 0) << FErr.str();
    EXPECT_EQ(ReadFile(fs::path(dl) / "site/a.txt"), "a, longer");
    EXPECT_EQ(ReadFile(fs::path(dl) / "site/z/z.txt"), "Z");
    // 10 bytes: 9 for "a, longer" and 1 for "Z".
    EXPECT_NE(FErr.str().find("\n2 files received, 0 skipped, 0 failed, 10 bytes, "), std::string::npos) << FErr.str();
    // and a file that did not change is not fetched again
    EXPECT_EQ(Run({"get", "--update", "HOST", "/", dl, "site"}), 0) << FErr.str();
    EXPECT_NE(FErr.str().find("\n0 files received, 2 skipped, 0 failed, 0 bytes, "), std::string::npos) << FErr.str();
    EXPECT_EQ(FErr.str().find("Failed"), std::string::npos) << FErr.str();  // its folders are there: no failure
}

TEST_F(LoomzFtp, ExitStatusTellsFailures) {
    WriteFile(Local("a.txt"), "a");
    // Status 2 is a usage error found before any transfer; status 1 is a failure during the run.
    static const struct {
        std::vector<std::string> args;
        int status;
        const char* message;
    } kCases[] = {
        {{}, 2, "missing arguments"},
        {{"put", "HOST", "/"}, 2, "wrong number of arguments for put"},
        {{"fetch", "HOST", "/", "x"}, 2, "unknown command \"fetch\""},
        {{"--timeout", "soon", "ls", "HOST", "/"}, 2, "--timeout needs a number of seconds"},
        {{"ls", "127.0.0.1:99999", "/"}, 2, "bad HOST[:PORT]"},
        {{"ls", "HOST", "/", "--verify=sometimes"}, 2, "--verify takes auto, off or require"},
        {{"--fingerprint", "AB:CD", "ls", "HOST", "/"}, 2, "--fingerprint takes a SHA-256 fingerprint"},
        // pyftpdlib offers no checksum command: a required check fails the file
        {{"put", "--verify", "require", "HOST", "/", "@LOCAL", "--user", "user", "--password", "secret"},
         1,
         "error: Transfer integrity not verified: the server offers no checksum command"},
        {{"ls", "HOST", "/nowhere"}, 1, "No such file or directory"},
        {{"put", "HOST", "/", "/no/such/file.txt"}, 1, "Failed to put file.txt"},  // anonymous, and no file
        {{"get", "HOST", "/", "@TARGET", "absent.txt"}, 1, "No such remote file or folder: absent.txt"},
        {{"--user", "user", "--password", "bad", "ls", "HOST", "/"}, 1, "Could not connect to 127.0.0.1"},
        {{"--user", "user", "--password", "secret", "ls", "HOST", "/nowhere"},
         1,
         "warning: a password on the command line can be read by other users of this machine"},
        {{"mirror", "HOST", "/"}, 2, "wrong number of arguments for mirror"},
        {{"mirror", "@TARGET", "HOST", "/", "--parallel", "9"}, 2, "--parallel takes a number from 1 to 8"},
        {{"mirror", "/no/such/folder", "HOST", "/"}, 1, "error: No such local folder: /no/such/folder"},
    };
    // A copy of each case, so @TARGET and @LOCAL become real local paths.
    for (auto c : kCases) {
        for (auto& a : c.args)
            if (a == "@TARGET")
                a = Local("t");
            else if (a == "@LOCAL")
                a = Local("a.txt");
        SCOPED_TRACE(c.message);
        EXPECT_EQ(Run(c.args), c.status);
        // The message may appear anywhere in the error stream, not only as a whole line.
        EXPECT_NE(FErr.str().find(c.message), std::string::npos) << FErr.str();
    }
    // Asking for help is no failure: the usage goes to standard output.
    EXPECT_EQ(Run({"ls", "--help"}), 0);
    // rfind from position 0 tests that the output starts with the usage line.
    EXPECT_EQ(FOut.str().rfind("usage: loomz-ftp", 0), 0u) << FOut.str();
}

}  // namespace
}  // namespace kl::test
