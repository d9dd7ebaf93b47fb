#include "converter/tools/ProcessHeap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "common/Sanitizer.h"

namespace kl {
namespace {

constexpr std::size_t kWindow = 256u << 20;
constexpr std::size_t kProbe = 1u << 20;
constexpr int kDefaultPad = 128 << 10;  // the C library's own top pad
constexpr std::uintptr_t kHugePage = 2u << 20;

// Keeps the heap's first blocks from starting inside a small page; never freed.
void* volatile gSpacer = nullptr;

}  // namespace

void PrepareHeapForOneConversion() noexcept {
    if (kAddressSanitizer) return;
    // Freed memory stays in the heap for the rest of the short run, and the
    // probe below comes from it, not from a mapping of its own.
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * kWindow));
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(2 * kProbe));
    // A probe block bigger than the heap's first free space grows the heap,
    // and with the window as top pad it grows by the whole window at once
    // (address space only: pages come as they are touched). Freed, it is the
    // heap's free top, where the converter's blocks go.
    mallopt(M_TOP_PAD, static_cast<int>(kWindow));
    if (void* probe = std::malloc(kProbe); probe != nullptr) {
        const auto from = reinterpret_cast<std::uintptr_t>(probe);
        const auto top = reinterpret_cast<std::uintptr_t>(::sbrk(0));
        const std::uintptr_t first = (from + kHugePage - 1) & ~(kHugePage - 1);
        const std::uintptr_t last = top & ~(kHugePage - 1);
        std::free(probe);
        if (top != static_cast<std::uintptr_t>(-1) && first < last) {
            ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
            // The blocks the converter takes next start at the first huge page.
            const std::uintptr_t gap = first - from;
            if (gap > 64) gSpacer = std::malloc(gap - 64);
        }
    }
    mallopt(M_TOP_PAD, kDefaultPad);
    // Big blocks (a long document's tables and strings as they grow) get
    // mappings of their own again, handed back whole when freed: kept in
    // the heap, the copies a growing block leaves behind would add up.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
}

}  // namespace kl
