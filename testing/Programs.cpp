/*
 * An unset or empty KL_PROGRAM_DIR falls back to the build's KL_TESTING_PROGRAM_DIR.
 */
#include "testing/Programs.h"

#include <cstdlib>

namespace kl::test {

std::filesystem::path ProgramPath(const std::string& name) {
    const char* folder = std::getenv("KL_PROGRAM_DIR");
    return std::filesystem::path(folder && *folder ? folder : KL_TESTING_PROGRAM_DIR) / name;
}

}  // namespace kl::test
