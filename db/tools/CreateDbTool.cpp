/*
 * Creates the project database from command-line arguments. RunCreateDb parses the options,
 * resolves the target through the shared connection settings and joins the schema, the optional
 * demo project and each --script file into one script. Script files pass through SeedAsCp1252, so
 * an unconvertible character fails the run before anything is created. A server target is created
 * through the server and nothing is touched locally. A local target is checked for existence,
 * --force, file type and locks, then built as a ".new" file beside it and renamed into place.
 */
#include "db/tools/CreateDbTool.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

#include "common/Cp1252.h"
#include "common/FileUtil.h"
#include "common/KestError.h"
#include "db/ConnectionSettings.h"
#include "db/DbScript.h"
#include "db/ProjectFolders.h"

namespace kl {

namespace fs = std::filesystem;

namespace {

// The engine keeps a flock on every database file it has open. Replacing a
// file that a running editor holds would leave the editor writing into the
// old, unlinked file and losing everything it saves from then on.
bool InUse(const fs::path& path) {
    // A file that cannot be opened, including one that does not exist, is reported as not in use.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // Only EWOULDBLOCK, meaning another holder's lock, counts as busy; any other flock error does
    // not. A lock taken here is released by the close.
    const bool busy = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return busy;
}

constexpr const char* kUsage =
    "Usage: kl-createdb [--force] [--demo] [--script FILE]... [--user NAME] [--database] [DATABASE]\n"
    "Creates the KestLoomz project database (default ../db/KestLoomz.gdb).\n"
    "DATABASE is a file, or a database on a Firebird server (host/port:/path,\n"
    "host:alias, inet://host:port/path); the password comes from ISC_PASSWORD\n"
    "or is asked for.\n"
    "  --force        replace an existing database file\n"
    "  --demo         add the demo project (id 1)\n"
    "  --script FILE  run the SQL statements of FILE after the schema (UTF-8 or\n"
    "                 Windows-1252: a file that is valid UTF-8 is read as UTF-8)\n"
    "  --user NAME    the server login (default ISC_USER, then SYSDBA)\n";

// The database holds Windows-1252. A seed that is valid UTF-8 (and not plain
// ASCII) was written by a UTF-8 editor and is converted; any other file is
// taken as Windows-1252 bytes. A UTF-8 character that Windows-1252 lacks is
// refused rather than stored as something else.
std::string SeedAsCp1252(const std::string& file, const std::string& bytes) {
    std::string converted;
    converted.reserve(bytes.size());
    size_t line = 1;
    for (size_t i = 0; i < bytes.size();) {
        char32_t codePoint = 0;
        const size_t length = Utf8SequenceAt(bytes, i, codePoint);
        // One invalid sequence anywhere returns the whole input unchanged, discarding whatever was
        // already converted.
        if (length == 0) return bytes;  // not UTF-8: Windows-1252 as it stands
        // ASCII code points map to themselves, so a plain ASCII file comes back byte for byte.
        const std::optional<unsigned char> cp1252 = UnicodeToCp1252(codePoint);
        if (!cp1252) {
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(codePoint));
            throw EKestError(file + " line " + std::to_string(line) + ": the character " + code +
                             " has no Windows-1252 byte, which the project database holds");
        }
        if (codePoint == '\n') ++line;
        converted += static_cast<char>(*cp1252);
        i += length;
    }
    return converted;
}

}  // namespace

int RunCreateDb(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    bool force = false;
    bool demo = false;
    std::vector<std::string> scripts;
    std::string database;
    TConnectionOptions options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--force") {
            force = true;
        } else if (arg == "--demo") {
            demo = true;
        } else if (arg == "--script" && i + 1 < args.size()) {
            scripts.push_back(args[++i]);
        } else if ((arg == "--database" || arg == "--user") && i + 1 < args.size() && !args[i + 1].empty()) {
            // --database and --user share the duplicate check through this reference, so giving
            // either one twice is a usage error.
            std::string& target = arg == "--user" ? options.User : database;
            if (!target.empty()) {
                err << "Only one " << arg.substr(2) << " may be given\n" << kUsage;
                return 2;
            }
            target = args[++i];
        } else if (arg.rfind("--password", 0) == 0) {
            err << "A password is never given on the command line (others can read it there); "
                   "set ISC_PASSWORD or let the tool ask.\n";
            return 2;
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

    // From here on every exception, including conversion and file errors, is printed and gives
    // status 1.
    try {
        options.Database = database;
        TConnectionSetting setting =
            ResolveConnection(options, ProcessEnvironment(), UserSettingsFile(ProcessEnvironment()));
        if (setting.Database.empty()) setting.Database = std::string(kDatabasePath);
        database = setting.Database;

        std::string script(SchemaSql());
        if (demo) script += "\n" + std::string(DemoProjectSql());
        for (const std::string& file : scripts) script += "\n" + SeedAsCp1252(file, ReadFileBytes(file));

        if (setting.Server()) {
            // The path belongs to the server's machine: nothing is made here.
            if (force) {
                err << "--force does not replace a database on a server; drop it there first\n";
                return 1;
            }
            RequirePassword(setting);
            TFbConnectParams defaults;
            // SYSDBA is the user unless the resolved setting provides one.
            defaults.User = "SYSDBA";
            CreateDatabase(ApplyConnection(setting, defaults), script);
            out << "Created " << setting.Database << (demo ? " with the demo project" : "") << '\n';
            return 0;
        }

        // The absolute, normalized path is used for the checks, the messages and the temporary
        // name.
        const fs::path path = fs::absolute(database).lexically_normal();
        std::error_code error;
        // symlink_status examines a symbolic link itself, not its target, so a link counts as not
        // a regular file and is left alone. A missing file gives a not-found status, and the error
        // is not needed.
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
        // A missing parent folder is created; one that already exists is no error.
        fs::create_directories(path.parent_path(), error);
        if (error) throw EKestError("Cannot create folder " + path.parent_path().string() + ": " + error.message());

        // Build beside the target and move into place, so a failure never
        // costs the existing database.
        const fs::path temporary = path.string() + ".new";
        // A leftover ".new" from an earlier run is removed first; a failure to remove it is
        // ignored here.
        fs::remove(temporary, error);
        CreateDatabase(temporary, script);
        // Within one file system the rename replaces an existing database in a single step.
        fs::rename(temporary, path, error);
        if (error) {
            // The throwing overload of remove is used here, so a failure to remove the temporary
            // file replaces the move error.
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
