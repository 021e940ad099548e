// The BIFF2-4 worksheet loader on streams written here from the record
// layouts: detection, BIFF2 cells and their XF numbering, fonts, XFs,
// formats, names and formulas of each version.
#include "biff/Xls2_4RecordLoader.h"
#include "core/ZvFormat.h"
#include "model/CellList.h"
#include "model/ColInfoList.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "platform/Stream.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"
#include "FormulaTextSupport.h"
#include "LoaderTestSupport.h"
#include "ReportCollector.h"
#include "TestData.h"

#include <gtest/gtest.h>

#include <random>

using namespace zv;
using namespace zv::test;

namespace {

// A worksheet stream: the BOF of the version, the records, EOF.
std::vector<uint8_t> Sheet(int version, const Stream& records)
{
    const unsigned bofId = version == 2 ? 0x0009 : version == 3 ? 0x0209 : 0x0409;
    Stream s;
    s.rec(static_cast<int>(bofId), Bytes().u16(0).u16(0x10).u16(0)).bytes(records.v).rec(0x000A, Bytes());
    return s.v;
}

std::unique_ptr<TWorkbook> LoadBiff2_4(const std::vector<uint8_t>& bytes)
{
    auto book = std::make_unique<TWorkbook>(nullptr, nullptr);
    TWorkbookGlobals& globals = *book->Globals;
    TMemoryStream stream{std::vector<uint8_t>(bytes)};
    std::unique_ptr<TXls2_4RecordLoader> loader = TXls2_4RecordLoader::TryCreate(stream, globals);
    if (!loader)
        return nullptr;
    globals.CreateXFMap();
    try {
        book->LoadFromStream(*loader, nullptr);
        loader->AfterLoad(globals);
        loader->EndLoad();
    } catch (...) {
        globals.FreeXFMap();
        throw;
    }
    globals.FreeXFMap();
    return book;
}

const TCellList& Cells(const TWorkbook& book) { return *book.Sheets->GetSheet(0)->Cells; }

std::string CellAt(const TWorkbook& book, int row, int col) { return Describe(Cells(book).GetCell(row, col)); }

TZvFormat FormatAt(const TWorkbook& book, int row, int col)
{
    TZvFormat f;
    book.Globals->GetCellFormat(Cells(book).GetXF(row, col), f);
    return f;
}

// BIFF2 cell header: row, column, attribute bytes (XF field in byte 0).
Bytes Cell2(unsigned row, unsigned col, unsigned xfField)
{
    return Bytes().u16(row).u16(col).u8(xfField).u8(0).u8(0);
}

// A BIFF2 XF: font, a reserved byte, format (bits 0-5) with the locked and
// hidden bits, alignment with border and shading bits.
Bytes XF2(unsigned font, unsigned format, unsigned attrs) { return Bytes().u8(font).u8(0).u8(format).u8(attrs); }

Bytes Font2(const std::string& name, unsigned options = 0)
{
    return Bytes().u16(200).u16(options).u8(static_cast<unsigned>(name.size())).chars8(name);
}

} // namespace

TEST(Xls2_4Loader, DetectionByTheFirstRecord)
{
    struct Case {
        const char* Name;
        std::vector<uint8_t> Bytes;
        bool Accepted;
        int Version;
    };
    const Case cases[] = {
        {"7 bytes", {0x09, 0x00, 0x04, 0x00, 0x00, 0x00, 0x10}, false, 0},
        {"BIFF2 BOF of 4 bytes, worksheet", {0x09, 0x00, 0x04, 0x00, 0x02, 0x00, 0x10, 0x00}, true, 2},
        {"BIFF3 BOF of 6 bytes, chart", {0x09, 0x02, 0x06, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00}, false, 0},
        {"BIFF4 BOF", {0x09, 0x04, 0x06, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00}, true, 4},
        {"a 6-byte BOF 0x0809 gives its version word", {0x09, 0x08, 0x06, 0x00, 0x00, 0x05, 0x10, 0x00, 0, 0}, true,
         0x0500},
        {"a BIFF5 BOF of 8 bytes", {0x09, 0x08, 0x08, 0x00, 0x00, 0x05, 0x10, 0x00, 0, 0, 0, 0}, false, 0},
        {"BOF 0x0609", {0x09, 0x06, 0x04, 0x00, 0x00, 0x00, 0x10, 0x00}, false, 0},
        {"length 5", {0x09, 0x00, 0x05, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TMemoryStream stream{std::vector<uint8_t>(c.Bytes)};
        int32_t version = 0;
        EXPECT_EQ(TXls2_4RecordLoader::CheckHeader(stream, version), c.Accepted);
        EXPECT_EQ(stream.Position(), 0);
        if (c.Accepted) {
            EXPECT_EQ(version, c.Version);
        }
    }
    // The first record is reported as a BOF 0x0809 whatever its id.
    TWorkbook book(nullptr, nullptr);
    TMemoryStream stream{Sheet(2, Stream())};
    auto loader = TXls2_4RecordLoader::TryCreate(stream, *book.Globals);
    ASSERT_TRUE(loader);
    loader->ReadHeader();
    EXPECT_EQ(loader->GetRecordId(), 0x0809);
}

TEST(Xls2_4Loader, Biff2CellsAndTheirXFs)
{
    Stream r;
    // 71 XFs, the j-th with format j % 60: file XF j + 2.
    for (unsigned j = 0; j < 71; ++j)
        r.rec(0x0043, XF2(0, j % 60, 0));
    Bytes number = Cell2(0, 0, 5);
    F64(number, 2.5);
    Bytes boolErr = Cell2(0, 2, 5).u8(1).u8(0);
    r.rec(0x0003, number)
        .rec(0x0002, Cell2(0, 1, 5).u16(65535))
        .rec(0x0005, boolErr)
        .rec(0x0004, Cell2(1, 0, 5).u8(4).chars8("caf\xE9"))
        .rec(0x0001, Cell2(1, 1, 5))
        .rec(0x0044, Bytes().u16(70))
        .rec(0x0002, Cell2(2, 0, 63).u16(7));
    auto book = LoadBiff2_4(Sheet(2, r));
    ASSERT_TRUE(book);
    EXPECT_EQ(CellAt(*book, 0, 0), "n 2.500000");
    EXPECT_EQ(CellAt(*book, 0, 1), "n 65535.000000");
    EXPECT_EQ(CellAt(*book, 0, 2), "b TRUE");
    EXPECT_EQ(CellAt(*book, 1, 0), "s caf\xC3\xA9");
    EXPECT_EQ(CellAt(*book, 1, 1), "blank");
    EXPECT_EQ(CellAt(*book, 2, 0), "n 7.000000");
    // File XF 7 is the 6th XF record; after IXFE 70 field 63 is file XF 72.
    const TXFRecordList& xfs = book->Globals->CellXFs;
    EXPECT_EQ(xfs.GetXF(Cells(*book).GetXF(0, 0))->FormatIndex, 5);
    EXPECT_EQ(xfs.GetXF(Cells(*book).GetXF(2, 0))->FormatIndex, 10);
    EXPECT_EQ(book->Globals->BoundSheets.Count(), 0);
}

TEST(Xls2_4Loader, Biff2FontsXFsAndFormats)
{
    Stream r;
    r.rec(0x0031, Font2("Arial")).rec(0x0045, Bytes().u16(24));
    r.rec(0x0031, Font2("Courier", 0x0005)).rec(0x0045, Bytes().u16(2));
    r.rec(0x001E, Bytes().u8(7).chars8("General")).rec(0x001E, Bytes().u8(4).chars8("0.00"));
    // XF 0 plain; XF 1 in font 1, format 1, all borders and shading.
    r.rec(0x0043, XF2(0, 0, 0)).rec(0x0043, XF2(1, 1, 0x78 | 0x80));
    Bytes number = Cell2(0, 0, 1);
    F64(number, 1.5);
    r.rec(0x0003, number);
    auto book = LoadBiff2_4(Sheet(2, r));
    ASSERT_TRUE(book);
    const TZvFormat f = FormatAt(*book, 0, 0);
    EXPECT_EQ(f.Font.Name, u"Courier");
    EXPECT_EQ(f.Font.Color.GetIndex(), TExcelColor::FromBiffIndex(2).GetIndex());
    EXPECT_FALSE(f.Font.Color.IsAutomatic());
    EXPECT_EQ(book->Globals->Fonts.GetFont(0).Color.IsAutomatic(), true);
    EXPECT_EQ(f.Format, u"0.00");
    for (const TZvOneBorder* side : {&f.Borders.Left, &f.Borders.Right, &f.Borders.Top, &f.Borders.Bottom}) {
        EXPECT_EQ(side->Style, 1);
        EXPECT_TRUE(side->Color.IsAutomatic());
    }
    EXPECT_EQ(f.Fill.Pattern, 18);
}

TEST(Xls2_4Loader, Biff4FormatsAreNumberedByPosition)
{
    Stream r;
    r.rec(0x041E, Bytes().u16(164).u8(7).chars8("General")).rec(0x041E, Bytes().u16(164).u8(3).chars8("0.0"));
    // BIFF4 XFs: a style and a cell in format 1.
    Bytes style = Bytes().u8(0).u8(0).u16(0xFFF4).u8(0x20).u8(0).u16(0).u32(0);
    Bytes cell = Bytes().u8(0).u8(1).u16(0x0000).u8(0x20).u8(0).u16(0).u32(0);
    Bytes number = CellHead(0, 0, 1);
    F64(number, 2);
    r.rec(0x0443, style).rec(0x0443, cell).rec(0x0203, number);
    auto book = LoadBiff2_4(Sheet(4, r));
    ASSERT_TRUE(book);
    EXPECT_EQ(book->Globals->Formats.GetFormatString(1), u"0.0");
    EXPECT_EQ(FormatAt(*book, 0, 0).Format, u"0.0");
}

TEST(Xls2_4Loader, FormulasOfEachVersion)
{
    // =ABS(-2) with the function in a byte (BIFF2, BIFF3) or a word (BIFF4).
    Stream r2, r3, r4;
    Bytes f2 = Cell2(0, 0, 0);
    F64(f2, 2).u8(0).u8(6).raw({0x1E, 0x02, 0x00, 0x13, 0x41, 0x18});
    r2.rec(0x0006, f2);
    Bytes f3 = CellHead(0, 0, 0);
    F64(f3, 2).u16(0).u16(6).raw({0x1E, 0x02, 0x00, 0x13, 0x41, 0x18});
    r3.rec(0x0206, f3);
    Bytes f4 = CellHead(0, 0, 0);
    F64(f4, 2).u16(0).u16(7).raw({0x1E, 0x02, 0x00, 0x13, 0x41, 0x18, 0x00});
    r4.rec(0x0406, f4);
    for (auto [version, records] : {std::pair{2, &r2}, std::pair{3, &r3}, std::pair{4, &r4}}) {
        SCOPED_TRACE(version);
        auto book = LoadBiff2_4(Sheet(version, *records));
        ASSERT_TRUE(book);
        EXPECT_EQ(CellAt(*book, 0, 0), "f n 2.000000");
        EXPECT_EQ(FormulaText(*book, 0, 0, 0), "=ABS(-2)");
    }
}

TEST(Xls2_4Loader, NamesBecomeBiff8Names)
{
    Stream r;
    // BIFF2: Print_Area = $A$1 is the built-in name 6 of the sheet.
    r.rec(0x0018, Bytes().u8(0).u8(0).u8(0).u8(10).u8(4).chars8("Print_Area").raw({0x24, 0x00, 0x00, 0x00}));
    // BIFF2 function name with a shortcut.
    r.rec(0x0018, Bytes().u8(0x02).u8(0).u8('K').u8(2).u8(0).chars8("Fn"));
    auto book = LoadBiff2_4(Sheet(2, r));
    ASSERT_TRUE(book);
    std::vector<const TxBaseRecord*> names;
    for (int32_t i = 0; i < book->Globals->Names.Count(); ++i)
        if (auto* n = dynamic_cast<TxBaseRecord*>(book->Globals->Names.GetItem(i)); n && n->GetId() == 0x0018)
            names.push_back(n);
    ASSERT_EQ(names.size(), 2u);
    Bytes printArea = Bytes().u16(0x20).u8(0).u8(1).u16(7).u16(0).u16(1).u32(0).u8(0).u8(6);
    printArea.raw({0x3A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    EXPECT_EQ(names[0]->Data, printArea.v);
    Bytes fn = Bytes().u16(8).u8('K').u8(2).u16(0).u16(0).u16(0).u32(0).u8(0).chars8("Fn");
    EXPECT_EQ(names[1]->Data, fn.v);
    // The 3-D reference names this workbook's sheet through its references.
    EXPECT_EQ(book->Globals->References.Count(), 2);
}

TEST(Xls2_4Loader, ColumnsWindowsAndDefaults)
{
    Stream r;
    r.rec(0x0043, XF2(0, 0, 0)).rec(0x0043, XF2(0, 2, 0));
    // COLWIDTH of columns 1-2; COLUMNDEFAULT: columns 3-4 in XF field 1.
    r.rec(0x0024, Bytes().u8(1).u8(2).u16(4000));
    r.rec(0x0020, Bytes().u16(3).u16(5).u8(1).u8(0).u8(0).u8(1).u8(0).u8(0));
    r.rec(0x003E, Bytes().u8(0).u8(1).u8(1).u8(0).u8(0).u16(4).u16(2));
    r.rec(0x0025, Bytes().u16(0x8000 | 300));
    auto book = LoadBiff2_4(Sheet(2, r));
    ASSERT_TRUE(book);
    const TSheet& sheet = *book->Sheets->GetSheet(0);
    EXPECT_TRUE(sheet.ColInfo->GetColOptions(1) & TColInfo::OptCustomWidth);
    EXPECT_EQ(sheet.ColInfo->FindColumn(2)->Width, 4000);
    EXPECT_EQ(book->Globals->CellXFs.GetXF(sheet.ColInfo->GetColXF(3))->FormatIndex, 2);
    EXPECT_EQ(sheet.ColInfo->GetColXF(5), 0);
}

// A BIFF2 sheet holds FORMAT records 0x001E and XF records 0x0043 only; the
// application skips the later versions' ones as records it does not know,
// and ignores an XF number the sheet has no XF for.
TEST(Xls2_4Loader, Biff2SheetsReadOnlyTheirOwnFormatsAndXFs)
{
    Stream r;
    r.rec(0x001E, Bytes().u8(7).chars8("General")).rec(0x001E, Bytes().u8(5).chars8("\\A@\\B"));
    r.rec(0x041E, Bytes().u16(2).u8(5).chars8("0.000"));
    // XF 0 General, XF 1 the text format, XF 2 the BIFF4 record's format.
    r.rec(0x0043, XF2(0, 0, 0)).rec(0x0043, XF2(0, 1, 0)).rec(0x0043, XF2(0, 2, 0));
    r.rec(0x0443, Bytes().u8(0).u8(1).u16(0).u8(0x20).u8(0).u16(0).u32(0));
    Bytes number = Cell2(0, 0, 63);
    F64(number, 1234);
    r.rec(0x0044, Bytes().u16(2)).rec(0x0003, number);
    r.rec(0x0004, Cell2(1, 0, 1).u8(4).chars8("text"));
    r.rec(0x0044, Bytes().u16(70)).rec(0x0004, Cell2(2, 0, 63).u8(4).chars8("text"));
    r.rec(0x0004, Cell2(3, 0, 3).u8(4).chars8("text"));
    auto book = LoadBiff2_4(Sheet(2, r));
    ASSERT_TRUE(book);
    EXPECT_NE(FormatAt(*book, 0, 0).Format, u"0.000");
    EXPECT_EQ(FormatAt(*book, 1, 0).Format, u"\\A@\\B");
    // XF 70 (through IXFE) and XF 3, which only the BIFF4 XF record would
    // give: the sheet has three.
    EXPECT_EQ(FormatAt(*book, 2, 0).Format, u"General");
    EXPECT_EQ(FormatAt(*book, 3, 0).Format, u"General");

    // A BIFF4 sheet reads the same FORMAT record.
    Stream r4;
    r4.rec(0x041E, Bytes().u16(0).u8(5).chars8("0.000"));
    EXPECT_EQ(LoadBiff2_4(Sheet(4, r4))->Globals->Formats.GetFormatString(0), u"0.000");
}

// The old versions number only the formats their FORMAT records give: a
// format index none of them defines shows General (as other readers show
// it), reported; a file without any FORMAT record keeps the built-in ones.
TEST(Xls2_4Loader, FormatIndexNoFormatRecordDefinesShowsGeneral)
{
    for (const bool withFormats : {true, false}) {
        SCOPED_TRACE(withFormats);
        TReportCollector reports;
        Stream r;
        if (withFormats)
            r.rec(0x001E, Bytes().u8(7).chars8("General")).rec(0x041E, Bytes().u16(1).u8(5).chars8("0.000"));
        // XF 1, in format 1, named through IXFE by attribute 63.
        r.rec(0x0043, XF2(0, 0, 0)).rec(0x0043, XF2(0, 1, 0));
        Bytes number = Cell2(0, 0, 63);
        F64(number, 1235.1);
        r.rec(0x0044, Bytes().u16(1)).rec(0x0003, number);
        auto book = LoadBiff2_4(Sheet(2, r));
        ASSERT_TRUE(book);
        EXPECT_EQ(CellAt(*book, 0, 0), "n 1235.100000");
        EXPECT_EQ(FormatAt(*book, 0, 0).Format, withFormats ? u"General" : u"0");
        EXPECT_EQ(reports.Count(ZuraVezError::RecoveryInvalidValue), withFormats ? 1 : 0);
    }
}

// GUTS of 4 bytes (the gutter widths only), as some BIFF3 writers store it.
TEST(Xls2_4Loader, ShortGutsReadsWhatItHolds)
{
    Stream r;
    r.rec(0x0080, Bytes().u16(29).u16(0));
    Bytes number = CellHead(0, 0, 0);
    F64(number, 1);
    r.rec(0x0203, number);
    auto book = LoadBiff2_4(Sheet(3, r));
    ASSERT_TRUE(book);
    EXPECT_EQ(CellAt(*book, 0, 0), "n 1.000000");
    const TGutsRecord* guts = book->Sheets->GetSheet(0)->SheetGlobals->Guts.get();
    ASSERT_NE(guts, nullptr);
    EXPECT_EQ(guts->GetRowGutter(), 29);
    EXPECT_EQ(guts->GetRowLevels(), 0);
    EXPECT_EQ(guts->GetColLevels(), 0);
}

TEST(Xls2_4Loader, RawStreamWithABof0809OfSixBytes)
{
    // A lone worksheet whose BOF has id 0x0809, version word 0 and 6 bytes,
    // with BIFF2 and BIFF3-5 cell records mixed.
    TFileStream file(zvtest::TestData("edge/edr__Test_git_issue_368_header.xls"));
    std::vector<uint8_t> bytes(static_cast<size_t>(file.Size()));
    file.Read(bytes.data(), static_cast<int64_t>(bytes.size()));
    auto book = LoadBiff2_4(bytes);
    ASSERT_TRUE(book);
    EXPECT_EQ(CellAt(*book, 0, 0), "s BIFF2");
    EXPECT_EQ(CellAt(*book, 0, 1), "n 1234.567800");
    EXPECT_EQ(CellAt(*book, 0, 2), "n 1234.000000");
    EXPECT_EQ(CellAt(*book, 1, 0), "s BIFF3-5");
    EXPECT_EQ(CellAt(*book, 1, 1), "n 8765.432100");
    // The sheet has no BIFF2 XF records: its cells' XF numbers stand, and
    // the numbers show as stored.
    EXPECT_EQ(FormatAt(*book, 0, 1).Format, u"General");
    EXPECT_EQ(FormatAt(*book, 0, 2).Format, u"General");
}

// The one sheet of the stream holds the workbook's options too: they set
// the workbook's, as the same records do in a BIFF8 globals section.
TEST(Xls2_4Loader, WorkbookOptionsOfTheSheetSetTheWorkbook)
{
    for (int version : {2, 3, 4}) {
        SCOPED_TRACE(version);
        Stream r;
        r.rec(0x000E, Bytes().u16(0));  // PRECISION: as displayed
        r.rec(0x0040, Bytes().u16(1));  // BACKUP
        r.rec(0x0019, Bytes().u16(1));  // WINDOWPROTECT
        r.rec(0x0086, Bytes());         // WRITEPROT
        r.rec(0x005B, Bytes().u16(0).u16(0).u16(4).chars8("Anne"));  // FILESHARING
        TXlsFile file;
        TMemoryStream stream(Sheet(version, r));
        file.OpenStream(stream, FileFormatAutomatic);
        EXPECT_TRUE(file.GetPrecisionAsDisplayed());
        EXPECT_TRUE(file.GetBackup());
        EXPECT_TRUE(file.GetWorkbookProtection().Window);
        EXPECT_TRUE(file.IsWriteReserved());
        const TSheet& sheet = *file.Workbook().Sheets->GetSheet(0);
        EXPECT_TRUE(!sheet.OtherRecords || sheet.OtherRecords->Count() == 0);
    }
    // As the files have them: full precision, no backup, no protection.
    TXlsFile file;
    file.Open(Utf8ToUtf16(zvtest::TestData("biff2-4/poi__testEXCEL_4.xls")));
    EXPECT_FALSE(file.GetPrecisionAsDisplayed());
    EXPECT_FALSE(file.GetBackup());
    EXPECT_FALSE(file.GetWorkbookProtection().Window);
}

TEST(Xls2_4Loader, DamagedStreamsGiveCodedErrors)
{
    Stream filePass;
    filePass.rec(0x002F, Bytes().u16(0));
    EXPECT_THROW(LoadBiff2_4(Sheet(3, filePass)), EZuraVezXlsAdapterException);
    Stream badFormula;
    Bytes f = CellHead(0, 0, 0);
    F64(f, 0).u16(0).u16(1).u8(0x18);
    badFormula.rec(0x0206, f);
    try {
        LoadBiff2_4(Sheet(3, badFormula));
        ADD_FAILURE() << "an unknown ptg loaded";
    } catch (const EZuraVezXlsAdapterException& e) {
        EXPECT_EQ(static_cast<int>(e.ErrorCode()), 10);
    }

    TFileStream file(zvtest::TestData("biff2-4/poi__testEXCEL_4.xls"));
    std::vector<uint8_t> original(static_cast<size_t>(file.Size()));
    file.Read(original.data(), static_cast<int64_t>(original.size()));
    ASSERT_TRUE(LoadBiff2_4(original));
    std::mt19937 random(24);
    auto tryLoad = [](const std::vector<uint8_t>& bytes) {
        try {
            LoadBiff2_4(bytes);
        } catch (const EZuraVezException&) {
        }
    };
    for (int i = 0; i < 60; ++i)
        tryLoad(std::vector<uint8_t>(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(random() % original.size())));
    for (int i = 0; i < 300; ++i) {
        std::vector<uint8_t> flipped = original;
        for (int k = 0; k < 4; ++k)
            flipped[random() % flipped.size()] = static_cast<uint8_t>(random());
        tryLoad(flipped);
    }
}
