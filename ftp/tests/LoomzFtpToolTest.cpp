#include <sstream>

#include "ftp/tools/LoomzFtpTool.h"
#include "testing/FtpServerFixture.h"

namespace kl::test {
namespace {

class LoomzFtp : public FtpServerTest {
protected:
    int Run(std::vector<std::string> args) {
        FOut.str("");
        FErr.str("");
        for (auto& a : args)
            if (a == "HOST") a = "127.0.0.1:" + std::to_string(FServer->Port());
        return RunLoomzFtp(args, FOut, FErr, false);
    }
    std::ostringstream FOut, FErr;
};

TEST_F(LoomzFtp, PublishListFetchAndRemove) {
    WriteFile(Local("site/index.html"), "<p>home</p>");
    WriteFile(Local("site/img/logo.png"), TestBytes(5000));
    WriteFile(Local("feed.xml"), "<feed/>");
    fs::create_directory(Root() / "www");
    const std::vector<std::string> login{"--user", "user", "--password", "secret"};
    auto with = [&](std::vector<std::string> rest) {
        rest.insert(rest.begin(), login.begin(), login.end());
        return rest;
    };

    ASSERT_EQ(Run(with({"put", "HOST", "www", Local("site"), Local("feed.xml")})), 0) << FErr.str();
    EXPECT_EQ(ReadFile(Root() / "www/site/img/logo.png"), TestBytes(5000));
    EXPECT_NE(FErr.str().find("Put site/index.html\n"), std::string::npos) << FErr.str();

    ASSERT_EQ(Run(with({"--active", "ls", "HOST", "www/site"})), 0) << FErr.str();
    EXPECT_NE(FOut.str().find(" index.html\n"), std::string::npos) << FOut.str();
    EXPECT_NE(("\n" + FOut.str()).find("\nd "), std::string::npos) << FOut.str();  // the img folder
    const std::string target = Local("fetched");
    ASSERT_EQ(Run({"get", "HOST", "/www", target, "site", "feed.xml"}), 0) << FErr.str();  // anonymous
    EXPECT_EQ(ReadFile(fs::path(target) / "site/img/logo.png"), TestBytes(5000));
    EXPECT_EQ(ReadFile(fs::path(target) / "feed.xml"), "<feed/>");

    ASSERT_EQ(Run(with({"rm", "HOST", "www", "site", "feed.xml"})), 0) << FErr.str();
    EXPECT_TRUE(fs::is_empty(Root() / "www"));
}

TEST_F(LoomzFtp, ExitStatusTellsFailures) {
    WriteFile(Local("a.txt"), "a");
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
        {{"ls", "HOST", "/nowhere"}, 1, "No such file or directory"},
        {{"put", "HOST", "/", "/no/such/file.txt"}, 1, "Failed to put file.txt"},  // anonymous, and no file
        {{"get", "HOST", "/", "@TARGET", "absent.txt"}, 1, "No such remote file or folder: absent.txt"},
        {{"--user", "user", "--password", "bad", "ls", "HOST", "/"}, 1, "Could not connect to 127.0.0.1"},
    };
    for (auto c : kCases) {
        for (auto& a : c.args)
            if (a == "@TARGET") a = Local("t");
        SCOPED_TRACE(c.message);
        EXPECT_EQ(Run(c.args), c.status);
        EXPECT_NE(FErr.str().find(c.message), std::string::npos) << FErr.str();
    }
}

}  // namespace
}  // namespace kl::test
