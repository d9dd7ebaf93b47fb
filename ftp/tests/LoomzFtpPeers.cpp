/*
 * Helpers for tests run against several real FTP servers. Count and Tree turn server logs and
 * folders into values that can be compared, RunLoomzFtpOn fills a peer's address into a loomz-ftp
 * command line, and ForEachPeer runs one test body on pyftpdlib and then on a vsftpd it starts
 * itself.
 */
#include "ftp/tests/LoomzFtpPeers.h"

#include <gtest/gtest.h>

#include <iostream>

#include "ftp/tools/LoomzFtpTool.h"
#include "testing/FtpServerFixture.h"
#include "testing/VsftpdServer.h"

namespace kl::test {

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    // The search resumes one character after each match, so overlapping matches count: "aa" occurs
    // twice in "aaa".
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

std::map<std::string, std::string> Tree(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        out[e.path().lexically_relative(dir).string()] = e.is_directory() ? "<dir>" : ReadFile(e.path());
    return out;
}

int RunLoomzFtpOn(const FtpPeer& peer, std::vector<std::string> args, std::ostringstream& out,
                  std::ostringstream& err) {
    for (auto& a : args) {
        if (a == "HOST") a = peer.Host;
        // "ROOT" is replaced only as a prefix: "ROOT/sub" becomes the remote root followed by
        // "/sub".
        if (a.rfind("ROOT", 0) == 0) a = peer.RemoteRoot + a.substr(4);
    }
    args.insert(args.begin(), peer.Login.begin(), peer.Login.end());
    out.str("");
    err.str("");
    return RunLoomzFtp(args, out, err, false);
}

void ForEachPeer(const FtpPeer& pyftpdlib, const std::function<void(const FtpPeer&)>& test,
                 const TestCertificate* cert) {
    {
        // The braces end this trace before the vsftpd half, so failures there name only vsftpd.
        SCOPED_TRACE(pyftpdlib.Name);
        test(pyftpdlib);
    }
    if (!VsftpdServer::Available()) {
        std::cout << "[  SKIPPED ] the vsftpd half: " << VsftpdServer::kMissing << std::endl;
        return;
    }
    TTempFolder root;
    VsftpdServer vsftpd(root.Path(), cert ? cert->Cert : fs::path{}, cert ? cert->Key : fs::path{});
    const FtpPeer vs{"vsftpd", root.Path(), "127.0.0.1:" + std::to_string(vsftpd.Port()), vsftpd.RemoteRoot(), {}, [&] {
                         return vsftpd.LogText();
                     }};
    SCOPED_TRACE(vs.Name);
    test(vs);
    if (::testing::Test::HasFailure()) std::cout << "vsftpd's log:\n" << vsftpd.LogText();
}

}  // namespace kl::test
