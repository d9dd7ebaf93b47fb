// A fresh private folder under the system's temporary folder, removed with
// everything in it when the object goes.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kl::test {

class TTempFolder {
public:
    // Throws std::runtime_error when no folder can be made.
    TTempFolder();
    ~TTempFolder();
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    [[nodiscard]] const std::filesystem::path& Path() const noexcept { return FPath; }
    // Full path of `name` inside, as text (ending in "/" when name is empty).
    [[nodiscard]] std::string operator/(const std::string& name) const { return (FPath / name).string(); }
    // Writes `bytes` to `name` (making its folders) and returns its path.
    std::string Write(const std::string& name, std::string_view bytes) const;
    // Names of the entries directly inside `sub` (all of them, dot files too), sorted.
    [[nodiscard]] std::vector<std::string> List(const std::string& sub = "") const;

private:
    std::filesystem::path FPath;
};

}  // namespace kl::test
