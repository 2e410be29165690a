#pragma once
// The arrays of a replayed recording: one value per row, millions of rows. Each page of
// fresh memory costs a fault when first written, and at a million rows those faults cost
// more than the replay itself; large arrays therefore ask the kernel for huge pages (one
// fault per 2 MiB), and elements are left unset until written, since the replay writes
// each exactly once.
#include "core/hugepages.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace kvr {

template <class T>
struct PointArrayAllocator : HugePageAllocator<T> {
    using value_type = T;
    template <class U>
    struct rebind {
        using other = PointArrayAllocator<U>;
    };
    PointArrayAllocator() = default;
    template <class U>
    PointArrayAllocator(const PointArrayAllocator<U>&) noexcept
    {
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
