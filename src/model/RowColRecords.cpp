#include "model/RowColRecords.h"

#include <mutex>
#include <new>
#include <vector>

#include "core/ZuraVezException.h"
#include "model/CellRecords.h"
#include "model/RkNumber.h"
#include "model/SST.h"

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
        if (t.next > 0xFFFFFFFFull)
            throw std::bad_alloc();
        h = static_cast<uint32_t>(t.next++);
        uint32_t chunk = h >> kHandleChunkBits;
        if (!gHandleChunks[chunk].load(std::memory_order_relaxed))
            gHandleChunks[chunk].store(new TBaseRowColRecord*[1u << kHandleChunkBits](), std::memory_order_release);
    }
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

} // namespace detail

uint32_t TBaseRowColRecord::CellHandle() const
{
    if (handle_ == 0)
        handle_ = detail::AcquireHandle(const_cast<TBaseRowColRecord*>(this));
    return handle_;
}

TBaseRowColRecord::~TBaseRowColRecord()
{
    if (handle_ != 0)
        detail::ReleaseHandle(handle_);
}

// ---------------------------------------------------------------------------

TCell TCell::Create(int32_t col, int32_t xf, TRecordPtr<TBaseRowColRecord> record)
{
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
    if (!r)
        return *this;
    switch (r->StorageKind()) {
    case StorageKindShared:
        return *this;
    case StorageKindCounted:
        // Copied cells share the string: one more count.
        TSSTRef(static_cast<TSSTEntry*>(r)).Detach();
        return *this;
    default:
        break;
    }
    TRecordPtr<TBaseRecord> copy = r->DoCopyTo(info);
    return Create(GetCol(), GetXF(), StaticRecordCast<TBaseRowColRecord>(std::move(copy)));
}

TCell TCell::CopyToCol(TSheetInfo* info, int32_t col) const { return CopyTo(info).WithCol(col); }

TCell TCell::CopyToColXF(TSheetInfo* info, int32_t col, int32_t xf) const
{
    return CopyTo(info).WithCol(col).WithXF(xf);
}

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
    return r ? r->MultiLastSize() : TotalSize();
}

} // namespace zv
