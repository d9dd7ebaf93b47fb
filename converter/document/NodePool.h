// Memory for tree nodes: fixed-size blocks carved from slabs.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace kl {

// A document of a million runs made a million small allocations, each with
// the allocator's own header; here a node costs its size and the nodes of a
// document lie together. Every slab goes back to the system when the last
// block does, so the pool holds memory only while trees live. Safe to use
// from several threads. Under AddressSanitizer blocks come from the
// ordinary allocator, so misuse is still caught.
class TNodePool {
public:
    explicit TNodePool(std::size_t blockSize) noexcept;
    TNodePool(const TNodePool&) = delete;
    TNodePool& operator=(const TNodePool&) = delete;

    [[nodiscard]] void* Allocate();
    void Free(void* block) noexcept;
    // False under AddressSanitizer (blocks from the ordinary allocator).
    [[nodiscard]] static bool Pooled() noexcept;

private:
    static constexpr std::size_t kSlabBytes = 64 * 1024;
    const std::size_t FBlockSize;
    std::mutex FMutex;
    std::vector<std::unique_ptr<std::byte[]>> FSlabs;
    void* FFree = nullptr;  // freed blocks, each holding the next one's address
    std::size_t FUsed = 0;  // bytes carved from the newest slab
    std::size_t FLive = 0;  // blocks handed out and not freed
};

// Class-level allocation through a pool of blocks of the class's size.
template <class T>
struct TPooledNode {
    // Never destroyed: a node freed while the program ends still finds it.
    static TNodePool& Pool() {
        static TNodePool& pool = *new TNodePool(sizeof(T));
        return pool;
    }
    static void* operator new(std::size_t size) { return size == sizeof(T) ? Pool().Allocate() : ::operator new(size); }
    static void operator delete(void* p, std::size_t size) noexcept {
        if (size == sizeof(T))
            Pool().Free(p);
        else
            ::operator delete(p);
    }
};

}  // namespace kl
