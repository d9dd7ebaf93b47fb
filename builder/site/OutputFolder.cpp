#include "builder/site/OutputFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/StringList.h"

namespace kl {

bool IsTemporaryFileName(std::string_view name) noexcept {
    constexpr std::size_t kSuffix = 10;
    if (name.size() < 2 + 1 + kSuffix || name[0] != '.') return false;
    const std::size_t dot = name.size() - kSuffix - 1;
    if (name[dot] != '.') return false;
    for (std::size_t i = dot + 1; i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

std::size_t RemoveStaleTemporaryFiles(const std::string& folder, const std::unordered_set<std::string>& keepLower) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return 0;
    const int dirFd = ::dirfd(dir);
    std::size_t removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (!IsTemporaryFileName(name) || keepLower.count(AsciiLower(name))) continue;
        // Only plain files: never a link, whatever it points to, nor a folder.
        struct stat st {};
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        if (::unlinkat(dirFd, entry->d_name, 0) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}

}  // namespace kl
