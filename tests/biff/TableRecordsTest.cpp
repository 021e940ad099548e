// Tables and custom table styles of BIFF8 workbooks: FEAT11/FEAT12 and
// LIST12 records of sheets, TABLESTYLE records and DXF records of the
// globals, read into the table and table-style models.
#include <gtest/gtest.h>

#include <fstream>

#include "LoaderTestSupport.h"
#include "ReportCollector.h"
#include "TestData.h"
#include "biff/TableRecords.h"
#include "core/ZvFormat.h"
#include "model/Sheet.h"
#include "model/TableStyles.h"
#include "model/WorkbookGlobals.h"
#include "model/XlsxTableFormat.h"
#include "model/XlsxTables.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

using namespace zv;
using namespace zv::test;

namespace {

Bytes FrtHeader(unsigned id) { return Bytes().u16(id).u16(0).u32(0).u32(0); }

// A string with a 2-byte count and 8-bit characters.
Bytes& Str(Bytes& b, const std::string& s) { return Str8(b, s); }

Bytes TableStyles(const std::u16string& table, const std::u16string& pivot)
{
    return FrtHeader(0x088E).u32(1).u16(static_cast<unsigned>(table.size())).u16(static_cast<unsigned>(pivot.size()))
        .chars16(table).chars16(pivot);
}

Bytes TableStyle(const std::u16string& name, unsigned flags, unsigned elements)
{
    return FrtHeader(0x088F).u16(flags).u32(elements).u16(static_cast<unsigned>(name.size())).chars16(name);
}

Bytes TableStyleElement(unsigned type, unsigned size, unsigned dxf)
{
    return FrtHeader(0x0890).u32(type).u32(size).u32(dxf);
}

// A DXF record with a solid fill of an RGB colour.
Bytes SolidDxf(uint8_t r, uint8_t g, uint8_t b)
{
    Bytes d = FrtHeader(0x088D).u16(0).u16(0).u16(2);
    d.u16(0).u16(5).u8(1);                                            // pattern: solid
    d.u16(1).u16(12).u8(2 << 1).u8(0).u16(0).u8(r).u8(g).u8(b).u8(0xFF);  // foreground: RGB
    return d;
}

struct TColumn {
    unsigned Id;
    std::string Name;
    unsigned Totals = 0;     // ilta
    std::string Label;       // totals row label, when given
    bool WithFormula = false;
};

// A FEAT11 body: the table's range rows top-bottom, columns left-right.
Bytes Feat11(unsigned id, const std::string& name, unsigned top, unsigned bottom, unsigned left, unsigned right,
             unsigned totals, const std::vector<TColumn>& columns, uint32_t flags = 0x2 | 0x40, unsigned isf = 5)
{
    Bytes b = Bytes().u16(0x0872).u16(0).u16(top).u16(bottom).u16(left).u16(right);
    b.u16(isf).u8(0).u32(0).u16(1).u32(0).u16(0);
    b.u16(top).u16(bottom).u16(left).u16(right);
    b.u32(0).u32(id).u32(1).u32(totals).u32(static_cast<uint32_t>(columns.size()) + 1).u32(64).u16(0).u16(0);
    b.u32(flags).u32(0).u32(0).u32(0).u32(0);
    for (int i = 0; i < 16; ++i)
        b.u8(0);
    Str(b, name);
    b.u16(static_cast<unsigned>(columns.size()));
    for (const TColumn& c : columns) {
        uint32_t fieldFlags = 0x1;  // an autofilter, as in a table with one
        if (c.WithFormula)
            fieldFlags |= 0x8;
        if (!c.Label.empty())
            fieldFlags |= 0x400;
        b.u32(c.Id).u32(0).u32(0).u32(c.Totals).u32(0).u32(0xFFFFFFFF).u32(fieldFlags).u32(0).u32(0xFFFFFFFF);
        Str(b, c.Name);
        Str(b, c.Name);
        b.u32(2).u16(0).u16(0xABCD);  // autofilter of 2 bytes
        if (c.WithFormula)
            b.u16(3).raw({0x1E, 0x01, 0x00});
        if (!c.Label.empty())
            Str(b, c.Label);
    }
    return b;
}

Bytes List12Style(unsigned id, unsigned flags, const std::string& style)
{
    Bytes b = FrtHeader(0x0877).u16(1).u32(id).u16(flags);
    return Str(b, style);
}

Bytes List12Name(unsigned id, const std::string& name, const std::string& comment)
{
    Bytes b = FrtHeader(0x0877).u16(2).u32(id);
    Str(b, name);
    return Str(b, comment);
}

const std::vector<TColumn> Columns = {{1, "Item", 0, "", false}, {2, "Amount", 6, "", true}, {3, "Note", 9, "Total", false}};

} // namespace

TEST(BiffTables, TableStylesWithTheirElementsAndDefaults)
{
    TXlsxTableStyleRecordList styles;
    ReadTableStyleRecord(0x0890, TableStyleElement(0, 1, 0).v, styles);  // before any style: dropped
    ReadTableStyleRecord(0x088E, TableStyles(u"Mine", u"PivotStyleLight16").v, styles);
    ReadTableStyleRecord(0x088F, TableStyle(u"Mine", 0x4, 2).v, styles);
    ReadTableStyleRecord(0x0890, TableStyleElement(1, 1, 3).v, styles);
    ReadTableStyleRecord(0x0890, TableStyleElement(5, 2, 0).v, styles);
    ReadTableStyleRecord(0x088F, TableStyle(u"PivotOnly", 0x2, 0).v, styles);
    EXPECT_EQ(styles.DefaultTableStyle, u"Mine");
    EXPECT_EQ(styles.DefaultPivotStyle, u"PivotStyleLight16");
    ASSERT_EQ(styles.Count(), 2);
    const TXlsxTableStyleRecord& mine = *styles.Find(u"MINE");
    EXPECT_TRUE(mine.Table);
    EXPECT_FALSE(mine.Pivot);
    EXPECT_EQ(mine.ElementCount(), 2);
    EXPECT_EQ(mine.GetElement(TseHeaderRow)->DxfIndex, 3);
    EXPECT_EQ(mine.GetElement(TseFirstRowStripe)->Size, 2);
    EXPECT_TRUE(styles.GetItem(1).Pivot);
    EXPECT_FALSE(styles.GetItem(1).Table);

    // A name longer than its record.
    Bytes cut = TableStyle(u"Mine", 0x4, 0);
    cut.v.pop_back();
    EXPECT_THROW(ReadTableStyleRecord(0x088F, cut.v, styles), EZuraVezXlsAdapterException);
}

TEST(BiffTables, FeatureRecordGivesTheTableWithItsColumns)
{
    const Bytes body = Feat11(7, "Sales", 1, 5, 2, 4, 1, Columns);
    std::unique_ptr<TXlsxTable> t = ReadTableFeature(body.v, TGuid{});
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Id, 7);
    EXPECT_EQ(t->Name, u"Sales");
    EXPECT_EQ(t->DisplayName, u"Sales");
    EXPECT_EQ(t->GetRange(), TXlsCellRange::Create(1, 2, 5, 4));
    EXPECT_EQ(t->HeaderRowCount, 1);
    EXPECT_EQ(t->TotalsRowCount, 1);
    EXPECT_TRUE(t->TotalsRowShown);
    ASSERT_TRUE(t->AutoFilter);
    EXPECT_EQ(t->AutoFilter->Range, TXlsCellRange::Create(1, 2, 4, 4));  // without the totals row
    ASSERT_EQ(t->ColumnCount(), 3);
    EXPECT_EQ(t->Column(0).Name, u"Item");
    EXPECT_EQ(t->Column(1).Id, 2);
    EXPECT_EQ(t->Column(1).TotalsRowFunction, TTotalsRowFunction::Sum);
    EXPECT_EQ(t->Column(2).TotalsRowFunction, TTotalsRowFunction::Custom);
    EXPECT_EQ(t->Column(2).TotalsRowLabel, u"Total");

    // A list linked to a server: the columns end at the first, whose data
    // goes on in a layout the reader does not walk.
    Bytes server = Feat11(7, "Sales", 1, 5, 2, 4, 1, Columns);
    server.v[35] = 1;  // source type 1
    std::unique_ptr<TXlsxTable> linked = ReadTableFeature(server.v, TGuid{});
    ASSERT_TRUE(linked);
    ASSERT_EQ(linked->ColumnCount(), 1);
    EXPECT_EQ(linked->Column(0).Name, u"Item");

    // A shared feature of another kind is no table.
    EXPECT_FALSE(ReadTableFeature(Feat11(7, "Sales", 1, 5, 2, 4, 1, Columns, 0x42, 3).v, TGuid{}));
}

TEST(BiffTables, DamagedFeatureRecordsRaise)
{
    const Bytes whole = Feat11(7, "Sales", 1, 5, 2, 4, 1, Columns);
    // Cut anywhere: the fixed part, the name, a column's strings or its blocks.
    for (size_t size : {size_t{10}, size_t{40}, size_t{90}, size_t{110}, size_t{140}, size_t{170}, whole.v.size() - 1}) {
        std::vector<uint8_t> cut(whole.v.begin(), whole.v.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_THROW(ReadTableFeature(cut, TGuid{}), EZuraVezXlsAdapterException) << size;
    }
    // More than one totals row (found by the fuzzer as a count that overflowed the range).
    Bytes totals = Feat11(7, "Sales", 1, 5, 2, 4, 1, Columns);
    totals.v[50] = 0x80;
    EXPECT_THROW(ReadTableFeature(totals.v, TGuid{}), EZuraVezXlsAdapterException);
    // A block size far past the record.
    Bytes huge = Feat11(7, "T", 0, 3, 0, 0, 0, {{1, "A", 0, "", false}});
    huge.v[huge.v.size() - 5] = 0xFF;  // the high byte of the column's autofilter size
    EXPECT_THROW(ReadTableFeature(huge.v, TGuid{}), EZuraVezXlsAdapterException);
}

TEST(BiffTables, WorkbookLoadsTablesStylesAndTheirFormats)
{
    Stream globals;
    globals.rec(0x00E0, XFBody(true)).rec(0x00E0, XFBody(false));
    globals.rec(0x088D, SolidDxf(0xFF, 0, 0)).rec(0x088D, SolidDxf(0, 0, 0xFF));
    globals.rec(0x088E, TableStyles(u"", u"")).rec(0x088F, TableStyle(u"Mine", 0x4, 2));
    globals.rec(0x0890, TableStyleElement(0, 1, 0)).rec(0x0890, TableStyleElement(1, 1, 1));
    Stream first, second;
    first.rec(0x0872, Feat11(1, "Sales", 0, 3, 0, 2, 0, Columns)).rec(0x0877, List12Style(1, 0x4, "Mine"));
    // The second sheet's table repeats the first name ignoring case, and a
    // LIST12 renames another of its tables before the end of the sheet.
    second.rec(0x0872, Feat11(2, "SALES", 0, 3, 0, 2, 0, Columns))
        .rec(0x0872, Feat11(3, "Old", 5, 8, 0, 2, 0, Columns))
        .rec(0x0877, List12Name(3, "Costs", "What it cost"))
        .rec(0x0877, List12Name(99, "Nobody", ""));
    auto book = LoadBiff8Stream(BuildWorkbook(globals, {{"A", 0x10, first}, {"B", 0x10, second}}));
    const TWorkbookGlobals& g = *book->Globals;
    ASSERT_EQ(g.DXFs.Count(), 2);
    const TXlsxTableStyleRecord* mine = g.XlsxTableStyleList.Find(u"Mine");
    ASSERT_TRUE(mine);

    const TSheet& a = *book->Sheets->GetSheet(0);
    const TSheet& b = *book->Sheets->GetSheet(1);
    ASSERT_EQ(a.XlsxTableList.Count(), 1);
    ASSERT_EQ(b.XlsxTableList.Count(), 2);
    ASSERT_TRUE(a.TableFeatureRecords);
    EXPECT_EQ(a.TableFeatureRecords->Count(), 2);  // kept as read
    const TXlsxTable& sales = a.XlsxTableList.GetItem(0);
    ASSERT_TRUE(sales.StyleInfo);
    EXPECT_EQ(sales.StyleInfo->Name, u"Mine");
    EXPECT_TRUE(sales.StyleInfo->ShowRowStripes);
    EXPECT_EQ(b.XlsxTableList.GetItem(0).DisplayName, u"SALES2");
    EXPECT_EQ(b.XlsxTableList.GetItem(1).DisplayName, u"Costs");
    EXPECT_EQ(b.XlsxTableList.GetItem(1).Comment, u"What it cost");
    EXPECT_EQ(g.TableCache.Count(), 3);
    const TXlsxTable* found = nullptr;
    ASSERT_TRUE(g.TableCache.TryGetTable(u"costs", found));
    EXPECT_EQ(found, &b.XlsxTableList.GetItem(1));
    EXPECT_TRUE(GuidEquals(g.TableCache.GetTableSheetGuid(u"Sales"), a.Guid));

    // The style's elements reach the DXF records by position.
    const TExcelColor automatic = TExcelColor::FromAutomatic(TExcelColor::AutoFont);
    const TZvFormat header =
        GetCellTableFormat(sales, *mine, g.DXFs, 0, 1, TZvFormat::CreateStandard(), automatic);
    EXPECT_EQ(header.Fill.FgColor, TExcelColor::FromRgbTint(0, 0, 0xFF, 0));
    const TZvFormat data = GetCellTableFormat(sales, *mine, g.DXFs, 2, 1, TZvFormat::CreateStandard(), automatic);
    EXPECT_EQ(data.Fill.FgColor, TExcelColor::FromRgbTint(0xFF, 0, 0, 0));
}

// A LIST12 finds a table read after an earlier LIST12; of two tables with
// one id, the first takes it.
TEST(BiffTables, List12FindsTablesReadBetweenThem)
{
    Stream s;
    s.rec(0x0872, Feat11(1, "One", 0, 3, 0, 2, 0, Columns)).rec(0x0877, List12Name(1, "First", ""));
    s.rec(0x0872, Feat11(2, "Two", 5, 8, 0, 2, 0, Columns)).rec(0x0872, Feat11(2, "Dup", 10, 13, 0, 2, 0, Columns));
    s.rec(0x0877, List12Name(2, "Second", "")).rec(0x0877, List12Name(3, "Nobody", ""));
    auto book = LoadBiff8Stream(BuildWorkbook(Stream(), {{"A", 0x10, s}}));
    const TXlsxTableList& tables = book->Sheets->GetSheet(0)->XlsxTableList;
    ASSERT_EQ(tables.Count(), 3);
    EXPECT_EQ(tables.GetItem(0).DisplayName, u"First");
    EXPECT_EQ(tables.GetItem(1).DisplayName, u"Second");
    EXPECT_EQ(tables.GetItem(2).DisplayName, u"Dup");
}

TEST(BiffTables, DamagedTableRecordsCostOnlyThemselves)
{
    Bytes cut = Feat11(1, "Sales", 0, 3, 0, 2, 0, Columns);
    cut.v.resize(100);
    Stream sheet;
    sheet.rec(0x0872, cut);
    Stream globals;
    globals.rec(0x00E0, XFBody(true)).rec(0x00E0, XFBody(false));
    {
        // The table goes, reported; the load goes on.
        TReportCollector dropped;
        EXPECT_NO_THROW(LoadBiff8Stream(BuildWorkbook(globals, {{"A", 0x10, sheet}})));
        EXPECT_EQ(dropped.Count(ZuraVezError::RecoveryInvalidValue), 1);
    }

    // A DXF that does not read keeps its place as an empty format, and says so.
    Stream g2 = globals;
    g2.rec(0x088D, FrtHeader(0x088D).u16(0).u16(0).u16(3)).rec(0x088D, SolidDxf(0, 0xFF, 0));
    TReportCollector reports;
    auto book = LoadBiff8Stream(BuildWorkbook(g2, {{"A", 0x10, Stream()}}));
    EXPECT_EQ(reports.Count(ZuraVezError::RecoveryInvalidValue), 1);
    EXPECT_TRUE(reports.Mentions(u"The DXF record 0 does not read and was kept empty"));
    ASSERT_EQ(book->Globals->DXFs.Count(), 2);
    EXPECT_TRUE(book->Globals->DXFs.GetItem(1)->FillOptions.Foreground);
}

// The table-style defaults, styles, DXF records and tables of the corpus
// workbooks, against a bare record walk (tables/biff-table-records.tsv).
TEST(BiffTables, CorpusWorkbooksAgreeWithTheRecordWalk)
{
    std::ifstream in(zvtest::TestData("tables/biff-table-records.tsv"));
    std::string line;
    int files = 0;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        for (size_t start = 0;;) {
            const size_t tab = line.find('\t', start);
            f.push_back(line.substr(start, tab - start));
            if (tab == std::string::npos)
                break;
            start = tab + 1;
        }
        ASSERT_EQ(f.size(), 7u) << line;
        TXlsFile file;
        file.OpenFile(Utf8ToUtf16(zvtest::TestData(f[0])), FileFormatAutomatic);
        const TWorkbookGlobals& g = *file.Workbook().Globals;
        EXPECT_EQ(Utf16ToUtf8(g.XlsxTableStyleList.DefaultTableStyle), f[1]) << f[0];
        EXPECT_EQ(Utf16ToUtf8(g.XlsxTableStyleList.DefaultPivotStyle), f[2]) << f[0];
        std::string styles;
        for (int32_t i = 0; i < g.XlsxTableStyleList.Count(); ++i) {
            const TXlsxTableStyleRecord& s = g.XlsxTableStyleList.GetItem(i);
            styles += (i ? "," : "") + Utf16ToUtf8(s.Name) + ":" + std::to_string((s.Pivot ? 2 : 0) | (s.Table ? 4 : 0)) +
                      ":" + std::to_string(s.ElementCount());
        }
        EXPECT_EQ(styles, f[3]) << f[0];
        EXPECT_EQ(file.GetTableStyleCount(), g.XlsxTableStyleList.Count()) << f[0];
        EXPECT_EQ(std::to_string(g.DXFs.Count()), f[4]) << f[0];
        int32_t tables = 0;
        for (int32_t s = 0; s < file.GetSheetCount(); ++s)
            tables += file.Workbook().Sheets->GetSheet(s)->XlsxTableList.Count();
        EXPECT_EQ(std::to_string(tables), f[5]) << f[0];
        ++files;
    }
    EXPECT_GE(files, 13);
}
