#include "containers/Ole2File.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "containers/BufferedReadStream.h"
#include "containers/Ole2FAT.h"
#include "containers/Ole2Header.h"
#include "core/NumberConversions.h"
#include "core/ZuraVezErrorInfo.h"
#include "core/ZuraVezException.h"

namespace zv {

namespace {

constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFatSector = 0xFFFFFFFD;
constexpr uint32_t kDifatSector = 0xFFFFFFFC;
constexpr uint32_t kFree = 0xFFFFFFFF;
constexpr size_t kHeaderDifatSlots = 109;
constexpr uint32_t kNoStream = 0xFFFFFFFF;
constexpr size_t kLeftOffset = TOle2Directory::LeftOffset;
constexpr size_t kRightOffset = TOle2Directory::RightOffset;
constexpr size_t kChildOffset = TOle2Directory::ChildOffset;

void Put32(uint8_t* at, uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        at[k] = static_cast<uint8_t>(v >> (8 * k));
}


// The new file under construction: sectors appended in order, each with its
// FAT entry.
class TCopyWriter {
public:
    explicit TCopyWriter(size_t sectorSize) : sectorSize_(sectorSize), out_(sectorSize) {}

    uint32_t Count() const { return static_cast<uint32_t>(fat_.size()); }
    uint32_t Append(const uint8_t* data, uint32_t next)
    {
        out_.insert(out_.end(), data, data + sectorSize_);
        fat_.push_back(next);
        return Count() - 1;
    }
    void Link(uint32_t from, uint32_t to) { fat_[from] = to; }
    std::vector<uint32_t>& Fat() { return fat_; }
    TBytes& Out() { return out_; }

private:
    size_t sectorSize_;
    TBytes out_;  // starts with the header sector
    std::vector<uint32_t> fat_;
};

} // namespace

TBytes TOle2File::CopyWithStreamCleared(std::u16string_view streamName)
{
    RequireWholeDirectory();
    const int64_t target = FindRootChild(streamName);
    if (target < 0 || MakeEntry(static_cast<size_t>(target)).Type() != static_cast<int32_t>(TOle2EntryType::Stream))
        RaiseXlsAdapterError(XlsErr::InvalidOleStreamOperation, {std::u16string()});
    return CopyDirectory(directory_, target);
}

TBytes TOle2File::CopyStorageAlone(std::u16string_view storageName)
{
    RequireWholeDirectory();
    if (EntryCount() == 0)
        return {};
    // The storage among the root's children, each entry entered once.
    std::vector<bool> visited(EntryCount());
    auto enter = [&](int32_t index) {
        if (visited[static_cast<size_t>(index)])
            RaiseXlsAdapterError(XlsErr::InvalidFile);
        visited[static_cast<size_t>(index)] = true;
    };
    int32_t storage = -1;
    std::vector<int32_t> pending;
    if (const int32_t first = LinkOf(0, kChildOffset); first >= 0)
        pending.push_back(first);
    while (!pending.empty() && storage < 0) {
        const int32_t i = pending.back();
        pending.pop_back();
        enter(i);
        const TOle2Directory entry = MakeEntry(static_cast<size_t>(i));
        if (entry.Type() == static_cast<int32_t>(TOle2EntryType::Storage) && SameOle2EntryName(entry.Name(), storageName))
            storage = i;
        for (size_t field : {kLeftOffset, kRightOffset})
            if (const int32_t link = LinkOf(static_cast<size_t>(i), field); link >= 0)
                pending.push_back(link);
    }
    if (storage < 0)
        return {};

    // Everything below the storage stays; every other entry but the root
    // becomes unused, and the storage the root's only child.
    std::vector<bool> keep(EntryCount());
    keep[0] = true;
    keep[static_cast<size_t>(storage)] = true;
    std::fill(visited.begin(), visited.end(), false);
    visited[static_cast<size_t>(storage)] = true;
    pending.clear();
    if (const int32_t child = LinkOf(static_cast<size_t>(storage), kChildOffset); child >= 0)
        pending.push_back(child);
    while (!pending.empty()) {
        const int32_t i = pending.back();
        pending.pop_back();
        enter(i);
        keep[static_cast<size_t>(i)] = true;
        for (size_t field : {kLeftOffset, kRightOffset, kChildOffset})
            if (const int32_t link = LinkOf(static_cast<size_t>(i), field); link >= 0)
                pending.push_back(link);
    }
    TBytes dir = directory_;
    for (size_t i = 0; i < EntryCount(); ++i) {
        uint8_t* entry = dir.data() + i * TOle2Directory::EntrySize;
        if (!keep[i]) {
            std::memset(entry, 0, TOle2Directory::EntrySize);
            for (size_t field : {kLeftOffset, kRightOffset, kChildOffset})
                Put32(entry + field, kNoStream);
        }
    }
    Put32(dir.data() + kChildOffset, static_cast<uint32_t>(storage));
    uint8_t* kept = dir.data() + static_cast<size_t>(storage) * TOle2Directory::EntrySize;
    Put32(kept + kLeftOffset, kNoStream);
    Put32(kept + kRightOffset, kNoStream);
    kept[67] = 1;  // black: a lone child is a valid red-black tree
    return CopyDirectory(std::move(dir), -1);
}

namespace {

// The order of siblings in a compound file: shorter names first, then by
// upper-cased code units.
bool SiblingBefore(const std::u16string& a, const std::u16string& b)
{
    if (a.size() != b.size())
        return a.size() < b.size();
    for (size_t i = 0; i < a.size(); ++i) {
        const char16_t x = a[i] >= u'a' && a[i] <= u'z' ? a[i] - 32 : a[i];
        const char16_t y = b[i] >= u'a' && b[i] <= u'z' ? b[i] - 32 : b[i];
        if (x != y)
            return x < y;
    }
    return false;
}

} // namespace

TBytes TOle2File::CopyWithoutRootEntries(std::initializer_list<std::u16string_view> names)
{
    RequireWholeDirectory();
    if (EntryCount() == 0)
        return {};
    std::vector<bool> visited(EntryCount());
    auto enter = [&](int32_t index) {
        if (visited[static_cast<size_t>(index)])
            RaiseXlsAdapterError(XlsErr::InvalidFile);
        visited[static_cast<size_t>(index)] = true;
    };
    // The root's children, split into those that stay and those that go.
    std::vector<int32_t> kept, going, pending;
    if (const int32_t first = LinkOf(0, kChildOffset); first >= 0)
        pending.push_back(first);
    while (!pending.empty()) {
        const int32_t i = pending.back();
        pending.pop_back();
        enter(i);
        const std::u16string name = MakeEntry(static_cast<size_t>(i)).Name();
        const bool goes = std::any_of(names.begin(), names.end(),
                                      [&name](std::u16string_view n) { return SameOle2EntryName(name, n); });
        (goes ? going : kept).push_back(i);
        for (size_t field : {kLeftOffset, kRightOffset})
            if (const int32_t link = LinkOf(static_cast<size_t>(i), field); link >= 0)
                pending.push_back(link);
    }
    TBytes dir = directory_;
    if (going.empty())
        return CopyDirectory(std::move(dir), -1);
    // What goes, with everything below it, becomes unused.
    std::vector<int32_t> doomed = going;
    for (const int32_t top : going)
        if (const int32_t child = LinkOf(static_cast<size_t>(top), kChildOffset); child >= 0)
            pending.push_back(child);
    while (!pending.empty()) {
        const int32_t i = pending.back();
        pending.pop_back();
        enter(i);
        doomed.push_back(i);
        for (size_t field : {kLeftOffset, kRightOffset, kChildOffset})
            if (const int32_t link = LinkOf(static_cast<size_t>(i), field); link >= 0)
                pending.push_back(link);
    }
    for (const int32_t i : doomed) {
        uint8_t* entry = dir.data() + static_cast<size_t>(i) * TOle2Directory::EntrySize;
        std::memset(entry, 0, TOle2Directory::EntrySize);
        for (size_t field : {kLeftOffset, kRightOffset, kChildOffset})
            Put32(entry + field, kNoStream);
    }
    // The rest as a balanced tree: black down to the last, incomplete level,
    // whose nodes are red, so every path holds as many black nodes.
    std::sort(kept.begin(), kept.end(), [this](int32_t a, int32_t b) {
        return SiblingBefore(MakeEntry(static_cast<size_t>(a)).Name(), MakeEntry(static_cast<size_t>(b)).Name());
    });
    int32_t fullDepth = 0;
    while ((size_t{2} << fullDepth) - 1 <= kept.size())
        ++fullDepth;
    const std::function<int32_t(size_t, size_t, int32_t)> build = [&](size_t from, size_t to, int32_t depth) {
        if (from >= to)
            return -1;
        const size_t mid = from + (to - from) / 2;
        const int32_t node = kept[mid];
        uint8_t* entry = dir.data() + static_cast<size_t>(node) * TOle2Directory::EntrySize;
        const int32_t left = build(from, mid, depth + 1), right = build(mid + 1, to, depth + 1);
        Put32(entry + kLeftOffset, left < 0 ? kNoStream : static_cast<uint32_t>(left));
        Put32(entry + kRightOffset, right < 0 ? kNoStream : static_cast<uint32_t>(right));
        entry[67] = depth >= fullDepth ? 0 : 1;
        return node;
    };
    const int32_t root = build(0, kept.size(), 0);
    Put32(dir.data() + kChildOffset, root < 0 ? kNoStream : static_cast<uint32_t>(root));
    return CopyDirectory(std::move(dir), -1);
}

namespace {

// The name an entry holds, up to its first null, whatever its length field
// says: for reports on a damaged entry.
std::u16string RawOle2EntryName(const TOle2Directory& entry)
{
    std::u16string name;
    const TByteSpan bytes = entry.Bytes();
    for (size_t i = 0; i + 1 < 64; i += 2) {
        const auto c = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
        if (c == 0)
            break;
        name += c >= 0x20 ? c : u'?';
    }
    return name;
}

} // namespace

TBytes TOle2File::CopyDirectory(TBytes dir, int64_t target)
{
    selected_.reset();
    chain_.clear();
    size_ = 0;
    position_ = 0;

    const size_t sectorSize = static_cast<size_t>(header_->SectorSize());
    const bool wide = header_->WideStreamSizes();
    const uint32_t cutoff = header_->MiniStreamCutoff();
    const size_t perSector = sectorSize / TOle2Directory::EntrySize;
    TCopyWriter w(sectorSize);
    TBytes sector(sectorSize);
    // Each source sector is copied once: entries sharing a chain are damage,
    // and would multiply the copy.
    std::vector<bool> copied(static_cast<size_t>(fat_->Count()));
    // The sectors of a chain, read ahead: false (nothing taken) when one is
    // taken already or lies past the file's end.
    // Sectors are checked against the file's size before the buffer is
    // made: a FAT may name far more sectors than the file holds (a short
    // last sector reads padded, as the reader takes it).
    const int64_t fileSize = stream_->Size();
    const auto readChain = [&](const std::vector<uint32_t>& chain, TBytes& into) {
        if (std::any_of(chain.begin(), chain.end(), [&](uint32_t s) {
                return s >= copied.size() || copied[s] || header_->SectorOffset(s) >= fileSize;
            }))
            return false;
        into.assign(chain.size() * sectorSize, 0);
        try {
            for (size_t n = 0; n < chain.size(); ++n)
                header_->ReadTableSector(*stream_, chain[n], TMutableByteSpan(into).subspan(n * sectorSize, sectorSize));
        } catch (const Exception&) {
            return false;
        }
        for (uint32_t s : chain)
            copied[s] = true;
        return true;
    };
    const auto appendChain = [&](const TBytes& data) {
        const uint32_t first = w.Count();
        const size_t count = data.size() / sectorSize;
        for (size_t n = 0; n < count; ++n)
            w.Append(data.data() + n * sectorSize, n + 1 < count ? w.Count() + 1 : kEndOfChain);
        return first;
    };

    // The MiniFAT, as much of it as the reader takes: the sectors the header
    // counts, or fewer when its chain ends first. Taken first, so that a
    // stream running into it is the damaged one. Without it, or without the
    // root's mini stream, the small streams are lost.
    TBytes miniFat;
    bool miniLost = false;
    if (header_->MiniFatSectorCount() > 0 && IsOle2Sector(static_cast<uint32_t>(header_->FirstMiniFatSector()))) {
        bool broken = false;
        const std::vector<uint32_t> chain = fat_->Chain(static_cast<uint32_t>(header_->FirstMiniFatSector()),
                                                        static_cast<uint64_t>(header_->MiniFatSectorCount()), &broken);
        if (broken || !readChain(chain, miniFat)) {
            miniFat.clear();
            miniLost = true;
            ReportInvalidValue(u"The compound file's MiniFAT does not read (its sector chain is damaged): its small "
                               u"streams were left out of the copy.");
        }
    }

    // Directory sectors in chain order, each after the data of its entries.
    int64_t previousDir = -1;
    uint32_t firstDir = kEndOfChain;
    const size_t clearedEntry = target >= 0 ? static_cast<size_t>(target) : 0;
    TBytes data;
    for (size_t d = 0; d * sectorSize < dir.size(); ++d) {
        for (size_t k = 0; k < perSector; ++k) {
            const size_t i = d * perSector + k;
            uint8_t* entry = dir.data() + i * TOle2Directory::EntrySize;
            const TOle2Directory info(TByteSpan(entry, TOle2Directory::EntrySize), wide);
            const bool root = info.Type() == static_cast<int32_t>(TOle2EntryType::Root);
            const bool stream = info.Type() == static_cast<int32_t>(TOle2EntryType::Stream);
            const auto clear = [&] {
                Put32(entry + 116, kEndOfChain);
                Put32(entry + 120, 0);
                if (wide)
                    Put32(entry + 124, 0);
            };
            if (stream && static_cast<int64_t>(i) == target) {
                clear();
                continue;
            }
            // An entry in use that no reader can take: of no known type, or
            // with a name its length field does not give.
            if (info.Type() != static_cast<int32_t>(TOle2EntryType::Unused) && !root) {
                const bool known = stream || info.Type() == static_cast<int32_t>(TOle2EntryType::Storage);
                if (!known || info.Name().empty()) {
                    ReportInvalidValue(u"The compound file's entry " + IntToStr(static_cast<int64_t>(i)) + u" (\"" +
                                       RawOle2EntryName(info) + u"\") " +
                                       (known ? u"has a damaged name length; it cannot be found by its name."
                                              : u"is of no known type (" + IntToStr(info.Type()) +
                                                    u"); its stream was left out of the copy."));
                    if (!known) {
                        clear();
                        continue;
                    }
                }
            }
            const bool inMini = stream && info.StreamSize() < cutoff;
            if (inMini && miniLost && info.StreamSize() > 0) {
                ReportInvalidValue(u"The stream \"" + info.Name() +
                                   u"\" does not read (the mini stream holding it is damaged) and was left out of the "
                                   u"copy.");
                clear();
                continue;
            }
            if (!(root || (stream && !inMini)) || info.StartSector() >= kFatSector)
                continue;
            if (root && miniLost) {
                clear();
                continue;
            }
            const uint64_t sectors = CeilDiv(static_cast<uint64_t>(info.StreamSize()), sectorSize);
            bool broken = false;
            const std::vector<uint32_t> chain = fat_->Chain(info.StartSector(), sectors, &broken);
            // A stream whose chain loops, breaks, runs into sectors copied
            // already or past the file's end costs that stream alone: it is
            // kept empty. The root's mini stream holds the small streams,
            // which go with it.
            if (broken || !readChain(chain, data)) {
                if (root) {
                    miniLost = true;
                    miniFat.clear();
                    ReportInvalidValue(u"The compound file's mini stream does not read (its sector chain is damaged): "
                                       u"its small streams were left out of the copy.");
                } else {
                    ReportInvalidValue(u"The stream \"" + info.Name() +
                                       u"\" does not read (its sector chain is damaged) and was left out of the copy.");
                }
                clear();
                continue;
            }
            if (chain.empty())
                continue;
            Put32(entry + 116, appendChain(data));
        }
        const uint32_t at = w.Append(dir.data() + d * sectorSize, kEndOfChain);
        if (previousDir < 0)
            firstDir = at;
        else
            w.Link(static_cast<uint32_t>(previousDir), at);
        previousDir = at;
    }

    uint32_t firstMiniFat = kEndOfChain;
    const auto miniFatSectors = static_cast<uint32_t>(miniFat.size() / sectorSize);
    if (miniFatSectors > 0)
        firstMiniFat = appendChain(miniFat);

    // The cleared stream: zeros of the cutoff size (the standard 4096 bytes,
    // whatever the source's header says), in regular sectors.
    if (target >= 0) {
        const uint64_t streamSectors = std::max<uint64_t>(1, CeilDiv(cutoff, sectorSize));
        const uint32_t streamStart = w.Count();
        std::fill(sector.begin(), sector.end(), 0);
        for (uint64_t n = 0; n < streamSectors; ++n)
            w.Append(sector.data(), n + 1 < streamSectors ? w.Count() + 1 : kEndOfChain);
        uint8_t* cleared = dir.data() + clearedEntry * TOle2Directory::EntrySize;
        Put32(cleared + 116, streamStart);
        Put32(cleared + 120, cutoff);
        // Rewrite the cleared entry where its directory sector went.
        {
            const size_t d = clearedEntry / perSector;
            uint32_t dirSector = firstDir;
            for (size_t n = 0; n < d; ++n)
                dirSector = w.Fat()[dirSector];
            std::memcpy(w.Out().data() + (static_cast<size_t>(dirSector) + 1) * sectorSize +
                            (clearedEntry % perSector) * TOle2Directory::EntrySize,
                        cleared, TOle2Directory::EntrySize);
        }
    }

    // FAT and DIFAT sizes depend on each other: every sector of either needs
    // a FAT entry too.
    const uint64_t perFat = sectorSize / 4;
    const uint64_t count = w.Count();
    uint64_t fatSectors = 0, difatSectors = 0;
    for (;;) {
        const uint64_t n = count + difatSectors;
        fatSectors = CeilDiv(n, perFat);
        while (fatSectors * perFat < n + fatSectors)
            ++fatSectors;
        const uint64_t d = fatSectors > kHeaderDifatSlots ? CeilDiv(fatSectors - kHeaderDifatSlots, perFat - 1) : 0;
        if (d == difatSectors)
            break;
        difatSectors = d;
    }
    const uint32_t firstDifat = static_cast<uint32_t>(count);
    const uint32_t firstFat = static_cast<uint32_t>(count + difatSectors);

    // DIFAT sectors: FAT sector numbers from the 110th on, then the next DIFAT sector.
    TBytes& out = w.Out();
    uint64_t fatIndex = kHeaderDifatSlots;
    for (uint64_t j = 0; j < difatSectors; ++j) {
        TBytes difat(sectorSize, 0xFF);
        for (uint64_t slot = 0; slot + 1 < perFat && fatIndex < fatSectors; ++slot, ++fatIndex)
            Put32(difat.data() + slot * 4, firstFat + static_cast<uint32_t>(fatIndex));
        Put32(difat.data() + (perFat - 1) * 4, j + 1 < difatSectors ? firstDifat + static_cast<uint32_t>(j) + 1 : kFree);
        out.insert(out.end(), difat.begin(), difat.end());
    }
    std::vector<uint32_t> fat = w.Fat();
    fat.insert(fat.end(), difatSectors, kDifatSector);
    fat.insert(fat.end(), fatSectors, kFatSector);
    fat.resize(fatSectors * perFat, kFree);
    const size_t fatStart = out.size();
    out.resize(fatStart + fat.size() * 4);
    for (size_t k = 0; k < fat.size(); ++k)
        Put32(out.data() + fatStart + k * 4, fat[k]);

    // The header: the source's with the sizes the copy was made with, and
    // the new table positions.
    const auto image = header_->StandardImage();
    std::memcpy(out.data(), image.data(), image.size());
    // Only version 4 files count their directory sectors.
    Put32(out.data() + 40, wide ? static_cast<uint32_t>(dir.size() / sectorSize) : 0);
    Put32(out.data() + 44, static_cast<uint32_t>(fatSectors));
    Put32(out.data() + 48, firstDir);
    Put32(out.data() + 60, firstMiniFat);
    Put32(out.data() + 64, miniFatSectors);
    Put32(out.data() + 68, difatSectors > 0 ? firstDifat : kEndOfChain);
    Put32(out.data() + 72, static_cast<uint32_t>(difatSectors));
    for (size_t k = 0; k < kHeaderDifatSlots; ++k)
        Put32(out.data() + 76 + k * 4, k < fatSectors ? firstFat + static_cast<uint32_t>(k) : kFree);
    return out;
}

} // namespace zv
