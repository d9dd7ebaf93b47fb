#include "common/FileUtil.h"

#include <fstream>

#include "common/DurableFile.h"
#include "common/KestError.h"

namespace kl {

std::string ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw EKestError("Cannot open file \"" + path.string() + "\"");
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw EKestError("Cannot read file \"" + path.string() + "\"");
    return bytes;
}

void WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes) {
    TDurableFile file(path);
    file.Append(bytes);
    file.Commit();
}

}  // namespace kl
