#include "containers/ZippyReader.h"

#include "containers/PackageException.h"
#include "containers/ReadAheadStream.h"
#include "containers/ZipStreams.h"
#include "core/ByteReader.h"
#include "core/ZuraVezException.h"
#include "platform/Utf.h"

#include <algorithm>
#include <vector>

namespace zv {

namespace {

constexpr uint32_t kEndRecordSignature = 0x06054B50;
constexpr uint32_t kCentralSignature = 0x02014B50;
constexpr uint32_t kLocalSignature = 0x04034B50;
constexpr int64_t kEndRecordSize = 22;
constexpr int64_t kCentralEntrySize = 46;
constexpr int64_t kLocalHeaderSize = 30;
constexpr uint32_t kZip64LocatorSignature = 0x07064B50;
constexpr uint32_t kZip64EndSignature = 0x06064B50;
constexpr int64_t kZip64LocatorSize = 20;
constexpr int64_t kZip64EndSize = 56;
constexpr uint16_t kZip64ExtraId = 0x0001;
constexpr uint16_t kUtf8NameFlag = 1 << 11;
// Deflate turns at most 2 bits into a 258-byte match.
constexpr uint64_t kDeflateMaxRatio = 1032;

[[noreturn]] void RaiseInvalidZip() { RaiseZuraVezError(ZvErr::InvalidZipFile); }          // "Invalid zip file."
[[noreturn]] void RaiseInvalidLocalHeader() { RaiseZuraVezError(ZvErr::InvalidZipLocalHeader); }  // "Invalid local header in the zip file."

uint16_t U16(const uint8_t* p) { return TByteReader::Load16(p); }
uint32_t U32(const uint8_t* p) { return TByteReader::Load32(p); }

// The ZIP64 extra field gives, in this order, the values whose 32-bit fields
// are all ones. False when it is missing or too short for them.
bool ReadZip64Extra(TByteSpan extra, uint64_t& uncompressed, uint64_t& compressed, uint64_t& localHeader)
{
    TByteReader r(extra, TByteReader::FileError);
    while (r.Remaining() >= 4) {
        const uint16_t id = r.ReadU16();
        const uint16_t length = r.ReadU16();
        if (r.Remaining() < length)
            return false;
        TByteReader field(r.ReadBytes(length), TByteReader::FileError);
        if (id != kZip64ExtraId)
            continue;
        for (uint64_t* value : {&uncompressed, &compressed, &localHeader}) {
            if (*value != 0xFFFFFFFF)
                continue;
            if (field.Remaining() < 8)
                return false;
            *value = field.ReadU64();
        }
        return true;
    }
    return false;
}

int64_t ReadAt(TStream& s, int64_t offset, uint8_t* buffer, int64_t count)
{
    s.Seek(offset, TSeekOrigin::Begin);
    int64_t total = 0;
    while (total < count) {
        const int64_t n = s.Read(buffer + total, count - total);
        if (n <= 0)
            break;
        total += std::min(n, count - total);
    }
    return total;
}

} // namespace

TZippyReader::TZippyReader(bool ignoreCase) : list_(ignoreCase) {}

TZippyReader::~TZippyReader()
{
    Close();
}

void TZippyReader::Close()
{
    list_.Clear();
    archive_.reset();
    stream_ = nullptr;
    owned_.reset();
}

void TZippyReader::Open(TStream* stream, bool ownsStream)
{
    if (!TryOpen(stream, ownsStream))
        RaiseInvalidZip();
}

bool TZippyReader::TryOpen(TStream* stream, bool ownsStream)
{
    Close();
    stream_ = stream;
    if (ownsStream)
        owned_.reset(stream);
    bool ok = false;
    try {
        ok = stream_ != nullptr && ReadDirectory();
    } catch (...) {
        Close();
        throw;
    }
    if (!ok)
        Close();
    return ok;
}

int64_t TZippyReader::FindEndRecord(int64_t size)
{
    // The record sits 22 bytes plus its comment before the end. A small
    // window finds it when there is no long comment; only then is the
    // longest possible tail read.
    for (const int64_t window : {int64_t(1024 + 21), kEndRecordSize + 65535}) {
        const int64_t start = std::max<int64_t>(0, size - window);
        std::vector<uint8_t> tail(static_cast<size_t>(size - start));
        if (ReadAt(*stream_, start, tail.data(), static_cast<int64_t>(tail.size())) != static_cast<int64_t>(tail.size()))
            return -1;
        for (int64_t comment = 0; comment <= 65535; ++comment) {
            const int64_t pos = size - kEndRecordSize - comment;
            if (pos < start)
                break;
            const uint8_t* p = tail.data() + (pos - start);
            if (U32(p) == kEndRecordSignature && U16(p + 20) == comment)
                return pos;
        }
        if (start == 0)
            break;
    }
    return -1;
}

bool TZippyReader::ReadDirectory()
{
    const int64_t size = stream_->Size();
    if (size < kEndRecordSize)
        return false;
    const int64_t endRecord = FindEndRecord(size);
    if (endRecord < 0)
        return false;
    uint8_t rec[kEndRecordSize];
    if (ReadAt(*stream_, endRecord, rec, kEndRecordSize) != kEndRecordSize)
        return false;
    uint64_t count = U16(rec + 10);
    uint64_t directory = U32(rec + 16);
    // Entries may run up to the last byte of the end record's fixed part.
    int64_t limit = endRecord + 21;
    // A ZIP64 end record, found through the locator just before the end
    // record, holds the count and offset the 16- and 32-bit fields cannot.
    uint8_t locator[kZip64LocatorSize];
    if (endRecord >= kZip64LocatorSize &&
        ReadAt(*stream_, endRecord - kZip64LocatorSize, locator, kZip64LocatorSize) == kZip64LocatorSize &&
        U32(locator) == kZip64LocatorSignature) {
        const uint64_t at = TByteReader::Load64(locator + 8);
        uint8_t z[kZip64EndSize];
        if (endRecord < kZip64LocatorSize + kZip64EndSize ||
            at > uint64_t(endRecord - kZip64LocatorSize - kZip64EndSize) ||
            ReadAt(*stream_, static_cast<int64_t>(at), z, kZip64EndSize) != kZip64EndSize ||
            U32(z) != kZip64EndSignature)
            RaiseInvalidZip();
        count = TByteReader::Load64(z + 32);
        directory = TByteReader::Load64(z + 48);
        limit = static_cast<int64_t>(at);
    }
    if (directory >= uint64_t(limit))
        return false;
    // Every entry takes at least 46 bytes: the count cannot ask for more
    // entries than the directory holds.
    const int64_t available = limit - static_cast<int64_t>(directory);
    if (count > uint64_t(available / kCentralEntrySize))
        return false;
    std::vector<uint8_t> cd(static_cast<size_t>(available));
    if (ReadAt(*stream_, static_cast<int64_t>(directory), cd.data(), available) != available)
        return false;

    // Every entry the directory holds is read, whatever the count says: a
    // 16-bit count wraps past 65,535 entries, and reading only as many as it
    // says would drop parts of the package without a word. Every piece is
    // tested against what is left before it is read: an entry that does not
    // fit makes the archive unreadable, not an exception.
    TByteReader c(TByteSpan(cd.data(), cd.size()), TByteReader::FileError, directory);
    while (c.Remaining() >= 4 && c.PeekU32() == kCentralSignature) {
        if (c.Remaining() < size_t(kCentralEntrySize))
            return false;
        c.Skip(4);
        auto info = std::make_unique<TZipFileInfo>();
        c.Skip(4);  // versions
        info->Flags = c.ReadU16();
        info->Method = c.ReadU16();
        const uint16_t time = c.ReadU16();
        const uint16_t date = c.ReadU16();
        info->Crc32 = c.ReadU32();
        uint64_t compressed = c.ReadU32();
        uint64_t uncompressed = c.ReadU32();
        const uint16_t nameLen = c.ReadU16();
        const uint16_t extraLen = c.ReadU16();
        const uint16_t commentLen = c.ReadU16();
        c.Skip(8);  // disk, internal and external attributes
        uint64_t localHeader = c.ReadU32();
        if (c.Remaining() < size_t(nameLen) + extraLen + commentLen)
            return false;
        const TByteSpan name = c.ReadBytes(nameLen);
        info->Name = (info->Flags & kUtf8NameFlag) != 0
                         ? Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(name.data()), name.size()))
                         : DecodeIbm437(name.data(), name.size());
        std::replace(info->Name.begin(), info->Name.end(), u'\\', u'/');
        const TByteSpan extra = c.ReadBytes(extraLen);
        c.Skip(commentLen);
        // Fields of all ones stand for the 64-bit values of the ZIP64 extra
        // field; what this reader cannot hold is refused, never cut.
        if (compressed == 0xFFFFFFFF || uncompressed == 0xFFFFFFFF || localHeader == 0xFFFFFFFF) {
            if (!ReadZip64Extra(extra, uncompressed, compressed, localHeader) || compressed >= 0xFFFFFFFF ||
                uncompressed >= 0xFFFFFFFF || localHeader >= uint64_t(size))
                RaiseInvalidZip();
        }
        info->CompressedSize = static_cast<uint32_t>(compressed);
        info->UncompressedSize = static_cast<uint32_t>(uncompressed);
        info->LocalHeaderOffset = static_cast<int64_t>(localHeader);
        info->DateTime = DosDateTimeToDateTime(date, time);
        list_.Add(std::move(info));
    }
    // Fewer entries than the count: the directory is cut or damaged.
    if (uint64_t(list_.Count()) < count)
        return false;

    // The entries' data must lie before the directory, one after the other:
    // bytes shared by two entries (the trick of some zip bombs) are refused.
    std::vector<TZipFileInfo*> order;
    order.reserve(static_cast<size_t>(list_.Count()));
    for (int i = 0; i < list_.Count(); ++i)
        order.push_back(&list_.Items(i));
    std::sort(order.begin(), order.end(), [](const TZipFileInfo* a, const TZipFileInfo* b) {
        return a->LocalHeaderOffset < b->LocalHeaderOffset;
    });
    uint64_t declared = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        TZipFileInfo& e = *order[i];
        const int64_t next = i + 1 < order.size() ? order[i + 1]->LocalHeaderOffset : directory;
        if (e.LocalHeaderOffset + kLocalHeaderSize + int64_t(e.CompressedSize) > next)
            RaiseInvalidZip();
        e.DataLimit = next;
        if (e.Method == 8 && uint64_t(e.UncompressedSize) > (uint64_t(e.CompressedSize) + 1) * kDeflateMaxRatio)
            RaiseInvalidZip();  // more than deflate can produce from these bytes
        declared += e.Method == 8 ? e.UncompressedSize : e.CompressedSize;
    }
    const int64_t budget = std::max(InflateFloor, size > INT64_MAX / MaxInflateRatio ? INT64_MAX : size * MaxInflateRatio);
    if (declared > uint64_t(budget))
        RaiseInvalidZip();
    archive_ = std::make_shared<TZipArchive>(*stream_, budget);
    return true;
}

bool TZippyReader::Contains(std::u16string_view name) const
{
    return list_.Find(name) != nullptr;
}

std::unique_ptr<TStream> TZippyReader::OpenEntry(std::u16string_view name)
{
    std::u16string key(name);
    std::replace(key.begin(), key.end(), u'\\', u'/');
    const TZipFileInfo* info = list_.Find(key);
    if (!info)
        RaisePackageError(PackageErr::KeyNotFound);
    return OpenEntryInfo(*info);
}

std::unique_ptr<TStream> TZippyReader::OpenEntryInfo(const TZipFileInfo& info)
{
    if (!archive_)
        RaiseInvalidZip();
    uint8_t h[kLocalHeaderSize];
    if (archive_->ReadAt(info.LocalHeaderOffset, h, kLocalHeaderSize) != kLocalHeaderSize ||
        U32(h) != kLocalSignature)
        RaiseInvalidLocalHeader();
    const int64_t dataStart = info.LocalHeaderOffset + kLocalHeaderSize + U16(h + 26) + U16(h + 28);
    // The local header's own lengths must not push the data into the next
    // entry or past the archive.
    if (dataStart + int64_t(info.CompressedSize) > info.DataLimit || dataStart > archive_->Size())
        RaiseInvalidLocalHeader();
    if (info.Method == 0)
        return std::make_unique<TStoredStream>(archive_, dataStart, info.CompressedSize);
    if (info.Method == 8) {
        auto inflated = std::make_unique<TXDecompressStream>(archive_, dataStart, info.CompressedSize,
                                                             info.UncompressedSize);
        // A large part is inflated on a thread of its own while it is parsed.
        if (info.UncompressedSize >= ReadAheadFrom)
            return std::make_unique<TReadAheadStream>(std::move(inflated));
        return inflated;
    }
    RaiseZuraVezError(ZvErr::UnsupportedCompression);  // "Compression mode not supported."
}

int64_t TZippyReader::BudgetLeft() const
{
    return archive_ ? archive_->Left() : 0;
}

} // namespace zv
