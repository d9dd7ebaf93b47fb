// rtf2xhtml's input: a file's bytes as the converter reads them.
#pragma once

#include <string>
#include <string_view>

namespace kl {

// A regular file is mapped, not copied: its pages are already in the
// system's cache, and copying them into fresh memory cost more than
// converting. Anything else (a pipe, a device, an empty file) is read as
// ReadFileBytes reads it. Throws EKestError when the file cannot be opened
// or read.
//
// A mapped file that another program cuts short while it is read would end
// the process with SIGBUS; instead, while one TInputFile holds a mapping, the
// pages past the new end read as zero bytes and Changed() says so. (One
// mapping at a time is guarded: a second TInputFile alive at once copies.)
class TInputFile {
public:
    explicit TInputFile(const std::string& path);
    ~TInputFile();
    TInputFile(const TInputFile&) = delete;
    TInputFile& operator=(const TInputFile&) = delete;

    [[nodiscard]] std::string_view Bytes() const noexcept { return FBlock ? FView : std::string_view(FCopy); }
    // True when the mapped file shrank while it was read: Bytes() then held
    // zero bytes in place of the lost part.
    [[nodiscard]] bool Changed() const noexcept;

private:
    bool Map(int fd, std::size_t size);

    std::string FCopy;
    std::string_view FView;
    void* FBlock = nullptr;
    std::size_t FBlockSize = 0;
};

}  // namespace kl
