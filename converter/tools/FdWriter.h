// Buffered output to a file descriptor, without iostreams: a tool that runs
// once per file starts faster without their locale set-up, which costs more
// than converting a small document.
#pragma once

#include <string>
#include <string_view>

namespace kl {

class TFdWriter {
public:
    explicit TFdWriter(int fd) noexcept : FFd(fd) {}
    ~TFdWriter() { (void)Flush(); }
    TFdWriter(const TFdWriter&) = delete;
    TFdWriter& operator=(const TFdWriter&) = delete;

    // Adds `text`; false once a write has failed (nothing more is written).
    bool Write(std::string_view text);
    // Writes what is buffered; false once a write has failed.
    bool Flush();
    // The errno of the first failed write, or 0.
    [[nodiscard]] int Error() const noexcept { return FError; }

private:
    static constexpr std::size_t kBufferSize = 1 << 16;
    bool WriteThrough(std::string_view text);

    int FFd;
    int FError = 0;
    std::string FBuffer;
};

// Everything left to read from `fd`. Throws EKestError naming `what` when
// reading fails.
[[nodiscard]] std::string ReadAllFromFd(int fd, const std::string& what);

}  // namespace kl
