// Containers built in memory for the cost benchmarks: compound files with a
// mini stream, DIFAT sectors and chains that jump; zip packages with
// compressed entries and data descriptors; and password-encrypted Open XML
// packages (standard and agile encryption), encrypted here with OpenSSL and
// the engine's own key derivation. Header only: each benchmark is one
// program.
#pragma once

#include <openssl/evp.h>
#include <openssl/sha.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "containers/crypto/PackageEncryption.h"

namespace zvbench {

// --- Little-endian writing -----------------------------------------------------------

struct TLeBytes {
    // Every writer appends here and returns the object, so a record reads as one chain in field
    // order. Code that pads to a fixed offset resizes this vector directly.
    std::vector<uint8_t> v;
    TLeBytes& u8(unsigned x)
    {
        v.push_back(static_cast<uint8_t>(x));
        return *this;
    }
    // Bits above the field's width are dropped, not reported. The low half goes first at each
    // step, so u32(0x04034B50) ends up as the bytes 50 4B 03 04.
    TLeBytes& u16(unsigned x) { return u8(x & 0xFF).u8((x >> 8) & 0xFF); }
    TLeBytes& u32(uint32_t x) { return u16(x & 0xFFFF).u16(x >> 16); }
    TLeBytes& u64(uint64_t x) { return u32(static_cast<uint32_t>(x)).u32(static_cast<uint32_t>(x >> 32)); }
    TLeBytes& add(const std::vector<uint8_t>& b)
    {
        v.insert(v.end(), b.begin(), b.end());
        return *this;
    }
    TLeBytes& add(const std::string& s)
    {
        v.insert(v.end(), s.begin(), s.end());
        return *this;
    }
};

// --- Compound files ------------------------------------------------------------------

struct TCfbStreamData {
    std::u16string Name;
    std::vector<uint8_t> Data;
};

struct TCfbLayout {
    // The sectors of each regular stream in reverse order: no two follow
    // each other, so each is read on its own.
    bool Reversed = false;
    // FAT sectors describing no sector, listed through DIFAT sectors past
    // the header's 109.
    size_t SpareFatSectors = 0;
};

// A version 3 compound file (512-byte sectors): streams below 4096 bytes in
// the mini stream, the directory a balanced tree under the root.
inline std::vector<uint8_t> CompoundOf(const std::vector<TCfbStreamData>& streams, const TCfbLayout& layout = {})
{
    // Marks that stand in a FAT entry where the next sector's number would be: unused, last of its
    // chain, a FAT sector, a DIFAT sector. The first two also serve as "no entry" and "no stream"
    // below.
    constexpr uint32_t kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE, kFatMark = 0xFFFFFFFD, kDifatMark = 0xFFFFFFFC;
    constexpr size_t kSector = 512, kMini = 64, kCutoff = 4096;
    // sectors and fat grow together: fat[i] names the sector that follows sectors[i]. The numbers
    // count from 0 after the header.
    std::vector<std::vector<uint8_t>> sectors;
    std::vector<uint32_t> fat;
    // Places bytes in new sectors, chained; answers the first.
    auto chain = [&](const std::vector<uint8_t>& data, bool reversed) -> uint32_t {
        // Rounds up to whole sectors, so 513 bytes take two. Empty data takes none, and its start
        // is the end mark.
        const size_t n = (data.size() + kSector - 1) / kSector;
        if (n == 0)
            return kEnd;
        const size_t first = sectors.size();
        // New sectors are zeroed first, so whatever the last piece does not fill is already
        // padding.
        sectors.resize(first + n, std::vector<uint8_t>(kSector, 0));
        fat.resize(first + n, kFree);
        for (size_t i = 0; i < n; ++i) {
            // With three pieces and first = 10, reversed order puts them in sectors 12, 11 and 10;
            // the links run 12 to 11 to 10 to the end mark, and 12 is returned as the start.
            const size_t at = reversed ? first + n - 1 - i : first + i;
            std::copy(data.begin() + static_cast<std::ptrdiff_t>(i * kSector),
                      data.begin() + static_cast<std::ptrdiff_t>(std::min(data.size(), (i + 1) * kSector)),
                      sectors[at].begin());
            // For a reversed chain that ends in sector 0 this subtraction wraps, but the last
            // piece takes the end mark and never uses it.
            const size_t next = reversed ? at - 1 : at + 1;
            fat[at] = i + 1 < n ? static_cast<uint32_t>(next) : kEnd;
        }
        return static_cast<uint32_t>(reversed ? first + n - 1 : first);
    };
    std::vector<uint8_t> miniStream;
    std::vector<uint32_t> miniFat;
    std::vector<uint32_t> starts;
    for (const TCfbStreamData& s : streams) {
        // A stream of exactly 4096 bytes already goes to regular sectors. The test must agree with
        // the cutoff in the header, because a reader decides from a stream's size which table its
        // start number belongs to.
        if (s.Data.size() >= kCutoff) {
            starts.push_back(chain(s.Data, layout.Reversed));
            continue;
        }
        const size_t n = (s.Data.size() + kMini - 1) / kMini;
        // This start counts 64-byte mini sectors, not sectors. It is taken before the loop below
        // adds the stream's own entries.
        starts.push_back(n == 0 ? kEnd : static_cast<uint32_t>(miniFat.size()));
        // The size is read before the push, so the entry being added at index 5 gets 6, the index
        // of the one after it.
        for (size_t i = 0; i < n; ++i)
            miniFat.push_back(i + 1 < n ? static_cast<uint32_t>(miniFat.size() + 1) : kEnd);
        miniStream.insert(miniStream.end(), s.Data.begin(), s.Data.end());
        // Pads to a mini sector boundary so that mini sector k stays at byte 64 * k for the next
        // stream. A stream of 100 bytes takes two mini sectors, 128 bytes.
        miniStream.resize(miniFat.size() * kMini, 0);
    }
    // The mini stream is itself an ordinary chain, so it can be placed only once every short
    // stream has been added to it.
    const uint32_t miniStart = chain(miniStream, false);
    TLeBytes miniFatBytes;
    for (uint32_t e : miniFat)
        miniFatBytes.u32(e);
    const uint32_t miniFatStart = chain(miniFatBytes.v, false);
    const size_t miniFatSectors = (miniFatBytes.v.size() + kSector - 1) / kSector;

    // The directory: the root, then the streams as a balanced tree.
    const size_t entryCount = streams.size() + 1;
    // Indexed by directory entry number: 0 is the root and stream i is entry i + 1.
    std::vector<uint32_t> left(entryCount, kFree), right(entryCount, kFree);
    // Makes the middle of the half-open range [lo, hi) a node and recurses on both sides; the
    // lambda gets itself as self to do so. Five streams are entries 1 to 5: 3 is the top, 2 and 5
    // its children, 1 and 4 below them. The names are not sorted here, so the caller must pass
    // streams in compound file order, shorter names first, for a search by name to find them.
    auto build = [&](auto&& self, size_t lo, size_t hi) -> uint32_t {
        if (lo >= hi)
            return kFree;
        const size_t mid = lo + (hi - lo) / 2;
        left[mid] = self(self, lo, mid);
        right[mid] = self(self, mid + 1, hi);
        return static_cast<uint32_t>(mid);
    };
    const uint32_t rootChild = build(build, 1, entryCount);
    TLeBytes dir;
    // Writes one entry of 128 bytes, so four fill a sector. The offsets are relative to the
    // entry's start, and the two resizes zero the fields between those written.
    auto entry = [&dir](const std::u16string& name, unsigned type, uint32_t l, uint32_t r, uint32_t child, uint32_t start,
                        uint64_t size) {
        const size_t at = dir.v.size();
        // The name field is 64 bytes with its terminator, which leaves room for 31 characters;
        // longer names are cut.
        for (char16_t c : name.substr(0, 31))
            dir.u16(c);
        dir.v.resize(at + 64, 0);
        // The name's length is in bytes and counts the terminator: "Root Entry" gives 22.
        dir.u16(static_cast<unsigned>(2 * (std::min<size_t>(name.size(), 31) + 1))).u8(type).u8(1);
        dir.u32(l).u32(r).u32(child);
        dir.v.resize(at + 116, 0);
        dir.u32(start).u64(size);
    };
    // The root's start and size are those of the mini stream, which is how a reader finds the
    // short streams' bytes.
    entry(u"Root Entry", 5, kFree, kFree, rootChild, miniStart, miniStream.size());
    for (size_t i = 0; i < streams.size(); ++i)
        entry(streams[i].Name, 2, left[i + 1], right[i + 1], kFree, starts[i], streams[i].Data.size());
    const uint32_t dirStart = chain(dir.v, false);

    // FAT and DIFAT sectors after the data, each FAT sector 128 entries.
    size_t fatCount = 0, difatCount = 0;
    // FAT sectors must also describe themselves and the DIFAT sectors, so the counts are raised
    // until they stop changing. With 128 data sectors and no spares, the passes need 1, then 2,
    // then again 2 FAT sectors, since the first FAT sector is itself the 129th. The counts never
    // shrink between passes, so the loop settles.
    for (;;) {
        const size_t total = sectors.size() + fatCount + difatCount;
        const size_t needFat = (total + 127) / 128 + layout.SpareFatSectors;
        // A DIFAT sector lists 127 FAT sectors and keeps its last slot for the link to the next.
        // 110 FAT sectors need one, 237 need two.
        const size_t needDifat = needFat > 109 ? (needFat - 109 + 126) / 127 : 0;
        if (needFat == fatCount && needDifat == difatCount)
            break;
        fatCount = needFat;
        difatCount = needDifat;
    }
    // These numbers hold only if the file is written in this order: data sectors, FAT, DIFAT. No
    // chain may be added after this point.
    const size_t fatStart = sectors.size(), difatStart = fatStart + fatCount;
    // Fills the FAT out to whole sectors; the entries past the last real sector, spare ones
    // included, stay free.
    fat.resize(fatCount * 128, kFree);
    for (size_t i = 0; i < fatCount; ++i)
        fat[fatStart + i] = kFatMark;
    for (size_t i = 0; i < difatCount; ++i)
        fat[difatStart + i] = kDifatMark;

    TLeBytes file;
    // The header must come to exactly 512 bytes, as sector 0 starts right after it: 76 bytes of
    // fields, then 109 FAT sector numbers of 4 bytes.
    file.u32(0xE011CFD0).u32(0xE11AB1A1);
    file.v.resize(24, 0);
    // The 9 and 6 are the sector sizes as powers of two, 512 and 64, and must agree with kSector
    // and kMini.
    file.u16(0x3E).u16(3).u16(0xFFFE).u16(9).u16(6);
    file.v.resize(40, 0);
    file.u32(0).u32(static_cast<uint32_t>(fatCount)).u32(dirStart).u32(0).u32(kCutoff);
    file.u32(miniFat.empty() ? kEnd : miniFatStart).u32(static_cast<uint32_t>(miniFatSectors));
    file.u32(difatCount ? static_cast<uint32_t>(difatStart) : kEnd).u32(static_cast<uint32_t>(difatCount));
    for (size_t i = 0; i < 109; ++i)
        file.u32(i < fatCount ? static_cast<uint32_t>(fatStart + i) : kFree);
    for (const auto& s : sectors)
        file.add(s);
    for (uint32_t e : fat)
        file.u32(e);
    for (size_t d = 0; d < difatCount; ++d) {
        for (size_t i = 0; i < 127; ++i) {
            // Continues the header's list: the first DIFAT sector starts at FAT sector 109, the
            // second at 236.
            const size_t k = 109 + d * 127 + i;
            file.u32(k < fatCount ? static_cast<uint32_t>(fatStart + k) : kFree);
        }
        file.u32(d + 1 < difatCount ? static_cast<uint32_t>(difatStart + d + 1) : kEnd);
    }
    return file.v;
}

// --- Zip packages --------------------------------------------------------------------

struct TZipLayout {
    bool Deflate = true;
    // Sizes and checksum after each entry's data, the local header's zero.
    bool Descriptors = false;
};

inline std::vector<uint8_t> RawDeflate(const std::string& data)
{
    z_stream z{};
    // Negative window bits give a bare deflate stream without zlib's header and checksum, the form
    // a zip entry holds.
    if (deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflate");
    // deflateBound gives the worst case for these settings, so a single call with Z_FINISH has
    // room to complete. The input length must fit zlib's 32-bit count.
    std::vector<uint8_t> out(deflateBound(&z, static_cast<uLong>(data.size())));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

inline std::vector<uint8_t> ZipOf(const std::vector<std::pair<std::string, std::string>>& entries, const TZipLayout& layout)
{
    // The central directory is collected beside the entries and appended after them, since it
    // needs each entry's offset and packed size.
    TLeBytes out, central;
    for (const auto& [name, data] : entries) {
        // The checksum covers the data before compression.
        const auto crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
        const std::vector<uint8_t> stored = layout.Deflate ? RawDeflate(data) : std::vector<uint8_t>(data.begin(), data.end());
        const unsigned method = layout.Deflate ? 8 : 0, flags = layout.Descriptors ? 8 : 0;
        // Taken before the local header is written, because the central directory must point at
        // that header.
        const auto offset = static_cast<uint32_t>(out.v.size());
        const auto size = static_cast<uint32_t>(data.size()), packed = static_cast<uint32_t>(stored.size());
        out.u32(0x04034B50).u16(20).u16(flags).u16(method).u16(0).u16(0x21);
        if (layout.Descriptors)
            out.u32(0).u32(0).u32(0);
        else
            out.u32(crc).u32(packed).u32(size);
        out.u16(static_cast<unsigned>(name.size())).u16(0).add(name).add(stored);
        // The descriptor repeats what the local header left at zero. The central directory below
        // has the real figures in both layouts, so only a reader that goes by local headers
        // depends on it.
        if (layout.Descriptors)
            out.u32(0x08074B50).u32(crc).u32(packed).u32(size);
        central.u32(0x02014B50).u16(20).u16(20).u16(flags).u16(method).u16(0).u16(0x21).u32(crc).u32(packed).u32(size);
        central.u16(static_cast<unsigned>(name.size())).u16(0).u16(0).u16(0).u16(0).u32(0).u32(offset).add(name);
    }
    const auto centralAt = static_cast<uint32_t>(out.v.size());
    out.add(central.v);
    // The count field has 16 bits, so larger counts are written as 65,535; the directory itself
    // still lists every entry.
    const auto count = static_cast<unsigned>(std::min<size_t>(entries.size(), 0xFFFF));
    out.u32(0x06054B50).u16(0).u16(0).u16(count).u16(count).u32(static_cast<uint32_t>(central.v.size())).u32(centralAt).u16(0);
    return out.v;
}

// --- Encrypted packages --------------------------------------------------------------

inline std::vector<uint8_t> AesEncrypt(const std::vector<uint8_t>& key, const std::vector<uint8_t>& iv,
                                       std::vector<uint8_t> data)
{
    // Zero padding to whole 16-byte blocks: a 20-byte SHA-1 hash becomes 32 bytes. The original
    // length is not recorded here, so callers store it themselves.
    data.resize((data.size() + 15) / 16 * 16, 0);
    // An empty iv selects ECB, any other CBC. Both ciphers read 16 bytes of key.
    const EVP_CIPHER* cipher = iv.empty() ? EVP_aes_128_ecb() : EVP_aes_128_cbc();
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int n = 0;
    std::vector<uint8_t> out(data.size());
    EVP_EncryptInit_ex(ctx, cipher, nullptr, key.data(), iv.empty() ? nullptr : iv.data());
    // With OpenSSL's own padding off, the update call puts out every block, so the result is as
    // long as the padded input and no final call is needed.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_EncryptUpdate(ctx, out.data(), &n, data.data(), static_cast<int>(data.size()));
    EVP_CIPHER_CTX_free(ctx);
    return out;
}

inline std::string Base64(const std::vector<uint8_t>& b)
{
    // EVP_EncodeBlock also writes a terminating zero, hence the extra byte; the count it returns
    // leaves that out. 16 bytes need a buffer of 25 and give 24 characters.
    std::string out(4 * ((b.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), b.data(), static_cast<int>(b.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

inline std::vector<uint8_t> Sha1Of(const std::vector<uint8_t>& b)
{
    std::vector<uint8_t> out(SHA_DIGEST_LENGTH);
    SHA1(b.data(), b.size(), out.data());
    return out;
}

inline std::vector<uint8_t> FilledBytes(size_t n, uint8_t seed)
{
    std::vector<uint8_t> b(n);
    // The same arguments give the same bytes, so salts and keys repeat from run to run. Values
    // wrap at 256: seed 7 gives 7, 36, 65 and, at index 9, 12.
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>(seed + 29 * i);
    return b;
}

struct TEncryptedStreams {
    std::vector<uint8_t> Info, Package;
    // EncryptionInfo comes first because its name is shorter, the order CompoundOf's tree relies
    // on.
    std::vector<uint8_t> File() const { return CompoundOf({{u"EncryptionInfo", Info}, {u"EncryptedPackage", Package}}); }
};

// A zip package encrypted with the password: standard encryption (AES-128
// in ECB mode, SHA-1) or agile encryption (AES-128 in CBC mode per 4096-byte
// segment, SHA-1, a spin count of 1,000).
inline TEncryptedStreams EncryptPackage(const std::vector<uint8_t>& zip, bool agile, const std::u16string& password)
{
    TEncryptedStreams s;
    // The package opens with the zip's length in clear, eight bytes, so that a reader can cut off
    // the zeros AesEncrypt pads with.
    TLeBytes package;
    package.u64(zip.size());
    const zv::TCipherSettings settings{zv::TCipherAlgorithm::Aes, 128, 16, agile ? zv::TCipherMode::CBC : zv::TCipherMode::ECB,
                                       zv::THashKind::Sha1};
    // Stored encrypted together with its encrypted hash. A reader decrypts both and compares them
    // to tell whether the password is right.
    const std::vector<uint8_t> verifier = FilledBytes(16, 7);
    if (!agile) {
        const std::vector<uint8_t> salt = FilledBytes(16, 3);
        zv::TStandardEncryptionKey key(settings, salt);
        key.SetPassword(password);
        const uint8_t zero[4] = {0, 0, 0, 0};
        // One key, derived for block 0, encrypts the verifier, its hash and the whole package.
        const std::vector<uint8_t> k = key.DeriveKey(zero);
        TLeBytes info;
        const std::u16string csp = u"Microsoft Enhanced RSA and AES Cryptographic Provider";
        TLeBytes header;
        // The first field, 0x24, is written again in info ahead of the header's size; change the
        // two together. The size counts the provider name and its terminator too.
        header.u32(0x24).u32(0).u32(0x660E).u32(0x8004).u32(128).u32(0x18).u32(0).u32(0);
        for (char16_t c : csp)
            header.u16(c);
        header.u16(0);
        info.u16(4).u16(2).u32(0x24).u32(static_cast<uint32_t>(header.v.size())).add(header.v);
        // The 20 is the hash's own length, although 32 encrypted bytes follow it because of the
        // block padding.
        info.u32(16).add(salt).add(AesEncrypt(k, {}, verifier)).u32(20).add(AesEncrypt(k, {}, Sha1Of(verifier)));
        s.Info = info.v;
        package.add(AesEncrypt(k, {}, zip));
        s.Package = package.v;
        return s;
    }
    const std::vector<uint8_t> dataSalt = FilledBytes(16, 11), passwordSalt = FilledBytes(16, 13);
    // The key that encrypts the package. The password protects only this key, which is stored
    // encrypted in the XML.
    const std::vector<uint8_t> secret = FilledBytes(16, 17);
    // The spin count must equal the spinCount attribute below, or a reader derives other keys from
    // the same password.
    zv::TAgileEncryptionKey passwordKey(settings, passwordSalt, 1000);
    passwordKey.SetPassword(password);
    const std::vector<uint8_t> iv = passwordKey.IVFromHash({});
    // Each block yields a different key from the one password, and each must go with its own
    // attribute: inputBlock with the verifier, valueBlock with its hash, keyBlock with the package
    // key.
    const uint8_t inputBlock[8] = {0xFE, 0xA7, 0xD2, 0x76, 0x3B, 0x4B, 0x9E, 0x79};
    const uint8_t valueBlock[8] = {0xD7, 0xAA, 0x0F, 0x6D, 0x30, 0x61, 0x34, 0x4E};
    const uint8_t keyBlock[8] = {0x14, 0x6E, 0x0B, 0xE7, 0xAB, 0xAC, 0xD0, 0xD6};
    // Used for both keyData and encryptedKey, and must describe the settings above and the 16-byte
    // salts.
    const std::string keyAttributes = "saltSize=\"16\" blockSize=\"16\" keyBits=\"128\" hashSize=\"20\" cipherAlgorithm=\"AES\" "
                                      "cipherChaining=\"ChainingModeCBC\" hashAlgorithm=\"SHA1\" ";
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
        "<encryption xmlns=\"http://schemas.microsoft.com/office/2006/encryption\" "
        "xmlns:p=\"http://schemas.microsoft.com/office/2006/keyEncryptor/password\"><keyData " + keyAttributes +
        "saltValue=\"" + Base64(dataSalt) + "\"/><keyEncryptors><keyEncryptor "
        "uri=\"http://schemas.microsoft.com/office/2006/keyEncryptor/password\"><p:encryptedKey spinCount=\"1000\" " +
        keyAttributes + "saltValue=\"" + Base64(passwordSalt) + "\" encryptedVerifierHashInput=\"" +
        Base64(AesEncrypt(passwordKey.DeriveKey(inputBlock), iv, verifier)) + "\" encryptedVerifierHashValue=\"" +
        Base64(AesEncrypt(passwordKey.DeriveKey(valueBlock), iv, Sha1Of(verifier))) + "\" encryptedKeyValue=\"" +
        Base64(AesEncrypt(passwordKey.DeriveKey(keyBlock), iv, secret)) +
        "\"/></keyEncryptor></keyEncryptors></encryption>";
    TLeBytes info;
    // No length precedes the XML, which runs to the end of the stream.
    info.u16(4).u16(4).u32(0x40).add(xml);
    s.Info = info.v;
    // Gets no password: it only derives IVs from the data salt and the segment number, while
    // secret is the key.
    zv::TAgileEncryptionKey dataKey(settings, dataSalt, 0);
    // The CBC chain starts afresh in each segment, so a segment can be decrypted without those
    // before it. Only the last can need padding: a zip of 5,000 bytes gives segments of 4,096 and
    // 912 bytes, the second padded from 904. An empty zip leaves just the length.
    for (size_t at = 0, segment = 0; at < zip.size(); at += 4096, ++segment) {
        // The segment number, low byte first, gives each segment an IV input of its own.
        const uint8_t block[4] = {static_cast<uint8_t>(segment), static_cast<uint8_t>(segment >> 8),
                                  static_cast<uint8_t>(segment >> 16), static_cast<uint8_t>(segment >> 24)};
        package.add(AesEncrypt(secret, dataKey.IVFromHash(block),
                               std::vector<uint8_t>(zip.begin() + static_cast<std::ptrdiff_t>(at),
                                                    zip.begin() + static_cast<std::ptrdiff_t>(std::min(zip.size(), at + 4096)))));
    }
    s.Package = package.v;
    return s;
}

}  // namespace zvbench
