#include "ftp/tools/LoomzFtpTool.h"

#include <cstdlib>
#include <exception>

#include "ftp/tools/LoomzFtpOptions.h"
#include "ftp/tools/LoomzFtpSession.h"

namespace kl {

int RunLoomzFtp(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool progressLine) {
    using namespace loomzftp;
    Options o;
    std::string error;
    if (!ParseArgs(args, o, error)) {
        err << "loomz-ftp: " << error << '\n' << kUsage;
        return 2;
    }
    if (!o.Password.empty())
        err << "loomz-ftp: warning: a password on the command line can be read by other users of this machine; "
               "LOOMZ_FTP_PASSWORD keeps it out of sight\n";
    else if (const char* p = std::getenv("LOOMZ_FTP_PASSWORD"))
        o.Password = p;
    try {
        Session session(o, out, err, progressLine);
        return session.Run();
    } catch (const std::exception& e) {
        err << "loomz-ftp: " << e.what() << '\n';
        return 1;
    }
}

}  // namespace kl
