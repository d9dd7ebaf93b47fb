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

// Compares bytes fed slice by slice with a file's content, reading the file
// as it goes, so a page is never held twice to find out it did not change.
class TSameContent {
public:
    // A missing or unreadable file differs from everything.
    explicit TSameContent(const std::string& path);
    ~TSameContent();
    TSameContent(const TSameContent&) = delete;
    TSameContent& operator=(const TSameContent&) = delete;

    void Feed(std::string_view bytes);
    // True when the fed bytes are the whole file.
    [[nodiscard]] bool Same();

private:
    int FFd = -1;
    bool FSame = false;
    std::string FBuffer;
};

// `bytes` is exactly the file's content.
[[nodiscard]] bool FileHasContent(const std::string& path, std::string_view bytes);

// The text with what stands between each "<updated>" and "</updated>" taken
// out: two feeds that differ only in their times compare equal.
[[nodiscard]] std::string WithoutUpdatedTimes(std::string_view feed);

// Writes `bytes` to `path` through the durable writer unless the file holds
// them already (then it is not touched, its time kept). True when written.
bool WriteFileIfChanged(const std::string& path, std::string_view bytes);

}  // namespace kl
