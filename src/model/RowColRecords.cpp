/*
 * Turns the 32-bit value word of a cell entry into a record and back, and creates, copies, frees
 * and measures entries. Ordinary records get a slot in a chunked pointer table when first stored;
 * pooled records need none, because their handle is computed from their address in a slab. The top
 * bit of a handle tells the two apart. Copying and freeing go by the record's storage kind, which
 * decides who owns it. Entries are plain words that can be duplicated without taking a claim, so
 * each claim must be freed exactly once.
 */
#include "model/RowColRecords.h"

#include <mutex>
#include <new>
#include <vector>

#include "core/ZuraVezException.h"
#include "model/CellRecords.h"
#include "model/RkNumber.h"
#include "model/SST.h"
#include "model/SlotPool.h"

namespace zv {

// ---------------------------------------------------------------------------
// Handle table. Chunks are never moved or freed, so a handle read needs no
// lock; taking and giving back handles is serialised.

namespace detail {

std::atomic<TBaseRowColRecord**> gHandleChunks[1u << (32 - kHandleChunkBits)];

namespace {

struct THandleTable {
    std::mutex lock;
    std::vector<uint32_t> free;
    uint64_t next = 1;  // handle 0 means "no record"
    int64_t inUse = 0;
};

THandleTable& Table()
{
    // The table is never deleted, so a record destroyed during static destruction can still give
    // back its handle.
    static THandleTable* table = [] {
        auto* t = new THandleTable();
        // Chunk 0 exists from the start so that handle 0 reads as nil.
        gHandleChunks[0].store(new TBaseRowColRecord*[1u << kHandleChunkBits](), std::memory_order_release);
        return t;
    }();
    return *table;
}

} // namespace

uint32_t AcquireHandle(TBaseRowColRecord* record)
{
    THandleTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    uint32_t h;
    if (!t.free.empty()) {
        h = t.free.back();
        t.free.pop_back();
    } else {
        // The upper half of the handles names pooled records.
        if (t.next >= kPooledHandleBit)
            throw std::bad_alloc();
        h = static_cast<uint32_t>(t.next++);
        uint32_t chunk = h >> kHandleChunkBits;
        if (!gHandleChunks[chunk].load(std::memory_order_relaxed))
            gHandleChunks[chunk].store(new TBaseRowColRecord*[1u << kHandleChunkBits](), std::memory_order_release);
    }
    // Handle 65537 lands in chunk 1, slot 1. A relaxed load is enough here because later chunks
    // are stored under this same lock.
    gHandleChunks[h >> kHandleChunkBits].load(std::memory_order_relaxed)[h & kHandleChunkMask] = record;
    ++t.inUse;
    return h;
}

void ReleaseHandle(uint32_t h) noexcept
{
    THandleTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    gHandleChunks[h >> kHandleChunkBits].load(std::memory_order_relaxed)[h & kHandleChunkMask] = nullptr;
    try {
        t.free.push_back(h);
    } catch (...) {
        // Without room to remember it the handle is simply not reused.
    }
    --t.inUse;
}

int64_t HandlesInUse()
{
    THandleTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    return t.inUse;
}

// ---------------------------------------------------------------------------
// Record pool. A slab is aligned to its size, so a slot's slab follows from
// its address; the slab's number is in its header and a pooled handle is the
// slab number above the slot's index.

namespace {

constexpr size_t kSlabBytes = size_t{1} << 17;
constexpr size_t kSlabHeader = 64;
constexpr uint32_t kSlotBits = 13;
// (131072 - 64) / 24 gives 5458 slots, with 16 bytes left over at the end of the slab.
constexpr uint32_t kSlotsPerSlab = (kSlabBytes - kSlabHeader) / kPoolSlotBytes;
// A slot index must fit its 13 bits, or it would spill into the slab number of the handle.
static_assert(kSlotsPerSlab < (1u << kSlotBits));
constexpr uint32_t kMaxSlabs = 1u << (31 - kSlotBits);

std::atomic<unsigned char*> gSlabs[kMaxSlabs];

struct TPool {
    std::mutex lock;
    void* free = nullptr;  // freed slots, linked through their first bytes
    unsigned char* open = nullptr;  // the slab being filled
    // Starts out as if a slab were full, so the first allocation opens one.
    uint32_t used = kSlotsPerSlab;  // slots handed out of it
    uint32_t slabs = 0;
};

TPool& Pool()
{
    static TPool* pool = new TPool();  // lives as long as the slabs
    return *pool;
}

unsigned char* SlotOf(unsigned char* slab, uint32_t index) { return slab + kSlabHeader + size_t{index} * kPoolSlotBytes; }

} // namespace

void* AllocatePooled(size_t bytes)
{
    if (bytes > kPoolSlotBytes)
        throw std::bad_alloc();
    TPool& p = Pool();
    std::lock_guard<std::mutex> guard(p.lock);
    if (p.free) {
        void* slot = p.free;
        // FreePooled poisons a slot after writing the link, so the mark must be lifted before the
        // link is read.
        ZV_UNPOISON_SLOT(slot, kPoolSlotBytes);
        p.free = *static_cast<void**>(slot);
        return slot;
    }
    if (p.used == kSlotsPerSlab) {
        if (p.slabs == kMaxSlabs)
            throw std::bad_alloc();
        // May throw; nothing in the pool has changed yet, so a failed allocation leaves it as it
        // was.
        auto* slab = static_cast<unsigned char*>(::operator new(kSlabBytes, std::align_val_t{kSlabBytes}));
        const uint32_t number = p.slabs++;
        *reinterpret_cast<uint32_t*>(slab) = number;
        // Published after the header is written; pairs with the acquire load in
        // PooledSlotOfHandle.
        gSlabs[number].store(slab, std::memory_order_release);
        p.open = slab;
        p.used = 0;
        // The header stays readable because PooledHandleOf needs the number in it; slots are
        // opened one at a time as they are handed out.
        ZV_POISON_SLOT(slab + kSlabHeader, kSlabBytes - kSlabHeader);
    }
    unsigned char* slot = SlotOf(p.open, p.used++);
    ZV_UNPOISON_SLOT(slot, kPoolSlotBytes);
    return slot;
}

// The record in the slot must already be destroyed, since the link overwrites its first bytes. The
// slot freed last is handed out first.
void FreePooled(void* slot) noexcept
{
    TPool& p = Pool();
    std::lock_guard<std::mutex> guard(p.lock);
    *static_cast<void**>(slot) = p.free;
    p.free = slot;
    ZV_POISON_SLOT(slot, kPoolSlotBytes);
}

// For slot 3 of slab 2 the address is 64 + 3 * 24 = 136 bytes into the slab, so the index is (136
// - 64) / 24 = 3 and the handle 0x80004003.
uint32_t PooledHandleOf(const void* slot)
{
    const auto address = reinterpret_cast<uintptr_t>(slot);
    const auto* slab = reinterpret_cast<const unsigned char*>(address & ~(uintptr_t{kSlabBytes} - 1));
    const uint32_t number = *reinterpret_cast<const uint32_t*>(slab);
    const auto index = static_cast<uint32_t>((address - reinterpret_cast<uintptr_t>(slab) - kSlabHeader) / kPoolSlotBytes);
    return kPooledHandleBit | (number << kSlotBits) | index;
}

// Reverses PooledHandleOf: 0x80004003 without its top bit is 0x4003, which splits into slab 2 and
// index 3. The handle must come from there, as an unopened slab has a null entry.
unsigned char* PooledSlotOfHandle(uint32_t handle)
{
    unsigned char* slab = gSlabs[(handle & ~kPooledHandleBit) >> kSlotBits].load(std::memory_order_acquire);
    return SlotOf(slab, handle & ((1u << kSlotBits) - 1));
}

} // namespace detail

uint32_t TBaseRowColRecord::CellHandle() const
{
    if (handle_ == 0)
        handle_ = detail::AcquireHandle(const_cast<TBaseRowColRecord*>(this));
    return handle_;
}

// The object must lie in a pool slot, because the handle is worked out from the slab header found
// below its address.
TBaseRowColRecord::TBaseRowColRecord(TPooledPlace) : handle_(detail::PooledHandleOf(this)) {}

TBaseRowColRecord::~TBaseRowColRecord()
{
    // Pooled handles have no table slot; their chunk numbers lie in the upper half, where no chunk
    // is ever allocated.
    if (handle_ != 0 && (handle_ & detail::kPooledHandleBit) == 0)
        detail::ReleaseHandle(handle_);
}

// ---------------------------------------------------------------------------

TCell TCell::Create(int32_t col, int32_t xf, TRecordPtr<TBaseRowColRecord> record)
{
    // The entry keeps its column and XF but counts as nil, since its value word is 0.
    if (!record)
        return TCell{Pack(col, xf), 0};
    switch (record->StorageKind()) {
    case StorageKindRK:
        return CreateCompact(col, xf, static_cast<const TRKRecord&>(*record).RK);  // record freed on return
    case StorageKindShared:
        return CreateBlank(col, xf);  // record freed on return
    case StorageKindCounted:
        // A string entry held by a record pointer is a copy no table knows.
        return Create(col, xf, TSSTRef(static_cast<TSSTEntry*>(record.release())));
    default:
        break;
    }
    // Taking a handle can throw, so it comes before the release, while the pointer still owns the
    // record.
    uint32_t handle = record->CellHandle();
    record.release();  // the entry owns it now
    return TCell{Pack(col, xf), handle};
}

TCell TCell::Create(int32_t col, int32_t xf, TSSTRef entry)
{
    if (!entry)
        return TCell{Pack(col, xf), 0};
    uint32_t handle = entry->CellHandle();
    entry.Detach();  // the entry's count is the cell's now
    return TCell{Pack(col, xf), handle};
}

TCell TCell::CreateBlank(int32_t col, int32_t xf)
{
    return TCell{Pack(col, xf), TBlankRecord::Shared().CellHandle()};
}

TCell TCell::CopyTo(TSheetInfo* info) const
{
    TBaseRowColRecord* r = GetRecord();
    // Also covers compact entries, whose number is copied along with the two words.
    if (!r)
        return *this;
    switch (r->StorageKind()) {
    case StorageKindShared:
        return *this;
    case StorageKindCounted:
        // Copied cells share the string: one more count.
        TSSTRef(static_cast<TSSTEntry*>(r)).Detach();
        // Both entries carry the same handle, and each must be freed to drop its own count.
        return *this;
    default:
        break;
    }
    // The new record gets its own handle in Create, which picks the storage by the copy's kind.
    TRecordPtr<TBaseRecord> copy = r->DoCopyTo(info);
    return Create(GetCol(), GetXF(), StaticRecordCast<TBaseRowColRecord>(std::move(copy)));
}

TCell TCell::CopyToCol(TSheetInfo* info, int32_t col) const { return CopyTo(info).WithCol(col); }

TCell TCell::CopyToColXF(TSheetInfo* info, int32_t col, int32_t xf) const
{
    return CopyTo(info).WithCol(col).WithXF(xf);
}

// The entry's words stay unchanged, so it must not be used or freed again afterwards.
void TCell::FreeRecord() const noexcept
{
    TBaseRowColRecord* r = GetRecord();
    if (!r)
        return;
    switch (r->StorageKind()) {
    case StorageKindShared:
        return;
    case StorageKindCounted: {
        TSSTRef dropped = TSSTRef::Adopt(static_cast<TSSTEntry*>(r));  // the cell's count goes with it
        return;
    }
    default: {
        TRecordPtr<TBaseRowColRecord> owned(r);
        return;
    }
    }
}

TCellRecord* TCell::GetCellRecord() const { return dynamic_cast<TCellRecord*>(GetRecord()); }

TSSTEntry* TCell::GetSSTEntry() const
{
    TBaseRowColRecord* r = GetRecord();
    if (!r || r->RecordKind() != RecordKindString)
        return nullptr;
    return dynamic_cast<TSSTEntry*>(r);
}

bool TCell::IsCellRecord() const { return IsCompact() || GetCellRecord() != nullptr; }

bool TCell::IsBlank() const
{
    TBaseRowColRecord* r = GetRecord();
    // An entry without any record is not blank; it has to name the shared record.
    return r && r->StorageKind() == StorageKindShared;
}

bool TCell::NeedsArrangeOnCopy() const
{
    TBaseRowColRecord* r = GetRecord();
    return r && r->NeedsArrangeOnCopy();
}

TNumericValue TCell::GetNumericValue() const
{
    if (IsCompact())
        return {1, 255, DecodeRk(Value)};
    if (TCellRecord* r = GetCellRecord())
        return r->GetNumericValue();
    // No record, or one that is no cell value, reads as empty: kind 0, code 255.
    return {};
}

int64_t TCell::TotalSize() const
{
    if (IsCompact())
        return 14;
    TBaseRowColRecord* r = GetRecord();
    return r ? r->TotalSize() : 0;
}

int64_t TCell::TotalSizeNoHeaders() const
{
    if (IsCompact())
        return 10;
    TBaseRowColRecord* r = GetRecord();
    return r ? r->TotalSizeNoHeaders() : 0;
}

// Three compact cells in one run take 14 + 6 + 8 = 28 bytes, against 3 * 14 = 42 as separate
// records.
int64_t TCell::MultiFirstSize() const
{
    if (IsCompact())
        return 14;
    TCellRecord* r = GetCellRecord();
    return r ? r->MultiFirstSize() : TotalSize();
}

int64_t TCell::MultiMiddleSize() const
{
    if (IsCompact())
        return 6;
    TCellRecord* r = GetCellRecord();
    return r ? r->MultiMiddleSize() : TotalSize();
}

int64_t TCell::MultiLastSize() const
{
    if (IsCompact())
        return 8;
    TCellRecord* r = GetCellRecord();
    // A record that is no cell value counts in full at any place in a run, and a nil entry counts
    // 0.
    return r ? r->MultiLastSize() : TotalSize();
}

} // namespace zv
