// loomz-ftp-panel's command line: HOST[:PORT] [--user U].
#include <gtest/gtest.h>

#include "ftp/client/FtpClient.h"
#include "ftp/gui/PanelCommandLine.h"

namespace kl::test {
namespace {

// Per the table: HOST[:PORT] parses like the settings address, with port 21 and user "anonymous"
// when not given, and --user may come before or after the host. No host, a bad port, a second
// host, --user without a value, or a user with a line break is refused.
TEST(PanelCommandLine, HostPortAndUser) {
    const struct {
        QStringList Args;
        const char* Host;  // nullptr: refused
        int Port;
        const char* User;
    } kCases[] = {
        {{"ftp.example.org"}, "ftp.example.org", 21, "anonymous"},
        {{"127.0.0.1:2121", "--user", "me"}, "127.0.0.1", 2121, "me"},
        {{"--user", "me", "host"}, "host", 21, "me"},
        {{"[::1]:990"}, "::1", 990, "anonymous"},
        {{"::1"}, "::1", 21, "anonymous"},
        {{}, nullptr, 0, nullptr},
        {{"host:0"}, nullptr, 0, nullptr},
        {{"host:x"}, nullptr, 0, nullptr},
        {{"a", "b"}, nullptr, 0, nullptr},
        {{"host", "--user"}, nullptr, 0, nullptr},
        {{"host", "--user", "two\nlines"}, nullptr, 0, nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.Args.join(' ').toStdString());
        TFtpClient client;
        std::string error;
        // The program name is prepended as the first element, so the parser sees the list the way
        // main passes it.
        const bool ok = ParsePanelCommandLine(QStringList{"loomz-ftp-panel"} + c.Args, client, error);
        ASSERT_EQ(ok, c.Host != nullptr) << error;
        if (!ok) {
            // A refusal must always come with a message for the user.
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(client.Host, c.Host);
        EXPECT_EQ(client.Port, c.Port);
        EXPECT_EQ(client.Username, c.User);
    }
}

}  // namespace
}  // namespace kl::test
