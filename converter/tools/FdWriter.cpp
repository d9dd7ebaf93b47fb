/*
 * Collects text in a string of up to 64 KiB and passes it to write(2), retrying after EINTR and
 * short writes. The first failure's errno stays in FError, and every later Write and Flush then
 * returns false without writing.
 */
#include "converter/tools/FdWriter.h"

#include <unistd.h>

#include <cerrno>

#include "common/KestError.h"

namespace kl {

// A write of zero bytes counts as failure (EIO), so the loop cannot spin forever.
bool TFdWriter::WriteThrough(std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(FFd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            FError = n < 0 ? errno : EIO;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool TFdWriter::Write(std::string_view text) {
    if (FError != 0) return false;
    // For example, with 60 KiB buffered, adding 10 KiB flushes the 60 KiB and buffers the 10 KiB.
    // Text of at least 64 KiB goes straight to the descriptor without a copy.
    if (FBuffer.size() + text.size() <= kBufferSize) {
        if (FBuffer.capacity() < kBufferSize) FBuffer.reserve(kBufferSize);
        FBuffer.append(text);
        return true;
    }
    if (!Flush()) return false;
    if (text.size() >= kBufferSize) return WriteThrough(text);
    FBuffer.append(text);
    return true;
}

bool TFdWriter::Flush() {
    if (FError != 0) return false;
    const bool written = WriteThrough(FBuffer);
    // The buffer is cleared even when writing fails, so failed bytes are never sent again.
    FBuffer.clear();
    return written;
}

std::string ReadAllFromFd(int fd, const std::string& what) {
    std::string all;
    char block[65536];
    for (;;) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw EKestError("Cannot read " + what);
        if (n == 0) return all;
        all.append(block, static_cast<std::size_t>(n));
    }
}

}  // namespace kl
