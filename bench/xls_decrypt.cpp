// What decryption adds to loading a BIFF8 workbook: the "Workbook" stream of
// the large benchmark workbook is encrypted here (a FILEPASS record after the
// first BOF, the sheets' offsets moved, the bodies encrypted as a writer
// does) with XOR obfuscation, RC4 and RC4 CryptoAPI, and each stream is loaded
// into the model like the plain one. Prints the load times and the time added
// per 20 MB of stream; never fails.
#include "BenchData.h"
#include "biff/BiffByteSource.h"
#include "biff/XlsRecordLoader.h"
#include "containers/Ole2File.h"
#include "containers/crypto/EncryptionData.h"
#include "containers/crypto/XorEncryption.h"
#include "model/CellList.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

using namespace zv;

namespace {

// Takes two hex digits per byte, so "e7ad" gives E7 AD. The bound i + 1 drops an unpaired last
// digit, and std::stoi throws on a pair that starts with no hex digit.
TBytes Hex(const std::string& hex)
{
    TBytes out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// Appends the low 16 bits, low byte first as BIFF stores them: 0x0809 becomes 09 08. Higher bits
// are dropped by the casts.
void Put16(TBytes& v, uint32_t x)
{
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}

// Low half first, so 0x6801 becomes 01 68 00 00.
void Put32(TBytes& v, uint32_t x)
{
    Put16(v, x & 0xFFFF);
    Put16(v, x >> 16);
}

// FILEPASS bodies for the password "password" (salt 10 11 .. 1F).
TBytes Rc4FilePass()
{
    TBytes b;
    // The first word is the encryption type. It must not be 0 here, because Encrypt takes a
    // leading zero word for the XOR method. With three 16-byte parts after the three words the
    // body is 54 bytes long.
    Put16(b, 1);
    Put16(b, 1);
    Put16(b, 1);
    for (const char* part : {"101112131415161718191a1b1c1d1e1f", "e7adf5e9d84ccee59dfdf4f4eb66de54",
                             "bd345100822df8a550fed6981252505d"}) {
        TBytes p = Hex(part);
        b.insert(b.end(), p.begin(), p.end());
    }
    return b;
}

TBytes CryptoApiFilePass()
{
    // Built apart from the body because its length is written in front of it: eight 32-bit fields
    // and one 16-bit zero make 34 bytes.
    TBytes header;
    for (uint32_t v : {0x04u, 0u, 0x6801u, 0x8004u, 128u, 1u, 0u, 0u})
        Put32(header, v);
    Put16(header, 0);
    TBytes b;
    Put16(b, 1);
    Put16(b, 4);
    Put16(b, 2);
    Put32(b, 0x04);
    Put32(b, static_cast<uint32_t>(header.size()));
    b.insert(b.end(), header.begin(), header.end());
    // Length of the salt that follows; the second string of the loop has 16 bytes as well.
    Put32(b, 16);
    for (const char* part : {"101112131415161718191a1b1c1d1e1f", "db06680086b35bb9c4c2096b95f1cc4a"}) {
        TBytes p = Hex(part);
        b.insert(b.end(), p.begin(), p.end());
    }
    // Length of the last part: 40 hex digits, 20 bytes.
    Put32(b, 20);
    TBytes h = Hex("83385eb7386a00484d363a454a75004c6ff78b06");
    b.insert(b.end(), h.begin(), h.end());
    return b;
}

// A 6-byte body: the zero type word, then the key and the hash, both worked out from the password,
// so no ready-made constants are needed here.
TBytes XorFilePass()
{
    TBytes b;
    Put16(b, 0);
    Put16(b, CalcXorKey(u"password"));
    Put16(b, CalcPasswordHash(u"password"));
    return b;
}

// Records whose bodies stay readable in an encrypted stream, among them the BOF (0x0809) and the
// FILEPASS itself (0x002F), which a reader needs before it has a key. Encrypt still walks over
// them by their length.
bool InClear(int id)
{
    return id == 0x0809 || id == 0x002F || id == 0x00E1 || id == 0x0138 || id == 0x0194 || id == 0x0195 ||
           id == 0x0196;
}

// The stream with a FILEPASS after its first record, encrypted by the
// engine of that FILEPASS. RC4 is its own inverse; the XOR method is undone
// byte by byte.
TBytes Encrypt(const TBytes& plain, const TBytes& filePass)
{
    // End of the first record: a 4-byte header plus the length held low byte first in bytes 2 and
    // 3. A BOF with a 16-byte body ends at 20. The stream must hold at least this record.
    const size_t firstEnd = 4 + (plain[2] | (plain[3] << 8));
    // Size of the inserted record, header included: 58 bytes for the 54-byte RC4 body, 10 for the
    // 6-byte XOR body. Everything after the first record moves by this much.
    const uint32_t shift = static_cast<uint32_t>(4 + filePass.size());
    TBytes s(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(firstEnd));
    Put16(s, 0x002F);
    Put16(s, static_cast<uint32_t>(filePass.size()));
    s.insert(s.end(), filePass.begin(), filePass.end());
    s.insert(s.end(), plain.begin() + static_cast<std::ptrdiff_t>(firstEnd), plain.end());

    std::unique_ptr<TEncryptionEngine> engine = CreateFilePassEngine(filePass);
    engine->CheckPassword(u"password");
    const bool isXor = filePass[0] == 0 && filePass[1] == 0;
    const auto xorArray = TXorEncryption::CreateXorArray(CalcXorKey(u"password"), u"password");
    // Starts behind the FILEPASS, so that record and the BOF before it are left as they are.
    // Record headers stay plain throughout, which lets the walk find each next record. A body that
    // would run past the end stops the walk.
    for (size_t at = firstEnd + shift; at + 4 <= s.size();) {
        const int id = s[at] | (s[at + 1] << 8);
        const size_t len = s[at + 2] | (s[at + 3] << 8);
        const size_t body = at + 4;
        if (body + len > s.size())
            break;
        // The first four bytes of a 0x0085 record are the absolute stream offset of a sheet's BOF.
        // They must follow the inserted record, or the loader would look for the sheet too early:
        // with RC4 an offset of 1000 becomes 1058. This comes before the bytes are saved below, so
        // the moved offset is what is kept.
        if (id == 0x0085 && len >= 4) {
            uint32_t pos = s[body] | (s[body + 1] << 8) | (s[body + 2] << 16) | (static_cast<uint32_t>(s[body + 3]) << 24);
            pos += shift;
            for (int k = 0; k < 4; ++k)
                s[body + static_cast<size_t>(k)] = static_cast<uint8_t>(pos >> (8 * k));
        }
        if (!InClear(id) && len > 0) {
            // The sheet offset stays plain. The whole body still goes through the cipher and the
            // four bytes are put back afterwards, so the bytes behind them meet the same key
            // positions as if nothing had been left out.
            const size_t clear = id == 0x0085 ? 4 : 0;
            uint8_t keep[4];
            std::copy(s.begin() + static_cast<std::ptrdiff_t>(body), s.begin() + static_cast<std::ptrdiff_t>(body + clear),
                      keep);
            if (isXor) {
                // The place in the 16-byte key array depends on where the body ends: a 10-byte
                // body at 24 starts at (24 + 10) & 15 = 2, and the index wraps from 15 to 0.
                size_t index = (body + len) & 15;
                for (size_t i = 0; i < len; ++i, index = (index + 1) & 15) {
                    const uint8_t d = s[body + i];
                    // Rotates right by 3 bits and then XORs, the reverse of XOR followed by a left
                    // rotation of 3. For example, 0x41 turns into 0x28 before the XOR.
                    s[body + i] = static_cast<uint8_t>(((d >> 3) | (d << 5)) ^ xorArray[index]);
                }
            } else {
                // The position in the stream goes along because BIFF8's RC4 changes its key every
                // 1024 bytes, counted over the whole stream with its headers.
                engine->Decode(s.data() + body, len, static_cast<int32_t>(len), static_cast<int64_t>(body));
            }
            std::copy(keep, keep + clear, s.begin() + static_cast<std::ptrdiff_t>(body));
        }
        at = body + len;
    }
    return s;
}

// Loads the stream into a fresh workbook and returns the number of cell records, by which main
// checks that each encrypted stream gave the same cells as the plain one. The XF map has to exist
// before the loader runs and is freed once the loader's scope has closed.
int64_t LoadStream(const TBytes& stream)
{
    TWorkbook book(nullptr, nullptr);
    TWorkbookGlobals& globals = *book.Globals;
    globals.CreateXFMap();
    TMemoryByteSource source(stream);
    TProtection protection;
    protection.OpenPassword = u"password";
    {
        TXlsRecordLoader loader(source, globals);
        loader.SetDecryption(&protection);
        book.LoadFromStream(loader, nullptr);
        loader.AfterLoad(globals);
        loader.EndLoad();
    }
    globals.FreeXFMap();
    int64_t n = 0;
    for (int32_t s = 0; s < book.Sheets->Count(); ++s) {
        const TCellList& cells = *book.Sheets->GetSheet(s)->Cells;
        // A row without cells may have no list, hence the null test.
        for (int32_t row = 0; row < cells.Count(); ++row)
            if (const TCellAndRowRecordList* list = cells.GetRowList(row))
                n += list->Count();
    }
    return n;
}

// The time covers the whole of LoadStream: creating, filling, counting and destroying the model.
// These costs are alike for plain and encrypted streams, so they largely cancel out when main
// subtracts the two. The cell count is that of the last round.
double Best(const TBytes& stream, int rounds, int64_t& cells)
{
    double best = 1e9;
    for (int i = 0; i < rounds; ++i) {
        auto start = std::chrono::steady_clock::now();
        cells = LoadStream(stream);
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

} // namespace

int main()
{
    const std::string path = zvbench::BenchFile("mixed_65k.xls");
    try {
        auto ole = TOle2File::OpenFile(path);
        ole->SelectStream(u"Workbook");
        const TBytes plain = ole->ReadSelectedStream();
        constexpr int kRounds = 5;
        int64_t plainCells = 0;
        const double base = Best(plain, kRounds, plainCells);
        std::printf("%s: Workbook stream %.1f MB, %lld cells\n  plain         %.3f s (best of %d)\n", path.c_str(),
                    plain.size() / 1e6, static_cast<long long>(plainCells), base, kRounds);
        const struct {
            const char* Name;
            TBytes FilePass;
        } methods[] = {{"XOR", XorFilePass()}, {"RC4", Rc4FilePass()}, {"RC4 CryptoAPI", CryptoApiFilePass()}};
        for (const auto& m : methods) {
            const TBytes encrypted = Encrypt(plain, m.FilePass);
            int64_t cells = 0;
            const double t = Best(encrypted, kRounds, cells);
            const double added = t - base;
            // The added time is scaled to 20 million bytes: 0.1 s more on a 40 MB stream prints as
            // 0.05 s.
            std::printf("  %-13s %.3f s: adds %.3f s, %.3f s per 20 MB of stream%s\n", m.Name, t, added,
                        added * 20e6 / static_cast<double>(encrypted.size()),
                        cells == plainCells ? "" : " (cell count differs!)");
        }
    } catch (const std::exception& e) {
        // A failed open or load ends the run with a message, and main still returns 0.
        std::printf("%s: %s\n", path.c_str(), e.what());
    }
}
