// Writes src/workbook/EmptyFilesData.cpp: the empty-workbook templates that a new
// workbook and the container of a loaded one start from, as one zip archive
// carried as the resource "EmptyFiles_zip".
//
//   mkemptyfiles OUTPUT.cpp
//
// Each entry is a complete .xls: a compound file (version 3, 512-byte
// sectors) whose "Workbook" stream holds a BIFF8 workbook with one empty
// worksheet "Sheet1". The stream is padded with zeros to 4096 bytes, as
// spreadsheet programs write it, so that it lives in regular sectors. The
// entries differ in the version that last saved them (byte 13 and the build
// number of the globals BOF) and in the default font: Arial 10 for the 2003
// template, Calibri 11 from 2007 on. Every record is written here from its
// published layout; nothing is copied from another program's file.
#include <zlib.h>

#include "app/ToolMain.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, uint32_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(Bytes& b, uint32_t v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

void Set32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

void Record(Bytes& out, uint16_t id, const Bytes& body)
{
    Put16(out, id);
    Put16(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
}

// A BIFF8 string with a one-byte count, compressed (8-bit) characters.
void ShortString(Bytes& b, const char* text)
{
    const size_t n = std::strlen(text);
    b.push_back(static_cast<uint8_t>(n));
    b.push_back(0);
    b.insert(b.end(), text, text + n);
}

struct TemplateKind {
    const char* EntryName;
    uint16_t Build;       // BOF offset 4
    uint8_t LastSaved;    // BOF offset 13
    const char* FontName;
    uint16_t FontHeight;  // twips
    uint8_t FontFamily;
};

Bytes Bof(const TemplateKind& kind, uint16_t type)
{
    Bytes b;
    Put16(b, 0x0600);       // BIFF8
    Put16(b, type);         // 5 globals, 0x10 worksheet
    Put16(b, kind.Build);
    Put16(b, 0x07CD);       // build year
    Put32(b, 0x000100C1);   // file history flags
    b.push_back(6);         // lowest BIFF version that can read it
    b.push_back(kind.LastSaved);
    Put16(b, 0);
    return b;
}

Bytes Word(uint16_t v)
{
    Bytes b;
    Put16(b, v);
    return b;
}

Bytes Font(const TemplateKind& kind, uint16_t weight)
{
    Bytes b;
    Put16(b, kind.FontHeight);
    Put16(b, 0);       // no style flags
    Put16(b, 0x7FFF);  // automatic colour
    Put16(b, weight);
    Put16(b, 0);       // no super- or subscript
    b.push_back(0);    // no underline
    b.push_back(kind.FontFamily);
    b.push_back(0);    // ANSI character set
    b.push_back(0);
    ShortString(b, kind.FontName);
    return b;
}

// An XF: the font, the number format, the type-and-parent word and the
// used-attribute flags; bottom alignment, no borders, automatic fill colours.
Bytes Xf(uint16_t font, uint16_t format, uint16_t typeWord, uint8_t used)
{
    Bytes b;
    Put16(b, font);
    Put16(b, format);
    Put16(b, typeWord);
    b.push_back(0x20);  // bottom aligned
    b.push_back(0);     // no rotation
    b.push_back(0);     // no indent
    b.push_back(used);
    Put32(b, 0);        // border lines
    Put32(b, 0);        // border colours, no pattern
    Put16(b, 0x20C0);   // pattern colours 64 and 65
    return b;
}

Bytes BuiltInStyle(uint16_t xf, uint8_t builtIn)
{
    Bytes b;
    Put16(b, 0x8000 | xf);
    b.push_back(builtIn);
    b.push_back(0xFF);
    return b;
}

Bytes WorkbookStream(const TemplateKind& kind)
{
    constexpr uint16_t StyleXF = 0xFFF5;  // locked, style, no parent
    constexpr uint16_t CellXF = 0x0001;   // locked, parent style XF 0

    Bytes globals;
    Record(globals, 0x0809, Bof(kind, 0x0005));
    Record(globals, 0x0042, Word(1200));  // CODEPAGE: UTF-16
    {
        Bytes w;                          // WINDOW1
        Put16(w, 0);
        Put16(w, 0);
        Put16(w, 20985);
        Put16(w, 12615);
        Put16(w, 0x0038);
        Put16(w, 0);                      // active sheet
        Put16(w, 0);                      // first visible tab
        Put16(w, 1);                      // selected tabs
        Put16(w, 600);                    // tab-area ratio
        Record(globals, 0x003D, w);
    }
    Record(globals, 0x0040, Word(0));     // BACKUP
    Record(globals, 0x008D, Word(0));     // HIDEOBJ
    Record(globals, 0x0022, Word(0));     // DATEMODE: 1900 system
    Record(globals, 0x000E, Word(1));     // PRECISION: full precision
    Record(globals, 0x01B7, Word(0));     // REFRESHALL
    Record(globals, 0x00DA, Word(0));     // BOOKBOOL
    // Fonts 0 to 3 (the file's font index 4 is never used).
    for (int i = 0; i < 4; ++i)
        Record(globals, 0x0031, Font(kind, 400));
    // Style XFs 0-14, the default cell XF 15, the five number styles.
    Record(globals, 0x00E0, Xf(0, 0, StyleXF, 0x00));
    for (int i = 1; i <= 14; ++i)
        Record(globals, 0x00E0, Xf(i <= 2 ? 1 : i <= 4 ? 2 : 0, 0, StyleXF, 0xF4));
    Record(globals, 0x00E0, Xf(0, 0, CellXF, 0x00));
    const uint16_t numberStyleFormats[] = {0x2B, 0x29, 0x2C, 0x2A, 0x09};
    for (uint16_t format : numberStyleFormats)
        Record(globals, 0x00E0, Xf(0, format, StyleXF, 0xF8));
    Record(globals, 0x0293, BuiltInStyle(16, 3));   // Comma
    Record(globals, 0x0293, BuiltInStyle(17, 6));   // Comma [0]
    Record(globals, 0x0293, BuiltInStyle(18, 4));   // Currency
    Record(globals, 0x0293, BuiltInStyle(19, 7));   // Currency [0]
    Record(globals, 0x0293, BuiltInStyle(0, 0));    // Normal
    Record(globals, 0x0293, BuiltInStyle(20, 5));   // Percent
    const size_t boundSheetAt = globals.size();
    {
        Bytes b;                                    // BOUNDSHEET
        Put32(b, 0);                                // sheet BOF, set below
        b.push_back(0);                             // visible
        b.push_back(0);                             // worksheet
        ShortString(b, "Sheet1");
        Record(globals, 0x0085, b);
    }
    {
        Bytes sst;                                  // no shared strings
        Put32(sst, 0);
        Put32(sst, 0);
        Record(globals, 0x00FC, sst);
    }
    Record(globals, 0x000A, {});                    // EOF
    Set32(globals, boundSheetAt + 4, static_cast<uint32_t>(globals.size()));

    Bytes sheet;
    Record(sheet, 0x0809, Bof(kind, 0x0010));
    Record(sheet, 0x002A, Word(0));                 // PRINTHEADERS
    Record(sheet, 0x002B, Word(0));                 // PRINTGRIDLINES
    Record(sheet, 0x0082, Word(1));                 // GRIDSET
    Record(sheet, 0x0080, Bytes(8, 0));             // GUTS: no outline
    {
        Bytes b;                                    // DEFAULTROWHEIGHT
        Put16(b, 0);
        Put16(b, 255);
        Record(sheet, 0x0225, b);
    }
    Record(sheet, 0x0081, Word(0x04C1));            // WSBOOL
    Record(sheet, 0x0055, Word(8));                 // DEFCOLWIDTH
    Record(sheet, 0x0200, Bytes(14, 0));            // DIMENSIONS: empty
    {
        Bytes w;                                    // WINDOW2
        Put16(w, 0x06B6);                           // grid, headers, zeros, outline, selected, active
        Put16(w, 0);
        Put16(w, 0);
        Put16(w, 64);                               // automatic gridline colour
        Put16(w, 0);
        Put16(w, 0);
        Put16(w, 0);
        Put32(w, 0);
        Record(sheet, 0x023E, w);
    }
    {
        Bytes s;                                    // SELECTION: A1
        s.push_back(3);
        Put16(s, 0);
        Put16(s, 0);
        Put16(s, 0);
        Put16(s, 1);
        Put16(s, 0);
        Put16(s, 0);
        s.push_back(0);
        s.push_back(0);
        Record(sheet, 0x001D, s);
    }
    Record(sheet, 0x000A, {});

    Bytes stream = globals;
    stream.insert(stream.end(), sheet.begin(), sheet.end());
    if (stream.size() < 4096)
        stream.resize(4096, 0);
    return stream;
}

// A compound file holding one stream named "Workbook" in regular sectors:
// sector 0 the FAT, then the stream, then the directory.
Bytes CompoundFile(const Bytes& workbook)
{
    constexpr uint32_t Free = 0xFFFFFFFF, EndOfChain = 0xFFFFFFFE, FatMark = 0xFFFFFFFD;
    constexpr size_t SectorSize = 512;
    const uint32_t streamSectors = static_cast<uint32_t>((workbook.size() + SectorSize - 1) / SectorSize);
    const uint32_t dirSector = 1 + streamSectors;

    Bytes header;
    const uint8_t signature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    header.insert(header.end(), signature, signature + 8);
    header.resize(24, 0);                 // class id
    Put16(header, 0x003E);                // minor version
    Put16(header, 0x0003);                // major version
    Put16(header, 0xFFFE);                // little-endian
    Put16(header, 9);                     // 512-byte sectors
    Put16(header, 6);                     // 64-byte mini sectors
    header.resize(40, 0);
    Put32(header, 0);                     // directory sectors (version 3)
    Put32(header, 1);                     // FAT sectors
    Put32(header, dirSector);
    Put32(header, 0);                     // transaction
    Put32(header, 4096);                  // mini-stream cutoff
    Put32(header, EndOfChain);            // no mini FAT
    Put32(header, 0);
    Put32(header, EndOfChain);            // no DIFAT sectors
    Put32(header, 0);
    Put32(header, 0);                     // FAT in sector 0
    while (header.size() < SectorSize)
        Put32(header, Free);

    Bytes fat;
    Put32(fat, FatMark);
    for (uint32_t i = 1; i < dirSector; ++i)
        Put32(fat, i + 1 < dirSector ? i + 1 : EndOfChain);
    Put32(fat, EndOfChain);               // the directory
    while (fat.size() < SectorSize)
        Put32(fat, Free);

    auto entry = [](Bytes& dir, const char* name, uint8_t type, uint32_t child, uint32_t start, uint32_t size) {
        const size_t at = dir.size();
        dir.resize(at + 128, 0);
        const size_t n = std::strlen(name);
        for (size_t i = 0; i < n; ++i)
            dir[at + 2 * i] = static_cast<uint8_t>(name[i]);
        dir[at + 64] = static_cast<uint8_t>(n ? 2 * (n + 1) : 0);
        dir[at + 66] = type;
        dir[at + 67] = 1;                 // black
        Set32(dir, at + 68, 0xFFFFFFFF);  // left sibling
        Set32(dir, at + 72, 0xFFFFFFFF);  // right sibling
        Set32(dir, at + 76, child);
        Set32(dir, at + 116, start);
        Set32(dir, at + 120, size);
    };
    Bytes dir;
    entry(dir, "Root Entry", 5, 1, EndOfChain, 0);
    entry(dir, "Workbook", 2, 0xFFFFFFFF, 1, static_cast<uint32_t>(workbook.size()));
    entry(dir, "", 0, 0xFFFFFFFF, 0, 0);
    entry(dir, "", 0, 0xFFFFFFFF, 0, 0);

    Bytes file = header;
    file.insert(file.end(), fat.begin(), fat.end());
    Bytes body = workbook;
    body.resize(streamSectors * SectorSize, 0);
    file.insert(file.end(), body.begin(), body.end());
    file.insert(file.end(), dir.begin(), dir.end());
    return file;
}

Bytes RawDeflate(const Bytes& data)
{
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    Bytes out(deflateBound(&z, data.size()));
    z.next_in = const_cast<Bytes::value_type*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

struct ZipEntry {
    std::string Name;
    Bytes Data;
};

Bytes Zip(const std::vector<ZipEntry>& entries)
{
    Bytes out, central;
    for (const ZipEntry& e : entries) {
        const uint32_t crc = static_cast<uint32_t>(crc32(0, e.Data.data(), static_cast<uInt>(e.Data.size())));
        const Bytes packed = RawDeflate(e.Data);
        const uint32_t offset = static_cast<uint32_t>(out.size());
        Put32(out, 0x04034B50);
        Put16(out, 20);
        Put16(out, 0);
        Put16(out, 8);                    // deflated
        Put16(out, 0);
        Put16(out, 0x21);                 // 1 January 1980
        Put32(out, crc);
        Put32(out, static_cast<uint32_t>(packed.size()));
        Put32(out, static_cast<uint32_t>(e.Data.size()));
        Put16(out, static_cast<uint32_t>(e.Name.size()));
        Put16(out, 0);
        out.insert(out.end(), e.Name.begin(), e.Name.end());
        out.insert(out.end(), packed.begin(), packed.end());

        Put32(central, 0x02014B50);
        Put16(central, 20);
        Put16(central, 20);
        Put16(central, 0);
        Put16(central, 8);
        Put16(central, 0);
        Put16(central, 0x21);
        Put32(central, crc);
        Put32(central, static_cast<uint32_t>(packed.size()));
        Put32(central, static_cast<uint32_t>(e.Data.size()));
        Put16(central, static_cast<uint32_t>(e.Name.size()));
        Put16(central, 0);
        Put16(central, 0);
        Put16(central, 0);
        Put16(central, 0);
        Put32(central, 0);
        Put32(central, offset);
        central.insert(central.end(), e.Name.begin(), e.Name.end());
    }
    const uint32_t centralAt = static_cast<uint32_t>(out.size());
    out.insert(out.end(), central.begin(), central.end());
    Put32(out, 0x06054B50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, static_cast<uint32_t>(entries.size()));
    Put16(out, static_cast<uint32_t>(entries.size()));
    Put32(out, static_cast<uint32_t>(central.size()));
    Put32(out, centralAt);
    Put16(out, 0);
    return out;
}

} // namespace

namespace {

int Run(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkemptyfiles OUTPUT.cpp\n");
        return 2;
    }
    const TemplateKind kinds[] = {
        {"EmptyWorkbook.xls", 6319, 0, "Arial", 200, 0},
        {"EmptyWorkbook2007.xls", 8231, 4, "Calibri", 220, 2},
        {"EmptyWorkbook2010.xls", 13771, 6, "Calibri", 220, 2},
        {"EmptyWorkbook2013.xls", 15601, 7, "Calibri", 220, 2},
        {"EmptyWorkbook2016.xls", 16001, 8, "Calibri", 220, 2},
        {"EmptyWorkbook2019.xls", 17001, 8, "Calibri", 220, 2},
    };
    std::vector<ZipEntry> entries;
    for (const TemplateKind& kind : kinds)
        entries.push_back({kind.EntryName, CompoundFile(WorkbookStream(kind))});
    const Bytes zip = Zip(entries);

    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(f,
                 "// Generated by tools/mkemptyfiles (see there how the templates are made); do not edit.\n"
                 "// The empty-workbook templates, one .xls per version, in a zip archive.\n"
                 "#include \"workbook/EmptyFiles.h\"\n\n"
                 "#include \"core/Resources.h\"\n\n"
                 "namespace zv {\n\n"
                 "namespace {\n\n"
                 "const uint8_t EmptyFilesZip[%zu] = {", zip.size());
    for (size_t i = 0; i < zip.size(); ++i)
        std::fprintf(f, "%s0x%02X,", i % 16 == 0 ? "\n    " : " ", zip[i]);
    std::fprintf(f,
                 "\n};\n\n"
                 "const TResourceRegistration EmptyFilesRegistration(EmptyFilesResourceName, EmptyFilesZip);\n\n"
                 "} // namespace\n\n"
                 "std::span<const uint8_t> EmptyFilesZipBytes()\n"
                 "{\n"
                 "    return EmptyFilesZip;\n"
                 "}\n\n"
                 "} // namespace zv\n");
    std::fclose(f);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return vf::GuardedMain("mkemptyfiles", 1, [&] { return Run(argc, argv); });
}
