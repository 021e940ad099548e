/*
 * Builds small workbooks with unusual content and writes them as seed files into folders named
 * after the fuzz targets. The BIFF8 ones start as raw records gathered in TRecords, are completed
 * to a one-sheet workbook by Book, wrapped in a compound file and saved by Put. The Open XML seed
 * is a single package that holds many oddities at once and is saved for three targets.
 * WriteIrregularSeeds runs both groups, which share nothing but the output folder.
 */
#include "IrregularSeeds.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "containers/CfbBuilder.h"
#include "openxml/PackageFixture.h"

namespace zvfuzz {

namespace {

namespace fs = std::filesystem;
using zv::test::MainNs;
using zv::test::RelBase;
using zv::test::RelNs;

// Makes missing parent folders first, since opening the file would not create them. A seed of the
// same name is overwritten, so the seeds can be written again at any time.
void Put(const fs::path& dir, const std::string& name, const std::vector<uint8_t>& bytes)
{
    fs::create_directories(dir);
    std::ofstream out(dir / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A byte buffer that writes its numbers low byte first. Each method returns the object itself, so
// a record's fields can be chained in file order.
struct TRecords {
    std::vector<uint8_t> v;
    TRecords& u8(unsigned x)
    {
        v.push_back(static_cast<uint8_t>(x));
        return *this;
    }
    TRecords& u16(unsigned x) { return u8(x & 0xFF).u8(x >> 8); }
    TRecords& u32(uint32_t x) { return u16(x & 0xFFFF).u16(x >> 16); }
    TRecords& f64(double d)
    {
        // Copies the bits of the double rather than its value: 2.5 is 0x4004000000000000 and ends
        // in the bytes 04 40.
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        return u32(static_cast<uint32_t>(bits)).u32(static_cast<uint32_t>(bits >> 32));
    }
    TRecords& text(const std::string& s)
    {
        v.insert(v.end(), s.begin(), s.end());
        return *this;
    }
    // Puts a record header, id and body length, in front of the body. The length has 16 bits, so a
    // body must stay below 65536 bytes.
    TRecords& rec(unsigned id, const TRecords& body)
    {
        u16(id).u16(static_cast<unsigned>(body.v.size()));
        v.insert(v.end(), body.v.begin(), body.v.end());
        return *this;
    }
};

// The body has 16 bytes when full and 8 when short, where the last two fields are left out. Book
// passes type 5 for the globals and 0x10 for the sheet.
TRecords Bof(unsigned type, bool full)
{
    TRecords b;
    b.u16(0x0600).u16(type).u16(0x0DBB).u16(0x07CC);
    if (full)
        b.u32(0x000100C9).u32(0x0406);
    return b;
}

// Row, column and format index, the start of a cell record. Index 1 is the second XF that Book
// writes, the one meant for cells.
TRecords CellHead(unsigned row, unsigned col) { return TRecords().u16(row).u16(col).u16(1); }

// The stream as the workbook stream of a compound file.
std::vector<uint8_t> InCompoundFile(const std::vector<uint8_t>& stream)
{
    zvtest::TCfbBuilder cfb;
    cfb.AddStream(u"Workbook", zv::TBytes(stream.begin(), stream.end()));
    // The streams have to be added before Layout, and Layout has to run before the bytes are
    // taken.
    cfb.Layout();
    const zv::TBytes bytes = cfb.Bytes();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// A BIFF8 workbook in a compound file: globals with the records given, one
// sheet with the cells given.
std::vector<uint8_t> Book(const TRecords& globals, const TRecords& cells, bool shortBof = false)
{
    TRecords head;
    head.rec(0x0809, Bof(5, !shortBof));
    TRecords xf;
    xf.u16(0).u16(0).u16(0xFFF5);
    for (int i = 0; i < 14; ++i)
        xf.u8(0);
    TRecords cellXf = xf;
    // Bytes 4 and 5 change from F5 FF to 01 00, which turns the copy of the style XF into a cell
    // XF whose parent is XF 0.
    cellXf.v[4] = 0x01;
    cellXf.v[5] = 0x00;
    head.rec(0x00E0, xf).rec(0x00E0, cellXf);
    head.v.insert(head.v.end(), globals.v.begin(), globals.v.end());
    // Where the sheet's BOF will land: behind the 0x0085 record (4-byte header, 10-byte body) and
    // the 4-byte EOF. With full BOFs and no extra globals that is 20 + 24 + 24 + 18 = 86. The
    // body's 10 bytes include the two letters of the name, so a longer name needs a larger number
    // here.
    const uint32_t sheetAt = static_cast<uint32_t>(head.v.size() + 4 + 10 + 4);
    head.rec(0x0085, TRecords().u32(sheetAt).u8(0).u8(0).u8(2).u8(0).text("S1"));
    head.rec(0x000A, TRecords());
    head.rec(0x0809, Bof(0x10, !shortBof));
    head.v.insert(head.v.end(), cells.v.begin(), cells.v.end());
    head.rec(0x000A, TRecords());
    return InCompoundFile(head.v);
}

void BinarySeeds(const fs::path& out)
{
    const fs::path dir = out / "biff8";
    TRecords number;
    number.rec(0x0203, CellHead(0, 0).f64(2.5));
    Put(dir, "irregular_short_bof", Book(TRecords(), number, true));

    // An object body in the fixed layout of BIFF5, 38 bytes long, where BIFF8 expects a chain of
    // subrecords.
    TRecords obj = TRecords().u32(1).u16(8).u16(1).u16(0x0614);
    for (int i = 0; i < 14; ++i)
        obj.u16(0);
    TRecords withObj = number;
    withObj.rec(0x005D, obj);
    Put(dir, "irregular_biff5_obj", Book(TRecords(), withObj));

    TRecords formats;
    // Declares 40 characters but carries two. The next record has a body of one byte, too short
    // even for the format's index.
    formats.rec(0x041E, TRecords().u16(164).u16(40).u8(0).text("0."));
    formats.rec(0x041E, TRecords().u8(1));
    Put(dir, "irregular_format", Book(formats, number));

    // GETPIVOTDATA(1,2), BAHTTEXT(1), FCLOSE(1).
    const std::vector<std::vector<uint8_t>> calls = {{0x1E, 1, 0, 0x1E, 2, 0, 0x42, 2, 0x66, 0x01},
                                                     {0x1E, 1, 0, 0x21, 0x70, 0x01},
                                                     {0x1E, 1, 0, 0x21, 0x85, 0x00}};
    TRecords formulas;
    for (size_t i = 0; i < calls.size(); ++i) {
        // One formula per row in column A: position and format, an 8-byte result, flags, a 4-byte
        // field and the length of the tokens, 22 bytes in all before the tokens themselves.
        TRecords f = CellHead(static_cast<unsigned>(i), 0).f64(0).u16(0).u32(0).u16(static_cast<unsigned>(calls[i].size()));
        f.v.insert(f.v.end(), calls[i].begin(), calls[i].end());
        formulas.rec(0x0006, f);
    }
    Put(dir, "irregular_functions", Book(TRecords(), formulas));

    // CONDFMT12 over A1:A9 and its three-point colour scale.
    TRecords sheet = number;
    TRecords condFmt;
    for (int i = 0; i < 12; ++i)
        condFmt.u8(0);
    // One rule, then the id 1 shifted past a one-bit flag, then rows 0 to 8 of column 0 twice: as
    // the bounding range and as the single entry of the range list.
    condFmt.u16(1).u16(1 << 1).u16(0).u16(8).u16(0).u16(0).u16(1).u16(0).u16(8).u16(0).u16(0);
    sheet.rec(0x0879, condFmt);
    TRecords scale;
    for (int i = 0; i < 12; ++i)
        scale.u8(0);
    scale.u8(3).u8(0).u16(0).u16(0).u32(0).u16(0).u16(0).u8(0x02).u16(1).u16(0).u8(16);
    for (int i = 0; i < 16; ++i)
        scale.u8(0);
    scale.u16(0).u8(0).u8(3).u8(3).u8(0);
    // The lowest and highest points carry just their position on the scale, 0 and 1. The middle
    // one also has a value, 50, before its position of 0.5, so the three entries differ in length.
    scale.u8(2).u16(0).f64(0).u8(5).u16(0).f64(50).f64(0.5).u8(3).u16(0).f64(1);
    // The colours stand at 0, 0.5 and 1, the same positions as the three points above; both counts
    // of 3 in the header depend on these lists.
    for (int i = 0; i < 3; ++i)
        scale.f64(i / 2.0).u32(2).u32(0x63BE7Bu * static_cast<uint32_t>(i)).f64(0);
    sheet.rec(0x087A, scale);
    Put(dir, "irregular_colour_scale", Book(TRecords(), sheet));
}

void PackageSeeds(const fs::path& out)
{
    zv::test::TPackageBuilder b;
    // Each piece tests a different fallback: a row height that is no number, a width beyond the
    // range of a double, durations in date cells, formulas with string results, a list text of 256
    // characters, one above Excel's limit of 255, and a validation whose range is #REF!. The page
    // setup names rId9, a relationship that is not added below.
    b.Workbook("<sheetFormatPr defaultRowHeight=\"high\"/><cols><col min=\"1\" max=\"1\" width=\"1E400\"/></cols>"
               "<sheetData><row ht=\"string\"><c t=\"d\"><v>PT24H0M0.000S</v></c><c t=\"d\"><v>P1Y</v></c>"
               "<c t=\"s\"><f>\"a\"</f><v>0</v></c><c t=\"inlineStr\"><f>\"b\"</f><is><t>b</t></is></c></row>"
               "</sheetData><dataValidations count=\"1\"><dataValidation type=\"list\" sqref=\"B1\"><formula1>\"" +
                   std::string(256, 'x') +
                   "\"</formula1></dataValidation></dataValidations><pageSetup r:id=\"rId9\"/>"
                   "<tableParts count=\"1\"><tablePart r:id=\"rId1\"/></tableParts>"
                   "<extLst><ext uri=\"{CCE6A557-97BC-4b89-ADB6-D9C93CAAB3DF}\" "
                   "xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\" "
                   "xmlns:xm=\"http://schemas.microsoft.com/office/excel/2006/main\"><x14:dataValidations>"
                   "<x14:dataValidation type=\"list\"><x14:formula1><xm:f>$D$1</xm:f></x14:formula1>"
                   "<xm:sqref>#REF!</xm:sqref></x14:dataValidation></x14:dataValidations></ext></extLst>",
               "<fonts><font><sz val=\"1E10\"/></font></fonts><cellXfs><xf/></cellXfs>", "<si><t>a</t></si>");
    // The table is of the query kind, so a loader has to follow a chain: sheet to table, table to
    // query table, and from there to connection 1.
    b.Part("/xl/tables/table1.xml",
           "<table xmlns=\"" + MainNs + "\" id=\"1\" name=\"Q\" displayName=\"Q\" ref=\"A1:A2\" "
           "tableType=\"queryTable\"><tableColumns count=\"1\"><tableColumn id=\"1\" name=\"N\" "
           "queryTableFieldId=\"1\"/></tableColumns></table>");
    b.Rel("/xl/worksheets/sheet1.xml", {"rId1", RelBase + "table", "../tables/table1.xml"});
    b.Part("/xl/queryTables/queryTable1.xml", "<queryTable xmlns=\"" + MainNs + "\" name=\"Q\" connectionId=\"1\"/>");
    b.Rel("/xl/tables/table1.xml", {"rId1", RelBase + "queryTable", "../queryTables/queryTable1.xml"});
    // From /xl/ the two steps up lead above the root of the package, so the target does not
    // resolve in the ordinary way.
    b.Rel("/xl/workbook.xml", {"rId10", RelBase + "theme", "../../theme/theme1.xml"});
    b.Rel("/xl/workbook.xml", {"rId13", RelBase + "connections", "connections.xml"});
    const std::vector<uint8_t> bytes = b.Build();
    // Built once; each of the three targets gets the same bytes in its own folder.
    for (const char* target : {"virtual_read", "range_edits", "package"})
        Put(out / target, "irregular_package", bytes);
}

} // namespace

void WriteIrregularSeeds(const fs::path& out)
{
    BinarySeeds(out);
    PackageSeeds(out);
}

} // namespace zvfuzz
