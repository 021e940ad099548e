#pragma once
// What the FAT and the MiniFAT share: the entries, the entries flagged while
// loading, and walking chains with every link checked.
#include "containers/OleCycleDetector.h"
#include "core/UInt32List.h"

#include <memory>
#include <vector>

namespace zv {

class TOle2AllocationTable {
public:
    int64_t Count() const { return entries_.Count(); }
    // Raw entry; outside the table EArgumentOutOfRangeException "Index out of bounds".
    uint32_t Entry(int64_t index) const { return entries_.Get(index); }
    bool HasBadSectors() const { return bad_ != nullptr; }
    bool IsBad(uint32_t sector) const { return bad_ && bad_->count(sector) != 0; }

    // The entry of sector n. XlsErr 4 when n was flagged while loading or lies
    // outside the table.
    uint32_t GetNextSector(int64_t n) const;

    // The sectors of the chain from start, at most maxSectors of them; the
    // chain ends at the first value that is no sector. A chain that revisits
    // a sector, leaves through a flagged one or points outside the table is
    // broken, so no chain can loop however the file is made: without
    // `broken` that raises XlsErr 4, with it the walk stops there and sets
    // *broken, leaving the caller to fail only if it needs what lies beyond.
    std::vector<uint32_t> Chain(uint32_t start, uint64_t maxSectors, bool* broken = nullptr) const;

protected:
    // One link without the flag test; XlsErr 4 outside the table.
    uint32_t Step(int64_t n) const;
    // steps links from `from`. A chain that ends first, or a count only a
    // loop could reach, raises XlsErr 4.
    uint32_t Walk(uint32_t from, int64_t steps) const;

    UInt32List entries_;
    std::unique_ptr<TBadSectorSet> bad_;
};

} // namespace zv
