#pragma once
// Equal slots carved out of large blocks, for small objects made by the
// hundred thousand (the row headers of a sheet): a slot costs its size and
// nothing more, where the heap adds its own header to every block. Blocks
// are never given back; freed slots are used again.
#include <cstddef>
#include <mutex>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// Free slots are poisoned, so that the sanitizer still reports an object
// used after it was freed.
#define ZV_POISON_SLOT(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define ZV_UNPOISON_SLOT(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define ZV_POISON_SLOT(p, n) ((void)(p), (void)(n))
#define ZV_UNPOISON_SLOT(p, n) ((void)(p), (void)(n))
#endif

namespace zv {

class TSlotPool {
public:
    // slotBytes: a multiple of the pointer size.
    explicit TSlotPool(size_t slotBytes);
    TSlotPool(const TSlotPool&) = delete;
    TSlotPool& operator=(const TSlotPool&) = delete;

    // More bytes than a slot: std::bad_alloc.
    void* Allocate(size_t bytes);
    void Free(void* slot) noexcept;

private:
    std::mutex lock_;
    const size_t slotBytes_;
    void* free_ = nullptr;  // freed slots, linked through their first bytes
    unsigned char* open_ = nullptr;  // the block being filled
    size_t used_ = 0;  // slots handed out of it
    std::vector<unsigned char*> blocks_;
};

} // namespace zv
