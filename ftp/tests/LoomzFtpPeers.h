// Shared by the loomz-ftp tests that run against more than one real
// server: the servers as peers, running loomz-ftp on one, and comparing
// folder trees and server logs.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace kl::test {

struct TestCertificate;

// One real server a test runs against: where it keeps its files, how
// loomz-ftp reaches it and the remote name of that folder.
struct FtpPeer {
    std::string Name;
    std::filesystem::path Root;
    std::string Host, RemoteRoot;
    std::vector<std::string> Login;
    std::function<std::string()> ServerLog;  // every command the server received so far
};

// How often `what` occurs in `text`.
[[nodiscard]] std::size_t Count(const std::string& text, const std::string& what);

// Every file below `dir` by its path relative to it (bytes as they are),
// with its content; folders as "<dir>".
[[nodiscard]] std::map<std::string, std::string> Tree(const std::filesystem::path& dir);

// Runs loomz-ftp against `peer` into `out` and `err` (emptied first):
// "HOST" and "ROOT" in `args` become its address and remote folder, and its
// login goes first.
int RunLoomzFtpOn(const FtpPeer& peer, std::vector<std::string> args, std::ostringstream& out, std::ostringstream& err);

// Runs `test` against `pyftpdlib` and then, where it is installed, against
// a vsftpd on an empty folder of its own (FTPS with `cert` when given); the
// vsftpd half is skipped visibly when it is missing, and its log shown when
// the test has failed.
void ForEachPeer(const FtpPeer& pyftpdlib, const std::function<void(const FtpPeer&)>& test,
                 const TestCertificate* cert = nullptr);

}  // namespace kl::test
