/*
 * Writes a file through a uniquely named temporary file beside the target, and Commit then syncs
 * it, closes it, renames it over the target and syncs the folder. Every system call goes through
 * IFileSystem, so any step can be made to fail. Each failure goes through Fail, which calls
 * Discard and then throws. Discard uses FFd, FTemp and FCommitted to close what is still open and
 * to remove the temporary file unless the rename has happened.
 */
#include "common/DurableFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "common/KestError.h"

namespace kl {
namespace {

class TPosixFileSystem final : public IFileSystem {
public:
    int Open(const char* path, int flags, mode_t mode) override { return ::open(path, flags, mode); }
    ssize_t Write(int fd, const void* data, std::size_t size) override { return ::write(fd, data, size); }
    int Fsync(int fd) override { return ::fsync(fd); }
    int Close(int fd) override { return ::close(fd); }
    int Rename(const char* from, const char* to) override { return ::rename(from, to); }
    int Unlink(const char* path) override { return ::unlink(path); }
};

constexpr std::size_t kMaxNameBytes = 255;

std::string RandomSuffix() {
    // Each thread has its own generator seeded from two random_device draws, so no lock is needed.
    thread_local std::mt19937_64 generator{(std::uint64_t(std::random_device{}()) << 32) ^ std::random_device{}()};
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(generator()));
    // Only 10 of the 16 hex digits are kept: 40 random bits.
    return std::string(text, 10);
}

}  // namespace

IFileSystem& PosixFileSystem() {
    static TPosixFileSystem fileSystem;
    return fileSystem;
}

std::string TemporaryFileName(std::string_view name, std::string_view suffix) {
    // The suffix is capped at 252 bytes, so at least one byte stays for the name. A 10-byte suffix
    // leaves 243, and a 300-byte name is cut so that 1 + 243 + 1 + 10 = 255.
    const std::size_t room = kMaxNameBytes - 2 - std::min(suffix.size(), kMaxNameBytes - 3);
    if (name.size() > room) {
        std::size_t cut = room;
        // Never split a UTF-8 sequence: back up over continuation bytes.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
        name = name.substr(0, cut);
    }
    std::string result = ".";
    result.append(name);
    result += '.';
    result.append(suffix.substr(0, kMaxNameBytes - result.size()));
    return result;
}

TDurableFile::TDurableFile(std::filesystem::path target, IFileSystem& fileSystem)
    : FTarget(std::move(target)), FFileSystem(fileSystem) {
    const std::filesystem::path folder = FTarget.parent_path();
    // A name already taken (left by a crash, or a race) just means another draw.
    for (int attempt = 0; attempt < 16; ++attempt) {
        FTemp = folder / TemporaryFileName(FTarget.filename().string(), RandomSuffix());
        // O_EXCL never reuses an existing file, and O_NOFOLLOW refuses a symbolic link as the last
        // component; the 0666 mode is still reduced by the umask.
        FFd = FFileSystem.Open(FTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        // Only EEXIST draws again; after 16 collisions the last EEXIST is reported.
        if (FFd >= 0 || errno != EEXIST) break;
    }
    if (FFd < 0) {
        // errno is saved at once because later calls may overwrite it.
        const int error = errno;
        FTemp.clear();  // nothing of ours to remove
        Fail("Cannot create file", error);
    }
}

TDurableFile::~TDurableFile() { Discard(); }

void TDurableFile::Discard() noexcept {
    if (FFd >= 0) FFileSystem.Close(FFd);
    FFd = -1;
    // After the rename the temporary path names the target itself, so it must not be unlinked.
    if (!FCommitted && !FTemp.empty()) FFileSystem.Unlink(FTemp.c_str());
    FTemp.clear();
}

void TDurableFile::Fail(const char* step, int error) {
    Discard();
    throw EKestError(std::string(step) + " \"" + FTarget.string() + "\": " + std::strerror(error));
}

void TDurableFile::Append(std::string_view bytes) {
    if (FFd < 0) throw EKestError("Cannot write file \"" + FTarget.string() + "\": it is closed");
    while (!bytes.empty()) {
        const ssize_t n = FFileSystem.Write(FFd, bytes.data(), bytes.size());
        // A write interrupted by a signal is repeated, and short writes loop over the rest; a
        // write of zero bytes is reported as ENOSPC.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) Fail("Cannot write file", n < 0 ? errno : ENOSPC);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void TDurableFile::Commit() {
    if (FFd < 0) throw EKestError("Cannot write file \"" + FTarget.string() + "\": it is closed");
    if (FFileSystem.Fsync(FFd) != 0) Fail("Cannot write file", errno);
    const int fd = FFd;
    // FFd is cleared before Close so that Discard, reached through Fail, does not close the
    // descriptor a second time.
    FFd = -1;
    if (FFileSystem.Close(fd) != 0) Fail("Cannot write file", errno);
    if (FFileSystem.Rename(FTemp.c_str(), FTarget.c_str()) != 0) Fail("Cannot replace file", errno);
    // Set right after the rename so that a later folder-sync failure leaves the new file in place.
    FCommitted = true;
    // The rename is only durable once the folder's entry is on disk too.
    std::filesystem::path folder = FTarget.parent_path();
    if (folder.empty()) folder = ".";
    const int dir = FFileSystem.Open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (dir < 0) Fail("Cannot sync the folder of file", errno);
    // Some file systems cannot sync a folder at all (EINVAL); the data is written.
    const int synced = FFileSystem.Fsync(dir);
    // errno is captured before Close can change it.
    const int error = errno;
    FFileSystem.Close(dir);
    if (synced != 0 && error != EINVAL) Fail("Cannot sync the folder of file", error);
}

}  // namespace kl
