/*
 * Keeps the project output folder tidy and its files stable across builds.
 * RemoveStaleTemporaryFiles clears leftovers of the temporary form, asking IsTemporaryFileName
 * about each folder entry. TSameContent streams the bytes a file would get against the file on
 * disk. FileHasContent and WriteFileIfChanged wrap it so that an unchanged file is never
 * rewritten. WithoutUpdatedTimes prepares feed text for such a comparison by emptying its time
 * elements.
 */
#include "builder/site/OutputFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "common/FileUtil.h"
#include "common/StringList.h"

namespace kl {

bool IsTemporaryFileName(std::string_view name) noexcept {
    constexpr std::size_t kSuffix = 10;
    // The shortest accepted name is 13 bytes, as ".a.0123456789": the leading dot, one name byte,
    // the dot and ten digits; upper-case hex letters fail the loop below.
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
        // Flag 0 means unlinkat never removes a folder; a failed removal is simply not counted.
        if (::unlinkat(dirFd, entry->d_name, 0) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}

TSameContent::TSameContent(const std::string& path) {
    FFd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    FSame = FFd >= 0 && ::fstat(FFd, &st) == 0 && S_ISREG(st.st_mode);
}

TSameContent::~TSameContent() {
    if (FFd >= 0) ::close(FFd);
}

void TSameContent::Feed(std::string_view bytes) {
    // Each round reads at most 1 MiB and advances only by what the read returned, so one slice may
    // take several reads; once a difference is seen, later Feed calls do nothing.
    while (FSame && !bytes.empty()) {
        FBuffer.resize(std::min<std::size_t>(bytes.size(), 1 << 20));
        const ssize_t got = ::read(FFd, FBuffer.data(), FBuffer.size());
        if (got <= 0 || std::memcmp(FBuffer.data(), bytes.data(), std::size_t(got)) != 0) {
            FSame = false;
            break;
        }
        bytes.remove_prefix(std::size_t(got));
    }
}

bool TSameContent::Same() {
    if (!FSame) return false;
    char extra;
    // The fed bytes matched a prefix of the file, and only an immediate end of file (read returns
    // 0) proves nothing follows: file "abc" fed "ab" reads 'c' here and gives false.
    FSame = ::read(FFd, &extra, 1) == 0;
    return FSame;
}

bool FileHasContent(const std::string& path, std::string_view bytes) {
    TSameContent same(path);
    same.Feed(bytes);
    return same.Same();
}

std::string WithoutUpdatedTimes(std::string_view feed) {
    constexpr std::string_view kOpen = "<updated>";
    constexpr std::string_view kClose = "</updated>";
    std::string out;
    out.reserve(feed.size());
    std::size_t done = 0;
    // Each search resumes at the previous "</updated>", so closing tags stay:
    // "<updated>X</updated>" becomes "<updated></updated>"; an "<updated>" with no close ends the
    // loop and the rest is kept unchanged.
    for (std::size_t at = feed.find(kOpen); at != std::string_view::npos; at = feed.find(kOpen, done)) {
        const std::size_t end = feed.find(kClose, at + kOpen.size());
        if (end == std::string_view::npos) break;
        out.append(feed.substr(done, at + kOpen.size() - done));
        done = end;
    }
    out.append(feed.substr(done));
    return out;
}

bool WriteFileIfChanged(const std::string& path, std::string_view bytes) {
    if (FileHasContent(path, bytes)) return false;
    WriteFileAtomic(path, bytes);
    return true;
}

}  // namespace kl
