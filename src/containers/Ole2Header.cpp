/*
 * Reads the fixed front part of a compound file's header into a raw image, settles the sector size
 * and turns sector numbers into stream offsets. The constructor takes the stream's current
 * position as the base of those offsets, so the caller must place the stream at the header first.
 * Getters and setters work on the image itself, while the sector shift is kept apart once it has
 * been checked. Table loaders then go through ReadTableSector, which combines the offset
 * arithmetic with ReadAvailable.
 */
#include "containers/Ole2Header.h"

#include "core/ByteReader.h"
#include "core/NumberConversions.h"
#include "core/StreamOps.h"
#include "core/ZuraVezErrorInfo.h"
#include "platform/Stream.h"

#include <cstring>

namespace zv {

namespace {

constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// A header field the reader replaced by its standard value: the file opens,
// and the user learns it was repaired.
void ReportStandardValueUsed(const char16_t* field, int64_t stored, int64_t used)
{
    ReportInvalidValue(u"The compound file's " + std::u16string(field) + u" is " + IntToStr(stored) +
                       u": the standard value " + IntToStr(used) + u" is used.");
}

} // namespace

int64_t ReadAvailable(TStream& stream, int64_t offset, uint8_t* dest, int64_t count)
{
    if (offset < 0 || offset >= stream.Size() || count <= 0)
        return 0;
    stream.Seek(offset, TSeekOrigin::Begin);
    int64_t done = 0;
    // Read may deliver fewer bytes than asked, so the loop goes on until count is reached or a
    // call yields nothing.
    while (done < count) {
        const int64_t n = stream.Read(dest + done, count - done);
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

TOle2Header::TOle2Header(TStream& stream, bool soft)
{
    start_ = stream.Position();
    streamEnd_ = stream.Size();
    const bool longEnough = streamEnd_ - start_ >= static_cast<int64_t>(ImageSize) &&
                            ReadAvailable(stream, start_, image_.data(), ImageSize) == ImageSize;
    // The length test comes first, so the signature is compared only on a fully read image. In
    // soft mode the early return leaves the shift at 9 and the size at 512.
    if (!longEnough || std::memcmp(image_.data(), kSignature, sizeof kSignature) != 0) {
        if (!soft)
            RaiseXlsAdapterError(XlsErr::NotXls2OrUp);
        notOle2_ = true;
        return;
    }
    // The sector shift sizes every read, so only the two standard ones are
    // taken; a damaged one falls back to the one of the major version (which
    // is all some readers look at), and without either the file is refused.
    sectorShift_ = BytesToUInt16(image_, 30);
    // With a stored shift of 10 and major version 4, for example, the shift becomes 12 and sectors
    // have 4096 bytes.
    if (sectorShift_ != 9 && sectorShift_ != 12) {
        const uint16_t version = BytesToUInt16(image_, 26);
        if (version != 3 && version != 4)
            RaiseXlsAdapterError(XlsErr::InvalidFile);
        const uint32_t stored = static_cast<uint32_t>(sectorShift_);
        sectorShift_ = version == 3 ? 9 : 12;
        ReportStandardValueUsed(u"sector shift", stored, static_cast<uint32_t>(sectorShift_));
    }
    sectorSize_ = 1 << sectorShift_;
    // The mini sector shift (32) and the mini-stream cutoff (56) have one
    // allowed value each; any other is damage that the standard value serves.
    if (BytesToUInt16(image_, 32) != StandardMiniSectorShift)
        ReportStandardValueUsed(u"mini sector shift", BytesToUInt16(image_, 32), StandardMiniSectorShift);
    if (BytesToUInt32(image_, 56) != StandardMiniStreamCutoff)
        ReportStandardValueUsed(u"mini-stream cutoff", BytesToUInt32(image_, 56), StandardMiniStreamCutoff);
}

std::array<uint8_t, TOle2Header::ImageSize> TOle2Header::StandardImage() const
{
    // Only the copy is corrected: image_ keeps the file's own values, and SaveTo writes those.
    std::array<uint8_t, ImageSize> image = image_;
    SetUInt16At(image, 26, sectorShift_ == 12 ? 4 : 3);
    SetUInt16At(image, 30, static_cast<uint16_t>(sectorShift_));
    SetUInt16At(image, 32, 6);
    SetUInt32At(image, 56, StandardMiniStreamCutoff);
    return image;
}
// The 32-bit fields are widened unsigned, so an end-of-chain mark reads as 4294967294 and not as
// -2.
int64_t TOle2Header::FatSectorCount() const { return BytesToUInt32(image_, 44); }
int64_t TOle2Header::FirstDirectorySector() const { return BytesToUInt32(image_, 48); }
int64_t TOle2Header::FirstMiniFatSector() const { return BytesToUInt32(image_, 60); }
int64_t TOle2Header::MiniFatSectorCount() const { return BytesToUInt32(image_, 64); }
int64_t TOle2Header::FirstDifatSector() const { return BytesToUInt32(image_, 68); }
int64_t TOle2Header::DifatSectorCount() const { return BytesToUInt32(image_, 72); }

void TOle2Header::SetDirectorySectorCount(uint32_t v) { SetUInt32At(image_, 40, v); }
void TOle2Header::SetFatSectorCount(uint32_t v) { SetUInt32At(image_, 44, v); }
void TOle2Header::SetFirstDirectorySector(uint32_t v) { SetUInt32At(image_, 48, v); }
void TOle2Header::SetFirstMiniFatSector(uint32_t v) { SetUInt32At(image_, 60, v); }
void TOle2Header::SetMiniFatSectorCount(uint32_t v) { SetUInt32At(image_, 64, v); }
void TOle2Header::SetFirstDifatSector(uint32_t v) { SetUInt32At(image_, 68, v); }
void TOle2Header::SetDifatSectorCount(uint32_t v) { SetUInt32At(image_, 72, v); }

int64_t TOle2Header::SectorOffsetFrom(int64_t base, int64_t n) const
{
    // (2^32) << 12 plus any stream offset stays far inside 63 bits.
    if (n < 0 || n > 0xFFFFFFFFll || base < 0 || base > (int64_t{1} << 60))
        RaiseXlsAdapterError(XlsErr::InvalidFile);
    // The header takes up one whole sector before sector 0, hence n + 1: with base 0 and shift 9,
    // sector 2 starts at 3 << 9 = 1536.
    return base + ((n + 1) << sectorShift_);
}

int64_t TOle2Header::SectorsInFile() const
{
    const int64_t first = start_ + sectorSize_;
    if (streamEnd_ <= first)
        return 0;
    // Rounds up so that a partial last sector counts: a 1300-byte stream with start 0 and 512-byte
    // sectors gives (788 + 511) >> 9 = 2.
    return (streamEnd_ - first + sectorSize_ - 1) >> sectorShift_;
}

void TOle2Header::ReadTableBytes(TStream& stream, int64_t offset, TMutableByteSpan dest) const
{
    const int64_t want = static_cast<int64_t>(dest.size());
    const int64_t got = ReadAvailable(stream, offset, dest.data(), want);
    // An empty dest raises as well, since ReadAvailable answers 0 for a count of 0.
    if (got <= 0)
        RaiseByteReadError(TByteReader::StreamError, static_cast<uint64_t>(offset), dest.size(), 0);
    // Without the fill the tail would keep what dest held before, such as the previous sector in
    // the buffer the MiniFAT loader reuses.
    std::memset(dest.data() + got, 0, static_cast<size_t>(want - got));
}

void TOle2Header::ReadTableSector(TStream& stream, uint32_t sector, TMutableByteSpan dest) const
{
    // dest must hold at least one sector; bytes beyond that are left alone.
    ReadTableBytes(stream, SectorOffset(sector), dest.first(static_cast<size_t>(sectorSize_)));
}

void TOle2Header::SaveTo(TStream& stream) const
{
    // The header's DIFAT slots lie behind the 76-byte image and are not written here.
    StreamWriteFully(stream, image_.data(), ImageSize);
}

} // namespace zv
