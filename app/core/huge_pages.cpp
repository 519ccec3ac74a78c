/*
 * Narrows a buffer to the 2 MiB pages lying wholly inside it and passes that range to the kernel
 * as a hint.
 */
#include "core/huge_pages.h"

#include <cstdint>
#include <sys/mman.h>

namespace lumvexa {

void advise_huge_pages(void* data, size_t bytes)
{
    constexpr uintptr_t HUGE_PAGE = uintptr_t(2) << 20;
    // Start rounds up, end down: a buffer from 1 to 5 MiB gives 2 to 4 MiB.
    uintptr_t const start = (reinterpret_cast<uintptr_t>(data) + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
    uintptr_t const end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(HUGE_PAGE - 1);
    if (end > start)
        static_cast<void>(::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE));
}

} // namespace lumvexa
