#pragma once
// Memory filled once with a large file's rows. Every first touch of a 4 KiB page is a fault,
// and on a virtual machine a dear one: a million-row file touches some 100,000 pages. Asking
// the kernel for 2 MiB pages over such buffers leaves a few hundred faults.
#include <cstddef>
#include <cstdlib>
#include <new>

namespace kvr {

constexpr std::size_t kHugePage = std::size_t(2) << 20;

// Asks for 2 MiB pages over the whole 2 MiB pages inside [p, p + n). A hint only: where the
// kernel cannot or will not, nothing changes.
void AdviseHugePages(void* p, std::size_t n);

// An allocator for vectors that grow to millions of elements: blocks of 2 MiB and more are
// aligned to and advised for huge pages, smaller ones come from malloc as usual.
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
        const std::size_t bytes = n * sizeof(T);
        void* p = nullptr;
        if (bytes >= kHugePage) {
            const std::size_t room = (bytes + kHugePage - 1) / kHugePage * kHugePage;
            p = std::aligned_alloc(kHugePage, room);
            if (p) AdviseHugePages(p, room);
        } else {
            p = std::malloc(bytes ? bytes : 1);
        }
        if (!p) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) noexcept { std::free(p); }
    template <class U>
    bool operator==(const HugePageAllocator<U>&) const noexcept
    {
        return true;
    }
};

} // namespace kvr
