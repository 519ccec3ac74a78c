#pragma once

// Large buffers backed by 2 MiB pages: one page fault each instead of one per 4 KiB, which is what
// makes a fresh buffer of tens of megabytes slow to fill on some kernels and virtual machines.

#include <cstddef>

namespace lumvexa {

// Asks the kernel to back the whole 2 MiB pages inside [data, data + bytes) with transparent huge
// pages. Call before the buffer is first written; a kernel without them ignores it. Any thread.
void advise_huge_pages(void* data, size_t bytes);

} // namespace lumvexa
