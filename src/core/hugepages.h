#pragma once
// Memory filled once with a large file's rows. Every first touch of a 4 KiB page is a fault,
// and on a virtual machine a dear one: a million-row file touches some 100,000 pages. Asking
// the kernel for 2 MiB pages over such buffers leaves a few hundred faults.
#include <cstddef>
#include <new>

namespace kvr {

constexpr std::size_t kHugePage = std::size_t(2) << 20;

// Blocks of at least kHugePage bytes are mappings of their own, aligned to and advised for
// 2 MiB pages, so that the advice never reaches memory the heap hands out for small things;
// smaller ones come from malloc. Free with the same size. Throws std::bad_alloc.
void* AllocateLarge(std::size_t bytes);
void FreeLarge(void* p, std::size_t bytes) noexcept;

// An allocator for vectors that grow to millions of elements.
template <class T>
struct HugePageAllocator {
    using value_type = T;
    HugePageAllocator() = default;
    template <class U>
    HugePageAllocator(const HugePageAllocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t n)
    {
        if (n > std::size_t(-1) / sizeof(T) / 2) throw std::bad_array_new_length();
        return static_cast<T*>(AllocateLarge(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { FreeLarge(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const HugePageAllocator<U>&) const noexcept
    {
        return true;
    }
};

} // namespace kvr
