/*
 * Builds zip archives in memory for the tests. BuildZip turns a list of TTestEntry into a
 * TBuiltZip, compressing content with RawDeflate unless the entry brings its own compressed bytes,
 * for instance from DeflateZeros. A test then alters single fields through Put16 and Put32 at the
 * recorded offsets, or calls AddZip64EndRecord, which moves the end record and updates its offset.
 * The sizes and counts written are not checked, so an archive can be made to contradict itself.
 */
#pragma once
// Builds zip archives in memory, with the offsets of every record kept so a
// test can alter one field of it.
#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace zvtest {

// Window bits of -15 select a bare deflate stream without zlib's header and checksum, which is the
// form zip entries hold. Empty input still gives a short stream with one empty block.
inline std::vector<uint8_t> RawDeflate(const std::vector<uint8_t>& data)
{
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    // One deflate call with Z_FINISH must take everything, so the buffer has to be as large as the
    // worst case; anything but Z_STREAM_END counts as a failure.
    std::vector<uint8_t> out(deflateBound(&z, data.size()) + 16);
    z.next_in = const_cast<uint8_t*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END)
        throw std::runtime_error("deflate");
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Raw deflate of count zero bytes without holding them all.
inline std::vector<uint8_t> DeflateZeros(uint64_t count)
{
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    std::vector<uint8_t> zeros(1 << 20), out, chunk(1 << 16);
    // Feeds the same 1 MB block of zeros again and again; 300 MB takes 300 rounds, and the last
    // one passes Z_FINISH because count has reached 0.
    while (true) {
        const uint64_t n = std::min<uint64_t>(zeros.size(), count);
        count -= n;
        z.next_in = zeros.data();
        z.avail_in = static_cast<uInt>(n);
        const int flush = count == 0 ? Z_FINISH : Z_NO_FLUSH;
        int rc;
        // A full output chunk means more may be waiting, so deflate is called until it leaves
        // room. In the last round it also has to report the end of the stream.
        do {
            z.next_out = chunk.data();
            z.avail_out = static_cast<uInt>(chunk.size());
            rc = deflate(&z, flush);
            out.insert(out.end(), chunk.data(), chunk.data() + (chunk.size() - z.avail_out));
        } while (z.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
        if (flush == Z_FINISH)
            break;
    }
    deflateEnd(&z);
    return out;
}

// One entry to be written. When Compressed is empty it counts as not set, so an entry with no
// compressed bytes has to be made by altering the finished archive.
struct TTestEntry {
    TTestEntry(std::string name, std::vector<uint8_t> data, uint16_t method = 8)
        : Name(std::move(name)), Data(std::move(data)), Method(method) {}

    std::string Name;               // raw name bytes
    std::vector<uint8_t> Data;      // uncompressed content
    uint16_t Method = 8;
    uint16_t Flags = 0;
    uint16_t Date = (45 << 9) | (6 << 5) | 15;  // 15 June 2025
    uint16_t Time = (12 << 11) | (30 << 5);
    // When set, written as they are in place of compressing Data.
    std::vector<uint8_t> Compressed;
    // Used only together with Compressed; otherwise the size of Data is written.
    uint32_t UncompressedSize = 0;
    // The central entry's extra field.
    std::vector<uint8_t> CentralExtra;
};

// The offsets hold as long as nothing is inserted or removed before them. Put16, Put32 and Get32
// work low byte first, and an offset outside Bytes throws std::out_of_range.
struct TBuiltZip {
    std::vector<uint8_t> Bytes;
    std::vector<size_t> Local;    // offset of each local header
    std::vector<size_t> Central;  // offset of each central directory entry
    size_t EndRecord = 0;

    void Put16(size_t at, uint16_t v)
    {
        Bytes.at(at) = static_cast<uint8_t>(v);
        Bytes.at(at + 1) = static_cast<uint8_t>(v >> 8);
    }
    void Put32(size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            Bytes.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
    }
    uint32_t Get32(size_t at) const
    {
        // The top byte is widened first, because shifting an int left by 24 could reach its sign
        // bit.
        return Bytes.at(at) | (Bytes.at(at + 1) << 8) | (Bytes.at(at + 2) << 16) | (uint32_t(Bytes.at(at + 3)) << 24);
    }
};

inline TBuiltZip BuildZip(const std::vector<TTestEntry>& entries, const std::string& comment = "")
{
    TBuiltZip z;
    auto& b = z.Bytes;
    auto u16 = [&](uint16_t v) { b.push_back(v & 0xFF); b.push_back(v >> 8); };
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i))); };
    struct Info { uint32_t crc, csize, usize; };
    // Kept from the first pass, since the central entries repeat these values after all the local
    // data is written.
    std::vector<Info> infos;
    for (const TTestEntry& e : entries) {
        std::vector<uint8_t> stored = !e.Compressed.empty() ? e.Compressed : e.Method == 8 ? RawDeflate(e.Data) : e.Data;
        const uint32_t usize = !e.Compressed.empty() ? e.UncompressedSize : static_cast<uint32_t>(e.Data.size());
        // Taken over Data even when Compressed is given, so the two agree only if the test sets
        // both to match.
        const uint32_t crc = static_cast<uint32_t>(crc32(0, e.Data.data(), static_cast<uInt>(e.Data.size())));
        infos.push_back({crc, static_cast<uint32_t>(stored.size()), usize});
        z.Local.push_back(b.size());
        u32(0x04034B50); u16(20); u16(e.Flags); u16(e.Method); u16(e.Time); u16(e.Date);
        u32(crc); u32(static_cast<uint32_t>(stored.size())); u32(usize);
        // The local extra length is 0, so an entry's data starts 30 bytes plus the name length
        // after its local header.
        u16(static_cast<uint16_t>(e.Name.size())); u16(0);
        b.insert(b.end(), e.Name.begin(), e.Name.end());
        b.insert(b.end(), stored.begin(), stored.end());
    }
    const size_t cd = b.size();
    for (size_t i = 0; i < entries.size(); ++i) {
        const TTestEntry& e = entries[i];
        z.Central.push_back(b.size());
        u32(0x02014B50); u16(20); u16(20); u16(e.Flags); u16(e.Method); u16(e.Time); u16(e.Date);
        u32(infos[i].crc); u32(infos[i].csize); u32(infos[i].usize);
        u16(static_cast<uint16_t>(e.Name.size())); u16(static_cast<uint16_t>(e.CentralExtra.size())); u16(0); u16(0);
        u16(0); u32(0);
        u32(static_cast<uint32_t>(z.Local[i]));
        b.insert(b.end(), e.Name.begin(), e.Name.end());
        b.insert(b.end(), e.CentralExtra.begin(), e.CentralExtra.end());
    }
    z.EndRecord = b.size();
    u32(0x06054B50); u16(0); u16(0);
    // The cast wraps past 65,535: 70,009 entries are written as 4,473.
    u16(static_cast<uint16_t>(entries.size())); u16(static_cast<uint16_t>(entries.size()));
    u32(static_cast<uint32_t>(z.EndRecord - cd)); u32(static_cast<uint32_t>(cd));
    u16(static_cast<uint16_t>(comment.size()));
    b.insert(b.end(), comment.begin(), comment.end());
    return z;
}

// Puts a ZIP64 end record and its locator before the end record, with the
// true count and directory offset, and sets the end record's fields to all
// ones, as writers do past 65,535 entries.
inline void AddZip64EndRecord(TBuiltZip& z, uint64_t count)
{
    std::vector<uint8_t> r;
    auto u16 = [&](uint16_t v) { r.push_back(v & 0xFF); r.push_back(v >> 8); };
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) r.push_back(static_cast<uint8_t>(v >> (8 * i))); };
    auto u64 = [&](uint64_t v) { u32(static_cast<uint32_t>(v)); u32(static_cast<uint32_t>(v >> 32)); };
    // Read before the end record's offset field is overwritten with ones below.
    const uint64_t cd = z.Get32(z.EndRecord + 16);
    const uint64_t cdSize = z.Get32(z.EndRecord + 12);
    const uint64_t at = z.EndRecord;
    // The 44 is the size of the record without its first 12 bytes, 56 in all. The count is written
    // as given, so a test can pass a wrong one.
    u32(0x06064B50); u64(44); u16(45); u16(45); u32(0); u32(0); u64(count); u64(count); u64(cdSize); u64(cd);
    u32(0x07064B50); u32(0); u64(at); u32(1);
    // Goes in behind the directory, so the Local and Central offsets stay valid; only the end
    // record moves, by 56 + 20 = 76 bytes.
    z.Bytes.insert(z.Bytes.begin() + static_cast<std::ptrdiff_t>(z.EndRecord), r.begin(), r.end());
    z.EndRecord += r.size();
    // Both counts and the directory offset become all ones, while the directory size at +12 keeps
    // its value.
    z.Put16(z.EndRecord + 8, 0xFFFF);
    z.Put16(z.EndRecord + 10, 0xFFFF);
    z.Put32(z.EndRecord + 16, 0xFFFFFFFF);
}

inline std::vector<uint8_t> BytesOf(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

} // namespace zvtest
