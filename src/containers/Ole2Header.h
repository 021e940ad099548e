#pragma once
// The header of a compound file (MS-CFB) and the sector arithmetic built on it.
// Sectors of 512 bytes (sector shift 9) and 4096 bytes (shift 12, version 4)
// are read, both with 64-byte mini sectors and the mini-stream cutoff of 4096.
// No header field sizes an allocation or a loop beyond what the file's own
// size allows: a sector shift other than 9 or 12 falls back to the one of the
// major version (3 or 4) or is refused as an invalid file, and the mini sector
// shift and the cutoff, which have one allowed value each, are taken as that
// value whatever the file says.
#include "core/ByteArray.h"

#include <array>

namespace zv {

class TStream;

// Sector numbers from 2^31 up are no sector; these four are named.
constexpr uint32_t Ole2FreeSector = 0xFFFFFFFF;
constexpr uint32_t Ole2EndOfChain = 0xFFFFFFFE;
constexpr uint32_t Ole2FatSectorMark = 0xFFFFFFFD;
constexpr uint32_t Ole2DifatSectorMark = 0xFFFFFFFC;
inline bool IsOle2Sector(uint32_t value) { return value < 0x80000000u; }

class TOle2Header {
public:
    static constexpr size_t ImageSize = 76;
    static constexpr int HeaderDifatSlots = 109;
    static constexpr int DirEntrySize = 128;
    static constexpr int32_t StandardMiniSectorShift = 6;
    static constexpr uint32_t StandardMiniStreamCutoff = 4096;

    // Reads the header at the stream's current position. A stream that is too
    // short or lacks the signature raises XlsErr 7, or in soft mode only sets
    // NotOle2(). A compound file whose sector size neither the sector shift
    // nor the major version gives raises XlsErr 4 in both modes.
    TOle2Header(TStream& stream, bool soft);

    bool NotOle2() const { return notOle2_; }
    int64_t StartPosition() const { return start_; }
    // Size of the source stream when the header was read.
    int64_t StreamEnd() const { return streamEnd_; }
    TByteSpan Image() const { return image_; }
    // The image with the sizes this reader uses: the major version matching
    // the sector shift, the standard mini sector shift and cutoff.
    std::array<uint8_t, ImageSize> StandardImage() const;

    int32_t SectorShift() const { return sectorShift_; }
    int32_t SectorSize() const { return sectorSize_; }
    int32_t MiniSectorShift() const { return StandardMiniSectorShift; }
    int32_t MiniSectorSize() const { return 1 << MiniSectorShift(); }
    uint32_t MiniStreamCutoff() const { return StandardMiniStreamCutoff; }
    int64_t FatSectorCount() const;
    int64_t FirstDirectorySector() const;
    int64_t FirstMiniFatSector() const;
    int64_t MiniFatSectorCount() const;
    int64_t FirstDifatSector() const;
    int64_t DifatSectorCount() const;
    // Version 4 files store 64-bit stream sizes.
    bool WideStreamSizes() const { return sectorShift_ == 12; }

    void SetDirectorySectorCount(uint32_t value);
    void SetFatSectorCount(uint32_t value);
    void SetFirstDirectorySector(uint32_t value);
    void SetFirstMiniFatSector(uint32_t value);
    void SetMiniFatSectorCount(uint32_t value);
    void SetFirstDifatSector(uint32_t value);
    void SetDifatSectorCount(uint32_t value);

    // Absolute stream offset of sector n (n + 1 sectors after the start).
    // n outside 0..2^32-1 raises XlsErr 4.
    int64_t SectorOffset(int64_t n) const { return SectorOffsetFrom(start_, n); }
    int64_t SectorOffsetFrom(int64_t base, int64_t n) const;
    // Sectors that begin before the end of the stream (the last may be partial).
    int64_t SectorsInFile() const;

    // Reads up to dest.size() bytes at an absolute offset, zero-filling what
    // the stream lacks past its end. Raises XlsErr 13 (with the offset) when
    // nothing at all is there. Used for the header's slots and table sectors.
    void ReadTableBytes(TStream& stream, int64_t offset, TMutableByteSpan dest) const;
    void ReadTableSector(TStream& stream, uint32_t sector, TMutableByteSpan dest) const;

    void SaveTo(TStream& stream) const;

private:
    std::array<uint8_t, ImageSize> image_{};
    bool notOle2_ = false;
    int64_t start_ = 0;
    int64_t streamEnd_ = 0;
    int32_t sectorShift_ = 9;
    int32_t sectorSize_ = 512;
};

// Reads as many of count bytes at offset as the stream holds; answers how many.
int64_t ReadAvailable(TStream& stream, int64_t offset, uint8_t* dest, int64_t count);

// Whole units (sectors, blocks) that value bytes take.
constexpr uint64_t CeilDiv(uint64_t value, uint64_t unit) { return value / unit + (value % unit != 0 ? 1 : 0); }

} // namespace zv
