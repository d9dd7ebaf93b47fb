/*
 * Makes a unique kl-test-XXXXXX folder with mkdtemp, which creates it with owner-only access, and
 * removes it in the destructor after giving back owner permissions. Write and List work on paths
 * inside it.
 */
#include "testing/TempFolder.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace kl::test {

TTempFolder::TTempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kl-test-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, so `pattern` then holds the real name.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("Cannot make a temporary folder");
    FPath = pattern;
}

TTempFolder::~TTempFolder() {
    std::error_code ec;
    // Tests take permissions away to provoke failures: give them back so
    // everything can go.
    for (auto it = std::filesystem::recursive_directory_iterator(FPath, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code ignored;
        // Links are skipped, so the change never reaches a target outside the folder.
        if (!it->is_symlink(ignored))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
    }
    // A failure to remove is ignored.
    std::filesystem::remove_all(FPath, ec);
}

std::string TTempFolder::Write(const std::string& name, std::string_view bytes) const {
    const auto path = FPath / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // Checked after the write, so a failed open and a failed write both throw.
    if (!out) throw std::runtime_error("Cannot write " + path.string());
    return path.string();
}

std::vector<std::string> TTempFolder::List(const std::string& sub) const {
    std::vector<std::string> names;
    // Throws when `sub` does not exist.
    for (const auto& entry : std::filesystem::directory_iterator(FPath / sub))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace kl::test
