// The file system calls that writing files makes, behind one small seam so a
// test can make any of them fail the way a full disk or a foreign mount does.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace kl {

// Each call behaves like the POSIX call of the same name: it returns what that
// returns and leaves the reason in errno on failure.
class IFileSystem {
public:
    virtual ~IFileSystem() = default;
    virtual int Open(const char* path, int flags, mode_t mode) = 0;
    virtual ssize_t Write(int fd, const void* data, std::size_t size) = 0;
    virtual int Fsync(int fd) = 0;
    virtual int Close(int fd) = 0;
    virtual int Rename(const char* from, const char* to) = 0;
    virtual int Unlink(const char* path) = 0;
};

// The real file system. Lives as long as the program; safe to share between threads.
[[nodiscard]] IFileSystem& PosixFileSystem();

}  // namespace kl
