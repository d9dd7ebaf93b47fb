// Housekeeping of the project output folder around the files a build writes.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

namespace kl {

// True when `name` has the form of the temporary files our writer makes:
// "." + a (possibly shortened) name + "." + ten lower-case hex digits.
[[nodiscard]] bool IsTemporaryFileName(std::string_view name) noexcept;

// Removes the regular files of `folder` (file-system form, ending with "/")
// whose names have the temporary form: a build that was killed leaves them,
// and an upload would publish them. Names in `keepLower` (lower-cased: the
// pages of this build) stay. A missing folder is not an error; a file that
// cannot be removed is left for the next build. Returns how many went.
std::size_t RemoveStaleTemporaryFiles(const std::string& folder, const std::unordered_set<std::string>& keepLower);

}  // namespace kl
