#include "platform/LargeHeap.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define ZV_SANITIZED_HEAP 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZV_SANITIZED_HEAP 1
#endif

namespace zv {

void PrepareHeapForLargeLoad()
{
#if defined(__linux__) && defined(__GLIBC__) && !defined(ZV_SANITIZED_HEAP)
    // Address space only: pages cost memory when they are first written.
    constexpr size_t kReserve = size_t{256} << 20;
    constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
    // Large blocks come from the heap as well (a grid of a million cells is
    // one), never given back piecemeal while the run lasts.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(kReserve));
    mallopt(M_TOP_PAD, static_cast<int>(kReserve));
    const uintptr_t before = reinterpret_cast<uintptr_t>(sbrk(0));
    // A block larger than what the heap has left makes it grow by the pad
    // (volatile: the compiler would drop an allocation that is never used).
    void* volatile probe = std::malloc(size_t{1} << 20);
    const uintptr_t after = reinterpret_cast<uintptr_t>(sbrk(0));
    std::free(probe);
    const uintptr_t first = (before + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t last = after & ~(kHugePage - 1);
    if (before != UINTPTR_MAX && after != UINTPTR_MAX && last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

void EndRunWithoutFreeing(int status)
{
#if !defined(ZV_SANITIZED_HEAP)
    std::fflush(nullptr);
    std::_Exit(status);
#else
    (void)status;
#endif
}

} // namespace zv
