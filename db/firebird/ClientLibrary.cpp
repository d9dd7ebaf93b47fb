#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string>

#include "db/firebird/Internal.h"

namespace kl::fb {

using namespace Firebird;

namespace {

// The embedded engine keeps its lock files in one folder. Debian's default
// (/run/firebird3.0) exists only with a server installed, and the fallback
// /tmp/firebird belongs to whoever made it first, which locks other users
// out; so without a FIREBIRD_LOCK of its own the process takes a folder per
// user. A FIREBIRD_LOCK set from outside is never replaced: every process
// that opens one file must use the same lock folder, and an engine in
// Classic mode with two lock folders lets two writers overwrite each other's
// pages (thousands of lost rows). Whoever sets it, sets it for all of them.
void PrepareEnvironment() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (std::getenv("FIREBIRD_LOCK") == nullptr) {
            const std::string folder = "/tmp/firebird-" + std::to_string(::getuid());
            ::setenv("FIREBIRD_LOCK", folder.c_str(), 0);
        }
    });
}

}  // namespace

IMaster* Master() {
    PrepareEnvironment();
    static IMaster* master = fb_get_master_interface();
    return master;
}

}  // namespace kl::fb
