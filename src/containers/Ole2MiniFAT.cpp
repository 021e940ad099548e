#include "containers/Ole2MiniFAT.h"

#include "containers/Ole2FAT.h"
#include "containers/Ole2Header.h"
#include "core/NumberConversions.h"
#include "core/ZuraVezErrorInfo.h"
#include "core/ZuraVezException.h"

#include <algorithm>

namespace zv {

namespace {

void ReportShortMiniFat(int64_t announced, int64_t read)
{
    ReportInvalidValue(u"The compound file announces " + IntToStr(announced) + u" MiniFAT sectors and holds " +
                       IntToStr(read) + u": the MiniFAT is what it holds.");
}

} // namespace

std::unique_ptr<TOle2MiniFAT> TOle2MiniFAT::Load(const TOle2Header& header, TStream* stream, const TOle2FAT& fat)
{
    std::unique_ptr<TOle2MiniFAT> table(new TOle2MiniFAT());
    if (!stream)
        return table;
    // Writers of small files announce more MiniFAT sectors than they write,
    // or one whose chain is empty: the table is what the chain holds, and no
    // more sectors are read than the file has.
    int64_t announced = header.MiniFatSectorCount();
    const int64_t count = std::min(announced, header.SectorsInFile());
    uint32_t sector = static_cast<uint32_t>(header.FirstMiniFatSector());
    if (count == 0 || !IsOle2Sector(sector)) {
        if (announced > 0)
            ReportShortMiniFat(announced, 0);
        return table;
    }

    const int64_t perSector = header.SectorSize() / 4;
    table->entries_.SetCapacity(count * perSector);
    TOleCycleDetector detector(count * perSector + 16);
    TBytes bytes(static_cast<size_t>(header.SectorSize()));
    std::vector<bool> seen(static_cast<size_t>(fat.Count()));
    int64_t read = 0;
    for (; read < count; ++read) {
        if (read > 0) {
            sector = fat.GetNextSector(sector);
            if (!IsOle2Sector(sector))
                break;
        }
        // A chain that loops or leaves the FAT ends the table there: the small
        // streams it covers still read, the others fail when read.
        if (sector >= seen.size() || seen[sector]) {
            ReportInvalidValue(u"The compound file's MiniFAT chain loops or leaves the FAT after " + IntToStr(read) +
                               u" sectors: the MiniFAT is what those hold.");
            announced = read;
            break;
        }
        seen[sector] = true;
        header.ReadTableSector(*stream, sector, bytes);
        const int64_t first = table->Count();
        table->entries_.AddFromBytes(bytes, 0, perSector);
        for (int64_t k = first; k < table->Count(); ++k)
            detector.NoteEntry(table->entries_.Get(k), static_cast<uint32_t>(k));
    }
    if (read < announced)
        ReportShortMiniFat(announced, read);
    table->bad_ = detector.TakeBadSectors();
    return table;
}

} // namespace zv
