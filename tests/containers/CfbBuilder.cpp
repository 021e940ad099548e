/*
 * Assembles a compound file from tables kept in step: `fat[n]` describes `sectors[n]`, and
 * `miniFat[n]` the 64 bytes at 64 * n of `miniStream`. Adding a stream fills these tables and
 * hangs an entry in the directory tree. Layout() turns the mini stream, MiniFAT and directory into
 * ordinary chains, appends FAT and DIFAT sectors and fills the header. Bytes() then serialises the
 * tables anew into a copy of the sectors. Chains have to be added before Layout(), which can pad
 * `fat` beyond `sectors` and so end the match between the two.
 */
#include "containers/CfbBuilder.h"

#include <algorithm>

namespace zvtest {

using namespace zv;

// i * 7 alone repeats every 256 bytes; adding i >> 8 shifts each following block, so swapped
// sectors show as a difference. With seed 1, byte 0 is 1, byte 1 is 8 and byte 256 is 2.
TBytes Pattern(size_t size, uint8_t seed)
{
    TBytes out(size);
    for (size_t i = 0; i < size; ++i)
        out[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
    return out;
}

TCfbBuilder::TCfbBuilder(int sectorShift) : shift_(sectorShift)
{
    // The root has to be entry 0: Layout() stores the mini stream's start and size there, and 0 is
    // the default parent of new entries.
    TCfbEntry root;
    root.name = u"Root Entry";
    root.type = 5;
    entries.push_back(root);
}

uint32_t TCfbBuilder::AddChain(const TBytes& data, bool spread)
{
    const size_t ss = SectorSize();
    uint32_t first = kEnd, prev = kEnd;
    for (size_t at = 0; at < data.size(); at += ss) {
        if (spread && prev != kEnd) {
            // The spare takes a slot in both tables so that the indexes stay in step. 9000 bytes
            // in 512-byte sectors take 18 sectors and 17 spares.
            sectors.emplace_back(ss, 0xEE);
            fat.push_back(kFree);
        }
        TBytes s(ss);
        std::copy_n(data.begin() + static_cast<ptrdiff_t>(at), std::min(ss, data.size() - at), s.begin());
        const uint32_t n = static_cast<uint32_t>(sectors.size());
        sectors.push_back(std::move(s));
        // The new sector ends the chain until another follows, whose number then replaces this
        // kEnd.
        fat.push_back(kEnd);
        if (prev == kEnd)
            first = n;
        else
            fat[prev] = n;
        prev = n;
    }
    return first;
}

uint32_t TCfbBuilder::AddMiniChain(const TBytes& data, bool spread)
{
    uint32_t first = kEnd, prev = kEnd;
    for (size_t at = 0; at < data.size(); at += 64) {
        if (spread && prev != kEnd) {
            miniStream.insert(miniStream.end(), 64, 0xEE);
            miniFat.push_back(kFree);
        }
        // One miniFat slot is added for every 64 bytes of miniStream, so the table's size is the
        // number of the next mini sector.
        const uint32_t n = static_cast<uint32_t>(miniFat.size());
        TBytes piece(64);
        std::copy_n(data.begin() + static_cast<ptrdiff_t>(at), std::min<size_t>(64, data.size() - at), piece.begin());
        miniStream.insert(miniStream.end(), piece.begin(), piece.end());
        miniFat.push_back(kEnd);
        if (prev == kEnd)
            first = n;
        else
            miniFat[prev] = n;
        prev = n;
    }
    return first;
}

namespace {

// The first entry under a parent becomes its `child`; later ones go to the end of the chain of
// right links. Siblings thus form a list in the order added, not a sorted tree.
void Attach(std::vector<TCfbEntry>& entries, int parent, int index)
{
    if (entries[static_cast<size_t>(parent)].child < 0) {
        entries[static_cast<size_t>(parent)].child = index;
        return;
    }
    int at = entries[static_cast<size_t>(parent)].child;
    while (entries[static_cast<size_t>(at)].right >= 0)
        at = entries[static_cast<size_t>(at)].right;
    entries[static_cast<size_t>(at)].right = index;
}

// Stores the low byte first. The four bytes have to exist already, as b is not grown.
void Put32(TBytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

} // namespace

int TCfbBuilder::AddStream(std::u16string name, const TBytes& data, int parent, bool spread)
{
    TCfbEntry e;
    e.name = std::move(name);
    e.size = data.size();
    // 4095 bytes still go to the mini stream, 4096 to regular sectors. Empty data takes the first
    // branch and gets kEnd.
    e.start = data.size() < 4096 ? AddMiniChain(data, spread) : AddChain(data, spread);
    const int index = static_cast<int>(entries.size());
    entries.push_back(e);
    Attach(entries, parent, index);
    return index;
}

int TCfbBuilder::AddStorage(std::u16string name, int parent)
{
    TCfbEntry e;
    e.name = std::move(name);
    e.type = 1;
    e.start = 0;
    const int index = static_cast<int>(entries.size());
    entries.push_back(e);
    Attach(entries, parent, index);
    return index;
}

std::vector<uint32_t> TCfbBuilder::ChainOf(uint32_t start) const
{
    std::vector<uint32_t> chain;
    // kEnd, kFree and the two marks lie beyond the table, so they end the walk. The length bound
    // ends a looped chain, which comes back with fat.size() + 1 numbers.
    for (uint32_t s = start; s < fat.size() && chain.size() <= fat.size(); s = fat[s])
        chain.push_back(s);
    return chain;
}

void TCfbBuilder::Layout(size_t spareEntries)
{
    const size_t ss = SectorSize();
    if (!miniStream.empty()) {
        entries[0].start = AddChain(miniStream);
        entries[0].size = miniStream.size();
    }
    uint32_t firstMini = kEnd;
    uint32_t miniSectors = 0;
    if (!miniFat.empty()) {
        // Rounded up to whole sectors, with the 0xFF fill making unused slots read as kFree: 30
        // mini sectors need 120 bytes, so one sector of 512.
        TBytes bytes((miniFat.size() * 4 + ss - 1) / ss * ss, 0xFF);
        for (size_t i = 0; i < miniFat.size(); ++i)
            Put32(bytes, 4 * i, miniFat[i]);
        firstMini = AddChain(bytes);
        miniFatSectors = ChainOf(firstMini);
        miniSectors = static_cast<uint32_t>(bytes.size() / ss);
    }
    // Rounded up to fill the last directory sector: 3 entries and 8 spare ones make 11, so 12 at
    // four to a 512-byte sector. Only zeros are chained here; Bytes() writes the entries.
    dirEntries_ = (entries.size() + spareEntries + ss / 128 - 1) / (ss / 128) * (ss / 128);
    firstDir = AddChain(TBytes(dirEntries_ * 128, 0));
    dirSectors = ChainOf(firstDir);

    const size_t perSector = ss / 4;
    // FAT sectors past the header's 109 are listed in DIFAT sectors, each
    // holding perSector - 1 of them and the next DIFAT sector.
    const auto difatFor = [&](size_t fatCount) {
        return fatCount > 109 ? (fatCount - 109 + perSector - 2) / (perSector - 1) : size_t{0};
    };
    // The FAT also covers its own sectors and the DIFAT's, so count grows until all fit. With
    // 512-byte sectors, 127 others need one FAT sector (127 + 1 = 128) and 128 need two.
    size_t count = 1;
    while (sectors.size() + count + difatFor(count) > count * perSector)
        ++count;
    for (size_t i = 0; i < count; ++i) {
        fatSectors.push_back(static_cast<uint32_t>(sectors.size()));
        sectors.emplace_back(ss, 0);
        fat.push_back(kFatMark);
    }
    for (size_t i = 0; i < difatFor(count); ++i) {
        difatSectors.push_back(static_cast<uint32_t>(sectors.size()));
        sectors.emplace_back(ss, 0);
        fat.push_back(kDifatMark);
    }
    fat.resize(count * perSector, kFree);

    // The header fills a whole sector, so sector n starts at (n + 1) * ss.
    header.assign(ss, 0);
    const uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::copy_n(signature, 8, header.begin());
    SetHeader16(24, 0x3E);
    SetHeader16(26, shift_ == 12 ? 4 : 3);
    SetHeader16(28, 0xFFFE);
    SetHeader16(30, static_cast<uint16_t>(shift_));
    SetHeader16(32, 6);
    SetHeader32(44, static_cast<uint32_t>(count));
    SetHeader32(48, firstDir);
    SetHeader32(56, 4096);
    SetHeader32(60, firstMini);
    SetHeader32(64, miniSectors);
    SetHeader32(68, difatSectors.empty() ? kEnd : difatSectors[0]);
    SetHeader32(72, static_cast<uint32_t>(difatSectors.size()));
    for (size_t i = 0; i < 109; ++i)
        SetHeader32(76 + 4 * i, i < fatSectors.size() ? fatSectors[i] : kFree);
}

TBytes TCfbBuilder::Bytes() const
{
    const size_t ss = SectorSize();
    TBytes out = header;
    // Filling a copy leaves the builder unchanged, so it can be damaged and written again. Table
    // sectors are found by the lists Layout() recorded: a chain broken in `fat` changes what the
    // FAT says, not where the tables go.
    std::vector<TBytes> body = sectors;
    for (size_t k = 0; k < fatSectors.size(); ++k)
        for (size_t i = 0; i < ss / 4; ++i) {
            const size_t index = k * (ss / 4) + i;
            Put32(body[fatSectors[k]], 4 * i, index < fat.size() ? fat[index] : kFree);
        }
    for (size_t k = 0; k < difatSectors.size(); ++k) {
        const size_t listed = ss / 4 - 1;
        for (size_t i = 0; i < listed; ++i) {
            // With 512-byte sectors each DIFAT sector lists 127, so the one at k = 1 starts with
            // FAT sector 109 + 127 = 236.
            const size_t index = 109 + k * listed + i;
            Put32(body[difatSectors[k]], 4 * i, index < fatSectors.size() ? fatSectors[index] : kFree);
        }
        Put32(body[difatSectors[k]], 4 * listed, k + 1 < difatSectors.size() ? difatSectors[k + 1] : kEnd);
    }
    for (size_t k = 0; k < miniFatSectors.size(); ++k)
        for (size_t i = 0; i < ss / 4; ++i) {
            const size_t index = k * (ss / 4) + i;
            Put32(body[miniFatSectors[k]], 4 * i, index < miniFat.size() ? miniFat[index] : kFree);
        }
    // The directory, written from `entries` into its chain.
    TBytes dir(dirEntries_ * 128, 0);
    for (size_t i = 0; i < dirEntries_; ++i) {
        uint8_t* e = dir.data() + 128 * i;
        // Spare entries keep these empty links and are zero otherwise.
        Put32(dir, 128 * i + 68, kFree);
        Put32(dir, 128 * i + 72, kFree);
        Put32(dir, 128 * i + 76, kFree);
        if (i >= entries.size())
            continue;
        const TCfbEntry& d = entries[i];
        for (size_t c = 0; c < d.name.size() && c < 31; ++c) {
            e[2 * c] = static_cast<uint8_t>(d.name[c]);
            e[2 * c + 1] = static_cast<uint8_t>(d.name[c] >> 8);
        }
        // Length in bytes including the terminating zero: "Root Entry" gives (10 + 1) * 2 = 22.
        // The cut at 31 units keeps the name within the 64 bytes before this field.
        e[64] = static_cast<uint8_t>((std::min<size_t>(d.name.size(), 31) + 1) * 2);
        e[66] = d.type;
        e[67] = 1;
        // A link of -1 becomes 0xFFFFFFFF, which is kFree.
        Put32(dir, 128 * i + 68, static_cast<uint32_t>(d.left));
        Put32(dir, 128 * i + 72, static_cast<uint32_t>(d.right));
        Put32(dir, 128 * i + 76, static_cast<uint32_t>(d.child));
        Put32(dir, 128 * i + 116, d.start);
        Put32(dir, 128 * i + 120, static_cast<uint32_t>(d.size));
        Put32(dir, 128 * i + 124, static_cast<uint32_t>(d.size >> 32));
    }
    for (size_t k = 0; k < dirSectors.size(); ++k)
        std::copy_n(dir.begin() + static_cast<ptrdiff_t>(k * ss), ss, body[dirSectors[k]].begin());
    for (const TBytes& s : body)
        out.insert(out.end(), s.begin(), s.end());
    return out;
}

// The header is empty until Layout() sizes it and writes its own values, so an override belongs
// after that call.
void TCfbBuilder::SetHeader16(size_t offset, uint16_t value)
{
    header[offset] = static_cast<uint8_t>(value);
    header[offset + 1] = static_cast<uint8_t>(value >> 8);
}

void TCfbBuilder::SetHeader32(size_t offset, uint32_t value)
{
    Put32(header, offset, value);
}

} // namespace zvtest
