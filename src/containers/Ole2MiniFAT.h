#pragma once
// The allocation table of the mini stream's 64-byte sectors. Its own sectors
// are chained through the FAT.
#include "containers/Ole2AllocationTable.h"

namespace zv {

class TOle2FAT;
class TOle2Header;
class TStream;

class TOle2MiniFAT : public TOle2AllocationTable {
public:
    // Reads MiniFAT-sector-count sectors along their FAT chain, fewer when
    // the chain ends first (a first sector that is no sector: none); with no
    // stream or a count of 0 an empty table. A chain that loops or leaves the
    // FAT raises XlsErr 4.
    static std::unique_ptr<TOle2MiniFAT> Load(const TOle2Header& header, TStream* stream, const TOle2FAT& fat);

    // The mini sector reached after n links from start (n = 0 gives start).
    uint32_t GetNthSector(uint32_t start, int64_t n) const { return Walk(start, n); }

private:
    TOle2MiniFAT() = default;
};

} // namespace zv
