// The lists of remote paths the batch classes exchange: split from text
// (one path per line) and sorted.
#pragma once

#include <string>
#include <vector>

namespace kl {

// Case-insensitive ascending order of remote paths (a folder comes before
// the folders inside it).
void SortPaths(std::vector<std::u16string>& paths);

// Splits text at CR LF, LF or CR; empty lines are dropped.
[[nodiscard]] std::vector<std::u16string> SplitLines16(const std::u16string& text);

}  // namespace kl
