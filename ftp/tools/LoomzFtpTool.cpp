/*
 * Runs one loomz-ftp command line. Arguments are parsed into Options: a bad command line exits
 * with 2, and help prints the usage and exits with 0. Missing credentials are then filled in, and
 * a Session runs everything, its Run result being the exit status. Any std::exception becomes
 * status 1.
 */
#include "ftp/tools/LoomzFtpTool.h"

#include <exception>

#include "ftp/tools/LoomzFtpOptions.h"
#include "ftp/tools/LoomzFtpPassword.h"
#include "ftp/tools/LoomzFtpSession.h"

namespace kl {

int RunLoomzFtp(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool progressLine,
                bool mayPrompt) {
    using namespace loomzftp;
    Options o;
    std::string error;
    if (!ParseArgs(args, o, error)) {
        err << "loomz-ftp: " << error << '\n' << kUsage;
        return 2;
    }
    if (o.Help) {
        out << kUsage;
        return 0;
    }
    // Done before the Session is built, so the session starts with its credentials settled.
    ResolveCredentials(o, err, mayPrompt);
    try {
        Session session(o, out, err, progressLine);
        return session.Run();
    } catch (const std::exception& e) {
        err << "loomz-ftp: " << e.what() << '\n';
        return 1;
    }
}

}  // namespace kl
