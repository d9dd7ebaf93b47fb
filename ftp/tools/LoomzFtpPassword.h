// Where loomz-ftp's user name and password come from, first found wins:
// --password (with a warning: others can read a command line), the
// environment variable LOOMZ_FTP_PASSWORD, ~/.netrc, then a prompt with the
// typing hidden when standard input is a terminal.
#pragma once

#include <ostream>
#include <string>

#include "ftp/tools/LoomzFtpOptions.h"

namespace kl::loomzftp {

// The login and password a .netrc text gives for `host`: the first
// "machine" entry for it (and for `login`, when one is given), else the
// "default" entry. Tokens are separated by blanks and line ends and may be
// written in double quotes (with backslash escapes); "#" starts a comment;
// "macdef" bodies (up to an empty line) are skipped. False when no entry fits.
[[nodiscard]] bool NetrcLookup(const std::string& text, const std::string& host, const std::string& login,
                               std::string& foundLogin, std::string& foundPassword);

// Fills o.User and o.Password from the sources above. $HOME/.netrc is read
// only when it belongs to the user and no one else may read or write it;
// otherwise `err` gets a warning and the file is ignored. The prompt is
// shown (on `err`) only when `mayPrompt` and standard input is a terminal,
// and only for a named user.
void ResolveCredentials(Options& o, std::ostream& err, bool mayPrompt);

}  // namespace kl::loomzftp
