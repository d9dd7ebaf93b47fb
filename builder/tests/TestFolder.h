// A fresh temporary folder per test, removed afterwards.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace kl::test {

class TTempFolder {
public:
    TTempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kl-builder-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        FPath = pattern;
    }
    ~TTempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(FPath, ec);
    }
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    [[nodiscard]] const std::filesystem::path& Path() const noexcept { return FPath; }
    // Full path of `name` inside, as text ending in "/" when name is empty.
    [[nodiscard]] std::string operator/(const std::string& name) const {
        return (FPath / name).string();
    }
    // Writes `bytes` to `name` (folders are created) and returns its path.
    std::string Write(const std::string& name, const std::string& bytes) const {
        const auto path = FPath / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

private:
    std::filesystem::path FPath;
};

// The first bytes of a GIF with the given logical screen size.
inline std::string GifBytes(unsigned width, unsigned height) {
    std::string b = "GIF89a";
    b += char(width & 0xFF);
    b += char(width >> 8);
    b += char(height & 0xFF);
    b += char(height >> 8);
    b += std::string("\x80\x00\x00", 3);
    return b;
}

}  // namespace kl::test
