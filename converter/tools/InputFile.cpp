#include "converter/tools/InputFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

#include "common/FileUtil.h"
#include "converter/tools/FdWriter.h"

namespace kl {
namespace {

// The guarded mapping; the signal handler reads these, so they are
// lock-free atomics set before the handler is installed.
std::atomic<std::uintptr_t> gGuardedBegin{0};
std::atomic<std::uintptr_t> gGuardedEnd{0};
std::atomic<bool> gGuardedChanged{false};
std::atomic<bool> gGuardTaken{false};
std::atomic<std::uintptr_t> gPageSize{4096};
struct sigaction gPreviousBusAction {};

// A page of the mapping past the file's end: map a zero page over it and let
// the read go on. Any other fault is not ours: with the previous action back,
// the faulting access repeats and that action (by default: the end of the
// process) takes it.
void OnBusError(int, siginfo_t* info, void*) {
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    if (address >= gGuardedBegin.load() && address < gGuardedEnd.load()) {
        const std::uintptr_t pageSize = gPageSize.load();
        void* page = reinterpret_cast<void*>(address & ~(pageSize - 1));
        if (::mmap(page, pageSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
            gGuardedChanged.store(true);
            return;
        }
    }
    ::sigaction(SIGBUS, &gPreviousBusAction, nullptr);
}

}  // namespace

bool TInputFile::Map(int fd, std::size_t size) {
    bool expected = false;
    if (!gGuardTaken.compare_exchange_strong(expected, true)) return false;
    void* block = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (block == MAP_FAILED) {
        gGuardTaken.store(false);
        return false;
    }
    gPageSize.store(static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE)));
    gGuardedBegin.store(reinterpret_cast<std::uintptr_t>(block));
    gGuardedEnd.store(reinterpret_cast<std::uintptr_t>(block) + size);
    gGuardedChanged.store(false);
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    if (::sigaction(SIGBUS, &action, &gPreviousBusAction) != 0) {
        ::munmap(block, size);
        gGuardedBegin.store(0);
        gGuardedEnd.store(0);
        gGuardTaken.store(false);
        return false;
    }
    ::madvise(block, size, MADV_SEQUENTIAL);
    FBlock = block;
    FBlockSize = size;
    FView = std::string_view(static_cast<const char*>(block), size);
    return true;
}

TInputFile::TInputFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    const bool regular = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (fd >= 0 && !regular) {
        // A pipe or device is read through the descriptor already open:
        // opening it a second time could miss what a writer sent, or end the
        // writer with SIGPIPE between the two opens.
        try {
            FCopy = ReadAllFromFd(fd, "file \"" + path + "\"");
        } catch (...) {
            ::close(fd);
            throw;
        }
        ::close(fd);
        return;
    }
    const bool mapped = regular && st.st_size > 0 && Map(fd, static_cast<std::size_t>(st.st_size));
    if (fd >= 0) ::close(fd);  // a mapping outlives its descriptor
    // Not there, empty, or not to be mapped: ReadFileBytes reads it or says why.
    if (!mapped) FCopy = ReadFileBytes(path);
}

TInputFile::~TInputFile() {
    if (FBlock == nullptr) return;
    ::munmap(FBlock, FBlockSize);
    ::sigaction(SIGBUS, &gPreviousBusAction, nullptr);
    gGuardedBegin.store(0);
    gGuardedEnd.store(0);
    gGuardTaken.store(false);
}

bool TInputFile::Changed() const noexcept { return FBlock != nullptr && gGuardedChanged.load(); }

}  // namespace kl
