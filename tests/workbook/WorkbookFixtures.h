#pragma once
// Small files built in the tests: BIFF8 record streams, compound files that
// hold them and zip archives, each written from its published layout.
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "../ByteBuilder.h"

namespace zv::test {

struct TRec {
    uint16_t Id;
    std::vector<uint8_t> Body;
};

inline std::vector<uint8_t> Records(const std::vector<TRec>& records)
{
    Bytes b;
    for (const TRec& r : records)
        b.u16(r.Id).u16(static_cast<unsigned>(r.Body.size())).append(r.Body);
    return b.v;
}

// --- BIFF8 records ---------------------------------------------------------

inline TRec Bof(unsigned type, unsigned version = 0x0600)
{
    return {0x0809, Bytes().u16(version).u16(type).u16(0x18AF).u16(0x07CD).u32(0x000100C1).u8(6).u8(0).u16(0).v};
}
// The BOF of a BIFF2, 3 or 4 worksheet (0x0009, 0x0209, 0x0409).
inline TRec OldBof(uint16_t id) { return {id, Bytes().u16(0).u16(0x10).u16(0).v}; }
inline TRec Eof() { return {0x000A, {}}; }
inline TRec Word(uint16_t id, unsigned value) { return {id, Bytes().u16(value).v}; }
inline TRec Window1(unsigned activeSheet, unsigned firstTab = 0)
{
    return {0x003D, Bytes().u16(0).u16(0).u16(20985).u16(12615).u16(0x38).u16(activeSheet).u16(firstTab).u16(1).u16(600).v};
}
// The stream position is filled in by TBiff8Book.
inline TRec BoundSheet(const std::string& name, unsigned options = 0)
{
    return {0x0085, Bytes().u32(0).u16(options).u8(static_cast<unsigned>(name.size())).u8(0).chars(name).v};
}
inline TRec Window2(unsigned options)
{
    return {0x023E, Bytes().u16(options).u16(0).u16(0).u16(64).u16(0).u16(0).u16(0).u32(0).v};
}
inline TRec Scl(unsigned numerator, unsigned denominator)
{
    return {0x00A0, Bytes().u16(numerator).u16(denominator).v};
}
inline TRec DefaultRowHeight(unsigned options, unsigned height)
{
    return {0x0225, Bytes().u16(options).u16(height).v};
}
inline TRec Number(unsigned row, unsigned col, unsigned xf, double value)
{
    return {0x0203, Bytes().u16(row).u16(col).u16(xf).f64(value).v};
}
inline TRec Rk(unsigned row, unsigned col, unsigned xf, uint32_t rk)
{
    return {0x027E, Bytes().u16(row).u16(col).u16(xf).u32(rk).v};
}
inline TRec BoolErr(unsigned row, unsigned col, unsigned xf, unsigned value, bool isError)
{
    return {0x0205, Bytes().u16(row).u16(col).u16(xf).u8(value).u8(isError ? 1 : 0).v};
}
inline TRec Blank(unsigned row, unsigned col, unsigned xf) { return {0x0201, Bytes().u16(row).u16(col).u16(xf).v}; }
// LABEL with 8-bit characters.
inline TRec Label(unsigned row, unsigned col, unsigned xf, const std::string& text)
{
    return {0x0204, Bytes().u16(row).u16(col).u16(xf).u16(static_cast<unsigned>(text.size())).u8(0).chars(text).v};
}
// FORMULA with one token (tInt 1) and the result bytes as stored.
inline TRec Formula(unsigned row, unsigned col, unsigned xf, const std::vector<uint8_t>& result)
{
    return {0x0006, Bytes().u16(row).u16(col).u16(xf).append(result).u16(0).u32(0).u16(3).u8(0x1E).u16(1).v};
}
inline std::vector<uint8_t> NumberResult(double value) { return Bytes().f64(value).v; }
// Marker results: 1 boolean, 2 error, 3 empty text.
inline std::vector<uint8_t> MarkedResult(unsigned kind, unsigned value)
{
    return Bytes().u8(kind).u8(0).u8(value).u8(0).u16(0).u16(0xFFFF).v;
}
// A ROW record; formatted rows carry their XF.
inline TRec Row(unsigned row, unsigned height, bool formatted, unsigned xf)
{
    const unsigned options = 0x100 | (formatted ? 0x80 : 0);
    return {0x0208, Bytes().u16(row).u16(0).u16(0).u16(height).u16(0).u16(0).u16(options).u16(xf).v};
}
inline TRec ColInfo(unsigned first, unsigned last, unsigned width, unsigned xf, unsigned options = 0)
{
    return {0x007D, Bytes().u16(first).u16(last).u16(width).u16(xf).u16(options).u16(0).v};
}

// A BIFF8 workbook stream: the globals, then one section per sheet; the
// BOUNDSHEET records (in the globals, in sheet order) get their sheets'
// stream positions.
struct TBiff8Book {
    std::vector<TRec> Globals;
    std::vector<std::vector<TRec>> Sheets;

    std::vector<uint8_t> Build() const
    {
        std::vector<uint8_t> globals = Records(Globals);
        std::vector<size_t> boundSheetAt;
        size_t at = 0;
        for (const TRec& r : Globals) {
            if (r.Id == 0x0085)
                boundSheetAt.push_back(at + 4);
            at += 4 + r.Body.size();
        }
        std::vector<uint8_t> out = globals;
        for (size_t i = 0; i < Sheets.size(); ++i) {
            if (i < boundSheetAt.size()) {
                const uint32_t pos = static_cast<uint32_t>(out.size());
                for (int k = 0; k < 4; ++k)
                    out[boundSheetAt[i] + k] = static_cast<uint8_t>(pos >> (8 * k));
            }
            std::vector<uint8_t> sheet = Records(Sheets[i]);
            out.insert(out.end(), sheet.begin(), sheet.end());
        }
        return out;
    }
};

// The globals and empty sections of a workbook with the named worksheets;
// extra records go before each sheet's EOF.
inline TBiff8Book SimpleBook(const std::vector<std::string>& names, unsigned activeSheet = 0)
{
    TBiff8Book book;
    book.Globals = {Bof(5), Window1(activeSheet)};
    for (const std::string& name : names)
        book.Globals.push_back(BoundSheet(name));
    book.Globals.push_back(Eof());
    for (size_t i = 0; i < names.size(); ++i)
        book.Sheets.push_back({Bof(0x10), Eof()});
    return book;
}

inline void AddToSheet(TBiff8Book& book, size_t sheet, const TRec& record)
{
    auto& records = book.Sheets[sheet];
    records.insert(records.end() - 1, record);
}

// A workbook whose one sheet holds the drawing (an OfficeArt DgContainer)
// and, after it, the sheet records given (OBJ, TXO, NOTE); the globals get
// an empty drawing group and their extra records before their EOF.
inline TBiff8Book DrawingBook(const std::vector<uint8_t>& drawing, const std::vector<TRec>& after,
                              const std::vector<TRec>& globals = {})
{
    TBiff8Book book = SimpleBook({"Sheet1"});
    for (const TRec& r : globals)
        book.Globals.insert(book.Globals.end() - 1, r);
    const std::vector<uint8_t> group{0x0F, 0, 0x00, 0xF0, 24, 0, 0, 0, 0, 0, 0x06, 0xF0, 16, 0, 0, 0,
                                     0,    0, 0,    0,    0,  0, 0, 0, 0, 0, 0,    0,    0,  0, 0, 0};
    book.Globals.insert(book.Globals.end() - 1, {0x00EB, group});
    AddToSheet(book, 0, {0x00EC, drawing});
    for (const TRec& r : after)
        AddToSheet(book, 0, r);
    return book;
}

// --- Compound files ------------------------------------------------------------

// A version 3 compound file holding the streams in regular sectors. Each is
// padded with zeros to 4096 bytes, so that none belongs in the mini stream,
// as spreadsheet programs pad their workbook streams.
inline std::vector<uint8_t> CompoundFile(const std::vector<std::pair<std::u16string, std::vector<uint8_t>>>& streams)
{
    constexpr uint32_t Free = 0xFFFFFFFF, EndOfChain = 0xFFFFFFFE, FatMark = 0xFFFFFFFD, NoStream = 0xFFFFFFFF;
    constexpr size_t SectorSize = 512;
    std::vector<std::vector<uint8_t>> bodies;
    for (const auto& s : streams) {
        std::vector<uint8_t> body = s.second;
        body.resize(std::max<size_t>(4096, (body.size() + SectorSize - 1) / SectorSize * SectorSize), 0);
        bodies.push_back(std::move(body));
    }
    const size_t entries = streams.size() + 1;
    const size_t dirSectors = (entries * 128 + SectorSize - 1) / SectorSize;
    size_t dataSectors = dirSectors;
    for (const auto& body : bodies)
        dataSectors += body.size() / SectorSize;
    // The FAT sectors come first, each holding 128 entries; the header lists
    // up to 109 of them, enough for streams of 7 MB.
    const size_t fatSectors = (dataSectors + SectorSize / 4 - 2) / (SectorSize / 4 - 1);
    std::vector<uint32_t> fat(fatSectors, FatMark);
    std::vector<uint32_t> starts;
    for (const auto& body : bodies) {
        starts.push_back(static_cast<uint32_t>(fat.size()));
        const size_t n = body.size() / SectorSize;
        for (size_t i = 0; i < n; ++i)
            fat.push_back(i + 1 < n ? static_cast<uint32_t>(fat.size() + 1) : EndOfChain);
    }
    const uint32_t dirStart = static_cast<uint32_t>(fat.size());
    for (size_t i = 0; i < dirSectors; ++i)
        fat.push_back(i + 1 < dirSectors ? static_cast<uint32_t>(fat.size() + 1) : EndOfChain);
    fat.resize(fatSectors * SectorSize / 4, Free);

    Bytes file;
    file.u32(0xE011CFD0).u32(0xE11AB1A1).zeros(16).u16(0x3E).u16(3).u16(0xFFFE).u16(9).u16(6).zeros(6);
    file.u32(0).u32(static_cast<uint32_t>(fatSectors)).u32(dirStart).u32(0).u32(4096).u32(EndOfChain).u32(0);
    file.u32(EndOfChain).u32(0);
    for (size_t i = 0; i < fatSectors && i < 109; ++i)
        file.u32(static_cast<uint32_t>(i));
    while (file.v.size() < SectorSize)
        file.u32(Free);
    for (uint32_t e : fat)
        file.u32(e);
    for (const auto& body : bodies)
        file.append(body);
    auto entry = [&file](const std::u16string& name, unsigned type, uint32_t right, uint32_t child, uint32_t start,
                         uint32_t size) {
        Bytes e;
        for (char16_t c : name)
            e.u16(c);
        e.zeros(64 - e.v.size());
        e.u16(name.empty() ? 0 : static_cast<unsigned>(2 * (name.size() + 1))).u8(type).u8(1);
        e.u32(NoStream).u32(right).u32(child).zeros(36).u32(start).u32(size).u32(0);
        file.append(e.v);
    };
    entry(u"Root Entry", 5, NoStream, streams.empty() ? NoStream : 1, EndOfChain, 0);
    for (size_t i = 0; i < streams.size(); ++i)
        entry(streams[i].first, 2, i + 1 < streams.size() ? static_cast<uint32_t>(i + 2) : NoStream, NoStream,
              starts[i], static_cast<uint32_t>(bodies[i].size()));
    while (file.v.size() % SectorSize)
        file.u8(0);
    return file.v;
}

// --- Zip archives ----------------------------------------------------------------

// Stored (uncompressed) entries.
inline std::vector<uint8_t> ZipArchive(const std::vector<std::pair<std::string, std::string>>& entries)
{
    Bytes out, central;
    for (const auto& [name, data] : entries) {
        const uint32_t crc =
            static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
        const uint32_t offset = static_cast<uint32_t>(out.v.size());
        const auto size = static_cast<uint32_t>(data.size());
        const auto nameSize = static_cast<unsigned>(name.size());
        out.u32(0x04034B50).u16(20).u16(0).u16(0).u16(0).u16(0x21).u32(crc).u32(size).u32(size).u16(nameSize).u16(0);
        out.chars(name).chars(data);
        central.u32(0x02014B50).u16(20).u16(20).u16(0).u16(0).u16(0).u16(0x21).u32(crc).u32(size).u32(size);
        central.u16(nameSize).u16(0).u16(0).u16(0).u16(0).u32(0).u32(offset).chars(name);
    }
    const uint32_t centralAt = static_cast<uint32_t>(out.v.size());
    out.append(central.v);
    const auto count = static_cast<unsigned>(entries.size());
    out.u32(0x06054B50).u16(0).u16(0).u16(count).u16(count).u32(static_cast<uint32_t>(central.v.size()));
    out.u32(centralAt).u16(0);
    return out.v;
}

inline std::string PackageRels(const std::string& type, const std::string& target)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
           "<Relationship Id=\"rId1\" Type=\"" + type + "\" Target=\"" + target + "\"/></Relationships>";
}

} // namespace zv::test
