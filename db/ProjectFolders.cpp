/*
 * Computes absolute paths for project output folders and the program folder as strings with '/'
 * separators, and makes the fixed database path absolute against the current directory. The output
 * folder is built from the program folder, and the program folder is read from the /proc/self/exe
 * link.
 */
#include "db/ProjectFolders.h"

#include <system_error>

#include "common/KestError.h"

namespace kl {

namespace fs = std::filesystem;

std::string ProjectOutputFolder(const fs::path& programFolder, std::string_view projectName) {
    // The name becomes one folder under www/: anything that would climb out
    // of it or name several levels is refused rather than written elsewhere.
    if (projectName.empty() || projectName == "." || projectName == ".." ||
        projectName.find('/') != std::string_view::npos || projectName.find('\0') != std::string_view::npos) {
        throw EKestError("The project name \"" + std::string(projectName) + "\" cannot be used as a folder name");
    }
    fs::path base = programFolder.empty() ? fs::current_path() : fs::absolute(programFolder);
    // "/opt/kl/bin" with the name "Demo" gives "/opt/kl/www/Demo/"; lexically_normal resolves the
    // ".." without touching the disk.
    base = (base / ".." / "www").lexically_normal();
    std::string folder = base.generic_string();
    if (folder.empty() || folder.back() != '/') folder += '/';
    folder.append(projectName);
    folder += '/';
    return folder;
}

fs::path ProgramFolder() {
    std::error_code error;
    const fs::path exe = fs::read_symlink("/proc/self/exe", error);
    if (error) throw EKestError("Cannot find the program's folder: " + error.message());
    std::string folder = exe.parent_path().generic_string();
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

std::string AbsoluteDatabasePath() {
    return fs::absolute(fs::path(std::string(kDatabasePath))).lexically_normal().generic_string();
}

}  // namespace kl
