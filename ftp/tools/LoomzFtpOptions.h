// loomz-ftp's command line: its options, the command and its arguments.
#pragma once

#include <string>
#include <vector>

namespace kl::loomzftp {

// The usage text shown with a command-line error.
extern const char* const kUsage;

// One parsed command line.
struct Options {
    bool Help = false;  // --help: print the usage and stop
    bool Active = false, Verbose = false;
    bool Update = false;    // get: fetch changed remote files again
    bool NoHidden = false;  // put: leave names starting with "." at home
    bool NoTemp = false;
    bool Delete = false, DryRun = false;  // mirror
    int Parallel = 4;                     // mirror: connections for the transfers (1..8)
    std::string LocalDir;                 // mirror: the local folder
    std::string Verify = "auto";          // auto, off or require
    std::string User, Password;
    bool PasswordOnCommandLine = false;  // --password given (the tool warns)
    bool Tls = false;                    // FTPS (explicit TLS)
    std::string Fingerprint;             // the pinned SHA-256 fingerprint, "AB:CD:..." (implies Tls)
    int TimeoutSeconds = 60;
    std::string Command, Host, RemoteDir;
    int Port = 21;
    std::vector<std::string> Rest;  // the command's arguments after REMOTE_DIR (none for mirror)
};

// "host", "host:port", "[address]:port" or a bare IPv6 address; `port`
// keeps its value when the text gives none. False for an empty host or a
// port outside 1..65535.
[[nodiscard]] bool ParseHostPort(const std::string& text, std::string& host, int& port);

// Fills `o` from the arguments (without the program name); false with the
// reason in `error` when they are not a valid command line.
[[nodiscard]] bool ParseArgs(const std::vector<std::string>& args, Options& o, std::string& error);

}  // namespace kl::loomzftp
