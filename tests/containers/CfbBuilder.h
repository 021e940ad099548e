#pragma once
// Builds small compound files in memory for the reader's tests. Streams are
// added first, Layout() places the mini stream, MiniFAT, directory and FAT,
// and Bytes() writes the file from the current tables, so a test can damage
// `fat`, `miniFat`, `entries` or the header between the two.
#include "core/ByteArray.h"

#include <string>
#include <vector>

namespace zvtest {

using zv::TBytes;

constexpr uint32_t kFree = 0xFFFFFFFF;
constexpr uint32_t kEnd = 0xFFFFFFFE;
constexpr uint32_t kFatMark = 0xFFFFFFFD;
constexpr uint32_t kDifatMark = 0xFFFFFFFC;

struct TCfbEntry {
    std::u16string name;
    uint8_t type = 2;
    int32_t left = -1;
    int32_t right = -1;
    int32_t child = -1;
    uint32_t start = kEnd;
    uint64_t size = 0;
};

class TCfbBuilder {
public:
    explicit TCfbBuilder(int sectorShift = 9);

    size_t SectorSize() const { return size_t{1} << shift_; }
    // New sectors holding data, chained in order; with spread a spare sector
    // is left between each two. Answers the first sector (kEnd for no data).
    uint32_t AddChain(const TBytes& data, bool spread = false);
    uint32_t AddMiniChain(const TBytes& data, bool spread = false);
    // A stream below 4096 bytes goes to the mini stream. Answers its entry.
    int AddStream(std::u16string name, const TBytes& data, int parent = 0, bool spread = false);
    int AddStorage(std::u16string name, int parent = 0);
    // The sectors of a regular chain, following `fat`.
    std::vector<uint32_t> ChainOf(uint32_t start) const;

    void Layout(size_t spareEntries = 8);
    TBytes Bytes() const;

    void SetHeader16(size_t offset, uint16_t value);
    void SetHeader32(size_t offset, uint32_t value);

    std::vector<TCfbEntry> entries;
    std::vector<uint32_t> fat;
    std::vector<uint32_t> miniFat;
    std::vector<TBytes> sectors;
    TBytes miniStream;
    TBytes header;
    uint32_t firstDir = kEnd;
    std::vector<uint32_t> dirSectors;
    std::vector<uint32_t> miniFatSectors;
    std::vector<uint32_t> fatSectors;
    std::vector<uint32_t> difatSectors;

private:
    int shift_;
    size_t dirEntries_ = 0;
};

// Deterministic test content.
TBytes Pattern(size_t size, uint8_t seed);

} // namespace zvtest
