#include "converter/tools/InputFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/FileUtil.h"
#include "common/KestError.h"

namespace kl {
namespace {

// Reads up to `size` bytes at `to`; the count read, or -1 on an error.
long long ReadAll(int fd, char* to, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, to + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<long long>(done);
}

// Appends everything left to read from `fd` to `to`; false on an error.
bool ReadRest(int fd, std::string& to) {
    char block[65536];
    for (;;) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        to.append(block, static_cast<std::size_t>(n));
    }
}

}  // namespace

TInputFile::TInputFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    const bool regular = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (regular && st.st_size > 0) {
        const auto size = static_cast<std::size_t>(st.st_size);
        void* block = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (block != MAP_FAILED) {
            const long long n = ReadAll(fd, static_cast<char*>(block), size);
            char more;
            if (n >= 0 && ReadAll(fd, &more, 1) == 0) {
                FBlock = block;
                FBlockSize = size;
                FView = std::string_view(static_cast<const char*>(block), static_cast<std::size_t>(n));
            } else {
                ::munmap(block, size);
            }
        }
    }
    if (fd >= 0 && !regular) {
        // A pipe or device is read through the descriptor already open:
        // opening it a second time could miss what a writer sent, or end the
        // writer with SIGPIPE between the two opens.
        const bool read = ReadRest(fd, FCopy);
        ::close(fd);
        if (!read) throw EKestError("Cannot read file \"" + path + "\"");
        return;
    }
    if (fd >= 0) ::close(fd);
    // Not there, or a plain file that changed while read: ReadFileBytes
    // reads it or says why.
    if (FBlock == nullptr) FCopy = ReadFileBytes(path);
}

TInputFile::~TInputFile() {
    if (FBlock != nullptr) ::munmap(FBlock, FBlockSize);
}

}  // namespace kl
