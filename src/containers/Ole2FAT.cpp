/*
 * Builds the sector allocation table in memory and follows its links. Load reads the DIFAT slots
 * in the header, then those in the DIFAT chain, and LoadDifatSlots appends one FAT sector per slot
 * through AppendFatSector. An entry's index is the number of the sector it describes, so the order
 * of appending matters. GetNthSector then walks the finished table and remembers where it last
 * stopped.
 */
#include "containers/Ole2FAT.h"

#include "containers/Ole2Header.h"
#include "core/ByteReader.h"
#include "platform/Stream.h"

#include <algorithm>

namespace zv {

std::unique_ptr<TOle2FAT> TOle2FAT::Load(const TOle2Header& header, TStream* stream)
{
    std::unique_ptr<TOle2FAT> fat(new TOle2FAT(header));
    if (!stream)
        return fat;

    const int64_t perSector = header.SectorSize() / 4;
    const int64_t fileSectors = header.SectorsInFile();
    // Entries past the file's last sector could only describe sectors that are
    // not there, so FAT sectors beyond that point are neither read nor kept.
    const int64_t maxEntries = (fileSectors + perSector - 1) / perSector * perSector;
    // With 128 entries per FAT sector and 300 sectors in the file, maxEntries is 427 / 128 * 128 =
    // 384: the third FAT sector is still kept whole.
    const int64_t entries = std::min(header.FatSectorCount() * perSector, maxEntries);
    fat->entries_.SetCapacity(entries);

    TOleCycleDetector detector(entries + TOle2Header::HeaderDifatSlots + 16);
    const int64_t firstDir = header.FirstDirectorySector();
    if (!IsOle2Sector(static_cast<uint32_t>(firstDir)))
        RaiseXlsAdapterError(XlsErr::InvalidFile);
    // Chain heads are named by the header and not by a table entry, so the detector is told of
    // them before it sees the entries.
    detector.Preset(static_cast<uint32_t>(firstDir));
    for (int64_t first : {header.FirstDifatSector(), header.FirstMiniFatSector()})
        if (first > 0 && IsOle2Sector(static_cast<uint32_t>(first)))
            detector.Preset(static_cast<uint32_t>(first));

    uint8_t slots[TOle2Header::HeaderDifatSlots * 4];
    header.ReadTableBytes(*stream, header.StartPosition() + static_cast<int64_t>(TOle2Header::ImageSize), slots);
    bool more = fat->LoadDifatSlots(*stream, slots, detector, maxEntries);

    TBytes sector(static_cast<size_t>(header.SectorSize()));
    std::vector<bool> seen(static_cast<size_t>(fileSectors));
    uint32_t next = static_cast<uint32_t>(header.FirstDifatSector());
    for (int64_t i = 0; more && i < header.DifatSectorCount(); ++i) {
        if (!IsOle2Sector(next))
            RaiseXlsAdapterError(XlsErr::InvalidFile);  // the DIFAT chain ended too early
        // Marks DIFAT sectors already read, so that a looping chain fails on its first repeat.
        if (next < seen.size()) {
            if (seen[next])
                RaiseXlsAdapterError(XlsErr::InvalidFile);
            seen[next] = true;
        }
        header.ReadTableSector(*stream, next, sector);
        // The last four bytes link to the next DIFAT sector and are not a slot: 512 bytes hold 127
        // slots and the link.
        const TByteSpan body(sector.data(), sector.size() - 4);
        more = fat->LoadDifatSlots(*stream, body, detector, maxEntries);
        next = BytesToUInt32(sector, sector.size() - 4);
    }
    fat->bad_ = detector.TakeBadSectors();
    return fat;
}

bool TOle2FAT::LoadDifatSlots(TStream& stream, TByteSpan slots, TOleCycleDetector& detector, int64_t maxEntries)
{
    const int64_t perSector = header_.SectorSize() / 4;
    for (size_t i = 0; i + 4 <= slots.size(); i += 4) {
        if (Count() >= maxEntries)
            return false;
        const uint32_t slot = BytesToUInt32(slots, i);
        if (slot == Ole2EndOfChain)
            break;
        // The filler keeps the entries of later slots at the index of their sector; skipping the
        // slot would shift them all.
        if (!IsOle2Sector(slot))
            entries_.AddRepeated(Ole2FreeSector, perSector);
        else
            AppendFatSector(stream, slot, detector);
    }
    return Count() < maxEntries;
}

void TOle2FAT::AppendFatSector(TStream& stream, uint32_t sector, TOleCycleDetector& detector)
{
    TBytes bytes(static_cast<size_t>(header_.SectorSize()));
    header_.ReadTableSector(stream, sector, bytes);
    const int64_t first = Count();
    entries_.AddFromBytes(bytes, 0, static_cast<int64_t>(bytes.size() / 4));
    for (int64_t i = first; i < Count(); ++i)
        detector.NoteEntry(entries_.Get(i), static_cast<uint32_t>(i));
}

uint32_t TOle2FAT::GetNthSector(uint32_t start, int64_t n) const
{
    uint32_t answer;
    // After a call with n = 3, one with n = 5 from the same start walks two links from the
    // remembered sector, while n = 2 starts over. The initial cacheStart_ of -1 equals no unsigned
    // start.
    if (static_cast<int64_t>(start) == cacheStart_ && n >= cacheSteps_)
        answer = Walk(cacheAnswer_, n - cacheSteps_);
    else
        answer = Walk(start, n);
    cacheSteps_ = n;
    cacheStart_ = start;
    cacheAnswer_ = answer;
    return answer;
}

} // namespace zv
