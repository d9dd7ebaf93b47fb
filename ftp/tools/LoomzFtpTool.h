// loomz-ftp: publish and fetch from scripts with the library's own batch
// machinery. The program's main() only calls RunLoomzFtp.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace kl {

// Runs one command line (without the program name). Log lines and the
// progress line go to `err`; listings to `out`. Returns the exit status:
// 0 when every file went through, 1 on a failure, 2 on a bad command line.
// A missing password is asked for on the terminal only when `mayPrompt`
// (see LoomzFtpPassword.h for where else it comes from).
int RunLoomzFtp(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool progressLine,
                bool mayPrompt = false);

}  // namespace kl
