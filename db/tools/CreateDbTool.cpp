#include "db/tools/CreateDbTool.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "common/FileUtil.h"
#include "common/KestError.h"
#include "db/DbScript.h"
#include "db/ProjectFolders.h"

namespace kl {

namespace fs = std::filesystem;

namespace {

// The engine keeps a flock on every database file it has open. Replacing a
// file that a running editor holds would leave the editor writing into the
// old, unlinked file and losing everything it saves from then on.
bool InUse(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool busy = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return busy;
}

constexpr const char* kUsage =
    "Usage: kl-createdb [--force] [--demo] [--script FILE]... [DATABASE]\n"
    "Creates the KestLoomz project database (default ../db/KestLoomz.gdb).\n"
    "  --force        replace an existing database file\n"
    "  --demo         add the demo project (id 1)\n"
    "  --script FILE  run the SQL statements of FILE after the schema\n";

}  // namespace

int RunCreateDb(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    bool force = false;
    bool demo = false;
    std::vector<std::string> scripts;
    std::string database;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--force") {
            force = true;
        } else if (arg == "--demo") {
            demo = true;
        } else if (arg == "--script" && i + 1 < args.size()) {
            scripts.push_back(args[++i]);
        } else if (arg == "--help" || arg == "-h") {
            out << kUsage;
            return 0;
        } else if (!arg.empty() && arg[0] == '-') {
            err << "Unknown option " << arg << '\n' << kUsage;
            return 2;
        } else if (database.empty()) {
            database = arg;
        } else {
            err << "Only one database file may be given\n" << kUsage;
            return 2;
        }
    }
    if (database.empty()) database = std::string(kDatabasePath);

    try {
        std::string script(SchemaSql());
        if (demo) script += "\n" + std::string(DemoProjectSql());
        for (const std::string& file : scripts) script += "\n" + ReadFileBytes(file);

        const fs::path path = fs::absolute(database).lexically_normal();
        std::error_code error;
        const fs::file_status status = fs::symlink_status(path, error);
        if (fs::exists(status)) {
            if (!force) {
                err << "The database " << path.string() << " exists already; use --force to replace it\n";
                return 1;
            }
            if (!fs::is_regular_file(status)) {
                err << path.string() << " is not a database file; it is left alone\n";
                return 1;
            }
            if (InUse(path)) {
                err << "The database " << path.string() << " is in use by another program; close it first\n";
                return 1;
            }
        }
        fs::create_directories(path.parent_path(), error);
        if (error) throw EKestError("Cannot create folder " + path.parent_path().string() + ": " + error.message());

        // Build beside the target and move into place, so a failure never
        // costs the existing database.
        const fs::path temporary = path.string() + ".new";
        fs::remove(temporary, error);
        CreateDatabase(temporary, script);
        fs::rename(temporary, path, error);
        if (error) {
            fs::remove(temporary);
            throw EKestError("Cannot move the new database to " + path.string() + ": " + error.message());
        }
        out << "Created " << path.string() << (demo ? " with the demo project" : "") << '\n';
        return 0;
    } catch (const std::exception& e) {
        err << e.what() << '\n';
        return 1;
    }
}

}  // namespace kl
