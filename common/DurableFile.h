// The one way the programs write a file: into a new temporary file beside the
// target, synced to disk, then renamed over the target and the folder synced.
// Readers see the old file or the whole new one, never a part, and a crash or
// a full disk never costs the old file.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/FileSystem.h"

namespace kl {

// A file being written. The temporary file is "." + name + "." + a random
// suffix in the target's folder (the name part is shortened so the whole stays
// within 255 bytes), created exclusively and never through a symbolic link.
// Until Commit succeeds the target is untouched; a failed or abandoned write
// removes the temporary file. Every failure throws EKestError naming the step,
// the target path and the system's reason.
class TDurableFile {
public:
    // Creates the temporary file. `fileSystem` must outlive this object.
    explicit TDurableFile(std::filesystem::path target, IFileSystem& fileSystem = PosixFileSystem());
    ~TDurableFile();
    TDurableFile(const TDurableFile&) = delete;
    TDurableFile& operator=(const TDurableFile&) = delete;

    // Appends bytes to the temporary file.
    void Append(std::string_view bytes);
    // Syncs and closes the temporary file, renames it over the target and
    // syncs the folder. Call once; after a failure the object is spent.
    void Commit();

    [[nodiscard]] const std::filesystem::path& Target() const { return FTarget; }
    [[nodiscard]] const std::filesystem::path& TemporaryPath() const { return FTemp; }

private:
    [[noreturn]] void Fail(const char* step, int error);
    void Discard() noexcept;

    std::filesystem::path FTarget;
    std::filesystem::path FTemp;
    IFileSystem& FFileSystem;
    int FFd = -1;
    bool FCommitted = false;
};

// Temporary file name for `name`: "." + name (cut at a character boundary so
// the result has at most 255 bytes) + "." + `suffix`.
[[nodiscard]] std::string TemporaryFileName(std::string_view name, std::string_view suffix);

}  // namespace kl
