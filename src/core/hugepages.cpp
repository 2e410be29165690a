/*
 * Hands out large blocks as separate 2 MiB-aligned anonymous mappings advised for huge pages, and
 * smaller ones from malloc. FreeLarge repeats the size test, so it must get the same byte count
 * the allocation got.
 */
#include "hugepages.h"

#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>

namespace kvr {

namespace {

std::size_t wholePages(std::size_t bytes)
{
    // Rounds up to whole huge pages: 3 MiB becomes 4 MiB.
    return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}

} // namespace

void* AllocateLarge(std::size_t bytes)
{
    if (bytes < kHugePage) {
        // A zero-byte request still gets a non-null block.
        void* p = std::malloc(bytes ? bytes : 1);
        if (!p) throw std::bad_alloc();
        return p;
    }
    // Mapped with a huge page of slack, then cut down to the aligned part.
    const std::size_t size = wholePages(bytes);
    void* map = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) throw std::bad_alloc();
    const auto begin = reinterpret_cast<std::uintptr_t>(map);
    // The mapping has one huge page of slack: if begin lies 1 MiB past a boundary, 1 MiB is cut
    // off in front and the remaining 1 MiB behind the aligned block.
    const std::uintptr_t aligned = (begin + kHugePage - 1) & ~std::uintptr_t(kHugePage - 1);
    if (aligned > begin) munmap(map, aligned - begin);
    const std::size_t after = begin + size + kHugePage - (aligned + size);
    if (after) munmap(reinterpret_cast<void*>(aligned + size), after);
#ifdef MADV_HUGEPAGE
    madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void*>(aligned);
}

void FreeLarge(void* p, std::size_t bytes) noexcept
{
    if (!p) return;
    // The same size test as in AllocateLarge chooses between free and munmap.
    if (bytes < kHugePage)
        std::free(p);
    else
        munmap(p, wholePages(bytes));
}

} // namespace kvr
