// Where the programs find the project database and the projects' output
// folders: db/ and www/ are siblings of the program folder.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kl {

// The project database as both programs name it, relative to the current
// working directory (start the programs from their own folder).
inline constexpr std::string_view kDatabasePath = "../db/KestLoomz.gdb";

// Output folder of a project: <programFolder>/../www/<projectName>/, made
// absolute (against the current directory when programFolder is relative),
// with "." and ".." resolved lexically and "/" separators, ending with "/".
// Letter case is kept everywhere: on a case-sensitive file system a
// lower-cased path names another folder. The project name is appended as
// stored; an empty name, "." or "..", or one holding "/" would leave www/ or
// write into it directly, and throws EKestError.
[[nodiscard]] std::string ProjectOutputFolder(const std::filesystem::path& programFolder, std::string_view projectName);

// Folder of the running program (from /proc/self/exe), ending with "/".
[[nodiscard]] std::filesystem::path ProgramFolder();

// The database path of kDatabasePath made absolute against the current
// working directory (what the editor opens).
[[nodiscard]] std::string AbsoluteDatabasePath();

}  // namespace kl
