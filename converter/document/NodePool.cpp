/*
 * Hands out fixed-size blocks carved from slabs, reuses freed blocks through a free list threaded
 * through them, and drops every slab once no block is live; under AddressSanitizer each block is a
 * plain global allocation instead.
 */
#include "converter/document/NodePool.h"

#include <algorithm>

#include "common/Sanitizer.h"

namespace kl {

// The size is at least a pointer, since a free block stores the link, and a multiple of
// max_align_t; with 16-byte alignment, 20 becomes 32. FUsed starts full, so the first Allocate
// opens a slab.
TNodePool::TNodePool(std::size_t blockSize) noexcept
    : FBlockSize((std::max(blockSize, sizeof(void*)) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) *
                 alignof(std::max_align_t)),
      FUsed(kSlabBytes) {}

bool TNodePool::Pooled() noexcept { return !kAddressSanitizer; }

void* TNodePool::Allocate() {
    if (kAddressSanitizer) return ::operator new(FBlockSize);
    const std::lock_guard lock(FMutex);
    void* block = FFree;
    if (block != nullptr) {
        // A free block's first word holds the next free block.
        FFree = *static_cast<void**>(block);
    } else {
        if (FUsed + FBlockSize > kSlabBytes) {
            FSlabs.push_back(std::make_unique_for_overwrite<std::byte[]>(kSlabBytes));
            FUsed = 0;
        }
        block = FSlabs.back().get() + FUsed;
        FUsed += FBlockSize;
    }
    ++FLive;
    return block;
}

void TNodePool::Free(void* block) noexcept {
    if (block == nullptr) return;
    if (kAddressSanitizer) {
        ::operator delete(block);
        return;
    }
    const std::lock_guard lock(FMutex);
    *static_cast<void**>(block) = FFree;
    FFree = block;
    // When the last live block is freed, all slabs go and FUsed is set full again, so the next
    // Allocate starts a fresh slab.
    if (--FLive == 0) {
        FSlabs.clear();
        FFree = nullptr;
        FUsed = kSlabBytes;
    }
}

}  // namespace kl
