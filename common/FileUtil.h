// Small file helpers shared by the programs.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kl {

// Whole file as bytes; throws EKestError naming the file when it cannot be read.
[[nodiscard]] std::string ReadFileBytes(const std::filesystem::path& path);

// Writes `bytes` to a temporary file beside `path` and renames it into place,
// so readers see either the old or the new file, never half of one.
// Throws EKestError naming the file on failure (the temporary file is removed).
void WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes);

}  // namespace kl
