#pragma once
// The sector allocation table of a compound file, built from the header's
// 109 DIFAT slots and the DIFAT chain.
#include "containers/Ole2AllocationTable.h"

namespace zv {

class TOle2Header;
class TStream;

class TOle2FAT : public TOle2AllocationTable {
public:
    // Reads the FAT; with no stream an empty table. A slot holding no sector
    // number adds a sector's worth of free entries. The table stops at the
    // FAT sector that describes the file's last sector, whatever the header's
    // counts say; a DIFAT chain that ends early or loops (XlsErr 4), or a FAT
    // or DIFAT sector the file lacks (XlsErr 13) fails the load.
    static std::unique_ptr<TOle2FAT> Load(const TOle2Header& header, TStream* stream);

    // The sector reached after n links from start (n = 0 gives start). The
    // last walk is remembered, so walking a chain forward costs one link per
    // sector.
    uint32_t GetNthSector(uint32_t start, int64_t n) const;

private:
    explicit TOle2FAT(const TOle2Header& header) : header_(header) {}
    // Appends the FAT sectors named by slots; false once the table is full.
    bool LoadDifatSlots(TStream& stream, TByteSpan slots, TOleCycleDetector& detector, int64_t maxEntries);
    void AppendFatSector(TStream& stream, uint32_t sector, TOleCycleDetector& detector);

    const TOle2Header& header_;
    mutable int64_t cacheSteps_ = -1;
    mutable int64_t cacheStart_ = -1;
    mutable uint32_t cacheAnswer_ = 0;
};

} // namespace zv
