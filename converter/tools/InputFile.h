// rtf2xhtml's input: a file's bytes as the converter reads them.
#pragma once

#include <string>
#include <string_view>

namespace kl {

// A regular file is read into memory taken from the system in one piece
// with its pages made present at once (not page by page as they are first
// written, which costs more than the reading). Anything else (a pipe, a
// device, a file that grew while read) is read as ReadFileBytes reads it.
// Throws EKestError when the file cannot be opened or read.
class TInputFile {
public:
    explicit TInputFile(const std::string& path);
    ~TInputFile();
    TInputFile(const TInputFile&) = delete;
    TInputFile& operator=(const TInputFile&) = delete;

    [[nodiscard]] std::string_view Bytes() const noexcept { return FBlock ? FView : std::string_view(FCopy); }

private:
    std::string FCopy;
    std::string_view FView;
    void* FBlock = nullptr;
    std::size_t FBlockSize = 0;
};

}  // namespace kl
