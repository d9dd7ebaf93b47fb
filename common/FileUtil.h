// Small file helpers shared by the programs.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kl {

// Whole file as bytes; throws EKestError naming the file when it cannot be read.
[[nodiscard]] std::string ReadFileBytes(const std::filesystem::path& path);

// Writes the whole file through TDurableFile: readers see the old or the new
// file, never half of one, and the new one is on disk when this returns.
// Throws EKestError naming the file on failure (the temporary file is removed).
void WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes);

}  // namespace kl
