/*
 * Follows chains through entries_, where a sector's entry names the next sector. Step checks the
 * range only, GetNextSector adds the flag test, and Walk repeats Step without it. Chain makes its
 * own checks and remembers visited sectors.
 */
#include "containers/Ole2AllocationTable.h"

#include "containers/Ole2Header.h"
#include "core/ZuraVezException.h"

namespace zv {

uint32_t TOle2AllocationTable::Step(int64_t n) const
{
    if (n < 0 || n >= Count())
        RaiseXlsAdapterError(XlsErr::InvalidFile);
    return entries_.Get(n);
}

uint32_t TOle2AllocationTable::GetNextSector(int64_t n) const
{
    // The upper bound keeps the cast from wrapping: 0x100000003 would test sector 3.
    if (n >= 0 && n <= 0xFFFFFFFFll && IsBad(static_cast<uint32_t>(n)))
        RaiseXlsAdapterError(XlsErr::InvalidFile);
    return Step(n);
}

uint32_t TOle2AllocationTable::Walk(uint32_t from, int64_t steps) const
{
    // With 4 entries, 4 links can reach a chain's end marker; a fifth needs a repeated sector.
    if (steps < 0 || steps >= Count() + 1)
        RaiseXlsAdapterError(XlsErr::InvalidFile);
    uint32_t sector = from;
    for (int64_t i = 0; i < steps; ++i) {
        if (!IsOle2Sector(sector))
            RaiseXlsAdapterError(XlsErr::InvalidFile);
        sector = Step(sector);
    }
    return sector;
}

std::vector<uint32_t> TOle2AllocationTable::Chain(uint32_t start, uint64_t maxSectors, bool* broken) const
{
    std::vector<uint32_t> chain;
    if (broken)
        *broken = false;
    if (!IsOle2Sector(start) || maxSectors == 0)
        return chain;
    std::vector<bool> seen(static_cast<size_t>(Count()));
    uint32_t sector = start;
    for (;;) {
        if (sector >= seen.size() || seen[sector])
            break;
        seen[sector] = true;
        chain.push_back(sector);
        // Tested before the flag, so a flagged sector that fills the limit does not break the
        // chain.
        if (chain.size() >= maxSectors)
            return chain;
        if (IsBad(sector))
            break;
        sector = entries_.Get(sector);
        if (!IsOle2Sector(sector))
            return chain;
    }
    if (!broken)
        RaiseXlsAdapterError(XlsErr::InvalidFile);
    *broken = true;
    return chain;
}

} // namespace zv
