// Where the tests find the programs they start.
#pragma once

#include <filesystem>
#include <string>

namespace kl::test {

// `name` in the folder named by the environment variable KL_PROGRAM_DIR
// (scripts/test points it at the Release build) or else in this build's own
// program folder.
[[nodiscard]] std::filesystem::path ProgramPath(const std::string& name);

}  // namespace kl::test
