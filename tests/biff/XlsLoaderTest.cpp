#include "biff/BiffByteSource.h"
#include "biff/ChartSeries.h"
#include "biff/KeptRecords.h"
#include "biff/LabelRecords.h"
#include "model/CellList.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "LoaderTestSupport.h"

#include <gtest/gtest.h>

using namespace zv;
using namespace zv::test;

namespace {

// Globals with two style XFs and two cell XFs (file XFs 2 and 3 become the
// model's cell XFs 0 and 1) and a shared-string table.
Stream GlobalsWithXFs(const Stream& sst)
{
    Stream g;
    g.rec(0x00E0, XFBody(true)).rec(0x00E0, XFBody(true)).rec(0x00E0, XFBody(false)).rec(0x00E0, XFBody(false));
    g.bytes(sst.v);
    return g;
}

Stream PlainSst(std::initializer_list<std::string> strings)
{
    Bytes body = Bytes().u32(static_cast<uint32_t>(strings.size())).u32(static_cast<uint32_t>(strings.size()));
    for (const auto& s : strings)
        Str8(body, s);
    Stream st;
    st.rec(0x00FC, body);
    return st;
}

Bytes Formula(unsigned row, unsigned col, std::initializer_list<uint8_t> value, std::initializer_list<uint8_t> tokens)
{
    Bytes b = CellHead(row, col, 3);
    b.raw(value).u16(0).u32(0).u16(static_cast<unsigned>(tokens.size())).raw(tokens);
    return b;
}

const std::initializer_list<uint8_t> kStringResult = {0, 0, 0, 0, 0, 0, 0xFF, 0xFF};

} // namespace

TEST(XlsLoader, EveryKindOfCellIntoTheCellStorage)
{
    // The SST's second string starts 8-bit in the SST record and goes on,
    // 16-bit, in a CONTINUE record.
    Bytes sst1 = Bytes().u32(2).u32(2);
    Str8(sst1, "alpha");
    sst1.u16(6).u8(0).chars8("be");
    Bytes sst2 = Bytes().u8(1).chars16(u"\u03C4\u03B1yz");
    Stream sst;
    sst.rec(0x00FC, sst1).rec(0x003C, sst2);

    Stream cells;
    Bytes number = CellHead(0, 1, 3);
    F64(number, 0.07);
    Bytes whole = CellHead(0, 2, 2);
    F64(whole, 42);
    Bytes label = CellHead(1, 0, 3);
    Str8(label, "label");
    Bytes rstring = CellHead(1, 1, 3);
    Str8(rstring, "rich").u16(1).u16(2).u16(0);
    cells.rec(0x0208, Bytes().u16(0).u16(0).u16(8).u16(0x80FF).u16(0).u16(0).u16(0x0180).u16(3))
        .rec(0x0201, CellHead(0, 0, 3))
        .rec(0x0203, number)
        .rec(0x0203, whole)
        .rec(0x027E, CellHead(0, 3, 3).u32(0x193))
        .rec(0x0205, CellHead(0, 4, 3).u8(1).u8(0))
        .rec(0x0205, CellHead(0, 5, 3).u8(0x07).u8(1))
        .rec(0x00FD, CellHead(0, 6, 3).u32(1))
        .rec(0x00BD, Bytes().u16(2).u16(2).u16(2).u32(0x3FF00000).u16(3).u32(0x0A).u16(3).u32(0x3FF00001).u16(4))
        .rec(0x00BE, Bytes().u16(3).u16(5).u16(3).u16(2).u16(6))
        .rec(0x0204, label)
        .rec(0x00D6, rstring);
    auto book = LoadBiff8Stream(BuildWorkbook(GlobalsWithXFs(sst), {{"Data", 0x10, cells}}));

    ASSERT_EQ(book->Sheets->Count(), 1);
    EXPECT_EQ(book->Globals->GetSheetName(0), u"Data");
    EXPECT_EQ(DescribeAt(*book, 0, 0, 0), "blank");
    EXPECT_EQ(DescribeAt(*book, 0, 0, 1), "n 0.070000");
    EXPECT_EQ(DescribeAt(*book, 0, 0, 2), "n 42.000000");
    EXPECT_EQ(DescribeAt(*book, 0, 0, 3), "n 1.000000");
    EXPECT_EQ(DescribeAt(*book, 0, 0, 4), "b TRUE");
    EXPECT_EQ(DescribeAt(*book, 0, 0, 5), "e 7");
    EXPECT_EQ(DescribeAt(*book, 0, 0, 6), "s be\u03C4\u03B1yz");
    EXPECT_EQ(DescribeAt(*book, 0, 2, 2), "n 1.000000");
    EXPECT_EQ(DescribeAt(*book, 0, 2, 3), "n 2.000000");
    EXPECT_EQ(DescribeAt(*book, 0, 2, 4), "n 0.010000");
    EXPECT_EQ(DescribeAt(*book, 0, 2, 5), "");  // the last-column word is no cell
    EXPECT_EQ(DescribeAt(*book, 0, 3, 5), "blank");
    EXPECT_EQ(DescribeAt(*book, 0, 3, 6), "blank");
    EXPECT_EQ(DescribeAt(*book, 0, 3, 7), "");
    EXPECT_EQ(DescribeAt(*book, 0, 1, 0), "s label");
    EXPECT_EQ(DescribeAt(*book, 0, 1, 1), "s rich");

    // XFs through the map: file XF 2 is cell XF 0, file XF 3 cell XF 1.
    const TCellList& list = *book->Sheets->GetSheet(0)->Cells;
    EXPECT_EQ(list.GetCell(0, 1).GetXF(), 1);
    EXPECT_EQ(list.GetCell(0, 2).GetXF(), 0);
    EXPECT_EQ(list.GetCell(2, 3).GetXF(), 1);
    EXPECT_EQ(list.GetCell(2, 4).GetXF(), 1);

    // A number with an exact RK form is kept inline; 0.07 has none.
    EXPECT_TRUE(list.GetCell(0, 2).IsCompact());
    EXPECT_FALSE(list.GetCell(0, 1).IsCompact());

    // The ROW record: height without bits 14-15, formatted with mapped XF.
    TRowRecord* row = list.GetRowList(0)->GetRowRecord();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->GetHeight(), 255);
    EXPECT_EQ(row->GetXF(), 1);

    // The rich string keeps its run.
    auto* rich = dynamic_cast<TSSTEntry*>(list.GetCell(1, 1).GetRecord());
    ASSERT_TRUE(rich);
    EXPECT_EQ(rich->RunCount(), 1);
}

TEST(XlsLoader, FormulasWithTheirStoredResults)
{
    Stream cells;
    Bytes str = Bytes();
    Str8(str, "text result");
    cells.rec(0x0006, Formula(0, 0, {0, 0, 0, 0, 0, 0, 0x24, 0x40}, {0x1E, 0x0A, 0x00}))  // 10
        .rec(0x0006, Formula(0, 1, kStringResult, {0x1E, 0x01, 0x00}))
        .rec(0x0207, str)
        .rec(0x0006, Formula(0, 2, {1, 0, 1, 0, 0, 0, 0xFF, 0xFF}, {0x1E, 0x01, 0x00}))
        .rec(0x0006, Formula(0, 3, {2, 0, 0x2A, 0, 0, 0, 0xFF, 0xFF}, {0x1E, 0x01, 0x00}))
        // A shared block anchored at (1, 0): SHRFMLA follows its first formula.
        .rec(0x0006, Formula(1, 0, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}, {0x01, 0x01, 0x00, 0x00, 0x00}))
        .rec(0x04BC, Bytes().u16(1).u16(2).u8(0).u8(0).u8(0).u8(2).u16(5).raw({0x4C, 0xFF, 0xFF, 0x01, 0xC0}))
        .rec(0x0006, Formula(2, 0, {0, 0, 0, 0, 0, 0, 0, 0x40}, {0x01, 0x01, 0x00, 0x00, 0x00}))
        // An array formula: ARRAY comes before the formula is stored.
        .rec(0x0006, Formula(4, 0, {0, 0, 0, 0, 0, 0, 0x08, 0x40}, {0x01, 0x04, 0x00, 0x00, 0x00}))
        .rec(0x0221, Bytes().u16(4).u16(5).u8(0).u8(1).u16(0).u32(0).u16(3).raw({0x1E, 0x07, 0x00}));
    auto book = LoadBiff8Stream(BuildWorkbook(GlobalsWithXFs(Stream()), {{"F", 0x10, cells}}));

    EXPECT_EQ(DescribeAt(*book, 0, 0, 0), "f n 10.000000");
    EXPECT_EQ(DescribeAt(*book, 0, 0, 1), "f s text result");
    EXPECT_EQ(DescribeAt(*book, 0, 0, 2), "f b TRUE");
    EXPECT_EQ(DescribeAt(*book, 0, 0, 3), "f e 42");
    EXPECT_EQ(DescribeAt(*book, 0, 1, 0), "f n 1.000000");
    EXPECT_EQ(DescribeAt(*book, 0, 2, 0), "f n 2.000000");

    const TCellList& list = *book->Sheets->GetSheet(0)->Cells;
    auto formula = [&](int r, int c) { return dynamic_cast<TFormulaRecord*>(list.GetCell(r, c).GetRecord()); };
    // Both formulas of the block take the shared body, resolved for their
    // own cell: the cell above and one to the right.
    ASSERT_TRUE(formula(1, 0) && formula(2, 0));
    auto refOf = [&](int r) { return dynamic_cast<const TRefToken*>(formula(r, 0)->GetTokens().GetToken(0)); };
    ASSERT_TRUE(refOf(1) && refOf(2));
    EXPECT_EQ(std::make_pair(refOf(1)->Row, refOf(1)->Col), std::make_pair(0, 1));
    EXPECT_EQ(std::make_pair(refOf(2)->Row, refOf(2)->Col), std::make_pair(1, 1));
    EXPECT_EQ(refOf(1)->GetId(), 0x44);
    ASSERT_TRUE(formula(4, 0));
    ASSERT_TRUE(formula(4, 0)->Array);
    EXPECT_EQ(formula(4, 0)->Array->LastRow, 5);
    EXPECT_EQ(formula(0, 0)->GetTokens().Count(), 1);
}

TEST(XlsLoader, DamagedRecordsRaiseOrAreDroppedWithTheRecordAndItsOffset)
{
    // Each case: the records of a worksheet; the damaged one comes last. A
    // record that breaks the stream's order raises; one whose body does not
    // hold its fields, or a formula's part after no formula (code 0), is
    // dropped with a report.
    struct Case {
        const char* Name;
        Stream Records;
        int Code;
        int Id;
    };
    Bytes str;
    Str8(str, "x");
    Bytes cut;
    cut.u32(1).u32(1).u16(3).u8(0x04).u32(0x80000000).chars8("abc");
    Bytes huge;
    huge.u32(1).u32(1).u16(3).u8(0x04).u32(0x7FFFFFFF).chars8("abc");
    std::vector<Case> cases;
    cases.push_back({"over-long record", Stream().header(0x0203, 8234).bytes(std::vector<uint8_t>(8234)), 4, 0x0203});
    // A BIFF8 OBJ (common-object subrecord first) or a TXO outside a
    // drawing (one lost or missing) costs only itself, as a BIFF5-style OBJ.
    cases.push_back({"OBJ without drawing",
                     Stream().rec(0x005D, Bytes().u16(0x0015).u16(0x0012).u16(8).u16(1).u16(0).u32(0).u32(0).u32(0)
                                              .u16(0).u16(0)),
                     0, 0x005D});
    cases.push_back({"TXO without drawing", Stream().rec(0x01B6, Bytes().u32(0)), 0, 0x01B6});
    cases.push_back({"CHART in a worksheet", Stream().rec(0x1002, Bytes().u32(0).u32(0).u32(0).u32(0)), 4, 0x1002});
    // A formula's later records with no formula before them go alone.
    cases.push_back({"STRING without formula", Stream().rec(0x0207, str), 0, 0x0207});
    cases.push_back({"ARRAY without formula",
                     Stream().rec(0x0221, Bytes().u16(0).u16(0).u8(0).u8(0).u16(0).u32(0).u16(0)), 0, 0x0221});
    cases.push_back({"TABLE without formula", Stream().rec(0x0236, Bytes().u16(0).u16(0).u8(0).u8(0).u16(0).u16(0).u16(0).u16(0).u16(0)), 0, 0x0236});
    cases.push_back({"SHRFMLA after a plain formula",
                     Stream().rec(0x0006, Formula(0, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {0x1E, 0, 0}))
                         .rec(0x04BC, Bytes().u16(0).u16(0).u8(0).u8(0).u8(0).u8(1).u16(0)),
                     0, 0x04BC});
    cases.push_back({"STRING after a cell replaced the formula",
                     Stream().rec(0x0006, Formula(0, 0, kStringResult, {0x1E, 0, 0}))
                         .rec(0x0201, CellHead(0, 0, 2))
                         .rec(0x0207, str),
                     0, 0x0207});
    cases.push_back({"cell column past the sheet", Stream().rec(0x00FD, CellHead(0, 0x4001, 2).u32(0)), 0, 0x00FD});
    // Column IV is the format's last: one BLANK at XFD65536 must not widen the sheet.
    cases.push_back({"BLANK past column IV", Stream().rec(0x0201, CellHead(0xFFFF, 0x3FFF, 15)), 0, 0x0201});
    cases.push_back({"NUMBER in column 257", Stream().rec(0x0203, CellHead(0, 256, 15).u32(0).u32(0)), 0, 0x0203});
    cases.push_back({"NUMBER cut short", Stream().rec(0x0203, CellHead(0, 0, 2).u32(0)), 0, 0x0203});
    cases.push_back({"MULRK column past the sheet", Stream().rec(0x00BD, Bytes().u16(0).u16(0xFF).u16(2).u32(2).u16(2).u32(2).u16(0)), 0, 0x00BD});
    cases.push_back({"LABEL longer than its record", Stream().rec(0x0204, CellHead(0, 0, 2).u16(9).u8(0).chars8("ab")), 0, 0x0204});
    cases.push_back({"FORMULA tokens past the body",
                     Stream().rec(0x0006, CellHead(0, 0, 2).u32(0).u32(0).u16(0).u32(0).u16(40).u8(0x1E)), 0, 0x0006});
    cases.push_back({"FILEPASS without decryption", Stream().rec(0x002F, Bytes().u16(0).u16(0x1234).u16(0x5678)), 54, 0x002F});

    Stream sstCut;
    sstCut.rec(0x00FC, cut);
    Stream sstHuge;
    sstHuge.rec(0x00FC, huge);
    for (auto& c : cases) {
        std::vector<uint8_t> stream = BuildWorkbook(GlobalsWithXFs(PlainSst({"a"})), {{"S", 0x10, c.Records}});
        // The damaged record is the last before the sheet's EOF.
        int64_t offset = static_cast<int64_t>(stream.size()) - 4 - c.Records.size();
        int64_t last = offset;
        for (int64_t at = offset; at < static_cast<int64_t>(stream.size()) - 4;) {
            last = at;
            at += 4 + (stream[at + 2] | (stream[at + 3] << 8));
        }
        SCOPED_TRACE(c.Name);
        // Code 0: a cell that does not read costs only itself.
        if (c.Code == 0)
            ExpectRecordDropped([&] { LoadBiff8Stream(stream); }, c.Id, last);
        else
            ExpectRecordError([&] { LoadBiff8Stream(stream); }, c.Code, c.Id, last);
    }

    // The extension size of a shared string is checked against the bytes of
    // the record before anything is sized from it: the table keeps the
    // strings before it (none), reported.
    for (const Stream* sst : {&sstCut, &sstHuge}) {
        std::vector<uint8_t> stream = BuildWorkbook(*sst, {{"S", 0x10, Stream()}});
        TReportCollector reports;
        auto book = LoadBiff8Stream(stream);
        EXPECT_EQ(book->Globals->SST.IndexCount(), 0);
        EXPECT_TRUE(reports.Mentions(u"The shared-string table at offset 20 does not read to its end"));
    }

    // A LABELSST past the table's strings keeps its cell, empty with its
    // format: reported once however many there are.
    Stream pastTable;
    pastTable.rec(0x00FD, CellHead(0, 0, 3).u32(5)).rec(0x00FD, CellHead(0, 1, 3).u32(1));
    TReportCollector reports;
    auto book = LoadBiff8Stream(BuildWorkbook(GlobalsWithXFs(PlainSst({"a"})), {{"S", 0x10, pastTable}}));
    EXPECT_EQ(reports.Count(ZuraVezError::RecoveryInvalidValue), 1);
    for (int col = 0; col < 2; ++col) {
        EXPECT_EQ(DescribeAt(*book, 0, 0, col), "blank") << col;
        EXPECT_EQ(book->Sheets->GetSheet(0)->Cells->GetCell(0, col).GetXF(), 1) << col;
    }
}

TEST(XlsLoader, StrayBytesAtTheEndOfTheStream)
{
    Stream cells;
    cells.rec(0x027E, CellHead(0, 0, 2).u32(0x06));
    std::vector<uint8_t> stream = BuildWorkbook(GlobalsWithXFs(Stream()), {{"S", 0x10, cells}});
    for (int stray = 1; stray <= 3; ++stray) {
        std::vector<uint8_t> s = stream;
        s.insert(s.end(), static_cast<size_t>(stray), 0x00);
        auto book = LoadBiff8Stream(s);
        EXPECT_EQ(DescribeAt(*book, 0, 0, 0), "n 1.000000") << stray;
    }
}

TEST(XlsLoader, SheetKinds)
{
    // A module sheet keeps everything up to its EOF, nested sections included.
    Stream module;
    module.rec(0x0809, BofBody(0x20)).rec(0x1002, Bytes().u32(0)).rec(0x000A, Bytes()).rec(0x0203, Bytes().u32(9));
    Stream macro;
    macro.rec(0x0061, Bytes().u16(0)).rec(0x027E, CellHead(0, 0, 2).u32(0x0A));
    Stream dialog;
    dialog.rec(0x0081, Bytes().u16(0x0411));
    auto book = LoadBiff8Stream(BuildWorkbook(GlobalsWithXFs(Stream()), {{"Mod", 0x06, module}, {"Mac", 0x40, macro},
                                                              {"Dlg", 0x10, dialog}, {"W", 0x10, Stream()}}));
    ASSERT_EQ(book->Sheets->Count(), 4);
    const TSheet* mod = book->Sheets->GetSheet(0);
    EXPECT_EQ(mod->SheetKind(), 4);
    ASSERT_TRUE(mod->OtherRecords);
    ASSERT_EQ(mod->OtherRecords->Count(), 5);
    EXPECT_EQ(mod->OtherRecords->GetItem(0)->GetId(), 0x0809);
    EXPECT_EQ(mod->OtherRecords->GetItem(4)->GetId(), 0x000A);
    EXPECT_EQ(book->Sheets->GetSheet(1)->SheetKind(), 3);
    EXPECT_TRUE(book->Sheets->GetSheet(1)->GetIntlMacro());
    EXPECT_EQ(DescribeAt(*book, 1, 0, 0), "n 2.000000");
    EXPECT_EQ(book->Sheets->GetSheet(2)->SheetKind(), 2);
    EXPECT_EQ(book->Sheets->GetSheet(3)->SheetKind(), 0);
}

TEST(XlsLoader, EmbeddedChartInsideAWorksheetStaysWithItsDrawing)
{
    Stream cells;
    cells.rec(0x027E, CellHead(0, 0, 2).u32(0x06))
        .rec(0x00EC, Bytes().u32(0xF0000F))
        .rec(0x005D, Bytes().u16(0x15).u16(0x12).u16(5))
        .rec(0x0809, BofBody(0x20))
        .rec(0x1065, Bytes().u16(1))
        .rec(0x0203, CellHead(0, 0, 0).u32(0).u32(0))
        .rec(0x000A, Bytes())
        .rec(0x00EC, Bytes().u32(0))
        .rec(0x01B6, Bytes().u16(0x212).u16(0))
        .rec(0x003C, Bytes().u8(0).chars8("note"))
        .rec(0x027E, CellHead(1, 0, 2).u32(0x0A));
    auto book = LoadBiff8Stream(BuildWorkbook(GlobalsWithXFs(Stream()), {{"S", 0x10, cells}, {"T", 0x10, Stream()}}));
    ASSERT_EQ(book->Sheets->Count(), 2);
    EXPECT_EQ(DescribeAt(*book, 0, 0, 0), "n 1.000000");
    EXPECT_EQ(DescribeAt(*book, 0, 1, 0), "n 2.000000");
    const TSheet* sheet = book->Sheets->GetSheet(0);
    ASSERT_EQ(sheet->Drawing->Count(), 8);
    EXPECT_EQ(sheet->Drawing->GetItem(2)->GetId(), 0x0809);
    EXPECT_EQ(sheet->Drawing->GetItem(5)->GetId(), 0x000A);
    auto* txo = dynamic_cast<TxBaseRecord*>(sheet->Drawing->GetItem(7));
    ASSERT_TRUE(txo);
    EXPECT_TRUE(txo->GetContinue());
}

TEST(XlsLoader, ChartSheetSeriesCells)
{
    Bytes label = CellHead(0, 2, 0);
    Str8(label, "cat");
    Stream chart;
    chart.rec(0x1065, Bytes().u16(2))
        .rec(0x0203, [] { Bytes b = CellHead(0, 1, 0); return F64(b, 3.5); }())
        .rec(0x0204, label)
        .rec(0x1033, Bytes());
    auto book = LoadBiff8Stream(BuildWorkbook(GlobalsWithXFs(Stream()), {{"Chart", 0x20, chart}}));
    auto* sheet = dynamic_cast<TZvChart*>(book->Sheets->GetSheet(0));
    ASSERT_TRUE(sheet);
    // SIINDEX 2 as read, then empty ones of kinds 1 and 3; BEGIN read normally.
    std::vector<int> kinds;
    const TChartSIIndexRecord* two = nullptr;
    bool begin = false;
    for (const auto& r : sheet->ChartRecords) {
        if (auto* s = dynamic_cast<const TChartSIIndexRecord*>(r.get())) {
            kinds.push_back(s->Index);
            if (s->Index == 2)
                two = s;
        } else if (r->GetId() == 0x1033) {
            begin = true;
        }
    }
    EXPECT_EQ(kinds, (std::vector<int>{2, 1, 3}));
    EXPECT_TRUE(begin);
    ASSERT_TRUE(two);
    EXPECT_EQ(Describe(two->Cells->GetCell(0, 1)), "n 3.500000");
    auto* text = dynamic_cast<TLabelRecord*>(two->Cells->GetCell(0, 2).GetRecord());
    ASSERT_TRUE(text);
    EXPECT_EQ(text->Text, u"cat");
    // Not cells of the sheet.
    EXPECT_EQ(DescribeAt(*book, 0, 0, 1), "");

    // In a worksheet SIINDEX is kept as read and the cells after it are the
    // sheet's own.
    Stream worksheet;
    worksheet.rec(0x1065, Bytes().u16(2)).rec(0x027E, CellHead(0, 1, 2).u32(0x06));
    auto plain = LoadBiff8Stream(BuildWorkbook(GlobalsWithXFs(Stream()), {{"W", 0x10, worksheet}}));
    EXPECT_EQ(DescribeAt(*plain, 0, 0, 1), "n 1.000000");
    const TSheet* w = plain->Sheets->GetSheet(0);
    ASSERT_TRUE(w->OtherRecords);
    bool kept = false;
    for (const auto& r : *w->OtherRecords)
        kept = kept || r->GetId() == 0x1065;
    EXPECT_TRUE(kept);
}

TEST(XlsLoader, SeriesDataRangeAndCopies)
{
    TSeriesData data;
    for (int kind : {1, 2, 3})
        data.Add(MakeRecord<TChartSIIndexRecord>(kind));
    data.SIIndexes.GetItem(0)->Cells->AddCell(TCell::CreateCompact(1, 0, 0x06), 2);
    data.EnsureRequired();
    EXPECT_EQ(data.SIIndexes.Count(), 3);
    EXPECT_TRUE(data.Range.Set);
    EXPECT_EQ(data.Range.Bottom, 0);

    TSeriesData unset;
    std::unique_ptr<TSeriesData> copy = unset.Clone(nullptr);
    EXPECT_TRUE(copy->Range.Set);
    std::unique_ptr<TSeriesData> full = data.Clone(nullptr);
    ASSERT_EQ(full->SIIndexes.Count(), 3);
    EXPECT_EQ(Describe(full->SIIndexes.GetItem(0)->Cells->GetCell(2, 1)), "n 1.000000");
    ExpectXlsErr([&] { data.SIIndexes.GetItem(1)->Cells->AddCell(TCell::CreateCompact(0, 0, 0), 70000); }, 37);
}

namespace {

// XOR of every body byte with the low byte of the stream offset: what the
// file holds is decoded by the same operation.
class TXorDecoder final : public IBiffDecoder {
public:
    void Decode(uint8_t* data, size_t count, int64_t streamOffset) override
    {
        for (size_t i = 0; i < count; ++i)
            data[i] ^= static_cast<uint8_t>(0xA5 ^ (streamOffset + static_cast<int64_t>(i)));
    }
};

// Encodes the bodies after the FILEPASS record in place, under the decoding
// rules: BOF and INTERFACEHDR in clear, the first 4 bytes of BOUNDSHEET too.
void Encrypt(std::vector<uint8_t>& s, size_t from)
{
    TXorDecoder x;
    for (size_t at = from; at + 4 <= s.size();) {
        int id = s[at] | (s[at + 1] << 8);
        size_t len = s[at + 2] | (s[at + 3] << 8);
        size_t body = at + 4;
        if (id != 0x0809 && id != 0x00E1 && len > 0) {
            size_t skip = id == 0x0085 ? 4 : 0;
            std::vector<uint8_t> keep(s.begin() + body, s.begin() + body + skip);
            x.Decode(s.data() + body, len, static_cast<int64_t>(body));
            std::copy(keep.begin(), keep.end(), s.begin() + body);
        }
        at = body + len;
    }
}

} // namespace

TEST(XlsLoader, EncryptedWorkbookDecodedAfterFilePass)
{
    Stream g;
    g.rec(0x002F, Bytes().u16(0).u16(1).u16(2));
    g.bytes(GlobalsWithXFs(PlainSst({"secret"})).v);
    Stream cells;
    cells.rec(0x00FD, CellHead(0, 0, 2).u32(0)).rec(0x027E, CellHead(0, 1, 3).u32(0x0A));
    std::vector<uint8_t> stream = BuildWorkbook(g, {{"S", 0x10, cells}});
    Encrypt(stream, 20 + 10);

    std::u16string seen;
    TBiffDecoderFactory decryption = [&seen](const TxBaseRecord& filePass, const std::u16string& password) {
        seen = password;
        EXPECT_EQ(filePass.GetDataSize(), 6);
        return password == u"pw" ? std::unique_ptr<IBiffDecoder>(new TXorDecoder()) : nullptr;
    };
    auto book = LoadBiff8Stream(stream, u"pw", decryption);
    EXPECT_EQ(seen, u"pw");
    EXPECT_EQ(book->Globals->GetSheetName(0), u"S");
    EXPECT_EQ(DescribeAt(*book, 0, 0, 0), "s secret");
    EXPECT_EQ(DescribeAt(*book, 0, 0, 1), "n 2.000000");

    ExpectRecordError([&] { LoadBiff8Stream(stream, u"wrong", decryption); }, 52, 0x002F, 20);
}

TEST(XlsLoader, SharedStringAcrossAnEmptyContinueAndAnOddByte)
{
    // Some writers leave an empty CONTINUE record and a stray odd byte at the
    // end of a 16-bit piece; the characters go on in the next piece.
    Bytes body = Bytes().u32(1).u32(1).u16(5).u8(1).chars16(u"ab");
    Stream sst;
    sst.rec(0x00FC, body)
        .rec(0x003C, Bytes())
        .rec(0x003C, Bytes().u8(1).chars16(u"c").u8(0))
        .rec(0x003C, Bytes().u8(0).chars8("de"))
        .rec(0x003C, Bytes());
    Stream cells;
    cells.rec(0x00FD, CellHead(0, 0, 2).u32(0));
    auto book = LoadBiff8Stream(BuildWorkbook(GlobalsWithXFs(sst), {{"S", 0x10, cells}}));
    EXPECT_EQ(DescribeAt(*book, 0, 0, 0), "s abcde");
}
