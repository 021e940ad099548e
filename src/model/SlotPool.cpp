/*
 * Allocate reuses the slot freed last, then cuts the next one from the open block, and asks the
 * heap for a new block only when that one is full, all under one lock shared with Free.
 */
#include "model/SlotPool.h"

#include <new>

namespace zv {

namespace {

constexpr size_t kBlockBytes = size_t{1} << 16;

} // namespace

TSlotPool::TSlotPool(size_t slotBytes) : slotBytes_(slotBytes) {}

void* TSlotPool::Allocate(size_t bytes)
{
    if (bytes > slotBytes_)
        throw std::bad_alloc();
    std::lock_guard<std::mutex> guard(lock_);
    if (free_) {
        void* slot = free_;
        ZV_UNPOISON_SLOT(slot, slotBytes_);
        free_ = *static_cast<void**>(slot);
        return slot;
    }
    // Bytes left after the last whole slot stay unused: 40-byte slots give 1638 per block and
    // leave 16 over.
    const size_t perBlock = kBlockBytes / slotBytes_;
    if (!open_ || used_ == perBlock) {
        // Room first, so that a failed push cannot lose the block; the
        // list still grows geometrically.
        if (blocks_.size() == blocks_.capacity())
            blocks_.reserve(blocks_.size() * 2 + 8);
        open_ = static_cast<unsigned char*>(::operator new(kBlockBytes));
        blocks_.push_back(open_);
        used_ = 0;
        ZV_POISON_SLOT(open_, kBlockBytes);
    }
    // This slot has never been handed out, so its contents are uninitialised.
    unsigned char* slot = open_ + used_++ * slotBytes_;
    ZV_UNPOISON_SLOT(slot, slotBytes_);
    return slot;
}

void TSlotPool::Free(void* slot) noexcept
{
    if (!slot)
        return;
    std::lock_guard<std::mutex> guard(lock_);
    ZV_UNPOISON_SLOT(slot, sizeof(void*));
    *static_cast<void**>(slot) = free_;
    free_ = slot;
    ZV_POISON_SLOT(slot, slotBytes_);
}

} // namespace zv
