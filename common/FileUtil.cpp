#include "common/FileUtil.h"

#include <fstream>

#include "common/DurableFile.h"
#include "common/KestError.h"

namespace kl {

std::string ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw EKestError("Cannot open file \"" + path.string() + "\"");
    // One read of the size the file has: a big file is held once, never in
    // a buffer that doubles as it fills. Whatever the size did not tell (a
    // file that grew, a pipe) is read on in blocks.
    std::string bytes;
    std::streamoff size = in.seekg(0, std::ios::end).tellg();
    if (size < 0) in.clear();  // no size to tell: read from where it is
    if (size > 0 && in.seekg(0)) {
        bytes.resize(static_cast<std::size_t>(size));
        in.read(bytes.data(), size);
        bytes.resize(static_cast<std::size_t>(in.gcount()));
    }
    char block[65536];
    while (in && in.read(block, sizeof block).gcount() > 0) bytes.append(block, static_cast<std::size_t>(in.gcount()));
    if (in.bad()) throw EKestError("Cannot read file \"" + path.string() + "\"");
    return bytes;
}

void WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes) {
    TDurableFile file(path);
    file.Append(bytes);
    file.Commit();
}

}  // namespace kl
