/*
 * Tests the atomic file writer. It writes a temporary file beside the target and renames it over
 * the target. TFaultyFileSystem passes each call to the real POSIX file system but fails one
 * chosen call, so each step of the write can be made to fail. The tests check what stays on disk,
 * what the error message says, how a never-committed write and a symbolic link are handled, and
 * how long temporary names may get.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "common/DurableFile.h"
#include "common/FileUtil.h"
#include "common/KestError.h"
#include "testing/TempFolder.h"

namespace kl {
namespace {

using test::TTempFolder;

// The real file system, except that the n-th call of one kind fails with a
// chosen errno (writes may also be cut short instead).
class TFaultyFileSystem final : public IFileSystem {
public:
    // Call kinds. Folder opens and folder syncs are counted apart from file opens and file syncs.
    enum TCall { cOpen, cWrite, cFsync, cClose, cRename, cFolderOpen, cFolderFsync };

    TFaultyFileSystem(TCall call, int nth, int error) : FCall(call), FNth(nth), FError(error) {}

    int Open(const char* path, int flags, mode_t mode) override {
        // An open counts as a folder open when O_DIRECTORY is set in its flags.
        if (Hit((flags & O_DIRECTORY) ? cFolderOpen : cOpen)) return -1;
        return Real().Open(path, flags, mode);
    }
    ssize_t Write(int fd, const void* data, std::size_t size) override {
        // The failing call writes nothing. Every other write passes at most 3 bytes, so a single
        // Append needs several write calls.
        if (Hit(cWrite)) return -1;
        // Short writes, as a pipe or a nearly full disk gives them: the writer must loop.
        return Real().Write(fd, data, std::min<std::size_t>(size, 3));
    }
    int Fsync(int fd) override {
        // fstat tells a folder descriptor from a file descriptor, so that file and folder syncs
        // are counted apart.
        struct stat st {};
        ::fstat(fd, &st);
        if (Hit(S_ISDIR(st.st_mode) ? cFolderFsync : cFsync)) return -1;
        return Real().Fsync(fd);
    }
    int Close(int fd) override {
        struct stat st {};
        ::fstat(fd, &st);
        const bool folder = S_ISDIR(st.st_mode);
        const int result = Real().Close(fd);  // the descriptor is gone either way, as with close(2)
        // Folder closes never fail. A file close reports failure only after the real close has
        // run.
        if (!folder && Hit(cClose)) return -1;
        return result;
    }
    int Rename(const char* from, const char* to) override {
        if (Hit(cRename)) return -1;
        return Real().Rename(from, to);
    }
    int Unlink(const char* path) override { return Real().Unlink(path); }

private:
    static IFileSystem& Real() { return PosixFileSystem(); }
    bool Hit(TCall call) {
        // FSeen counts only calls of the chosen kind, and only the FNth of them fails. Later calls
        // pass, because FSeen keeps rising past FNth. An FNth of 1 fails the first such call.
        if (call != FCall || ++FSeen != FNth) return false;
        errno = FError;
        return true;
    }

    TCall FCall;
    int FNth;
    int FError;
    int FSeen = 0;
};

// Appends the bytes in 4-byte slices, then commits. Any failure reaches the caller as the
// exception from Commit or Append.
void WriteThrough(IFileSystem& fs, const std::filesystem::path& target, const std::string& bytes) {
    TDurableFile file(target, fs);
    for (std::size_t at = 0; at < bytes.size(); at += 4) file.Append(std::string_view(bytes).substr(at, 4));
    file.Commit();
}

TEST(DurableFile, WritesTheWholeFileAndLeavesNothingBeside) {
    TTempFolder dir;
    // The target exists first, so the write replaces an existing file rather than creating one.
    const std::string target = dir.Write("page.html", "old");
    const std::string bytes(100000, 'x');
    WriteFileAtomic(target, bytes);
    EXPECT_EQ(ReadFileBytes(target), bytes);
    // The listing holds only the target: no temporary file is left beside it.
    EXPECT_EQ(dir.List(), std::vector<std::string>{"page.html"});

    WriteFileAtomic(dir / "new.xml", "");  // a new, empty file
    EXPECT_EQ(ReadFileBytes(dir / "new.xml"), "");
}

TEST(DurableFile, AFailingStepKeepsTheOldFileAndRemovesTheTemporaryOne) {
    using F = TFaultyFileSystem;
    static const struct {
        const char* Title;
        F::TCall Call;
        int Nth;
        int Error;
        const char* Message;
    } kCases[] = {
        {"no room to create", F::cOpen, 1, EACCES, "Cannot create file"},
        {"disk full on the third write", F::cWrite, 3, ENOSPC, "Cannot write file"},
        {"sync fails", F::cFsync, 1, EIO, "Cannot write file"},
        {"close reports a delayed write error", F::cClose, 1, EIO, "Cannot write file"},
        {"rename across devices", F::cRename, 1, EXDEV, "Cannot replace file"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.Title);
        // A fresh folder and a fresh faulty file system for each case, so the call counts start at
        // zero.
        TTempFolder dir;
        const std::string target = dir.Write("index.html", "the old page");
        F fs(c.Call, c.Nth, c.Error);
        try {
            WriteThrough(fs, target, "the new page, long enough for several writes");
            ADD_FAILURE() << "no error";
        } catch (const EKestError& e) {
            const std::string message = e.what();
            // The message must name the failed step, the target path and the text for the injected
            // errno.
            EXPECT_NE(message.find(c.Message), std::string::npos) << message;
            EXPECT_NE(message.find(target), std::string::npos) << message;
            EXPECT_NE(message.find(std::strerror(c.Error)), std::string::npos) << message;
        }
        // Whichever step failed, the target keeps its old contents and the temporary file is gone.
        EXPECT_EQ(ReadFileBytes(target), "the old page");
        EXPECT_EQ(dir.List(), std::vector<std::string>{"index.html"});
    }
}

TEST(DurableFile, AFolderThatCannotBeSyncedIsReportedOnceTheFileIsInPlace) {
    using F = TFaultyFileSystem;
    TTempFolder dir;
    const std::string target = dir.Write("feed.xml", "old");
    {
        F fs(F::cFolderFsync, 1, EIO);
        // The folder sync comes after the rename. With EIO the write throws, yet the new contents
        // are already in the target.
        EXPECT_THROW(WriteThrough(fs, target, "new"), EKestError);
        EXPECT_EQ(ReadFileBytes(target), "new");
    }
    {
        F fs(F::cFolderFsync, 1, EINVAL);  // a file system that cannot sync folders at all
        // EINVAL from a folder sync is passed over: the write succeeds with no exception.
        EXPECT_NO_THROW(WriteThrough(fs, target, "newer"));
        EXPECT_EQ(ReadFileBytes(target), "newer");
    }
    EXPECT_EQ(dir.List(), std::vector<std::string>{"feed.xml"});
}

TEST(DurableFile, AnAbandonedWriteLeavesTheTargetAlone) {
    TTempFolder dir;
    const std::string target = dir.Write("a.html", "kept");
    {
        // Uses the default file system and is destroyed without Commit.
        TDurableFile file(target);
        file.Append("never committed");
        EXPECT_EQ(file.TemporaryPath().parent_path(), dir.Path());
        // rfind with position 0 checks for a prefix: the temporary name begins with a dot, then
        // the target name, then a dot.
        EXPECT_EQ(file.TemporaryPath().filename().string().rfind(".a.html.", 0), 0u);
    }
    EXPECT_EQ(ReadFileBytes(target), "kept");
    EXPECT_EQ(dir.List(), std::vector<std::string>{"a.html"});
}

TEST(DurableFile, ASymbolicLinkIsReplacedNotFollowed) {
    TTempFolder dir;
    const std::string outside = dir.Write("outside/secret", "untouched");
    std::filesystem::create_directory(dir.Path() / "site");
    std::filesystem::create_symlink(outside, dir.Path() / "site" / "page.html");
    // Writing through the link's path renames the new file over the link itself. The file the link
    // pointed to is left unchanged.
    WriteFileAtomic(dir.Path() / "site" / "page.html", "page");
    EXPECT_EQ(ReadFileBytes(outside), "untouched");
    EXPECT_FALSE(std::filesystem::is_symlink(dir.Path() / "site" / "page.html"));
    EXPECT_EQ(ReadFileBytes(dir.Path() / "site" / "page.html"), "page");
}

TEST(DurableFile, TemporaryNamesStayWithin255Bytes) {
    static const struct {
        std::string Name;
        std::size_t Expected;
    } kCases[] = {
        {"index.html", 1 + 10 + 1 + 10},
        {std::string(255, 'n'), 255},
        {std::string(240, 'n') + "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 254},  // cut before a whole letter
    };
    for (const auto& c : kCases) {
        const std::string name = TemporaryFileName(c.Name, "0123456789");
        EXPECT_EQ(name.size(), c.Expected);
        EXPECT_EQ(name.front(), '.');
        // However the name is cut, the suffix always stays whole at the end.
        EXPECT_EQ(name.substr(name.size() - 11), ".0123456789");
    }
    // A 255-byte target name is writable (its temporary name is cut).
    TTempFolder dir;
    WriteFileAtomic(dir.Path() / std::string(255, 'n'), "long");
    EXPECT_EQ(ReadFileBytes(dir.Path() / std::string(255, 'n')), "long");
}

TEST(DurableFile, AMissingFolderIsAClearError) {
    TTempFolder dir;
    try {
        // The parent folder does not exist, so creating the temporary file fails with ENOENT.
        WriteFileAtomic(dir.Path() / "no-such-folder" / "x.html", "x");
        ADD_FAILURE() << "no error";
    } catch (const EKestError& e) {
        EXPECT_NE(std::string(e.what()).find("Cannot create file"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("No such file or directory"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace kl
