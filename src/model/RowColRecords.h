#pragma once
// Records addressed by row and column, the cell record base and the packed
// cell entry of the cell storage.
//
// A TCell is two 32-bit words. On a 64-bit target a record pointer does not
// fit the second word, so records are reached through a 32-bit handle: each
// record placed in an entry gets one slot of a process-wide handle table for
// its lifetime. Numbers in RK form take no record at all.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

#include "model/BaseRecord.h"
#include "model/RangeEdit.h"

namespace zv {

class TSSTEntry;
class TSSTRef;
class TSingleFormulaValue;

// What formula evaluation reads of a cell: kind as in TCellValue (0 empty,
// 1 number, 3 string, 4 boolean, 5 error), error code (255 when the value is
// no error) and the number (booleans 1 or 0, strings 1 when not empty).
struct TNumericValue {
    int32_t Kind = 0;
    int32_t ErrorCode = 255;
    double Value = 0;
};

// Record kinds of cells and rows.
enum : int32_t {
    RecordKindNote = 0,
    RecordKindBlank = 1,
    RecordKindNumber = 3,
    RecordKindString = 4,
    RecordKindBoolErr = 5,
    RecordKindFormula = 6,
    RecordKindRow = 8,
};

// Storage kinds: how a cell entry keeps its record.
enum : int32_t {
    StorageKindObject = 0,   // the entry owns the record
    StorageKindRK = 1,       // the value goes inline and the record is freed
    StorageKindShared = 2,   // one shared instance (the blank record), not owned
    StorageKindCounted = 3,  // a shared-string entry: the cell holds one count
};

class TBaseRowColRecord : public TBaseRecord {
public:
    TRecordPtr<TBaseRecord> DoCopyTo(TSheetInfo*) const override { return Clone(); }
    int64_t TotalSize() const override { return TotalSizeNoHeaders() + 4; }
    int64_t TotalSizeNoHeaders() const override { return 4; }

    // Formulas and notes refer to cells and must be adapted when copied.
    virtual bool NeedsArrangeOnCopy() const { return false; }
    virtual int32_t RecordKind() const = 0;
    virtual int32_t StorageKind() const { return StorageKindObject; }
    // Adapts references to a copy moved by the offsets; nothing for plain values.
    virtual void ArrangeCopy(int32_t /*rowOffset*/, int32_t /*colOffset*/) {}
    // Follows a range edit of a sheet; (row, col) is the record's cell after
    // the edit. Nothing for records that refer to no cell.
    virtual void ArrangeRangeEdit(int32_t /*row*/, int32_t /*col*/, const TRangeEdit& /*edit*/,
                                  const TArrangeScope& /*scope*/)
    {
    }
    // The last row a range edit of rows at or above it may change in the
    // record when it sits at (row, col): its cell, and for a formula what its
    // plain references, array and data table reach on its own sheet.
    // UnboundedRowReach when that cannot be told (the default).
    static constexpr int32_t UnboundedRowReach = INT32_MAX;
    virtual int32_t LastRowReached(int32_t /*row*/, int32_t /*col*/) { return UnboundedRowReach; }
    // A formula keeps the value as its stored result and answers true;
    // other records answer false.
    virtual bool TakeStoredResult(const TSingleFormulaValue& /*value*/) { return false; }
    // The result a formula keeps; nil for records that are no formula.
    virtual const TSingleFormulaValue* StoredResult() const { return nullptr; }
    // A formula with a 3D reference or an external name through an extern
    // sheet the test accepts (all of them without a test); false for others.
    virtual bool UsesExternSheet(const TExternSheetTest& /*test*/) const { return false; }
    // The top-left cell that a formula of one tExp (a cell of an array
    // formula) names; false for other records.
    virtual bool GetSharedKey(int32_t& /*row*/, int32_t& /*col*/) const { return false; }

    // The record's slot in the handle table, taken on first use.
    uint32_t CellHandle() const;

protected:
    // Records placed in the record pool (operator new of their class through
    // detail::AllocatePooled) take this constructor: the handle follows from
    // the place.
    struct TPooledPlace {};
    explicit TBaseRowColRecord(TPooledPlace);
    TBaseRowColRecord() = default;
    // A copy is a new object: it takes its own handle when it is stored.
    TBaseRowColRecord(const TBaseRowColRecord& other) : TBaseRecord(other) {}
    ~TBaseRowColRecord() override;

private:
    mutable uint32_t handle_ = 0;
};

// A record that is a cell value. Row, column and XF live in the TCell entry.
class TCellRecord : public TBaseRowColRecord {
public:
    int64_t TotalSizeNoHeaders() const override { return 6; }
    virtual TNumericValue GetNumericValue() const = 0;
    // Sizes as the first, a middle and the last cell of a MULRK/MULBLANK run.
    virtual int64_t MultiFirstSize() const { return TotalSize(); }
    virtual int64_t MultiMiddleSize() const { return TotalSize(); }
    virtual int64_t MultiLastSize() const { return TotalSize(); }

protected:
    TCellRecord() = default;
    explicit TCellRecord(TPooledPlace place) : TBaseRowColRecord(place) {}
    TCellRecord(const TCellRecord&) = default;
    ~TCellRecord() override = default;
};

namespace detail {

constexpr int kHandleChunkBits = 16;
constexpr uint32_t kHandleChunkMask = (1u << kHandleChunkBits) - 1;
extern std::atomic<TBaseRowColRecord**> gHandleChunks[1u << (32 - kHandleChunkBits)];

// Handles with this bit name a record of the record pool by its place.
constexpr uint32_t kPooledHandleBit = 0x80000000u;

// The record pool: small cell records (numbers without an RK form, the most
// common records of a large sheet) in slabs of equal slots instead of one
// heap block each, so that such a cell costs its slot and no handle-table
// entry. Slabs are never given back; freed slots are used again.
constexpr size_t kPoolSlotBytes = 24;
void* AllocatePooled(size_t bytes);
void FreePooled(void* slot) noexcept;
uint32_t PooledHandleOf(const void* slot);
unsigned char* PooledSlotOfHandle(uint32_t handle);
// The record in a pooled handle's slot.
TBaseRowColRecord* PooledRecordOfHandle(uint32_t handle);

inline TBaseRowColRecord* RecordOfHandle(uint32_t handle)
{
    if (handle & kPooledHandleBit)
        return PooledRecordOfHandle(handle);
    return gHandleChunks[handle >> kHandleChunkBits].load(std::memory_order_acquire)[handle & kHandleChunkMask];
}

// Handles in use (for memory reports).
int64_t HandlesInUse();

} // namespace detail

// The packed cell entry: XF in bits 0-15 and column in bits 16-29 of Flags,
// bit 31 set when Value holds an RK number instead of the record's handle.
struct TCell {
    static constexpr uint32_t CompactBit = 0x80000000u;

    uint32_t Flags = 0;
    uint32_t Value = 0;

    // Takes the record over. An RK record goes inline and is freed; a blank
    // record is freed and the entry names the shared blank.
    static TCell Create(int32_t col, int32_t xf, TRecordPtr<TBaseRowColRecord> record);
    // Takes the count over: the entry holds the shared string until freed.
    static TCell Create(int32_t col, int32_t xf, TSSTRef entry);
    static TCell CreateCompact(int32_t col, int32_t xf, uint32_t rk)
    {
        return TCell{Pack(col, xf) | CompactBit, rk};
    }
    // A blank cell: the shared blank record.
    static TCell CreateBlank(int32_t col, int32_t xf);

    void Clear() { Flags = Value = 0; }

    bool IsCompact() const { return (Flags & CompactBit) != 0; }
    int32_t GetCol() const { return static_cast<int32_t>((Flags >> 16) & 0x3FFF); }
    int32_t GetXF() const { return static_cast<int32_t>(Flags & 0xFFFF); }
    uint32_t GetRK() const { return Value; }

    // The same record (moved, not copied) with another XF or column.
    TCell WithXF(int32_t xf) const { return TCell{(Flags & ~0xFFFFu) | (static_cast<uint32_t>(xf) & 0xFFFF), Value}; }
    TCell WithCol(int32_t col) const
    {
        return TCell{(Flags & ~(0x3FFFu << 16)) | ((static_cast<uint32_t>(col) & 0x3FFF) << 16), Value};
    }
    TCell OffsetCol(int32_t delta) const { return WithCol(GetCol() + delta); }

    // Deep copies: a compact value is copied, the shared blank named again, a
    // shared string counted once more, any other record copied with CopyTo.
    TCell CopyTo(TSheetInfo* info) const;
    TCell CopyToCol(TSheetInfo* info, int32_t col) const;
    TCell CopyToColXF(TSheetInfo* info, int32_t col, int32_t xf) const;

    // Ends the entry's claim on its record: deletes an owned record, drops
    // the count of a shared string, leaves the shared blank alone.
    void FreeRecord() const noexcept;

    // The record; nil for compact entries and entries without one.
    TBaseRowColRecord* GetRecord() const
    {
        if (IsCompact() || Value == 0)
            return nullptr;
        return detail::RecordOfHandle(Value);
    }
    TCellRecord* GetCellRecord() const;
    TSSTEntry* GetSSTEntry() const;

    bool IsCellRecord() const;
    bool IsBlank() const;
    bool IsFormula() const
    {
        const TBaseRowColRecord* r = GetRecord();
        return r && r->RecordKind() == RecordKindFormula;
    }
    bool HasContent() const { return IsCompact() || Value != 0; }
    bool IsNil() const { return !HasContent(); }
    bool IsEmptyEntry() const { return Flags == 0 && Value == 0; }
    bool NeedsArrangeOnCopy() const;

    // Compact: kind 1, code 255 and the decoded number; otherwise the record's.
    TNumericValue GetNumericValue() const;

    // Sizes in binary form: an RK record (14 / 10) for compact entries.
    int64_t TotalSize() const;
    int64_t TotalSizeNoHeaders() const;
    int64_t MultiFirstSize() const;
    int64_t MultiMiddleSize() const;
    int64_t MultiLastSize() const;

    static uint32_t Pack(int32_t col, int32_t xf)
    {
        return ((static_cast<uint32_t>(col) & 0x3FFF) << 16) | (static_cast<uint32_t>(xf) & 0xFFFF);
    }
};

// An entry on its way into a list: the claim frees the entry's record unless
// the list took the entry, so that an error before the entry is stored frees
// nothing by hand and leaks nothing.
class TCellClaim {
public:
    explicit TCellClaim(const TCell& entry) : entry_(entry) {}
    ~TCellClaim()
    {
        if (!taken_)
            entry_.FreeRecord();
    }
    TCellClaim(const TCellClaim&) = delete;
    TCellClaim& operator=(const TCellClaim&) = delete;
    // The list holds the entry now.
    void Taken() { taken_ = true; }
    // Frees the entry's record now; the claim ends.
    void Free() noexcept
    {
        if (!taken_)
            entry_.FreeRecord();
        taken_ = true;
    }

private:
    TCell entry_;
    bool taken_ = false;
};

// Entries on their way into a list together: as TCellClaim, for each of them.
class TCellsClaim {
public:
    explicit TCellsClaim(std::span<const TCell> entries) : entries_(entries) {}
    ~TCellsClaim()
    {
        if (!taken_)
            for (const TCell& e : entries_)
                e.FreeRecord();
    }
    TCellsClaim(const TCellsClaim&) = delete;
    TCellsClaim& operator=(const TCellsClaim&) = delete;
    // The list holds the entries now, or another claim does.
    void Taken() { taken_ = true; }

private:
    std::span<const TCell> entries_;
    bool taken_ = false;
};

static_assert(sizeof(TCell) == 8, "a cell entry is two 32-bit words");

} // namespace zv
