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

    // A chain that loops or leaves the FAT ends the table where it breaks:
    // the small streams it covers still read, the others fail when read.
    bool broken = false;
    const std::vector<uint32_t> chain = fat.Chain(sector, static_cast<uint64_t>(count), &broken);
    if (broken) {
        ReportInvalidValue(u"The compound file's MiniFAT chain loops or leaves the FAT after " +
                           IntToStr(static_cast<int64_t>(chain.size())) + u" sectors: the MiniFAT is what those hold.");
        announced = static_cast<int64_t>(chain.size());
    }
    const int64_t perSector = header.SectorSize() / 4;
    table->entries_.SetCapacity(static_cast<int64_t>(chain.size()) * perSector);
    TOleCycleDetector detector(static_cast<int64_t>(chain.size()) * perSector + 16);
    TBytes bytes(static_cast<size_t>(header.SectorSize()));
    for (uint32_t at : chain) {
        header.ReadTableSector(*stream, at, bytes);
        const int64_t first = table->Count();
        table->entries_.AddFromBytes(bytes, 0, perSector);
        for (int64_t k = first; k < table->Count(); ++k)
            detector.NoteEntry(table->entries_.Get(k), static_cast<uint32_t>(k));
    }
    const int64_t read = static_cast<int64_t>(chain.size());
    if (read < announced)
        ReportShortMiniFat(announced, read);
    table->bad_ = detector.TakeBadSectors();
    return table;
}

} // namespace zv
