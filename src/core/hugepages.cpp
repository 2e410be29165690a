#include "hugepages.h"

#include <cstdint>
#include <sys/mman.h>

namespace kvr {

void AdviseHugePages(void* p, std::size_t n)
{
#ifdef MADV_HUGEPAGE
    const auto begin = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t first = (begin + kHugePage - 1) & ~std::uintptr_t(kHugePage - 1);
    const std::uintptr_t last = (begin + n) & ~std::uintptr_t(kHugePage - 1);
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)p;
    (void)n;
#endif
}

} // namespace kvr
