/*
 * Reads the size, date and GIF dimensions of local files. SetFileSystemName clears the previous
 * facts, then ReadFacts asks stat for a regular file's size and change time and reads a GIF header
 * when the extension is .gif.
 */
#include "builder/model/WebFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "builder/site/Placeholders.h"
#include "common/Cp1252.h"
#include "common/KestError.h"

namespace kl {

int32_t SizeInKB(std::uintmax_t bytes) noexcept {
    std::uintmax_t kb = bytes / 1024;
    const std::uintmax_t rest = bytes % 1024;
    // Rounds half to even. 1536 bytes is 1 KB with a rest of 512 and an odd 1, giving 2; 2560
    // bytes is 2 KB with a rest of 512 and stays 2.
    if (rest > 512 || (rest == 512 && (kb % 2) == 1)) ++kb;
    return kb > INT32_MAX ? INT32_MAX : static_cast<int32_t>(kb);
}

bool ReadGifSize(const std::string& fsPath, int32_t& width, int32_t& height) {
    std::ifstream in(fsPath, std::ios::binary);
    if (!in) {
        throw EKestError("Cannot open file \"" + fsPath + "\": " + std::strerror(errno));
    }
    unsigned char head[13] = {};
    in.read(reinterpret_cast<char*>(head), sizeof head);
    if (in.gcount() < 10) {
        width = height = 0;
        return false;
    }
    // Bytes 6 to 9 hold the logical screen width and height, each little-endian.
    width = head[6] | (head[7] << 8);
    height = head[8] | (head[9] << 8);
    return true;
}

void TFileData::SetFileName(const std::string& path) { SetFileSystemName(path, Cp1252ToUtf8(path)); }

void TFileData::SetFileSystemName(const std::string& displayName, const std::string& fsPath) {
    FFileName = displayName;
    FileDate = 0;
    SizeKB = Width = Height = 0;
    if (!displayName.empty()) ReadFacts(fsPath);
}

void TFileData::ReadFacts(const std::string& fsPath) {
    struct stat st {};
    const bool hidden = ExtractFileName(fsPath).starts_with('.');
    if (!hidden && ::stat(fsPath.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        SizeKB = SizeInKB(static_cast<std::uintmax_t>(st.st_size));
        FileDate = UnixTimeToLocal(double(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec / 1e9);
    }
    // Runs even when stat found no regular file, so a missing .gif throws from ReadGifSize.
    if (LowerExtension(fsPath) == ".gif") ReadGifSize(fsPath, Width, Height);
}

}  // namespace kl
