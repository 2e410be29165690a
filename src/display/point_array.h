#pragma once
// The arrays of a replayed recording: one value per row, millions of rows. Each page of
// fresh memory costs a fault when first written, and at a million rows those faults cost
// more than the replay itself; large arrays therefore ask the kernel for huge pages (one
// fault per 2 MiB), and elements are left unset until written, since the replay writes
// each exactly once.
#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>
#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace kvr {

template <class T>
struct PointArrayAllocator {
    using value_type = T;
    static constexpr std::size_t kHuge = std::size_t(2) << 20;
    // Below this an array keeps the ordinary allocator: rounding up to 2 MiB would waste more
    // than the faults cost.
    static constexpr std::size_t kLarge = 2 * kHuge;

    PointArrayAllocator() = default;
    template <class U>
    PointArrayAllocator(const PointArrayAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t n)
    {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < kLarge) return static_cast<T*>(::operator new(bytes));
        const std::size_t size = (bytes + kHuge - 1) / kHuge * kHuge;
        void* p = std::aligned_alloc(kHuge, size);
        if (!p) throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
        madvise(p, size, MADV_HUGEPAGE); // advice only: without it the pages are small
#endif
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t n) noexcept
    {
        if (n * sizeof(T) < kLarge)
            ::operator delete(p);
        else
            std::free(p);
    }
    // Default-initialises: a double is left unset until the replay writes it.
    template <class U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... A>
    void construct(U* p, A&&... a)
    {
        ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
    template <class U>
    bool operator==(const PointArrayAllocator<U>&) const noexcept
    {
        return true;
    }
};

using PointArray = std::vector<double, PointArrayAllocator<double>>;
using RowList = std::vector<std::uint32_t, PointArrayAllocator<std::uint32_t>>;

} // namespace kvr
