// kl-projectfolder: prints where a project's site goes, as the editor
// computes it, for scripts (the demo) that lay out or build a project.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace kl {

// Arguments (without the program name):
//   kl-projectfolder [--database FILE] [--home] <project id>
// Reads the project's PROJECT_NAME from the database (default
// ../db/KestLoomz.gdb, relative to the working folder) and prints its output
// folder for programs in `programFolder`; with --home the path of its home
// page file instead (the page of FK_PAGE_ID, else the first page). Returns
// 0, 1 on failure (message on `err`), 2 on a usage error.
[[nodiscard]] int RunProjectFolder(const std::vector<std::string>& args, const std::filesystem::path& programFolder,
                                   std::ostream& out, std::ostream& err);

}  // namespace kl
