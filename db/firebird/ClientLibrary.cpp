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
// out. A folder per user is safe: the engine also locks each database file
// itself, so two processes never open one file at once either way. A
// FIREBIRD_LOCK set from outside wins.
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
