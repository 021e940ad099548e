// Damaged workbooks: a damaged record costs only what it holds, and the
// load reports it (or raises the coded error the record calls for); an edit
// that raises leaves the sheet as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "ReportCollector.h"
#include "TestData.h"
#include "WorkbookFixtures.h"
#include "app/WorkbookDump.h"
#include "drawingmodel/chart/ChartTree.h"
#include "drawing/EscherFixture.h"
#include "core/SheetLimits.h"
#include "core/ZuraVezException.h"
#include "formulas/ParsedTokenList.h"
#include "formulas/ParsedTokens.h"
#include "containers/Ole2File.h"
#include "platform/Stream.h"
#include "platform/Utf.h"
#include "drawing/officeart/BlipStore.h"
#include "drawing/officeart/ShapeRecords.h"
#include "workbook/XlsCharts.h"
#include "workbook/XlsFile.h"

namespace zv {
namespace {

using test::TBiff8Book;
using test::TRec;

// The XlsErr code the call raises, -1 for none.
template <class F>
int XlsErrOf(F&& f)
{
    try {
        f();
    } catch (const EZuraVezXlsAdapterException& e) {
        return static_cast<int>(e.ErrorCode());
    }
    return -1;
}

constexpr size_t kStreamPadding = 4096;  // CompoundFile pads each stream to it

// A two-sheet book: "Data" holds 1.5 in A1, "Last" holds 2.5 in B2.
TBiff8Book TwoSheets()
{
    TBiff8Book book = test::SimpleBook({"Data", "Last"});
    test::AddToSheet(book, 0, test::Number(0, 0, 15, 1.5));
    test::AddToSheet(book, 1, test::Number(1, 1, 15, 2.5));
    return book;
}

// The stream ends right after the last sheet's records, without its EOF: a
// filler record before the last one fills it up to the padding, so that no
// zero bytes follow.
std::vector<uint8_t> EndingOn(TBiff8Book book, const TRec& last)
{
    std::vector<TRec>& sheet = book.Sheets.back();
    sheet.pop_back();  // the EOF
    const size_t used = book.Build().size() + 4 + 4 + last.Body.size();
    sheet.push_back({0x1233, std::vector<uint8_t>(kStreamPadding - used, 0x55)});
    sheet.push_back(last);
    std::vector<uint8_t> stream = book.Build();
    EXPECT_EQ(stream.size(), kStreamPadding);
    return stream;
}

// The last sheet without its EOF: the zeros of the padding follow.
std::vector<uint8_t> WithoutEof(TBiff8Book book)
{
    book.Sheets.back().pop_back();
    return book.Build();
}

// HEADERFOOTER of a custom view (its GUID set) that no view has, whose
// even-header count of 9 holds one character.
TRec DamagedViewHeaderFooter()
{
    test::Bytes b;
    b.u16(0x089C).zeros(10);
    for (unsigned i = 1; i <= 16; ++i)
        b.u8(i);
    b.u8(0x01).u8(0).u16(9).u16(0).u16(0).u16(0).u8(0).chars("v");
    return {0x089C, b.v};
}

bool SheetHolds(TXlsFile& file, int32_t sheet, int32_t row, int32_t col, double value)
{
    file.SetActiveSheetIndex(sheet);
    const TCellValue v = file.GetCellValue(row, col);
    return v.IsNumber() && v.AsNumber() == value;
}

TEST(DamagedInput, ARecordCostsOnlyWhatItHolds)
{
    struct TCase {
        const char* Record;
        const char* Damage;
        std::function<std::vector<uint8_t>()> Stream;
        // What the load keeps besides the cells of both sheets.
        std::function<void(TXlsFile&)> Kept;
        int XlsErrCode = 0;  // the load raises it; 0: the load goes on
        int Reports = -1;    // of repaired values, when counted
    };
    const auto cellsOnly = [](TXlsFile&) {};
    // The first sheet with the records before its EOF.
    const auto withSheetRecords = [](std::vector<TRec> records) {
        return [records] {
            TBiff8Book book = TwoSheets();
            for (const TRec& r : records)
                test::AddToSheet(book, 0, r);
            return book.Build();
        };
    };
    const auto windowLine = [](TXlsFile& f, const std::string& holds) {
        const std::string dump = vf::DumpWorkbook(f, {});
        const size_t at = dump.find("window\tData\t");
        ASSERT_NE(at, std::string::npos);
        EXPECT_NE(dump.substr(at, dump.find('\n', at) - at).find(holds), std::string::npos) << holds;
    };
    const auto onData = [](std::function<void(TXlsFile&)> check) {
        return [check](TXlsFile& f) {
            f.SetActiveSheetIndex(1);
            check(f);
        };
    };
    const TRec plain = test::Window2(0x06B6);
    const TCase cases[] = {
        {"sheet stream", "ends on an empty record of no known id, without EOF",
         [] { return EndingOn(TwoSheets(), {0x1234, {}}); }, cellsOnly},
        {"sheet stream", "ends on a NUMBER, zero bytes after it, without EOF", [] { return WithoutEof(TwoSheets()); },
         cellsOnly},
        {"module sheet", "ends on a record of 3 bytes, without EOF",
         [] {
             TBiff8Book book = TwoSheets();
             book.Globals.insert(book.Globals.end() - 1, test::BoundSheet("Module1", 0x0600));
             book.Sheets.push_back({test::Bof(0x0006), test::Eof()});
             return EndingOn(book, {0x1234, {1, 2, 3}});
         },
         [](TXlsFile& f) { EXPECT_GE(f.GetSheetCount(), 2); }},
        {"BOUNDSHEET", "name runs past the body: the sheet loads under a new name",
         [] {
             TBiff8Book book = TwoSheets();
             book.Globals[3].Body.pop_back();
             return book.Build();
         },
         [](TXlsFile& f) {
             EXPECT_EQ(f.GetSheetCount(), 2);
             EXPECT_EQ(f.GetSheetName(2), u"Sheet1");
         }},
        {"BOUNDSHEET", "the name of the sheet before it: the sheet loads under a new name",
         [] {
             TBiff8Book book = TwoSheets();
             book.Globals[3] = test::BoundSheet("Data");
             return book.Build();
         },
         [](TXlsFile& f) {
             EXPECT_EQ(f.GetSheetName(1), u"Data");
             EXPECT_EQ(f.GetSheetName(2), u"Sheet1");
         },
         0, 1},
        {"BOUNDSHEET", "no name, a later sheet named as its new name would be",
         [] {
             TBiff8Book book = TwoSheets();
             book.Globals[2] = test::BoundSheet("");
             book.Globals[3] = test::BoundSheet("Sheet1");
             return book.Build();
         },
         [](TXlsFile& f) {
             EXPECT_EQ(f.GetSheetName(1), u"Sheet2");
             EXPECT_EQ(f.GetSheetName(2), u"Sheet1");
         },
         0, 1},
        {"BOUNDSHEET", "offset of the last sheet past the stream: the sheets load in order",
         [] {
             std::vector<uint8_t> stream = TwoSheets().Build();
             size_t at = 0;
             for (int seen = 0; at + 4 <= stream.size(); at += 4 + (stream[at + 2] | stream[at + 3] << 8))
                 if ((stream[at] | stream[at + 1] << 8) == 0x0085 && ++seen == 2)
                     break;
             stream[at + 4 + 3] = 0x7F;
             return stream;
         },
         [](TXlsFile& f) {
             EXPECT_EQ(f.GetSheetCount(), 2);
             EXPECT_EQ(f.GetSheetName(2), u"Last");
         }},
        {"sheet BOF", "version 0xFFFF: the sheet loads as its BOUNDSHEET gives it",
         [] {
             TBiff8Book book = TwoSheets();
             book.Sheets[1][0].Body[0] = book.Sheets[1][0].Body[1] = 0xFF;
             return book.Build();
         },
         cellsOnly},
        {"sheet BOF", "type 0xFFFF: the sheet loads as its BOUNDSHEET gives it",
         [] {
             TBiff8Book book = TwoSheets();
             book.Sheets[1][0].Body[2] = book.Sheets[1][0].Body[3] = 0xFF;
             return book.Build();
         },
         cellsOnly, 0, 1},
        {"sheet BOF", "missing: the sheet loads from its first record",
         [] {
             TBiff8Book book = TwoSheets();
             book.Sheets[1].erase(book.Sheets[1].begin());
             return book.Build();
         },
         cellsOnly},
        {"HEADERFOOTER", "of a view no view has, texts run past the body",
         [] {
             TBiff8Book book = TwoSheets();
             test::AddToSheet(book, 0, {0x0014, test::Bytes().u16(3).u8(0).chars("odd").v});
             test::AddToSheet(book, 0, DamagedViewHeaderFooter());
             return book.Build();
         },
         [](TXlsFile& f) {
             f.SetActiveSheetIndex(1);
             EXPECT_EQ(f.GetPageHeader(), u"odd");
         }},
        {"AUTOFILTERINFO", "empty body",
         [] {
             TBiff8Book book = TwoSheets();
             test::AddToSheet(book, 0, {0x009D, {}});
             return book.Build();
         },
         cellsOnly},
        {"WRITEPROT", "inside a sheet, with FILESHARING in the globals",
         [] {
             TBiff8Book book = TwoSheets();
             book.Globals.insert(book.Globals.end() - 1, {0x005B, test::Bytes().u16(0).u16(0).u16(0).v});
             test::AddToSheet(book, 0, {0x0086, {}});
             return book.Build();
         },
         [](TXlsFile& f) { EXPECT_FALSE(f.IsWriteReserved()); }},
        {"PANE", "frozen panes split past the last column",
         [] {
             TBiff8Book book = TwoSheets();
             test::AddToSheet(book, 0,
                              {0x023E, test::Bytes().u16(0x06BE).u16(0).u16(0).u16(64).u16(0).u16(0).u16(0).u16(0).u16(0).v});
             test::AddToSheet(book, 0, {0x0041, test::Bytes().u16(20000).u16(3).u16(3).u16(0).u16(0).v});
             return book.Build();
         },
         [](TXlsFile& f) {
             f.SetActiveSheetIndex(1);
             EXPECT_EQ(f.GetFrozenCell(), TCellAddress::Create(1, 1));
         }},
        // Settings out of their range read as the nearest value in it.
        {"SCL", "zoom 65535/1", withSheetRecords({plain, test::Scl(0xFFFF, 1)}),
         onData([](TXlsFile& f) { EXPECT_EQ(f.GetSheetZoom(), 400); }), 0, 1},
        {"SCL", "zoom 1/65535", withSheetRecords({plain, test::Scl(1, 0xFFFF)}),
         onData([](TXlsFile& f) { EXPECT_EQ(f.GetSheetZoom(), 10); }), 0, 1},
        {"WINDOW2", "zooms of both views 0xFFFF",
         withSheetRecords({{0x023E, test::Bytes().u16(0x06B6).u16(0).u16(0).u16(64).u16(0).u16(0xFFFF).u16(0xFFFF)
                                        .u32(0).v}}),
         [&](TXlsFile& f) { windowLine(f, "\tauto\t400\t400\t"); }, 0, 2},
        {"PLV", "zoom 0xFFFF",
         withSheetRecords({plain, {0x088B, test::Bytes().u16(0x088B).u16(0).zeros(8).u16(0xFFFF).u8(1).u8(0).v}}),
         [&](TXlsFile& f) { windowLine(f, "\t400/1\t"); }, 0, 1},
        {"PANE", "active pane 0xFFFF: the pane the splits make active",
         withSheetRecords({test::Window2(0x06BE), {0x0041, test::Bytes().u16(1).u16(1).u16(1).u16(1).u16(0xFFFF).v}}),
         [&](TXlsFile& f) { windowLine(f, "\t1,1,1,1,0"); }, 0, 1},
        {"SELECTION", "pane 255: left out",
         withSheetRecords({plain, {0x001D, test::Bytes().u8(0xFF).u16(3).u16(3).u16(0).u16(1).u16(3).u16(3).u8(3).u8(3)
                                               .v}}),
         onData([](TXlsFile& f) {
             ASSERT_EQ(f.GetSelection().size(), 1u);
             EXPECT_EQ(f.GetSelection()[0].Top, 1);
         }),
         0, 1},
        {"SELECTION", "active cell in column 65535, its range 65535 of 1",
         withSheetRecords({plain, {0x001D, test::Bytes().u8(3).u16(0xFFFF).u16(0xFFFF).u16(0xFFFF).u16(1).u16(3).u16(4)
                                               .u8(2).u8(5).v}}),
         [&](TXlsFile& f) {
             const std::string dump = vf::DumpWorkbook(f, {});
             EXPECT_NE(dump.find("selection\tData\t3\tC4\t0\tC4:F5"), std::string::npos);
         },
         0, 1},
        {"COLINFO", "width 0xFFFF", withSheetRecords({test::ColInfo(1, 2, 0xFFFF, 15)}),
         onData([](TXlsFile& f) { EXPECT_EQ(f.GetColWidthAt(2), 255 * 256); }), 0, 1},
        {"DEFCOLWIDTH", "0xFFFF characters", withSheetRecords({test::Word(0x0055, 0xFFFF)}),
         onData([](TXlsFile& f) { EXPECT_LT(f.GetDefaultColWidth(), 0x20000); }), 0, 1},
        {"STANDARDWIDTH", "0xFFFF", withSheetRecords({test::Word(0x0099, 0xFFFF)}),
         onData([](TXlsFile& f) { EXPECT_EQ(f.GetDefaultColWidth(), 255 * 256); }), 0, 1},
        {"DEFAULTROWHEIGHT", "0xFFFF twips", withSheetRecords({test::DefaultRowHeight(0, 0xFFFF)}),
         onData([](TXlsFile& f) { EXPECT_EQ(f.GetDefaultRowHeight(), MaxRowHeight); }), 0, 1},
        {"PALETTE", "cut after 2 of its 56 colours: the others keep their standard colours",
         [] {
             TBiff8Book book = TwoSheets();
             book.Globals.insert(book.Globals.begin() + 1,
                                 test::TRec{0x0092, test::Bytes().u16(56).u32(0x123456).u32(0x654321).v});
             return book.Build();
         },
         [](TXlsFile& f) {
             EXPECT_EQ(f.GetPaletteColor(1), TUIColor::FromRgb(0x56, 0x34, 0x12));
             EXPECT_EQ(f.GetPaletteColor(2), TUIColor::FromRgb(0x21, 0x43, 0x65));
             EXPECT_EQ(f.GetPaletteColor(3), TUIColor::FromRgb(0xFF, 0x00, 0x00));
         },
         0, 1},
        {"PROTECT", "twice in a sheet, off then on: the later one counts",
         [] {
             TBiff8Book book = TwoSheets();
             test::AddToSheet(book, 0, test::Word(0x0012, 0));
             test::AddToSheet(book, 0, test::Word(0x0012, 1));
             return book.Build();
         },
         [](TXlsFile& f) {
             f.SetActiveSheetIndex(1);
             EXPECT_TRUE(f.GetSheetProtection().Contents);
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Record) + ": " + c.Damage);
        TMemoryStream stream(test::CompoundFile({{u"Workbook", c.Stream()}}));
        TXlsFile file;
        if (c.XlsErrCode != 0) {
            EXPECT_EQ(XlsErrOf([&] { file.OpenFromStream(stream); }), c.XlsErrCode);
            continue;
        }
        test::TReportCollector reports;
        try {
            file.OpenFromStream(stream);
        } catch (const Exception& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        if (c.Reports >= 0) {
            EXPECT_EQ(reports.Count(ZuraVezError::RecoveryInvalidValue), c.Reports);
        }
        EXPECT_TRUE(SheetHolds(file, 1, 1, 1, 1.5));
        EXPECT_TRUE(SheetHolds(file, 2, 2, 2, 2.5));
        c.Kept(file);
    }
}

TRec Cut(TRec record, size_t size)
{
    record.Body.resize(size);
    return record;
}

// A record whose body does not hold its fields (or that names a column past
// IV) costs only itself: it is dropped with a report and the load goes on;
// the records that belong to it right after it go with it.
TEST(DamagedInput, ARecordThatDoesNotReadIsDroppedWithAReport)
{
    struct TCase {
        const char* Record;
        const char* Damage;
        std::vector<TRec> Globals;  // before the globals' EOF
        std::vector<TRec> Sheet;    // before the first sheet's EOF
        std::function<void(TXlsFile&)> Kept;
        int Reports = 1;
    };
    // A5 of the first sheet, after the damaged records.
    const TRec after = test::Number(4, 0, 15, 7.5);
    const auto afterKept = [](TXlsFile& f) { EXPECT_TRUE(SheetHolds(f, 1, 5, 1, 7.5)); };
    const TRec hlink{0x01B8, {1, 2, 3}};
    const TRec tooltip{0x0800, test::Bytes().u16(0x0800).u16(0).u16(0).u16(0).u16(0).chars("t\0").v};
    // 16 style formats, then cell formats 16 and 17.
    const auto withXFs = [](std::vector<TRec> records) {
        for (unsigned i = 0; i < 18; ++i)
            records.insert(records.begin() + i,
                           {0x00E0, test::Bytes().u16(0).u16(i == 17 ? 14 : 0).u16(i < 16 ? 0xFFF5 : 0x0001).zeros(14).v});
        return records;
    };
    const auto labelSst = [](unsigned row, unsigned col, uint32_t index) {
        return TRec{0x00FD, test::Bytes().u16(row).u16(col).u16(17).u32(index).v};
    };
    const TCase cases[] = {
        {"NUMBER", "cut to 7 bytes", {}, {Cut(test::Number(2, 0, 15, 3.0), 7), after}, afterKept},
        {"LABEL", "column past IV", {}, {test::Label(2, 0x8000, 15, "lost"), after}, afterKept},
        {"FORMULA", "cut short, with its STRING after it",
         {},
         {test::Number(1, 1, 15, 9.0), Cut(test::Formula(2, 0, 15, test::MarkedResult(0, 0)), 10),
          {0x0207, test::Bytes().u16(1).u8(0).chars("x").v}, after},
         [&](TXlsFile& f) {
             afterKept(f);
             EXPECT_TRUE(f.GetCellValue(3, 1).IsEmpty());
         }},
        {"WINDOW2", "cut to 7 bytes", {}, {Cut(test::Window2(0x06B6), 7), after}, afterKept},
        {"SHRFMLA", "lost: a later cell of its block names it",
         {},
         {{0x0006, test::Bytes().u16(3).u16(0).u16(15).append(test::NumberResult(5.0)).u16(0x0008).u32(0).u16(5).u8(0x01)
                       .u16(2).u16(0).v},
          after},
         [&](TXlsFile& f) {
             afterKept(f);
             EXPECT_TRUE(f.GetCellValue(4, 1).IsFormula());
         }},
        {"SELECTION", "cut to 5 bytes", {}, {{0x001D, {3, 0, 0, 0, 0}}, after}, afterKept},
        {"COLINFO", "cut to 5 bytes", {}, {Cut(test::ColInfo(1, 2, 3000, 15), 5), after}, afterKept},
        {"HLINK", "cut short, with its HLINKTOOLTIP after it", {}, {hlink, tooltip, after},
         [&](TXlsFile& f) {
             afterKept(f);
             EXPECT_EQ(f.GetHyperlinkCount(), 0);
         }},
        {"NOTE", "column past IV", {}, {{0x001C, test::Bytes().u16(1).u16(0x8000).u16(0).u16(1).u16(0).v}, after},
         afterKept},
        {"THEME", "its package cut short",
         {{0x0896, test::Bytes().u16(0x0896).zeros(10).u32(124226).chars("PK\x03\x04").zeros(20).v}},
         {after},
         afterKept},
        {"OBJ and TXO", "after no drawing record (one lost): one report for both",
         {},
         {{0x005D, test::Bytes().u16(0x15).u16(0x12).u16(0x06).u16(1).zeros(14).u32(0).v},
          {0x01B6, test::Bytes().u16(0x0212).u16(0).zeros(6).u16(0).u16(0).u16(0).u16(0).v}, after},
         afterKept},
        {"SST", "cut inside its third string: the two before it kept",
         {{0x00FC, test::Bytes().u32(3).u32(3).u16(3).u8(0).chars("one").u16(3).u8(0).chars("two").u16(5).u8(0)
                       .chars("thr").v}},
         {labelSst(2, 0, 0), labelSst(2, 1, 1), after},
         [&](TXlsFile& f) {
             afterKept(f);
             EXPECT_EQ(f.GetCellValue(3, 1).ToString().Value(), u"one");
             EXPECT_EQ(f.GetCellValue(3, 2).ToString().Value(), u"two");
         }},
        {"SST", "cut to 4 bytes, with cells naming its strings: one report for each",
         {{0x00FC, test::Bytes().u32(3).v}},
         {labelSst(2, 0, 0), labelSst(2, 1, 1), after},
         [&](TXlsFile& f) {
             afterKept(f);
             EXPECT_EQ(f.ColCountInRow(1, 3), 2);
         },
         2},
        {"LABELSST", "index past the strings, in three cells: one report, each cell empty with its format",
         withXFs({{0x00FC, test::Bytes().u32(1).u32(1).u16(3).u8(0).chars("one").v}}),
         {labelSst(2, 0, 1), labelSst(2, 1, 0xFFFF), labelSst(2, 2, 0xFFFFFFFF), after},
         [&](TXlsFile& f) {
             afterKept(f);
             ASSERT_EQ(f.ColCountInRow(1, 3), 3);
             for (int32_t i = 1; i <= 3; ++i) {
                 int32_t xf = -1;
                 EXPECT_TRUE(f.GetCellValueIndexed(1, 3, i, xf).IsEmpty()) << i;
                 EXPECT_EQ(xf, 1) << i;  // file XF 17, the second cell format
             }
         }},
        {"LABELSST", "in a workbook without SST", {}, {labelSst(2, 0, 0), after},
         [&](TXlsFile& f) {
             afterKept(f);
             EXPECT_EQ(f.ColCountInRow(1, 3), 1);
         }},
        {"WINDOW2", "first column 0xFFFF: the view stops at the sheet's edge",
         {},
         {{0x023E, test::Bytes().u16(0x06B6).u16(0).u16(0xFFFF).u16(64).u16(0).u16(0).u16(0).u32(0).v}, after},
         [&](TXlsFile& f) {
             afterKept(f);
             f.SetActiveSheetIndex(1);
             EXPECT_EQ(f.GetScrollPosition(3).Col(), MaxColumn() + 1);
         },
         0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Record) + ": " + c.Damage);
        TBiff8Book book = TwoSheets();
        book.Globals.insert(book.Globals.end() - 1, c.Globals.begin(), c.Globals.end());
        for (const TRec& r : c.Sheet)
            test::AddToSheet(book, 0, r);
        TMemoryStream stream(test::CompoundFile({{u"Workbook", book.Build()}}));
        test::TReportCollector reports;
        TXlsFile file;
        try {
            file.OpenFromStream(stream);
        } catch (const Exception& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        EXPECT_TRUE(SheetHolds(file, 1, 1, 1, 1.5));
        EXPECT_TRUE(SheetHolds(file, 2, 2, 2, 2.5));
        EXPECT_EQ(reports.Count(ZuraVezError::RecoveryInvalidValue), c.Reports);
        c.Kept(file);
    }
}

// A drawing of one text box (anchored on B2:D6) whose client data waits
// for the OBJ after it, and with text for the TXO after that.
std::vector<uint8_t> OneShapeDrawing(bool withText)
{
    test::Bytes anchor, sp;
    for (unsigned w : {0u, 1u, 0u, 1u, 0u, 3u, 0u, 5u, 0u})
        anchor.u16(w);
    sp.u32(1025).u32(0xA00);
    const auto shape =
        withText ? test::EscherBox(0xF004, {test::EscherRecord(0xCA2, 0xF00A, sp.v), test::EscherRecord(0, 0xF010, anchor.v),
                                            test::EscherRecord(0, 0xF011, {}), test::EscherRecord(0, 0xF00D, {})})
                 : test::EscherBox(0xF004, {test::EscherRecord(0xCA2, 0xF00A, sp.v), test::EscherRecord(0, 0xF010, anchor.v),
                                            test::EscherRecord(0, 0xF011, {})});
    return test::EscherBox(0xF002, {test::EscherBox(0xF003, {shape})});
}

// OBJ of a text box (6), object id 1.
TRec TextBoxObj()
{
    return {0x005D, test::Bytes().u16(0x15).u16(0x12).u16(0x06).u16(1).zeros(14).u32(0).v};
}

// What a drawing that does not read as a whole keeps: its shapes, with a
// report for each part that went.
TEST(DamagedInput, ADrawingRecordCostsOnlyWhatItHolds)
{
    struct TCase {
        const char* Damage;
        test::TBiff8Book Book;
        int32_t Objects;
        int Reports;
    };
    // The shape's client data, then a text box's TXO of 5 characters whose
    // CONTINUE records are missing: an empty text.
    const std::vector<uint8_t> bareTxo = test::Bytes().u16(0x0212).u16(0).zeros(6).u16(5).u16(16).u16(0).u16(0).v;
    const TCase cases[] = {
        {"none", test::DrawingBook(OneShapeDrawing(false), {TextBoxObj()}), 1, 0},
        {"TXO with text and no CONTINUE records",
         test::DrawingBook(OneShapeDrawing(true), {TextBoxObj(), {0x01B6, bareTxo}}), 1, 0},
        {"OBJ record missing", test::DrawingBook(OneShapeDrawing(false), {}), 1, 1},
        {"a second drawing record after the complete drawing",
         test::DrawingBook(OneShapeDrawing(false), {TextBoxObj(), {0x00EC, OneShapeDrawing(false)}}), 1, 1},
        {"OBJ cut inside its common subrecord",
         test::DrawingBook(OneShapeDrawing(false), {Cut(TextBoxObj(), 10)}), 1, 1},
        {"OBJ cut inside a subrecord after the common one",
         test::DrawingBook(OneShapeDrawing(false),
                           {{0x005D, test::Bytes().u16(0x15).u16(0x12).u16(0x06).u16(1).zeros(14).u16(0x0C).u16(20)
                                         .zeros(6).v}}),
         1, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Damage);
        test::TReportCollector reports;
        TMemoryStream stream(test::CompoundFile({{u"Workbook", c.Book.Build()}}));
        TXlsFile file;
        file.OpenFromStream(stream);
        EXPECT_EQ(file.GetObjectCount(), c.Objects);
        EXPECT_EQ(reports.Count(ZuraVezError::RecoveryInvalidDrawing), c.Reports);
    }
}

// The records of a BIFF8 stream: where each starts, its id and its size.
struct TStreamRecord {
    size_t Pos;
    uint16_t Id;
    uint16_t Size;
};

std::vector<TStreamRecord> StreamRecords(const std::vector<uint8_t>& s)
{
    std::vector<TStreamRecord> records;
    for (size_t p = 0; p + 4 <= s.size();) {
        const TStreamRecord r{p, static_cast<uint16_t>(s[p] | s[p + 1] << 8),
                              static_cast<uint16_t>(s[p + 2] | s[p + 3] << 8)};
        if (r.Id == 0 || p + 4 + r.Size > s.size())
            break;
        records.push_back(r);
        p += 4 + r.Size;
    }
    return records;
}

// The workbook stream with the CONTINUE records after the last TXO of the
// named sheet removed, the sheets' offsets moved to match.
std::vector<uint8_t> WithoutLastTxoText(std::vector<uint8_t> s, const std::string& sheetName)
{
    const std::vector<TStreamRecord> records = StreamRecords(s);
    size_t sheetStart = 0;
    for (const TStreamRecord& r : records) {
        if (r.Id == 0x000A)
            break;
        const size_t body = r.Pos + 4;
        if (r.Id == 0x0085 && s[body + 6] == sheetName.size() &&
            std::string(s.begin() + body + 8, s.begin() + body + 8 + sheetName.size()) == sheetName)
            sheetStart = s[body] | s[body + 1] << 8 | s[body + 2] << 16 | static_cast<size_t>(s[body + 3]) << 24;
    }
    EXPECT_NE(sheetStart, 0u);
    size_t txo = records.size();
    for (size_t i = 0; i < records.size() && (records[i].Pos < sheetStart || records[i].Id != 0x000A); ++i)
        if (records[i].Pos >= sheetStart && records[i].Id == 0x01B6)
            txo = i;
    EXPECT_LT(txo, records.size());
    size_t end = txo + 1;
    while (end < records.size() && records[end].Id == 0x003C)
        ++end;
    EXPECT_GT(end, txo + 1);
    const size_t from = records[txo + 1].Pos, to = records[end].Pos, cut = to - from;
    for (const TStreamRecord& r : records) {
        if (r.Id == 0x000A)
            break;
        if (r.Id != 0x0085)
            continue;
        uint8_t* offset = &s[r.Pos + 4];
        size_t at = offset[0] | offset[1] << 8 | offset[2] << 16 | static_cast<size_t>(offset[3]) << 24;
        if (at > from)
            at -= cut;
        for (int i = 0; i < 4; ++i)
            offset[i] = static_cast<uint8_t>(at >> (8 * i));
    }
    s.erase(s.begin() + from, s.begin() + to);
    return s;
}

// The workbook stream with the nth record of the id changed (drop: left
// out; a BOF with its substream through its EOF when wholeSubstream), the
// sheets' offsets moved to match.
std::vector<uint8_t> WithRecordChanged(const std::vector<uint8_t>& s, uint16_t id, bool drop,
                                       const std::function<void(std::vector<uint8_t>&)>& change, int nth = 1,
                                       bool wholeSubstream = false)
{
    // Every record, those of id 0 too (BIFF2-4 DIMENSIONS in older sheets).
    std::vector<TStreamRecord> records;
    size_t end = 0;
    while (end + 4 <= s.size()) {
        const TStreamRecord r{end, static_cast<uint16_t>(s[end] | s[end + 1] << 8),
                              static_cast<uint16_t>(s[end + 2] | s[end + 3] << 8)};
        if (end + 4 + r.Size > s.size())
            break;
        records.push_back(r);
        end += 4 + r.Size;
    }
    std::vector<uint8_t> out;
    std::vector<std::pair<size_t, size_t>> moved;  // old offset, new offset
    std::vector<size_t> sheetOffsets;
    bool done = false;
    int seen = 0;
    int substream = 0;  // the depth of the substream being left out
    for (const TStreamRecord& r : records) {
        moved.emplace_back(r.Pos, out.size());
        std::vector<uint8_t> body(s.begin() + r.Pos + 4, s.begin() + r.Pos + 4 + r.Size);
        if (substream > 0) {
            substream += r.Id == 0x0809 ? 1 : r.Id == 0x000A ? -1 : 0;
            continue;
        }
        if (!done && r.Id == id && ++seen == nth) {
            done = true;
            substream = wholeSubstream && id == 0x0809 ? 1 : 0;
            if (drop)
                continue;
            change(body);
        } else if (r.Id == 0x0085) {
            sheetOffsets.push_back(out.size() + 4);
        }
        const std::vector<uint8_t> rec = test::Records({{r.Id, body}});
        out.insert(out.end(), rec.begin(), rec.end());
    }
    EXPECT_TRUE(done);
    out.insert(out.end(), s.begin() + static_cast<std::ptrdiff_t>(end), s.end());
    for (size_t at : sheetOffsets) {
        const size_t old = out[at] | out[at + 1] << 8 | out[at + 2] << 16 | static_cast<size_t>(out[at + 3]) << 24;
        for (const auto& [from, to] : moved)
            if (from == old)
                for (int i = 0; i < 4; ++i)
                    out[at + i] = static_cast<uint8_t>(to >> (8 * i));
    }
    return out;
}

// Damage found by loading damaged copies of the corpus files: each costs only
// the record (with what belongs to it), is reported, and the workbook keeps
// its sheets.
TEST(DamagedInput, ACorpusRecordCostsOnlyItself)
{
    struct TCase {
        const char* File;
        uint16_t Id;
        const char* Damage;
        bool Drop;
        std::function<void(std::vector<uint8_t>&)> Change;
        int Nth = 1;  // of the records of the id
    };
    const auto cutTo = [](size_t n) { return [n](std::vector<uint8_t>& b) { b.resize(n); }; };
    const auto word = [](size_t at, unsigned value) {
        return [at, value](std::vector<uint8_t>& b) {
            b[at] = static_cast<uint8_t>(value);
            b[at + 1] = static_cast<uint8_t>(value >> 8);
        };
    };
    const TCase cases[] = {
        {"biff8/sheetjs__comments_stress_test.xls", 0x087D, "XFEXT cut to 22 bytes", false, cutTo(22)},
        {"biff8/sheetjs__comments_stress_test.xls", 0x0031, "FONT cut to 0 bytes", false, cutTo(0)},
        {"biff8/sheetjs__comments_stress_test.xls", 0x00E0, "XF cut to 10 bytes", false, cutTo(10)},
        {"biff5/sheetjs__comments_stress_test.xls", 0x001C, "NOTE column 0xFFFF", false, word(2, 0xFFFF)},
        {"biff5/sheetjs__comments_stress_test.xls", 0x0031, "FONT cut to 3 bytes", false, cutTo(3)},
        {"biff2-4/poi__testEXCEL_4.xls", 0x0231, "FONT cut to 3 bytes", false, cutTo(3)},
        {"biff8/sheetjs__comments_stress_test.xls", 0x000A, "the globals' EOF left out", true, {}},
        {"biff5/sheetjs__comments_stress_test.xls", 0x000A, "the globals' EOF left out", true, {}},
        {"biff5/sheetjs__pivot_table_test.xls", 0x1051, "BRAI of an embedded chart cut to 13 bytes", false,
         cutTo(13)},
        // Records named by their position keep it with a placeholder.
        {"biff2-4/poi__testEXCEL_3.xls", 0x001E, "BIFF3 FORMAT cut to 4 bytes", false, cutTo(4)},
        {"biff2-4/poi__testEXCEL_4.xls", 0x041E, "BIFF4 FORMAT count 0xFFFF", false, word(2, 0xFFFF)},
        {"biff5/sheetjs__number_format.xls", 0x041E, "BIFF5 FORMAT cut to 13 bytes", false, cutTo(13)},
        {"biff2-4/poi__testEXCEL_3.xls", 0x0218, "BIFF3 NAME cut to 6 bytes", false, cutTo(6)},
        {"biff2-4/poi__testEXCEL_4.xls", 0x0218, "BIFF4 NAME formula length 0xFFFF", false, word(4, 0xFFFF)},
        {"biff5/sheetjs__numfmt_1_russian.xls", 0x0018, "BIFF5 NAME formula length 0xFFFF", false, word(4, 0xFFFF)},
        {"biff5/calamine__misc_biff5_parsing.xls", 0x0017, "BIFF5 EXTERNSHEET cut to 4 bytes", false, cutTo(4)},
        {"biff8/xlrd__namesdemo.xls", 0x0017, "EXTERNSHEET cut to 19 bytes", false, cutTo(19)},
        {"biff8/xlrd__namesdemo.xls", 0x01AE, "SUPBOOK cut to 2 bytes", false, cutTo(2)},
        {"biff8/poi__15228.xls", 0x0023, "EXTERNNAME cut to 9 bytes", false, cutTo(9)},
        {"biff8/sheetjs__comments_stress_test.xls", 0x00E0, "XF fill pattern 39, a gradient without its stops", false,
         [](std::vector<uint8_t>& b) { b[17] = static_cast<uint8_t>(39 << 2 | (b[17] & 3)); }},
        {"biff5/sheetjs__comments_stress_test.xls", 0x00E0, "BIFF5 XF fill pattern 39", false,
         [](std::vector<uint8_t>& b) { b[10] = static_cast<uint8_t>((b[10] & 0xC0) | 39); }},
        // A chart sheet's cached series values: a cell that does not read goes alone.
        {"biff8/poi__34775.xls", 0x0204, "a chart sheet's series LABEL cut to 0 bytes", false, cutTo(0)},
        {"biff8/poi__12843-1.xls", 0x0204, "a chart sheet's series LABEL in column 0x7FFF", false, word(2, 0x7FFF)},
        {"biff8/poi__12843-1.xls", 0x1002, "a chart sheet's CHART left out", true, {}},
        // Its series cells then follow the chart's DIMENSIONS: still the chart's.
        {"biff8/poi__34775.xls", 0x1065, "an embedded chart's first SIINDEX left out", true, {}},
        // Settings of a fixed size read as 0 when cut: said.
        {"biff8/poi__15228.xls", 0x0055, "DEFCOLWIDTH cut to 1 byte", false, cutTo(1)},
        {"biff8/poi__15228.xls", 0x000D, "CALCMODE cut to 0 bytes", false, cutTo(0)},
        {"biff5/sheetjs__comments_stress_test.xls", 0x0026, "BIFF5 LEFTMARGIN cut to 4 bytes", false, cutTo(4)},
        {"biff2-4/edr__as3xls_BIFF2.xls", 0x0027, "BIFF2 RIGHTMARGIN cut to 7 bytes", false, cutTo(7)},
        {"biff2-4/poi__testEXCEL_3.xls", 0x0055, "BIFF3 DEFCOLWIDTH cut to 0 bytes", false, cutTo(0)},
        {"biff8/poi__29982.xls", 0x00A1, "SETUP cut to 17 bytes", false, cutTo(17)},
        {"biff8/poi__47847.xls", 0x0868, "FEAT of a protected range cut to 0 bytes", false, cutTo(0)},
        {"biff5/sheetjs__comments_stress_test.xls", 0x00A1, "BIFF5 SETUP cut to 0 bytes", false, cutTo(0)},
        // Records that belong to a lost one go, said.
        {"biff8/phpss__30template.xls", 0x01B8, "HLINK left out, its HLINKTOOLTIP after it", true, {}},
        {"biff8/poi__29982.xls", 0x01B0, "CONDFMT left out, its CF records after it", true, {}},
        {"biff8/phpss__30template.xls", 0x001C, "NOTE cut inside its author", false, cutTo(13)},
        // The older formats convert tokens as they read them: tokens of no
        // known kind cost the name its formula, the shared formula itself.
        {"biff2-4/poi__testEXCEL_3.xls", 0x0218, "BIFF3 NAME tokens of no known kind", false, word(10, 0xFFFF)},
        {"biff2-4/poi__testEXCEL_4.xls", 0x0218, "BIFF4 NAME tokens of no known kind", false, word(6, 0x8000), 2},
        {"biff5/edr__as3xls_BIFF5.xls", 0x04BC, "BIFF5 SHRFMLA tokens of no known kind", false, word(10, 0xFFFF)},
        {"biff8/sheetjs__comments_stress_test.xls", 0x04BC, "SHRFMLA tokens of no known kind", false, word(10, 0xFFFF)},
        // A formula left out: its text result or shared formula goes too.
        {"biff2-4/sheetjs__CRLFX5_2.XLS", 0x0006, "BIFF2 FORMULA left out, its STRING after it", true, {}},
        {"biff2-4/sheetjs__CRLFX5_3.XLS", 0x0206, "BIFF3 FORMULA left out, its STRING after it", true, {}},
        {"biff2-4/sheetjs__CRLFR9_4.XLS", 0x0406, "BIFF4 FORMULA left out, its STRING after it", true, {}},
        {"biff5/sheetjs__number_format.xls", 0x0006, "BIFF5 FORMULA left out, its STRING after it", true, {}},
        {"biff5/edr__as3xls_BIFF5.xls", 0x0006, "BIFF5 FORMULA left out between two SHRFMLA", true, {}, 4},
        {"biff8/sheetjs__1904.xls", 0x0006, "FORMULA left out, its STRING after it", true, {}},
        {"biff8/poi__MatrixFormulaEvalTestData.xls", 0x0006, "FORMULA left out, its ARRAY after it", true, {}},
        {"biff8/sheetjs__comments_stress_test.xls", 0x0006, "FORMULA left out, its SHRFMLA after it", true, {}, 9},
        {"biff5/sheetjs__number_format.xls", 0x0809, "BIFF5 sheet BOF of type 0xFFFF", false, word(2, 0xFFFF), 2},
        {"biff5/sheetjs__comments_stress_test.xls", 0x001C, "BIFF5 NOTE cut inside its text", false, cutTo(18)},
        // Text then reads in the code page before it.
        {"biff5/sheetjs__comments_stress_test.xls", 0x0042, "BIFF5 CODEPAGE cut to 1 byte", false, cutTo(1)},
        {"biff5/sheetjs__comments_stress_test.xls", 0x0042, "BIFF5 CODEPAGE 0x7FFF, a page of no known kind", false,
         word(0, 0x7FFF)},
        {"biff2-4/poi__testEXCEL_4.xls", 0x0042, "BIFF4 CODEPAGE cut to 0 bytes", false, cutTo(0)},
        // A workbook stream starts with its globals, whatever its first BOF
        // says or whether it is there.
        {"biff8/sheetjs__1904.xls", 0x0809, "the globals' BOF of type 0xFFFF", false, word(2, 0xFFFF)},
        {"biff5/poi__testEXCEL_95.xls", 0x0809, "BIFF5 globals' BOF of type 0x7FFF", false, word(2, 0x7FFF)},
        {"biff8/sheetjs__1904.xls", 0x0809, "the globals' BOF left out", true, {}},
        {"biff5/poi__testEXCEL_95.xls", 0x0809, "BIFF5 globals' BOF left out", true, {}},
        {"biff8/sheetjs__1904.xls", 0x0809, "the globals' BOF cut to 4 bytes", false, cutTo(4)},
        {"biff5/poi__testEXCEL_95.xls", 0x0809, "BIFF5 globals' BOF cut to 2 bytes", false, cutTo(2)},
        {"biff8/sheetjs__1904.xls", 0x0896, "THEME cut to 0 bytes", false, cutTo(0)},
        {"biff8/sheetjs__comments_stress_test.xls", 0x0031, "FONT cut inside its name", false, cutTo(15)},
        {"biff8/phpss__30template.xls", 0x007D, "COLINFO first column 0xFFFF", false, word(0, 0xFFFF), 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.File) + ": " + c.Damage);
        TMemoryStream source(zvtest::ReadTestData(c.File));
        TXlsFile original;
        original.OpenFromStream(source);
        std::vector<uint8_t> bytes = zvtest::ReadTestData(c.File);
        std::unique_ptr<TMemoryStream> stream;
        if (bytes.size() >= 8 && bytes[0] == 0xD0 && bytes[1] == 0xCF) {
            TMemoryStream file(bytes);
            TOle2File ole(file);
            const bool biff8 = ole.SelectStream(u"Workbook", true);
            if (!biff8) {
                ASSERT_TRUE(ole.SelectStream(u"Book", true));
            }
            stream = std::make_unique<TMemoryStream>(test::CompoundFile(
                {{biff8 ? u"Workbook" : u"Book", WithRecordChanged(ole.ReadSelectedStream(), c.Id, c.Drop, c.Change, c.Nth)}}));
        } else {
            stream = std::make_unique<TMemoryStream>(WithRecordChanged(bytes, c.Id, c.Drop, c.Change, c.Nth));
        }
        test::TReportCollector reports;
        TXlsFile file;
        try {
            file.OpenFromStream(*stream);
        } catch (const Exception& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        EXPECT_GE(static_cast<int>(reports.Reports.size()), 1);
        ASSERT_EQ(file.GetSheetCount(), original.GetSheetCount());
        for (int32_t i = 1; i <= file.GetSheetCount(); ++i) {
            EXPECT_EQ(file.GetSheetName(i), original.GetSheetName(i));
            EXPECT_EQ(file.GetSheetRowCount(i), original.GetSheetRowCount(i)) << i;
        }
        // Past a number format that does not read, every cell format keeps
        // its number format, or reads General where the placeholder stands:
        // none takes a neighbour's.
        const bool formatRow = c.Id == 0x001E || c.Id == 0x041E;
        ASSERT_TRUE(!formatRow || file.GetCellFormatCount() == original.GetCellFormatCount());
        for (int32_t xf = 0; formatRow && xf < file.GetCellFormatCount(); ++xf) {
            const std::u16string format = file.GetCellXFFormatString(xf);
            if (format != u"General" && !format.empty()) {
                EXPECT_EQ(format, original.GetCellXFFormatString(xf)) << xf;
            }
        }
        // Every defined name still answers.
        for (int32_t i = 1; i <= file.GetNamedRangeCount(); ++i)
            EXPECT_NO_THROW(file.GetNamedRange(i)) << i;
    }
}

// Every cell of every sheet as its text, sheet by sheet.
std::u16string AllCellTexts(TXlsFile& file)
{
    std::u16string cells;
    for (int32_t sheet = 1; sheet <= file.GetSheetCount(); ++sheet) {
        file.SetActiveSheetIndex(sheet);
        cells += file.GetSheetName(sheet) + u":";
        for (int32_t row = 1; row <= file.GetSheetRowCount(sheet); ++row)
            for (int32_t i = 1; i <= file.ColCountInRow(sheet, row); ++i) {
                const int32_t col = file.ColFromIndex(sheet, row, i);
                cells += Utf8ToUtf16(std::to_string(row) + "," + std::to_string(col) + "=") +
                         file.GetCellText(row, col).ToString() + u";";
            }
        cells += u"\n";
    }
    return cells;
}

// A BIFF2-5 stream that ends early keeps every record before its end: cut
// inside its last record before the EOF, or without its last EOF, the
// stream ending there, on an empty record of no known id or on zeros (the
// padding of a stream cut short, reported as the cut is).
TEST(DamagedInput, AnOlderStreamThatEndsEarlyKeepsWhatCameBefore)
{
    struct TCase {
        const char* Damage;
        // The stream given the offset of its last EOF and of the record
        // before it.
        std::function<std::vector<uint8_t>(std::vector<uint8_t>, size_t, size_t)> Stream;
        // Bare, and in a compound file, which pads the stream with zeros:
        // there a stream without its EOF reads as one cut short.
        int Reports;
        int ReportsPadded;
    };
    const TCase cases[] = {
        {"cut inside the last record before the EOF",
         [](std::vector<uint8_t> s, size_t eof, size_t last) {
             s.resize(last + 4 + (eof - last - 4) / 2);
             return s;
         },
         1, 1},
        {"the last EOF left out",
         [](std::vector<uint8_t> s, size_t eof, size_t) {
             s.resize(eof);
             return s;
         },
         0, 1},
        {"ending on an empty record of no known id",
         [](std::vector<uint8_t> s, size_t eof, size_t) {
             s.resize(eof);
             s.insert(s.end(), {0x34, 0x12, 0, 0});
             return s;
         },
         0, 1},
        // Zeros to the end are the padding of a stream cut short.
        {"the last EOF left out, zeros after it",
         [](std::vector<uint8_t> s, size_t eof, size_t) {
             s.resize(eof);
             s.resize(eof + 22, 0);
             return s;
         },
         1, 1},
    };
    for (const char* name : {"biff2-4/edr__as3xls_BIFF2.xls", "biff2-4/poi__testEXCEL_3.xls",
                             "biff2-4/poi__testEXCEL_4.xls", "biff5/poi__testEXCEL_95.xls"}) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> bytes = zvtest::ReadTestData(name);
        const bool compound = bytes.size() >= 8 && bytes[0] == 0xD0 && bytes[1] == 0xCF;
        if (compound) {
            TMemoryStream file(bytes);
            TOle2File ole(file);
            ASSERT_TRUE(ole.SelectStream(u"Book", true));
            bytes = ole.ReadSelectedStream();
        }
        size_t eof = 0, last = 0;
        for (size_t at = 0; at + 4 <= bytes.size(); at += 4 + (bytes[at + 2] | bytes[at + 3] << 8)) {
            if ((bytes[at] | bytes[at + 1] << 8) == 0x000A) {
                eof = at;
            } else {
                last = at;
            }
        }
        ASSERT_LT(last, eof);
        const auto open = [compound](TXlsFile& file, std::vector<uint8_t> stream) {
            TMemoryStream in(compound ? test::CompoundFile({{u"Book", std::move(stream)}}) : std::move(stream));
            file.OpenFromStream(in);
        };
        TXlsFile original;
        open(original, bytes);
        for (const TCase& c : cases) {
            SCOPED_TRACE(c.Damage);
            test::TReportCollector reports;
            TXlsFile file;
            try {
                open(file, c.Stream(bytes, eof, last));
            } catch (const Exception& e) {
                ADD_FAILURE() << e.what();
                continue;
            }
            const std::string said = reports.Said();
            EXPECT_EQ(static_cast<int>(reports.Reports.size()), compound ? c.ReportsPadded : c.Reports) << said;
            EXPECT_EQ(AllCellTexts(file), AllCellTexts(original));
        }
    }
}

// A compound file whose one stream keeps its exact size: a stream cut short
// is not padded out with zeros. Streams of 4096 bytes or more only. The
// directory gives the size declared, the stream's own by default.
std::vector<uint8_t> CompoundFileOfExactStream(const std::u16string& name, const std::vector<uint8_t>& stream,
                                               size_t declared = 0)
{
    if (declared == 0)
        declared = stream.size();
    std::vector<uint8_t> file = test::CompoundFile({{name, stream}});
    EXPECT_GE(stream.size(), 4096u);
    std::vector<uint8_t> entry;
    for (char16_t c : name) {
        entry.push_back(static_cast<uint8_t>(c));
        entry.push_back(static_cast<uint8_t>(c >> 8));
    }
    const auto at = std::search(file.begin() + 512, file.end(), entry.begin(), entry.end());
    EXPECT_NE(at, file.end());
    if (at == file.end())
        return file;
    const size_t sizeAt = static_cast<size_t>(at - file.begin()) + 120;
    for (int i = 0; i < 4; ++i)
        file[sizeAt + i] = static_cast<uint8_t>(declared >> (8 * i));
    return file;
}

// A BIFF8 stream, plain or encrypted, cut inside a record keeps every
// record before the cut and says where it ends; cut inside the globals,
// the sheets they name stay, empty past the cut. The same holds where the
// compound file pads the cut stream with zeros to its sector's end, the
// directory giving the padded size or the size before the cut.
TEST(DamagedInput, ABiff8StreamCutInsideARecordKeepsWhatCameBefore)
{
    enum TPadding { Exact, PaddedSize, SizeBeforeCut };
    struct TFile {
        const char* Name;
        std::u16string Password;
    };
    for (const TFile& f : {TFile{"biff8/poi__44593.xls", u""}, TFile{"biff8/sheetjs__merge_cells.xls", u""},
                           TFile{"biff8/phpss__30template.xls", u""},
                           TFile{"encrypted/poi__password.xls", u"password"},
                           TFile{"encrypted/msoffcrypto__rc4cryptoapi_password.xls", u"Password1234_"},
                           TFile{"encrypted/msoffcrypto__xor_password_123456789012345.xls", u"123456789012345"}}) {
        SCOPED_TRACE(f.Name);
        std::vector<uint8_t> bytes = zvtest::ReadTestData(f.Name);
        {
            TMemoryStream file(bytes);
            TOle2File ole(file);
            ASSERT_TRUE(ole.SelectStream(u"Workbook", true));
            bytes = ole.ReadSelectedStream();
        }
        // Record headers stay in clear in an encrypted stream.
        std::vector<size_t> starts;
        size_t globalsEof = 0;
        for (size_t at = 0; at + 4 <= bytes.size(); at += 4 + (bytes[at + 2] | bytes[at + 3] << 8)) {
            if (globalsEof == 0 && (bytes[at] | bytes[at + 1] << 8) == 0x000A)
                globalsEof = at;
            starts.push_back(at);
        }
        ASSERT_GT(starts.size(), 4u);
        ASSERT_GT(globalsEof, 0u);
        const auto open = [&f, &bytes](TXlsFile& file, std::vector<uint8_t> stream, TPadding padding = Exact) {
            if (padding != Exact)
                stream.resize((stream.size() + 511) / 512 * 512, 0);
            TMemoryStream in(
                CompoundFileOfExactStream(u"Workbook", stream, padding == SizeBeforeCut ? bytes.size() : 0));
            file.Protection.OpenPassword = f.Password;
            file.OpenFromStream(in);
        };
        TXlsFile original;
        open(original, bytes);
        const size_t lastRecord = starts[starts.size() - 2];
        const size_t globalsLast = std::find(starts.begin(), starts.end(), globalsEof)[-1];
        // And the last CONTINUE of the globals: the record it continues goes.
        size_t globalsContinue = 0;
        for (size_t i = 1; i < starts.size() && starts[i] < globalsEof; ++i)
            if ((bytes[starts[i]] | bytes[starts[i] + 1] << 8) == 0x003C)
                globalsContinue = starts[i];
        for (const size_t record : {lastRecord, globalsLast, globalsContinue}) {
            for (const TPadding padding : {Exact, PaddedSize, SizeBeforeCut}) {
                if (record == 0)
                    continue;
                const bool inGlobals = record < globalsEof;
                SCOPED_TRACE(inGlobals ? "cut inside the globals at " + std::to_string(record) : "cut inside the last sheet's last record");
                SCOPED_TRACE(padding);
                const size_t size = bytes[record + 2] | bytes[record + 3] << 8;
                ASSERT_GE(size, 2u);
                std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(record + 4 + size / 2));
                if (cut.size() < 4096)
                    continue;
                test::TReportCollector reports;
                TXlsFile file;
                try {
                    open(file, cut, padding);
                } catch (const Exception& e) {
                    ADD_FAILURE() << e.what();
                    continue;
                }
                const std::string said = reports.Said();
                // Zeros after the cut: the section ends where they start,
                // unless the cut record runs past them too. A size before
                // the cut is also said of the stream, when its sectors hold
                // less.
                const size_t padded = (cut.size() + 511) / 512 * 512;
                const size_t read = padding == SizeBeforeCut ? std::min(padded, bytes.size()) : padded;
                const size_t containerReports = padding == SizeBeforeCut && padded < bytes.size() ? 1 : 0;
                const char* cutSaid = padding != Exact && read >= record + 4 + size ? "The file holds only zeros from offset"
                                                                                     : "The file ends inside the record";
                ASSERT_GT(reports.Reports.size(), containerReports) << said;
                EXPECT_EQ(Utf16ToUtf8(reports.Reports[containerReports].second).rfind(cutSaid, 0), 0u) << said;
                ASSERT_EQ(file.GetSheetCount(), original.GetSheetCount()) << said;
                if (!inGlobals) {
                    EXPECT_EQ(reports.Reports.size(), 1u + containerReports) << said;
                    EXPECT_EQ(AllCellTexts(file), AllCellTexts(original));
                    continue;
                }
                for (int32_t sheet = 1; sheet <= file.GetSheetCount(); ++sheet) {
                    EXPECT_EQ(file.GetSheetName(sheet), original.GetSheetName(sheet));
                    EXPECT_EQ(file.GetSheetRowCount(sheet), 0) << sheet;
                }
            }
        }
    }
}

// A compound file's entry or sector chain damaged for a stream other than
// the workbook costs that stream alone, reported: here the summary property
// set (author), beside the document summary set (company) and the cells.
TEST(DamagedInput, ADamagedEntryOfAnotherStreamCostsOnlyThatStream)
{
    const std::vector<uint8_t> original = zvtest::ReadTestData("biff8/poi__29982.xls");
    const auto entryOf = [&original](const std::u16string& name) {
        std::vector<uint8_t> text;
        for (char16_t c : name) {
            text.push_back(static_cast<uint8_t>(c));
            text.push_back(static_cast<uint8_t>(c >> 8));
        }
        const auto at = std::search(original.begin(), original.end(), text.begin(), text.end());
        EXPECT_NE(at, original.end());
        return static_cast<size_t>(at - original.begin());
    };
    const size_t root = entryOf(u"Root Entry");
    const size_t summary = entryOf(u"\x05SummaryInformation");
    const auto u32At = [](const std::vector<uint8_t>& b, size_t at) {
        return static_cast<uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24);
    };
    const auto setU32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    };
    // The FAT entry of a sector: this file's FAT is one sector, the first
    // the header lists.
    const auto fatEntry = [&](uint32_t sector) { return 512 + size_t{u32At(original, 76)} * 512 + sector * 4; };
    const uint32_t first = u32At(original, summary + 116);
    ASSERT_GE(u32At(original, summary + 120), 4096u);  // in regular sectors
    struct TCase {
        const char* Damage;
        std::function<void(std::vector<uint8_t>&)> Apply;
        // The set still reads: its chain holds it whole.
        bool AuthorKept = false;
    };
    const TCase cases[] = {
        {"its first sector past the file's end", [&](std::vector<uint8_t>& b) { setU32(b, summary + 116, 0x00FFFFFF); }},
        {"its size past the file's end", [&](std::vector<uint8_t>& b) { setU32(b, summary + 120, 0x7FFFFFFF); }, true},
        {"its chain looping", [&](std::vector<uint8_t>& b) { setU32(b, fatEntry(first + 2), first); }},
        {"its chain running past the file's end",
         [&](std::vector<uint8_t>& b) { setU32(b, fatEntry(first + 2), 0x00FFFFFF); }},
        {"its chain ending early", [&](std::vector<uint8_t>& b) { setU32(b, fatEntry(first + 2), 0xFFFFFFFE); }, true},
        {"its entry of no known type", [&](std::vector<uint8_t>& b) { b[summary + 66] = 7; }},
        {"its name length past the name field", [&](std::vector<uint8_t>& b) { b[summary + 64] = 200; }},
        // The tree then reaches it twice: nothing is lost, and it is said.
        {"the document summary set linking back to it",
         [&](std::vector<uint8_t>& b) {
             setU32(b, entryOf(u"\x05" u"DocumentSummaryInformation") + 68, static_cast<uint32_t>((summary - root) / 128));
         },
         true},
    };
    TXlsFile undamaged;
    {
        TMemoryStream in(original);
        undamaged.OpenFromStream(in);
    }
    ASSERT_EQ(undamaged.GetDocumentProperty(4), u"Vladimir Michels");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Damage);
        std::vector<uint8_t> bytes = original;
        c.Apply(bytes);
        test::TReportCollector reports;
        TXlsFile file;
        try {
            TMemoryStream in(bytes);
            file.OpenFromStream(in);
        } catch (const Exception& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        try {
            EXPECT_EQ(file.GetDocumentProperty(4), c.AuthorKept ? u"Vladimir Michels" : u"");
            EXPECT_EQ(file.GetDocumentProperty(65550), u"Tech Solutions");
        } catch (const Exception& e) {
            ADD_FAILURE() << e.what();
        }
        const std::string said = reports.Said();
        EXPECT_TRUE(reports.Mentions(u"SummaryInformation") || reports.Mentions(u"directory tree is damaged")) << said;
        EXPECT_EQ(AllCellTexts(file), AllCellTexts(undamaged));
    }
}

// The workbook stream of a corpus file with the nth record of the id
// changed, in a compound file of its own.
std::unique_ptr<TMemoryStream> CorpusWithRecordChanged(const char* name, uint16_t id, bool drop,
                                                       const std::function<void(std::vector<uint8_t>&)>& change,
                                                       int nth = 1, bool wholeSubstream = false)
{
    const std::vector<uint8_t> bytes = zvtest::ReadTestData(name);
    // BIFF2-4 files are often a bare stream.
    if (bytes.size() < 8 || bytes[0] != 0xD0 || bytes[1] != 0xCF)
        return std::make_unique<TMemoryStream>(WithRecordChanged(bytes, id, drop, change, nth, wholeSubstream));
    TMemoryStream file(bytes);
    TOle2File ole(file);
    const bool biff8 = ole.SelectStream(u"Workbook", true);
    if (!biff8) {
        EXPECT_TRUE(ole.SelectStream(u"Book", true));
    }
    return std::make_unique<TMemoryStream>(test::CompoundFile(
        {{biff8 ? u"Workbook" : u"Book", WithRecordChanged(ole.ReadSelectedStream(), id, drop, change, nth, wholeSubstream)}}));
}

// A shared formula left out costs each formula of its block its formula,
// keeping its result, and is reported once for the block.
TEST(DamagedInput, ALostSharedFormulaIsReportedOnce)
{
    for (const char* name : {"biff8/sheetjs__comments_stress_test.xls", "biff5/sheetjs__comments_stress_test.xls"}) {
        SCOPED_TRACE(name);
        TMemoryStream source(zvtest::ReadTestData(name));
        TXlsFile original;
        original.OpenFromStream(source);
        std::unique_ptr<TMemoryStream> stream = CorpusWithRecordChanged(name, 0x04BC, true, {});
        test::TReportCollector reports;
        TXlsFile file;
        file.OpenFromStream(*stream);
        const std::string said = reports.Said();
        ASSERT_EQ(reports.Reports.size(), 1u) << said;
        EXPECT_NE(said.find("uses the shared formula of"), std::string::npos) << said;
        EXPECT_EQ(AllCellTexts(file), AllCellTexts(original));
    }
}

// A font whose height lies outside 1 to 409 points keeps its place and
// everything else it holds; the height is taken to the nearest end, and
// the load says so. Every loader of the binary formats alike.
TEST(DamagedInput, AFontHeightOutOfRangeIsTakenToTheNearestEnd)
{
    struct TCase {
        const char* File;
        uint16_t Id;
        unsigned Height;  // twips
        int32_t Read;
        int Reports;
    };
    const TCase cases[] = {
        {"biff8/sheetjs__comments_stress_test.xls", 0x0031, 0x7FFF, 8180, 1},
        {"biff8/sheetjs__comments_stress_test.xls", 0x0031, 8181, 8180, 1},
        {"biff8/sheetjs__comments_stress_test.xls", 0x0031, 8180, 8180, 0},
        {"biff8/sheetjs__comments_stress_test.xls", 0x0031, 0, 20, 1},
        {"biff8/sheetjs__comments_stress_test.xls", 0x0031, 19, 20, 1},
        {"biff5/sheetjs__comments_stress_test.xls", 0x0031, 0x7FFF, 8180, 1},
        {"biff2-4/poi__testEXCEL_4.xls", 0x0231, 0, 20, 1},
        {"biff2-4/edr__as3xls_BIFF2.xls", 0x0031, 0xFFFF, 8180, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.File) + " " + std::to_string(c.Height));
        TXlsFile original;
        original.Open(Utf8ToUtf16(zvtest::TestData(c.File)));
        const std::unique_ptr<TMemoryStream> stream = CorpusWithRecordChanged(c.File, c.Id, false, [&](std::vector<uint8_t>& b) {
            b[0] = static_cast<uint8_t>(c.Height);
            b[1] = static_cast<uint8_t>(c.Height >> 8);
        });
        test::TReportCollector reports;
        TXlsFile file;
        file.OpenFromStream(*stream);
        EXPECT_EQ(reports.Count(ZuraVezError::RecoveryInvalidValue), c.Reports);
        EXPECT_EQ(static_cast<int>(reports.Reports.size()), c.Reports);
        TZvFont expected = original.GetFont(0);
        expected.Size = c.Read;
        EXPECT_TRUE(file.GetFont(0).Equal(expected)) << file.GetFont(0).Size;
        ASSERT_EQ(file.GetFontCount(), original.GetFontCount());
        for (int32_t i = 1; i < original.GetFontCount(); ++i)
            EXPECT_TRUE(i == 4 || file.GetFont(i).Equal(original.GetFont(i))) << i;  // 4 names font 0
    }
}

// A NOTE record lost: its comment goes, and the box no note names says so
// when the comments are first read. The undamaged file says nothing.
TEST(DamagedInput, ACommentBoxThatNoNoteNamesIsReported)
{
    const char* name = "biff8/sheetjs__comments_stress_test.xls";
    const auto comments = [](TXlsFile& file) {
        int32_t count = 0;
        for (int32_t sheet = 1; sheet <= file.GetSheetCount(); ++sheet) {
            file.SetActiveSheetIndex(sheet);
            for (int32_t row = 1; row <= file.GetCommentRowCount(); ++row)
                count += file.GetRowCommentCount(row);
        }
        return count;
    };
    TXlsFile original;
    int32_t before = 0;
    {
        test::TReportCollector reports;
        original.Open(Utf8ToUtf16(zvtest::TestData(name)));
        before = comments(original);
        EXPECT_TRUE(reports.Reports.empty());
    }
    const std::unique_ptr<TMemoryStream> stream = CorpusWithRecordChanged(name, 0x001C, true, {});
    test::TReportCollector reports;
    TXlsFile file;
    file.OpenFromStream(*stream);
    EXPECT_EQ(comments(file), before - 1);
    EXPECT_EQ(reports.Count(ZuraVezError::RecoveryInvalidDrawing), 1);
    EXPECT_TRUE(reports.Mentions(u"holds 1 comment box(es) that no NOTE record names"));
}

// Every cell of the sheet equals the other workbook's; counts them.
void ExpectSameCells(const TXlsFile& file, const TXlsFile& original, int32_t sheet, int32_t& cells)
{
    ASSERT_EQ(file.GetSheetRowCount(sheet), original.GetSheetRowCount(sheet));
    for (int32_t row = 1; row <= original.GetSheetRowCount(sheet); ++row) {
        ASSERT_EQ(file.ColCountInRow(sheet, row), original.ColCountInRow(sheet, row)) << row;
        for (int32_t i = 1; i <= original.ColCountInRow(sheet, row); ++i, ++cells) {
            int32_t xf = 0, originalXf = 0;
            EXPECT_EQ(file.ColFromIndex(sheet, row, i), original.ColFromIndex(sheet, row, i));
            EXPECT_TRUE(file.GetCellValueIndexed(sheet, row, i, xf) ==
                        original.GetCellValueIndexed(sheet, row, i, originalXf))
                << row << ":" << i;
            EXPECT_EQ(xf, originalXf) << row << ":" << i;
        }
    }
}

// A BOUNDSHEET that does not read, or is missing, costs only the sheet's
// name: the sheet loads from its BOF under a new one, in its place, and
// the load says so.
// The workbook stream of a corpus file, and its name in the compound file.
std::vector<uint8_t> CorpusWorkbookStream(const char* name, std::u16string& streamName)
{
    TMemoryStream file(zvtest::ReadTestData(name));
    TOle2File ole(file);
    streamName = ole.SelectStream(u"Workbook", true) ? u"Workbook" : u"Book";
    EXPECT_TRUE(ole.SelectStream(streamName, true));
    return ole.ReadSelectedStream();
}

// The dump's lines but those of the sections given.
std::vector<std::string> DumpLinesBut(const std::string& dump, const std::vector<std::string>& sections)
{
    std::vector<std::string> lines;
    for (size_t at = 0; at < dump.size();) {
        const size_t end = std::min(dump.find('\n', at), dump.size());
        const std::string line = dump.substr(at, end - at);
        if (std::none_of(sections.begin(), sections.end(),
                         [&](const std::string& s) { return line.rfind(s + "\t", 0) == 0; }))
            lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

// A drawing record whose type is damaged is read as what its place and
// layout make it (containers by their first child, atoms by their version
// and size): the workbook reads as it did, with one report for the drawing.
// Where they do not tell, the record is kept as read and that is said; a
// lost drawing group costs the pictures their images, a TXO that does not
// read its text box's text, said too.
TEST(DamagedInput, AnOfficeArtRecordOfADamagedTypeKeepsItsShape)
{
    struct TCase {
        const char* File;
        uint16_t Carrier;  // MSODRAWING or MSODRAWINGGROUP
        int Nth;
        uint16_t Type;  // of the OfficeArt record damaged, its first in the carrier
        const char* Damage;
        size_t Field;  // 0 the record's version and instance, 2 its type
        unsigned Value;
        bool Whole;  // the workbook reads as it did
        const char16_t* Report;
        bool Drop = false;  // the carrier left out instead
        std::function<void(std::vector<uint8_t>&)> Change = {};  // or changed so
        int Reports = 1;  // with those the undamaged workbook gives
    };
    const char* const comments = "biff8/sheetjs__comments_stress_test.xls";
    const char* const picture = "biff8/calamine__picture.xls";
    const char16_t* const recovered = u"of a damaged type was read as what its place and layout make it";
    const char16_t* const cut = u"of a damaged length was cut where";
    const char16_t* const sized = u"of a damaged length was read at its fixed size";
    const char16_t* const grown = u"of a damaged length was too short for its records";
    const char* const shared = "biff8/edr__Test_git_issue321.xls";
    const char16_t* const blip = u"picture record(s) of the drawing group stated a damaged length";
    // Sets the length of the OfficeArt header at the offset of the carrier.
    const auto length = [](size_t at, uint32_t value) {
        return [at, value](std::vector<uint8_t>& b) {
            for (size_t i = 0; i < 4; ++i)
                b[at + 4 + i] = static_cast<uint8_t>(value >> (8 * i));
        };
    };
    const uint32_t huge = 0x7FFFFFFF;
    const TCase cases[] = {
        {comments, 0x00EC, 3, 0xF004, "shape container's type", 2, 0xFFFF, true, recovered},
        {comments, 0x00EC, 3, 0xF004, "shape container with an atom's version", 0, 0x8000, true, recovered},
        {comments, 0x00EC, 3, 0xF00A, "shape atom's type", 2, 0xFFFF, true, recovered},
        {comments, 0x00EC, 3, 0xF00A, "shape atom with a container's version", 0, 0x0CAF, true, recovered},
        {comments, 0x00EC, 3, 0xF00B, "options with a container's version", 0, 0x00AF, true, recovered},
        // Options that do not read cost their shape its options alone.
        {comments, 0x00EC, 3, 0xF00B, "options' entry count past the record", 0, 0x0FF3, false,
         u"1 shape option table(s) do not read"},
        {comments, 0x00EC, 3, 0xF00B, "options' type", 2, 0xFFFF, true, recovered},
        {comments, 0x00EC, 3, 0xF010, "client anchor's type", 2, 0x8000, true, recovered},
        {comments, 0x00EC, 3, 0xF011, "client data's type", 2, 0xFFFF, true, recovered},
        {comments, 0x00EC, 4, 0xF00D, "client text box's type", 2, 0xFFFF, true, recovered},
        {comments, 0x00EC, 1, 0xF003, "shape group container's type", 2, 0xFFFF, true, recovered},
        {comments, 0x00EC, 1, 0xF002, "drawing container's type", 2, 0x7FFF, true, recovered},
        {picture, 0x00EB, 1, 0xF001, "blip store's type", 2, 0xFFFF, true, recovered},
        {picture, 0x00EB, 1, 0xF007, "blip store entry's type", 2, 0xFFFF, true, recovered},
        {picture, 0x00EB, 1, 0xF006, "drawing group header's type", 2, 0x8000, true, recovered},
        {picture, 0x00EB, 1, 0xF000, "drawing group container's type", 2, 0xFFFF, true, recovered},
        // The shape container's first record is damaged too: nothing tells
        // what it was.
        {comments, 0x00EC, 3, 0xF00A, "shape container's and shape atom's types", 0xF004, 0xFFFF, false,
         u"of an unknown type stands where the drawing holds only known records"},
        // Its text and runs stay behind in CONTINUE records: no drawing data.
        {comments, 0x01B6, 1, 0, "a comment's TXO left out", 0, 0, false,
         u"A text box whose TXO record is missing was kept without it", true},
        // One that does not read costs its text alone.
        {comments, 0x01B6, 1, 0, "a comment's TXO cut to 9 bytes", 0, 0, false, u"A TXO record does not read", false,
         [](std::vector<uint8_t>& b) { b.resize(9); }},
        {comments, 0x01B6, 1, 0, "a comment's TXO text length 0xFFFF", 0, 0, false, u"A TXO record does not read",
         false, [](std::vector<uint8_t>& b) { b[10] = b[11] = 0xFF; }},
        // The pictures keep their shapes, without their images.
        {"biff8/poi__SimpleWithImages-mac.xls", 0x00EB, 1, 0, "drawing group left out", 0, 0, false,
         u"picture(s) whose image the drawing group lacks", true},
        // A length running past its container: an atom of fixed size takes
        // its size, another record ends with its container, the drawing's
        // container where the sheet's carriers end.
        {comments, 0x00EC, 3, 0, "shape atom's length negative", 0, 0, true, cut, false, length(8, 0x80000000)},
        {comments, 0x00EC, 3, 0, "options' length negative", 0, 0, true, cut, false, length(24, 0xFFFFFFFF)},
        {shared, 0x00EB, 1, 0, "blip store entry's length negative", 0, 0, true, cut, false, length(1624, 0xFFFF0000)},
        {comments, 0x00EC, 3, 0, "shape atom's length", 0, 0, true, cut, false,
         [](std::vector<uint8_t>& b) { b[12] = b[13] = b[14] = 0xFF, b[15] = 0x7F; }},
        {comments, 0x00EC, 3, 0, "options' length", 0, 0, true, cut, false,
         [](std::vector<uint8_t>& b) { b[28] = b[29] = b[30] = 0xFF, b[31] = 0x7F; }},
        {comments, 0x00EC, 1, 0, "drawing container's length negative", 0, 0, true, cut, false, length(0, 0x80000000)},
        {shared, 0x00EB, 1, 0, "drawing group container's length negative", 0, 0, true, cut, false,
         length(0, 0xFFFFFFFF)},
        {comments, 0x00EC, 1, 0, "drawing container's length", 0, 0, true, cut, false,
         [](std::vector<uint8_t>& b) { b[4] = b[5] = b[6] = 0xFF, b[7] = 0x7F; }},
        // A shape container's length running on into the shapes after it:
        // it ends where the next shape begins, and they read as before.
        {comments, 0x00EC, 1, 0, "patriarch's shape container's length", 0, 0, true, cut, false, length(32, huge)},
        {comments, 0x00EC, 1, 0, "first shape container's length", 0, 0, true, cut, false, length(80, huge)},
        {comments, 0x00EC, 3, 0, "shape container's length", 0, 0, true, cut, false, length(0, huge)},
        {comments, 0x00EC, 3, 0, "shape container's length, inside the group", 0, 0, true, cut, false,
         length(0, 126 + 300)},
        {comments, 0x00EC, 19, 0, "last shape container's length", 0, 0, true, cut, false, length(0, huge)},
        // An atom of fixed size whose length says less takes its size when
        // a record follows there.
        {comments, 0x00EC, 1, 0, "drawing header's length", 0, 0, true, sized, false, length(8, 0)},
        {comments, 0x00EC, 1, 0, "group atom's length", 0, 0, true, sized, false, length(40, 8)},
        {comments, 0x00EC, 3, 0, "shape atom's length too small", 0, 0, true, sized, false, length(8, 4)},
        {comments, 0x00EC, 3, 0, "options' length too small", 0, 0, true, sized, false, length(24, 30)},
        {comments, 0x00EC, 3, 0, "client anchor's length too small", 0, 0, true, sized, false, length(92, 2)},
        // One whose length says more, inside its container, where a record
        // follows at its size and none where its length ends: read at its
        // size, the records after it keep theirs.
        {comments, 0x00EB, 1, 0, "drawing group header's length too large", 0, 0, true, sized, false, length(8, 80)},
        {comments, 0x00EC, 1, 0, "drawing header's length too large", 0, 0, true, sized, false, length(8, 20)},
        {comments, 0x00EC, 1, 0, "group atom's length too large", 0, 0, true, sized, false, length(40, 20)},
        {comments, 0x00EC, 3, 0, "shape atom's length too large", 0, 0, true, sized, false, length(8, 24)},
        {comments, 0x00EC, 3, 0, "options' length too large", 0, 0, true, sized, false, length(24, 70)},
        {comments, 0x00EC, 3, 0, "client anchor's length too large", 0, 0, true, sized, false, length(92, 22)},
        {shared, 0x00EB, 1, 0, "blip store entry's length too large", 0, 0, true, sized, false, length(1624, 12892)},
        // The drawing group's: its blip store ends where the group's own
        // records begin, its entries take the size of the picture they hold.
        {shared, 0x00EB, 1, 0, "blip store's length", 0, 0, true, cut, false, length(1616, huge)},
        {shared, 0x00EB, 1, 0, "blip store entry's length", 0, 0, true, cut, false, length(1624, huge)},
        {shared, 0x00EB, 1, 0, "blip store entry's length too small", 0, 0, true, sized, false, length(1624, 100)},
        {shared, 0x00EB, 1, 0, "blip store's length too small", 0, 0, true, grown, false, length(1616, 100)},
        {comments, 0x00EC, 3, 0, "shape container's length too small", 0, 0, true, grown, false, length(0, 40)},
        {comments, 0x00EC, 3, 0, "shape container's length too small for its first atom", 0, 0, true, grown, false,
         length(0, 4)},
        // A drawing container stored with an atom's version, its type
        // damaged too: its first record, the drawing's header, tells it (the
        // group's container, of an atom's version too, is said as before).
        {"refused/edr__Test_Row1217NotRead.xls", 0x00EC, 1, 0xF002, "atom-version drawing container's type", 2,
         0xFFFF, true, u"with the version of an atom and a damaged type", false, {}, 2},
        {"refused/poi__47251.xls", 0x00EC, 1, 0xF002, "atom-version drawing container's type", 2, 0x8000, true,
         u"with the version of an atom and a damaged type", false, {}, 2},
        {shared, 0x00EB, 1, 0, "picture's length", 0, 0, true, blip, false, length(1668, huge)},
        {shared, 0x00EB, 1, 0, "picture's length too small", 0, 0, true, blip, false, length(1668, 100)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.File) + ": " + c.Damage);
        // The workbook stream alone, as the damaged copy has it.
        std::u16string streamName;
        const std::vector<uint8_t> workbook = CorpusWorkbookStream(c.File, streamName);
        TMemoryStream source(test::CompoundFile({{streamName, workbook}}));
        TXlsFile original;
        original.OpenFromStream(source);
        // Sets a word of each OfficeArt header of the types in the body.
        const auto damage = [&c](std::vector<uint8_t>& body) {
            int changed = 0;
            for (size_t pos = 0; pos + 8 <= body.size();) {
                const unsigned pre = body[pos] | body[pos + 1] << 8, type = body[pos + 2] | body[pos + 3] << 8;
                const size_t length = body[pos + 4] | body[pos + 5] << 8 | body[pos + 6] << 16 |
                                      static_cast<size_t>(body[pos + 7]) << 24;
                const bool container = (pre & 0xF) == 0xF;
                // The last row names a second type in Field: both types change.
                if (type == c.Type || (c.Field > 2 && type == c.Field)) {
                    const size_t at = pos + (c.Field == 0 ? 0 : 2);
                    body[at] = static_cast<uint8_t>(c.Value);
                    body[at + 1] = static_cast<uint8_t>(c.Value >> 8);
                    ++changed;
                }
                pos += container ? 8 : 8 + length;
            }
            EXPECT_EQ(changed, c.Field > 2 ? 2 : 1);
        };
        const std::unique_ptr<TMemoryStream> stream =
            CorpusWithRecordChanged(c.File, c.Carrier, c.Drop, c.Change ? c.Change : damage, c.Nth);
        test::TReportCollector reports;
        TXlsFile file;
        try {
            file.OpenFromStream(*stream);
        } catch (const Exception& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        // The drawings are read when first asked for: the dump asks.
        std::vector<std::string> before = DumpLinesBut(vf::DumpWorkbook(original, {}), {});
        std::vector<std::string> after = DumpLinesBut(vf::DumpWorkbook(file, {}), {});
        EXPECT_EQ(reports.Reports.size(), static_cast<size_t>(c.Reports)) << reports.Said();
        EXPECT_EQ(reports.Count(ZuraVezError::RecoveryInvalidDrawing), c.Reports);
        EXPECT_TRUE(reports.Mentions(c.Report)) << (reports.Reports.empty() ? "" : Utf16ToUtf8(reports.Reports[0].second));
        std::sort(before.begin(), before.end());
        std::sort(after.begin(), after.end());
        std::vector<std::string> lost, added;
        std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(lost));
        std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
        EXPECT_EQ(lost.empty(), c.Whole) << (lost.empty() ? std::string() : lost.front());
        EXPECT_TRUE(!c.Whole || added.empty()) << (added.empty() ? std::string() : added.front());
    }
}


// The offset of the first OfficeArt header of the type in a carrier's body
// (containers are walked into, atoms over); the body's size if none.
size_t EscherHeaderOffset(const std::vector<uint8_t>& body, uint16_t type)
{
    for (size_t pos = 0; pos + 8 <= body.size();) {
        if ((body[pos + 2] | body[pos + 3] << 8) == type)
            return pos;
        const size_t length =
            body[pos + 4] | body[pos + 5] << 8 | body[pos + 6] << 16 | static_cast<size_t>(body[pos + 7]) << 24;
        pos += (body[pos] & 0xF) == 0xF ? 8 : 8 + length;
    }
    return body.size();
}

// The dump's lines, the shape list's without their place in it (a shape
// lost moves the later ones up).
std::vector<std::string> DumpLinesUnplaced(const std::string& dump)
{
    std::vector<std::string> lines = DumpLinesBut(dump, {});
    for (std::string& line : lines) {
        if (line.rfind("shapetree\t", 0) != 0)
            continue;
        const size_t sheet = line.find('\t', 10);
        const size_t place = line.find('\t', sheet + 1);
        line.erase(sheet + 1, place - sheet);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// A drawing record cut short (inside an OfficeArt header or an atom, or to
// nothing) costs the shape it held: the OBJ and TXO after it, which no shape
// waits for, are passed over and the drawing goes on in the next drawing
// record, so every other shape keeps its OBJ, anchor and text. Said once.
TEST(DamagedInput, ADrawingRecordCutShortCostsOnlyItsShape)
{
    struct TCase {
        const char* Damage;
        int Nth;          // of the sheet's MSODRAWING records
        uint16_t Type;    // the record whose header the cut falls in; 0: cut to nothing
        size_t Into;      // bytes of that header kept
        const char* Shape;  // the id of the shape that loses what was cut
        const char* Cell;   // its comment
        bool Drop;          // the record left out instead
    };
    const TCase cases[] = {
        {"first shape, inside its anchor's header", 1, 0xF010, 3, "1025", "A1", false},
        {"middle shape, inside its options' header", 9, 0xF00B, 5, "1031", "C4", false},
        {"last shape, inside its client data's header", 19, 0xF011, 7, "1037", "A2", false},
        {"a comment's text box, inside its header", 4, 0xF00D, 4, "1026", "A3", false},
        {"a middle shape cut to nothing", 5, 0, 0, "1027", "A4", false},
        // The first holds the drawing's container, header and patriarch too:
        // made in memory, the drawing keeps its id and the later shapes.
        {"the first record cut to nothing", 1, 0, 0, "1025", "A1", false},
        {"the first record left out", 1, 0, 0, "1025", "A1", true},
    };
    const char* const name = "biff8/sheetjs__comments_stress_test.xls";
    std::u16string streamName;
    const std::vector<uint8_t> workbook = CorpusWorkbookStream(name, streamName);
    TMemoryStream source(test::CompoundFile({{streamName, workbook}}));
    TXlsFile original;
    original.OpenFromStream(source);
    const std::vector<std::string> before = DumpLinesUnplaced(vf::DumpWorkbook(original, {}));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Damage);
        const std::unique_ptr<TMemoryStream> stream = CorpusWithRecordChanged(
            name, 0x00EC, c.Drop,
            [&c](std::vector<uint8_t>& b) {
                const size_t at = c.Type ? EscherHeaderOffset(b, c.Type) : 0;
                ASSERT_LT(at, b.size());
                b.resize(at + c.Into);
            },
            c.Nth);
        test::TReportCollector reports;
        TXlsFile file;
        file.OpenFromStream(*stream);
        const std::vector<std::string> after = DumpLinesUnplaced(vf::DumpWorkbook(file, {}));
        // With the record left out, the sheet says first that the OBJ
        // before the next one follows no drawing record.
        EXPECT_EQ(reports.Reports.size(), c.Drop ? 2u : 1u) << reports.Said();
        EXPECT_EQ(reports.Mentions(u"follows no drawing record"), c.Drop) << reports.Said();
        EXPECT_TRUE(reports.Mentions(u"ends before the OfficeArt records it began (cut short)")) << reports.Said();
        // What changed is the damaged shape's alone: its shape, its box, its
        // comment's text.
        std::vector<std::string> lost, added;
        std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(lost));
        std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
        EXPECT_FALSE(lost.empty());
        const auto own = [&c](const std::string& line) {
            return line.find(std::string("\tSheet2\t") + c.Cell + "\t") != std::string::npos ||
                   line.rfind(std::string("shapetree\tSheet2\t") + c.Shape + "\t", 0) == 0;
        };
        for (const std::string& line : lost)
            EXPECT_TRUE(own(line)) << "lost: " << line;
        for (const std::string& line : added)
            EXPECT_TRUE(own(line)) << "added: " << line;
        // The drawing keeps its id, its patriarch an id of the drawing's
        // cluster, and the last id covers every shape's: shapes added later
        // take new ids of the drawing's own.
        for (int32_t i = 0; i < original.Workbook().Sheets->Count(); ++i) {
            const TEscherDwgCache* was =
                original.Drawings().Tree(original.Workbook(), *original.Workbook().Sheets->GetSheet(i)).Cache();
            TEscherDwgCache* now = file.Drawings().Tree(file.Workbook(), *file.Workbook().Sheets->GetSheet(i)).Cache();
            ASSERT_EQ(was->Dg != nullptr, now->Dg != nullptr);
            if (!was->Dg)
                continue;
            EXPECT_EQ(now->Dg->DrawingId(), was->Dg->DrawingId());
            TEscherShapeCache& shapes = now->ShapeCache;
            for (int32_t k = 0; k < shapes.Count(); ++k)
                EXPECT_LE(shapes.GetItem(k)->GetShapeId(), now->Dg->LastShapeId());
            const auto patriarchId = [](const TEscherDwgCache& cache) {
                const auto* shape = dynamic_cast<const TEscherSpContainerRecord*>(cache.Patriarch->Children[0]);
                return shape && shape->Shape ? shape->Shape->GetShapeId() : 0u;
            };
            EXPECT_EQ(patriarchId(*now) / 1024, patriarchId(*was) / 1024);
        }
    }
}

// A drawing group cut short keeps the blip store entries read before the
// cut; one that does not read at all, or is left out, costs the pictures
// their images alone: every sheet's shapes read, each picture in its place,
// and the load says so.
TEST(DamagedInput, ADrawingGroupCutOrLostCostsOnlyImages)
{
    struct TCase {
        const char* File;
        const char* Damage;
        size_t Cut;  // bytes of the first MSODRAWINGGROUP kept
        bool Drop;   // left out instead
        int Imageless;  // pictures that lose their image
        const char16_t* Report;
    };
    const char* const shared = "biff8/edr__Test_git_issue321.xls";
    const char* const picture = "biff8/calamine__picture.xls";
    const char16_t* const cut = u"of a damaged length were cut where";
    const char16_t* const unread = u"The workbook's drawing group does not read";
    const TCase cases[] = {
        {shared, "cut inside the second picture", 4112, false, 1, cut},
        {picture, "cut inside the second picture", 4112, false, 1, cut},
        {shared, "cut to nothing", 0, false, 2, unread},
        {picture, "cut to nothing", 0, false, 2, unread},
        {"biff8/sheetjs__comments_stress_test.xls", "cut to nothing, comments only", 0, false, 0, unread},
        {picture, "left out", 0, true, 2, u"picture(s) whose image the drawing group lacks"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.File) + ": " + c.Damage);
        std::u16string streamName;
        const std::vector<uint8_t> workbook = CorpusWorkbookStream(c.File, streamName);
        TMemoryStream source(test::CompoundFile({{streamName, workbook}}));
        TXlsFile original;
        original.OpenFromStream(source);
        const std::vector<std::string> before = DumpLinesUnplaced(vf::DumpWorkbook(original, {}));
        const std::unique_ptr<TMemoryStream> stream =
            CorpusWithRecordChanged(c.File, 0x00EB, c.Drop, [&c](std::vector<uint8_t>& b) { b.resize(c.Cut); });
        test::TReportCollector reports;
        TXlsFile file;
        file.OpenFromStream(*stream);
        const std::vector<std::string> after = DumpLinesUnplaced(vf::DumpWorkbook(file, {}));
        EXPECT_TRUE(reports.Mentions(c.Report)) << reports.Said();
        EXPECT_EQ(reports.Count(ZuraVezError::RecoveryInvalidDrawing), static_cast<int>(reports.Reports.size()));
        // Only pictures change, and only their kind: unknown without an image.
        std::vector<std::string> lost, added;
        std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(lost));
        std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
        EXPECT_EQ(static_cast<int>(lost.size()), c.Imageless);
        ASSERT_EQ(lost.size(), added.size());
        std::vector<std::string> unknown;
        for (std::string line : lost) {
            ASSERT_EQ(line.rfind("picture\t", 0), 0u) << line;
            // picture, sheet, number, then the kind.
            size_t kind = 0;
            for (int i = 0; i < 3; ++i)
                kind = line.find('\t', kind) + 1;
            line.replace(kind, line.find('\t', kind) - kind, "unknown");
            unknown.push_back(line);
        }
        std::sort(unknown.begin(), unknown.end());
        EXPECT_EQ(unknown, added);
    }
}

// The workbook stream of a corpus file, each change applied in turn, in a
// compound file of its own (a bare BIFF2-4 stream stays bare).
std::unique_ptr<TMemoryStream> CorpusWithRecordsChanged(
    const char* name, const std::vector<std::tuple<uint16_t, int, std::function<void(std::vector<uint8_t>&)>>>& changes)
{
    std::vector<uint8_t> bytes = zvtest::ReadTestData(name);
    const bool bare = bytes.size() < 8 || bytes[0] != 0xD0 || bytes[1] != 0xCF;
    std::u16string streamName;
    std::vector<uint8_t> stream = bare ? bytes : CorpusWorkbookStream(name, streamName);
    for (const auto& [id, nth, change] : changes)
        stream = WithRecordChanged(stream, id, false, change, nth);
    return std::make_unique<TMemoryStream>(bare ? stream : test::CompoundFile({{streamName, stream}}));
}

// A row taller than the largest height a row takes reads that height; the
// load says so once for the sheet, however many of its rows carry it. Every
// loader of the binary formats alike.
TEST(DamagedInput, ARowTallerThanTheLargestReadsTheLargest)
{
    struct TCase {
        const char* File;
        uint16_t Id;
        unsigned First, Second;  // the heights of the sheet's first two rows, twips
        int Reports;
    };
    const TCase cases[] = {
        {"biff8/poi__15228.xls", 0x0208, 0x3FFF, 9000, 1},
        {"biff8/poi__15228.xls", 0x0208, 8193, 8192, 1},
        {"biff8/poi__15228.xls", 0x0208, 8192, 8192, 0},
        {"biff5/sheetjs__comments_stress_test.xls", 0x0208, 0x3FFF, 9000, 1},
        {"biff2-4/poi__testEXCEL_4.xls", 0x0208, 0x3FFF, 9000, 1},
        {"biff2-4/edr__as3xls_BIFF2.xls", 0x0008, 0x3FFF, 9000, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.File) + " " + std::to_string(c.First) + ", " + std::to_string(c.Second));
        TXlsFile original;
        original.Open(Utf8ToUtf16(zvtest::TestData(c.File)));
        const auto height = [](unsigned value) {
            return [value](std::vector<uint8_t>& b) {
                b[6] = static_cast<uint8_t>(value);
                b[7] = static_cast<uint8_t>(value >> 8);
            };
        };
        const std::unique_ptr<TMemoryStream> stream =
            CorpusWithRecordsChanged(c.File, {{c.Id, 1, height(c.First)}, {c.Id, 2, height(c.Second)}});
        test::TReportCollector reports;
        TXlsFile file;
        file.OpenFromStream(*stream);
        EXPECT_EQ(static_cast<int>(reports.Reports.size()), c.Reports);
        EXPECT_EQ(reports.Count(ZuraVezError::RecoveryInvalidValue), c.Reports);
        EXPECT_TRUE(c.Reports == 0 || reports.Mentions(u"The ROW record at offset "));
        // The two rows read the largest height; every other row is as it was.
        int changed = 0;
        ASSERT_EQ(file.GetSheetCount(), original.GetSheetCount());
        for (int32_t sheet = 1; sheet <= file.GetSheetCount(); ++sheet) {
            ASSERT_EQ(file.GetSheetRowCount(sheet), original.GetSheetRowCount(sheet));
            for (int32_t row = 1; row <= file.GetSheetRowCount(sheet); ++row) {
                const int32_t read = file.GetSheetRowHeight(sheet, row, false);
                if (read == original.GetSheetRowHeight(sheet, row, false))
                    continue;
                ++changed;
                EXPECT_EQ(read, 8192) << sheet << "/" << row;
            }
        }
        EXPECT_EQ(changed, 2);
    }
}

// A palette whose count lies past its 56 colours reads the 56, and the
// load says so.
TEST(DamagedInput, APaletteCountPastItsColoursReadsThem)
{
    struct TCase {
        const char* File;
        unsigned Count;
    };
    const TCase cases[] = {
        {"biff8/sheetjs__comments_stress_test.xls", 0xFFFF},
        {"biff8/sheetjs__comments_stress_test.xls", 57},
        {"biff5/sheetjs__comments_stress_test.xls", 0xFFFF},
        {"biff2-4/poi__testEXCEL_3.xls", 0xFFFF},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.File) + " " + std::to_string(c.Count));
        TXlsFile original;
        original.Open(Utf8ToUtf16(zvtest::TestData(c.File)));
        const std::unique_ptr<TMemoryStream> stream =
            CorpusWithRecordsChanged(c.File, {{0x0092, 1, [&c](std::vector<uint8_t>& b) {
                                                   b[0] = static_cast<uint8_t>(c.Count);
                                                   b[1] = static_cast<uint8_t>(c.Count >> 8);
                                               }}});
        test::TReportCollector reports;
        TXlsFile file;
        file.OpenFromStream(*stream);
        EXPECT_EQ(reports.Reports.size(), 1u);
        EXPECT_TRUE(reports.Mentions(u"Its count, " + Utf8ToUtf16(std::to_string(c.Count)) + u", lies past 56"));
        for (int32_t i = 1; i <= 56; ++i)
            EXPECT_EQ(file.GetPaletteColor(i), original.GetPaletteColor(i)) << i;
    }
}

TEST(DamagedInput, ASheetItsBoundSheetLostLoadsUnderANewName)
{
    struct TCase {
        const char* File;
        const char* Damage;
        bool Drop;
        std::function<void(std::vector<uint8_t>&)> Change;
        int Nth = 2;  // the sheet whose BOUNDSHEET is damaged
        bool HasCells = true;
        const char16_t* Report = u"is named by no BOUNDSHEET record";
    };
    // The name's count (at 6) 0.
    const auto noName = [](std::vector<uint8_t>& b) { b[6] = 0; };
    const auto cutTo = [](size_t n) { return [n](std::vector<uint8_t>& b) { b.resize(n); }; };
    const TCase cases[] = {
        {"biff8/sheetjs__comments_stress_test.xls", "name cut short", false, cutTo(9)},
        {"biff8/sheetjs__comments_stress_test.xls", "cut to 5 bytes", false, cutTo(5)},
        {"biff5/sheetjs__comments_stress_test.xls", "name cut short", false, cutTo(8)},
        {"biff5/sheetjs__comments_stress_test.xls", "left out", true, {}},
        {"biff5/sheetjs__rich_text_stress.xls", "left out, the book's only one", true, {}, 1},
        // A section of an unknown kind (BOF type 0x8000), kept as read.
        {"edge/poi__64130.xls", "cut to 6 bytes, the book's only one", false, cutTo(6), 1, false},
        {"edge/poi__64130.xls", "left out, the book's only one", true, {}, 1, false},
        {"biff8/sheetjs__comments_stress_test.xls", "left out, the first", true, {}, 1},
        {"biff5/sheetjs__comments_stress_test.xls", "left out, the first", true, {}, 1},
        {"biff8/sheetjs__comments_stress_test.xls", "its name empty", false, noName, 2, true, u"gives it no name"},
        {"biff5/sheetjs__comments_stress_test.xls", "its name empty", false, noName, 1, true, u"gives it no name"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.File) + ": BOUNDSHEET " + std::to_string(c.Nth) + " " + c.Damage);
        TMemoryStream source(zvtest::ReadTestData(c.File));
        TXlsFile original;
        original.OpenFromStream(source);
        ASSERT_GE(original.GetSheetCount(), c.Nth);
        const std::unique_ptr<TMemoryStream> stream =
            CorpusWithRecordChanged(c.File, 0x0085, c.Drop, c.Change, c.Nth);
        test::TReportCollector reports;
        TXlsFile file;
        try {
            file.OpenFromStream(*stream);
        } catch (const Exception& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        EXPECT_TRUE(reports.Mentions(c.Report));
        ASSERT_EQ(file.GetSheetCount(), original.GetSheetCount());
        int32_t cells = 0;
        for (int32_t i = 1; i <= file.GetSheetCount(); ++i) {
            SCOPED_TRACE(i);
            if (i != c.Nth) {
                EXPECT_EQ(file.GetSheetName(i), original.GetSheetName(i));
            } else {
                EXPECT_EQ(file.GetSheetName(i).rfind(u"Sheet", 0), 0u);
            }
            ExpectSameCells(file, original, i, cells);
            EXPECT_EQ(file.GetSheetKind(i), original.GetSheetKind(i));
        }
        EXPECT_EQ(cells > 0, c.HasCells);
    }
}

// The stream's BIFF8 records with their offsets.
std::vector<std::pair<size_t, uint16_t>> RecordsAt(const std::vector<uint8_t>& stream)
{
    std::vector<std::pair<size_t, uint16_t>> at;
    for (size_t p = 0; p + 4 <= stream.size();) {
        const uint16_t id = static_cast<uint16_t>(stream[p] | stream[p + 1] << 8);
        at.emplace_back(p, id);
        p += 4 + (stream[p + 2] | stream[p + 3] << 8);
    }
    return at;
}

// Several sheets no BOUNDSHEET names, after the named ones or between
// them, each load under a free default name at its place in the stream;
// the named sheets keep theirs.
TEST(DamagedInput, ManySheetsNoBoundSheetNamesLoadInStreamOrder)
{
    struct TCase {
        const char* Layout;
        std::vector<std::string> Named;
        int Unnamed;
        bool LastNamedMovesToTheEnd;  // its BOUNDSHEET names the last section
        std::vector<std::u16string> Expected;
    };
    const TCase cases[] = {
        {"after one named sheet", {"Named"}, 4, false, {u"Named", u"Sheet1", u"Sheet2", u"Sheet3", u"Sheet4"}},
        {"between two named sheets", {"First", "Last"}, 3, true, {u"First", u"Sheet1", u"Sheet2", u"Sheet3", u"Last"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Layout);
        TBiff8Book book = test::SimpleBook(c.Named);
        for (int i = 0; i < c.Unnamed; ++i)
            book.Sheets.push_back({test::Bof(0x10), test::Eof()});
        // Each section holds its place in the stream (from 1) in A1.
        for (size_t i = 0; i < book.Sheets.size(); ++i)
            test::AddToSheet(book, static_cast<unsigned>(i), test::Number(0, 0, 15, static_cast<double>(i + 1)));
        std::vector<uint8_t> stream = book.Build();
        if (c.LastNamedMovesToTheEnd) {
            // The named sections move: the last named one becomes the last of all.
            std::vector<TRec> moved = book.Sheets[c.Named.size() - 1];
            book.Sheets.erase(book.Sheets.begin() + static_cast<std::ptrdiff_t>(c.Named.size() - 1));
            book.Sheets.push_back(moved);
            stream = book.Build();
            size_t lastBof = 0, lastBoundSheet = 0;
            for (const auto& [at, id] : RecordsAt(stream)) {
                if (id == 0x0809)
                    lastBof = at;
                if (id == 0x0085)
                    lastBoundSheet = at;
            }
            for (int k = 0; k < 4; ++k)
                stream[lastBoundSheet + 4 + static_cast<size_t>(k)] = static_cast<uint8_t>(lastBof >> (8 * k));
        }
        test::TReportCollector reports;
        TMemoryStream source(test::CompoundFile({{u"Workbook", stream}}));
        TXlsFile file;
        file.OpenFromStream(source);
        ASSERT_EQ(file.GetSheetCount(), static_cast<int32_t>(c.Expected.size()));
        for (int32_t i = 1; i <= file.GetSheetCount(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(file.GetSheetName(i), c.Expected[static_cast<size_t>(i - 1)]);
            double inStream = i;
            if (c.LastNamedMovesToTheEnd && i > 1)
                inStream = i == file.GetSheetCount() ? static_cast<double>(c.Named.size()) : i + 1;
            EXPECT_TRUE(SheetHolds(file, i, 1, 1, inStream));
            EXPECT_EQ(file.FindSheetIndex(c.Expected[static_cast<size_t>(i - 1)], false), i);
        }
        EXPECT_EQ(std::count_if(reports.Reports.begin(), reports.Reports.end(),
                                [](const auto& r) { return r.second.find(u"is named by no BOUNDSHEET") != std::u16string::npos; }),
                  c.Unnamed);
    }
}

// A cell format that does not read keeps its place as a style or a cell
// format, as its body or its place says: the cell formats after it keep
// their numbers, and the cells theirs.
TEST(DamagedInput, AnXFThatDoesNotReadKeepsItsKind)
{
    struct TCase {
        const char* File;
        uint16_t Id;
        int Nth;
        size_t CutTo;
        int32_t DamagedCellXF;  // -1: a style XF
    };
    const TCase cases[] = {
        {"biff8/sheetjs__comments_stress_test.xls", 0x00E0, 2, 3, -1},
        {"biff8/sheetjs__comments_stress_test.xls", 0x00E0, 2, 10, -1},
        {"biff8/sheetjs__comments_stress_test.xls", 0x00E0, 16, 3, 0},
        {"biff5/sheetjs__comments_stress_test.xls", 0x00E0, 2, 1, -1},
        {"biff5/sheetjs__number_format.xls", 0x00E0, 17, 8, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.File) + ": XF " + std::to_string(c.Nth) + " cut to " + std::to_string(c.CutTo));
        TMemoryStream source(zvtest::ReadTestData(c.File));
        TXlsFile original;
        original.OpenFromStream(source);
        const std::unique_ptr<TMemoryStream> stream = CorpusWithRecordChanged(
            c.File, c.Id, false, [&c](std::vector<uint8_t>& b) { b.resize(c.CutTo); }, c.Nth);
        test::TReportCollector reports;
        TXlsFile file;
        file.OpenFromStream(*stream);
        EXPECT_EQ(reports.Count(ZuraVezError::RecoveryInvalidValue), 1);
        ASSERT_EQ(file.GetCellFormatCount(), original.GetCellFormatCount());
        for (int32_t xf = 0; xf < file.GetCellFormatCount(); ++xf)
            if (xf != c.DamagedCellXF) {
                EXPECT_EQ(file.GetCellXFFormatString(xf), original.GetCellXFFormatString(xf)) << xf;
            }
        int32_t cells = 0;
        for (int32_t i = 1; i <= file.GetSheetCount(); ++i)
            ExpectSameCells(file, original, i, cells);
    }
}

// An embedded chart whose OBJ record or chart records are damaged is still
// listed where it lies, with its contents when they read, and the load says
// so.
TEST(DamagedInput, AnEmbeddedChartDamagedIsListedAndReported)
{
    struct TCase {
        const char* File;
        uint16_t Id;
        int Nth;
        const char* Damage;
        bool Drop;
        std::function<void(std::vector<uint8_t>&)> Change;
        bool Reads;  // the damaged chart keeps its contents
        bool Placed = true;  // and its cells
    };
    const auto cutTo = [](size_t n) { return [n](std::vector<uint8_t>& b) { b.resize(n); }; };
    const auto word = [](size_t at, unsigned value) {
        return [at, value](std::vector<uint8_t>& b) {
            b[at] = static_cast<uint8_t>(value);
            b[at + 1] = static_cast<uint8_t>(value >> 8);
        };
    };
    const char* const threeCharts = "biff8/poi__WithThreeCharts.xls";
    const char* const biff5Charts = "biff5/sheetjs__pivot_table_test.xls";
    const TCase cases[] = {
        {threeCharts, 0x005D, 1, "OBJ type 0xFFFF", false, word(4, 0xFFFF), true},
        {threeCharts, 0x005D, 1, "OBJ cut to 0 bytes", false, cutTo(0), true},
        {threeCharts, 0x1002, 1, "CHART cut to 0 bytes", false, cutTo(0), true},
        // The chart reads around BEGIN and END records that do not pair.
        {threeCharts, 0x1033, 1, "BEGIN left out", true, {}, true},
        {threeCharts, 0x1034, 1, "END left out", true, {}, true},
        {threeCharts, 0x1051, 1, "BRAI cut to 3 bytes: the link alone is lost", false, cutTo(3), true},
        {"biff8/calamine__OOM_alloc.xls", 0x1025, 1, "TEXT after a DEFAULTTEXT left out: its block goes", true, {},
         true},
        {threeCharts, 0x1006, 4, "DATAFORMAT after another's block left out: its block joins that one", true, {},
         true},
        {biff5Charts, 0x005D, 1, "OBJ type 0xFFFF", false, word(4, 0xFFFF), true},
        {biff5Charts, 0x005D, 1, "OBJ cut to 6 bytes: its cells lost", false, cutTo(6), true, false},
        {biff5Charts, 0x1002, 1, "CHART left out", true, {}, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.File) + ": " + c.Damage);
        TMemoryStream source(zvtest::ReadTestData(c.File));
        TXlsFile original;
        original.OpenFromStream(source);
        const std::unique_ptr<TMemoryStream> stream = CorpusWithRecordChanged(c.File, c.Id, c.Drop, c.Change, c.Nth);
        test::TReportCollector reports;
        TXlsFile file;
        file.OpenFromStream(*stream);
        int damaged = 0;
        for (int32_t sheet = 0; sheet < original.GetSheetCount(); ++sheet) {
            const std::vector<TWorkbookChartPtr> before = ListXlsCharts(original, sheet);
            const std::vector<TWorkbookChartPtr> after = ListXlsCharts(file, sheet);
            ASSERT_EQ(after.size(), before.size()) << sheet;
            for (size_t i = 0; i < before.size(); ++i) {
                if (c.Placed) {
                    EXPECT_TRUE(after[i]->Anchor.Equals(before[i]->Anchor)) << sheet << "/" << i;
                }
                const bool same = after[i]->Def && after[i]->Summary.Kind == before[i]->Summary.Kind &&
                                  after[i]->Summary.Series.size() == before[i]->Summary.Series.size();
                damaged += same ? 0 : 1;
            }
        }
        EXPECT_EQ(damaged, c.Reads ? 0 : 1);
        EXPECT_GE(reports.Count(ZuraVezError::RecoveryInvalidDrawing) + reports.Count(ZuraVezError::RecoveryInvalidValue),
                  1);
    }
}

// A chart substream whose BOF is lost or does not read reads from its
// first record; one missing after its OBJ costs that chart. Either way the
// sheets load whole and the load says so.
TEST(DamagedInput, AChartSubstreamWithoutItsBofCostsAtMostTheChart)
{
    struct TCase {
        const char* File;
        int Nth;  // of the BOF records
        const char* Damage;
        std::function<void(std::vector<uint8_t>&)> Change;  // none: left out
        bool WholeSubstream;
        int ChartsLost;
    };
    const char* const biff5Charts = "biff5/sheetjs__pivot_table_test.xls";
    const char* const threeCharts = "biff8/poi__WithThreeCharts.xls";
    const char* const chartSheets = "biff8/poi__34775.xls";
    const auto cutTo = [](size_t n) { return [n](std::vector<uint8_t>& b) { b.resize(n); }; };
    const TCase cases[] = {
        {biff5Charts, 4, "an embedded chart's BOF left out", {}, false, 0},
        {biff5Charts, 4, "an embedded chart's substream left out", {}, true, 1},
        {threeCharts, 4, "an embedded chart's BOF left out", {}, false, 0},
        {threeCharts, 7, "the last embedded chart's BOF left out", {}, false, 0},
        {threeCharts, 4, "an embedded chart's substream left out", {}, true, 1},
        {threeCharts, 5, "an embedded chart's BOF cut to 0 bytes", cutTo(0), false, 0},
        {threeCharts, 5, "an embedded chart's BOF of version 0xFFFF", [](std::vector<uint8_t>& b) { b[0] = b[1] = 0xFF; },
         false, 0},
        {chartSheets, 3, "an embedded chart's BOF left out", {}, false, 0},
        {chartSheets, 5, "a chart sheet's BOF left out", {}, false, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.File) + ": " + c.Damage);
        TMemoryStream source(zvtest::ReadTestData(c.File));
        TXlsFile original;
        original.OpenFromStream(source);
        const std::unique_ptr<TMemoryStream> stream =
            CorpusWithRecordChanged(c.File, 0x0809, !c.Change, c.Change, c.Nth, c.WholeSubstream);
        test::TReportCollector reports;
        TXlsFile file;
        try {
            file.OpenFromStream(*stream);
        } catch (const Exception& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        ASSERT_EQ(file.GetSheetCount(), original.GetSheetCount());
        int32_t cells = 0;
        size_t charts = 0, originalCharts = 0;
        for (int32_t sheet = 1; sheet <= original.GetSheetCount(); ++sheet) {
            EXPECT_EQ(file.GetSheetName(sheet), original.GetSheetName(sheet));
            ExpectSameCells(file, original, sheet, cells);
            for (const TWorkbookChartPtr& chart : ListXlsCharts(file, sheet - 1))
                charts += chart->Def ? 1 : 0;
            for (const TWorkbookChartPtr& chart : ListXlsCharts(original, sheet - 1))
                originalCharts += chart->Def ? 1 : 0;
        }
        EXPECT_GT(cells, 0);
        EXPECT_EQ(charts + static_cast<size_t>(c.ChartsLost), originalCharts);
        // A chart object without its chart is reported as the charts are listed.
        EXPECT_GE(static_cast<int>(reports.Reports.size()), 1);
    }
}


// An embedded chart whose EOF is lost ends where the sheet's records
// resume (its next drawing record, its window, a cell) or at the sheet's
// own EOF: it costs nothing else, the rest of the sheet's drawing and
// records load, and the load says so.
TEST(DamagedInput, AChartSubstreamWithoutItsEofCostsNothingElse)
{
    struct TCase {
        const char* File;
        int Nth;  // of the EOF records
        const char* Damage;
        // The records after it up to the sheet's EOF go too: the sections
        // they held may differ.
        bool UpToSheetEof = false;
    };
    const TCase cases[] = {
        {"biff8/poi__WithThreeCharts.xls", 3, "left out, a drawing record after it"},
        {"biff8/poi__WithThreeCharts.xls", 6, "left out, WINDOW2 after it"},
        {"biff8/poi__34775.xls", 7, "left out, a drawing record after it"},
        {"biff8/calamine__OOM_alloc.xls", 2, "left out, a drawing record after it"},
        {"biff8/xlrd__Formate.xls", 4, "left out, WINDOW2 after it"},
        {"biff8/edr__Test_git_issue321.xls", 2, "left out, the drawing going on in a CONTINUE after it"},
        {"biff8/poi__WithThreeCharts.xls", 6, "and the sheet's records after it lost, the sheet's EOF after it", true},
        {"biff5/sheetjs__pivot_table_test.xls", 3, "left out, WINDOW1 after it"},
        {"biff5/sheetjs__pivot_table_test.xls", 5, "and the sheet's records after it lost, the sheet's EOF after it",
         true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.File) + ": a chart's EOF (EOF " + std::to_string(c.Nth) + ") " + c.Damage);
        std::u16string streamName;
        const std::vector<uint8_t> stream = CorpusWorkbookStream(c.File, streamName);
        std::vector<uint8_t> damaged = stream;
        if (c.UpToSheetEof) {
            std::vector<size_t> eofs;
            for (const auto& [at, id] : RecordsAt(stream))
                if (id == 0x000A)
                    eofs.push_back(at);
            ASSERT_GT(eofs.size(), static_cast<size_t>(c.Nth));
            const size_t from = eofs[c.Nth - 1], cut = eofs[c.Nth] - from;
            for (const auto& [at, id] : RecordsAt(stream)) {
                if (id == 0x000A)
                    break;
                if (id != 0x0085)
                    continue;
                uint8_t* offset = &damaged[at + 4];
                size_t sheetAt = offset[0] | offset[1] << 8 | offset[2] << 16 | static_cast<size_t>(offset[3]) << 24;
                sheetAt -= sheetAt > from ? cut : 0;
                for (int i = 0; i < 4; ++i)
                    offset[i] = static_cast<uint8_t>(sheetAt >> (8 * i));
            }
            damaged.erase(damaged.begin() + static_cast<std::ptrdiff_t>(from),
                          damaged.begin() + static_cast<std::ptrdiff_t>(from + cut));
        } else {
            damaged = WithRecordChanged(stream, 0x000A, true, {}, c.Nth);
        }
        TMemoryStream originalFile(test::CompoundFile({{streamName, stream}}));
        TXlsFile original;
        original.OpenFromStream(originalFile);
        TMemoryStream damagedFile(test::CompoundFile({{streamName, damaged}}));
        test::TReportCollector reports;
        TXlsFile file;
        try {
            file.OpenFromStream(damagedFile);
        } catch (const Exception& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        EXPECT_TRUE(reports.Mentions(u"lacks its EOF"));
        EXPECT_EQ(reports.Reports.size(), 1u);
        // The window and column-width records lost with the cut read as
        // defaults.
        const std::vector<std::string> mayDiffer =
            c.UpToSheetEof ? std::vector<std::string>{"window", "view", "selection", "sheetprotection", "defaults",
                                                     "colwidth"}
                           : std::vector<std::string>{};
        const std::vector<std::string> before = DumpLinesBut(vf::DumpWorkbook(original, {}), mayDiffer);
        const std::vector<std::string> after = DumpLinesBut(vf::DumpWorkbook(file, {}), mayDiffer);
        EXPECT_EQ(after, before);
        size_t charts = 0;
        for (int32_t sheet = 0; sheet < original.GetSheetCount(); ++sheet)
            charts += ListXlsCharts(original, sheet).size();
        EXPECT_GT(charts, 0u);
    }
}

// A chart record shorter than what its class reads keeps its place (what
// lies past the cut reads as 0) and the load names it; the chart still
// reads. The older layout's shorter records are no cut.
TEST(DamagedInput, AChartRecordCutShortKeepsItsPlaceAndIsReported)
{
    struct TCase {
        const char* File;
        uint16_t Id;
        int Nth;
        const char* Damage;
        std::function<void(std::vector<uint8_t>&)> Change;
    };
    const auto cutTo = [](size_t n) { return [n](std::vector<uint8_t>& b) { b.resize(n); }; };
    const char* const threeCharts = "biff8/poi__WithThreeCharts.xls";
    const char* const chartSheets = "biff8/poi__34775.xls";  // the nth records below lie in a chart sheet
    const char* const biff5Charts = "biff5/sheetjs__pivot_table_test.xls";
    const TCase cases[] = {
        {threeCharts, 0x1003, 1, "SERIES cut to 11 bytes", cutTo(11)},
        {threeCharts, 0x1006, 1, "DATAFORMAT cut to 4 bytes", cutTo(4)},
        {threeCharts, 0x1007, 1, "LINEFORMAT cut to 9 bytes", cutTo(9)},
        {threeCharts, 0x1009, 1, "MARKERFORMAT cut to 17 bytes", cutTo(17)},
        {threeCharts, 0x100A, 1, "AREAFORMAT cut to 11 bytes", cutTo(11)},
        {threeCharts, 0x100D, 1, "SERIESTEXT holding fewer characters than its count",
         [](std::vector<uint8_t>& b) { b.resize(5); }},
        {threeCharts, 0x1014, 1, "CHARTFORMAT cut to 17 bytes", cutTo(17)},
        {threeCharts, 0x1015, 1, "LEGEND cut to 16 bytes", cutTo(16)},
        {threeCharts, 0x101F, 1, "VALUERANGE cut to 41 bytes", cutTo(41)},
        {threeCharts, 0x1041, 1, "AXISPARENT cut to 10 bytes", cutTo(10)},
        {threeCharts, 0x104F, 1, "POS cut to 17 bytes", cutTo(17)},
        {chartSheets, 0x1025, 9, "a chart sheet's TEXT cut to 30 bytes", cutTo(30)},
        {chartSheets, 0x101E, 5, "a chart sheet's TICK cut to 29 bytes", cutTo(29)},
        {chartSheets, 0x1060, 7, "a chart sheet's FBI cut to 9 bytes", cutTo(9)},
        {biff5Charts, 0x1007, 1, "BIFF5 LINEFORMAT cut to 9 bytes", cutTo(9)},
        {biff5Charts, 0x1025, 1, "BIFF5 TEXT cut to 25 bytes", cutTo(25)},
        // A series link cut short loses its formula alone.
        {threeCharts, 0x1051, 2, "BRAI cut to 4 bytes", cutTo(4)},
        {threeCharts, 0x1051, 2, "BRAI formula length 0xFFFF",
         [](std::vector<uint8_t>& b) { b[6] = b[7] = 0xFF; }},
        {chartSheets, 0x1051, 22, "a chart sheet's BRAI cut inside its formula", cutTo(12)},
        {biff5Charts, 0x1051, 2, "BIFF5 BRAI cut to 0 bytes", cutTo(0)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.File) + ": " + c.Damage);
        TMemoryStream source(zvtest::ReadTestData(c.File));
        TXlsFile original;
        {
            test::TReportCollector reports;
            original.OpenFromStream(source);
            EXPECT_FALSE(reports.Mentions(u"is cut short"));
        }
        const std::unique_ptr<TMemoryStream> stream = CorpusWithRecordChanged(c.File, c.Id, false, c.Change, c.Nth);
        test::TReportCollector reports;
        TXlsFile file;
        try {
            file.OpenFromStream(*stream);
        } catch (const Exception& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        std::u16string hex = u"0x1000";
        hex[4] = u"0123456789ABCDEF"[(c.Id >> 4) & 0xF];
        hex[5] = u"0123456789ABCDEF"[c.Id & 0xF];
        EXPECT_TRUE(reports.Mentions(u"The chart record " + hex + u" at offset ")) << Utf16ToUtf8(hex);
        EXPECT_EQ(std::count_if(reports.Reports.begin(), reports.Reports.end(),
                                [](const auto& r) { return r.second.find(u"is cut short") != std::u16string::npos; }),
                  1);
        ASSERT_EQ(file.GetSheetCount(), original.GetSheetCount());
        for (int32_t sheet = 0; sheet < original.GetSheetCount(); ++sheet) {
            const std::vector<TWorkbookChartPtr> before = ListXlsCharts(original, sheet);
            const std::vector<TWorkbookChartPtr> after = ListXlsCharts(file, sheet);
            ASSERT_EQ(after.size(), before.size()) << sheet;
            for (size_t i = 0; i < before.size(); ++i) {
                ASSERT_TRUE(after[i]->Def) << sheet << "/" << i << ": " << Utf16ToUtf8(after[i]->Error);
                EXPECT_EQ(after[i]->Summary.Series.size(), before[i]->Summary.Series.size()) << sheet << "/" << i;
            }
        }
    }
}

// The workbook stream with the records of a chart (its CHART record up to
// its substream's EOF) edited: the nth chart of a chart sheet, or the nth
// embedded one. The edit gets the chart's records and gives back those that
// stand in their place; the sheets' offsets move to match.
std::vector<uint8_t> WithChartRecordsEdited(const std::vector<uint8_t>& s, bool chartSheet, int nth,
                                            const std::function<void(std::vector<TRec>&)>& edit)
{
    std::vector<TStreamRecord> records;
    size_t used = 0;
    while (used + 4 <= s.size()) {
        const TStreamRecord r{used, static_cast<uint16_t>(s[used] | s[used + 1] << 8),
                              static_cast<uint16_t>(s[used + 2] | s[used + 3] << 8)};
        if (used + 4 + r.Size > s.size())
            break;
        records.push_back(r);
        used += 4 + r.Size;
    }
    std::vector<size_t> sheetStarts;
    for (const TStreamRecord& r : records)
        if (r.Id == 0x0085)
            sheetStarts.push_back(s[r.Pos + 4] | s[r.Pos + 5] << 8 | s[r.Pos + 6] << 16 |
                                  static_cast<size_t>(s[r.Pos + 7]) << 24);
    size_t first = records.size(), bof = 0;
    for (size_t i = 0, seen = 0; i < records.size() && first == records.size(); ++i) {
        bof = records[i].Id == 0x0809 ? records[i].Pos : bof;
        const bool ofSheet = std::find(sheetStarts.begin(), sheetStarts.end(), bof) != sheetStarts.end();
        if (records[i].Id == 0x1002 && ofSheet == chartSheet && static_cast<int>(++seen) == nth)
            first = i;
    }
    EXPECT_LT(first, records.size());
    size_t last = first;
    while (last < records.size() && records[last].Id != 0x000A)
        ++last;
    std::vector<TRec> chart;
    for (size_t i = first; i < last; ++i)
        chart.push_back({records[i].Id, std::vector<uint8_t>(s.begin() + static_cast<std::ptrdiff_t>(records[i].Pos + 4),
                                                             s.begin() + static_cast<std::ptrdiff_t>(records[i].Pos + 4 +
                                                                                                     records[i].Size))});
    edit(chart);
    const size_t from = first < records.size() ? records[first].Pos : s.size();
    const size_t to = last < records.size() ? records[last].Pos : used;
    std::vector<uint8_t> out(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(from));
    const std::vector<uint8_t> edited = test::Records(chart);
    out.insert(out.end(), edited.begin(), edited.end());
    out.insert(out.end(), s.begin() + static_cast<std::ptrdiff_t>(to), s.end());
    const int64_t moved = static_cast<int64_t>(edited.size()) - static_cast<int64_t>(to - from);
    for (const TStreamRecord& r : records) {
        if (r.Id != 0x0085 || r.Pos >= from)
            continue;
        uint8_t* offset = &out[r.Pos + 4];
        size_t at = offset[0] | offset[1] << 8 | offset[2] << 16 | static_cast<size_t>(offset[3]) << 24;
        at = at >= to ? static_cast<size_t>(static_cast<int64_t>(at) + moved) : at;
        for (int i = 0; i < 4; ++i)
            offset[i] = static_cast<uint8_t>(at >> (8 * i));
    }
    return out;
}

// Where the block the record at the index owns (the BEGIN right after it)
// ends: the index of its END.
size_t BlockEnd(const std::vector<TRec>& chart, size_t owner)
{
    size_t i = owner + 1;
    for (int depth = 0; i < chart.size(); ++i) {
        depth += chart[i].Id == 0x1033 ? 1 : chart[i].Id == 0x1034 ? -1 : 0;
        if (depth == 0)
            break;
    }
    return i;
}

size_t NthOf(const std::vector<TRec>& chart, uint16_t id, int nth)
{
    int seen = 0;
    for (size_t i = 0; i < chart.size(); ++i)
        if (chart[i].Id == id && ++seen == nth)
            return i;
    ADD_FAILURE() << "no record " << id;
    return 0;
}

// A chart whose BEGIN and END records do not pair reads around the damage:
// a block after a record that owns none is skipped, as is one nested too
// deep; an END that would close the chart early is dropped; blocks left
// open close where the chart's records end. The chart keeps what it holds,
// the load says what was read around once, and every other part of the
// workbook (the sheet's records after the chart, other charts and sheets)
// loads as it did.
TEST(DamagedInput, AChartWhoseBlocksDoNotPairKeepsWhatItHolds)
{
    struct TCase {
        const char* File;
        bool ChartSheet;
        int Nth;
        const char* Damage;
        std::function<void(std::vector<TRec>&)> Edit;
        const char16_t* Report;
    };
    const auto dropEnd = [](bool last) {
        return [last](std::vector<TRec>& chart) {
            std::vector<size_t> ends;
            for (size_t i = 0; i < chart.size(); ++i)
                if (chart[i].Id == 0x1034)
                    ends.push_back(i);
            chart.erase(chart.begin() + static_cast<std::ptrdiff_t>(last ? ends.back() : ends[1]));
        };
    };
    // An orphan block after the first link, holding a link of its own.
    const auto orphanBlock = [](std::vector<TRec>& chart) {
        const size_t at = NthOf(chart, 0x1051, 1) + 1;
        chart.insert(chart.begin() + static_cast<std::ptrdiff_t>(at),
                     {{0x1033, {}}, {0x1051, std::vector<uint8_t>(8)}, {0x1033, {}}, {0x1034, {}}, {0x1034, {}}});
    };
    // After the first series' block, at the chart's level.
    const auto afterFirstSeries = [](std::vector<TRec> records) {
        return [records](std::vector<TRec>& chart) {
            const size_t at = BlockEnd(chart, NthOf(chart, 0x1003, 1)) + 1;
            chart.insert(chart.begin() + static_cast<std::ptrdiff_t>(at), records.begin(), records.end());
        };
    };
    std::vector<TRec> deep(70, TRec{0x1033, {}});
    deep.insert(deep.end(), 70, TRec{0x1034, {}});
    const char16_t* const lostEnd = u"has blocks without their END record";
    const char16_t* const orphan = u"has a BEGIN record after a record that owns no block";
    const char16_t* const extraEnd = u"has an END record that closes no block";
    const char16_t* const tooDeep = u"has blocks nested too deep";
    std::vector<TCase> cases;
    for (const auto& [file, chartSheet, nth] : std::initializer_list<std::tuple<const char*, bool, int>>{
             {"biff8/poi__WithThreeCharts.xls", false, 2},
             {"biff8/poi__34775.xls", true, 1},
             {"biff5/sheetjs__pivot_table_test.xls", false, 1}}) {
        cases.push_back({file, chartSheet, nth, "an END lost inside", dropEnd(false), lostEnd});
        cases.push_back({file, chartSheet, nth, "the chart's last END lost", dropEnd(true), lostEnd});
        cases.push_back({file, chartSheet, nth, "a BEGIN after a link", orphanBlock, orphan});
        cases.push_back({file, chartSheet, nth, "an END too many", afterFirstSeries({{0x1034, {}}}), extraEnd});
        cases.push_back({file, chartSheet, nth, "blocks nested past the cap", afterFirstSeries(deep), tooDeep});
    }
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.File) + (c.ChartSheet ? ", chart sheet: " : ", embedded chart: ") + c.Damage);
        std::u16string streamName;
        const std::vector<uint8_t> stream = CorpusWorkbookStream(c.File, streamName);
        TMemoryStream originalFile(test::CompoundFile({{streamName, stream}}));
        TXlsFile original;
        original.OpenFromStream(originalFile);
        TMemoryStream damagedFile(
            test::CompoundFile({{streamName, WithChartRecordsEdited(stream, c.ChartSheet, c.Nth, c.Edit)}}));
        test::TReportCollector reports;
        TXlsFile file;
        try {
            file.OpenFromStream(damagedFile);
        } catch (const Exception& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        ASSERT_EQ(file.GetSheetCount(), original.GetSheetCount());
        for (int32_t sheet = 0; sheet < original.GetSheetCount(); ++sheet) {
            const std::vector<TWorkbookChartPtr> before = ListXlsCharts(original, sheet);
            const std::vector<TWorkbookChartPtr> after = ListXlsCharts(file, sheet);
            ASSERT_EQ(after.size(), before.size()) << sheet;
            for (size_t i = 0; i < before.size(); ++i)
                EXPECT_TRUE(after[i]->Def) << sheet << "/" << i;
        }
        EXPECT_EQ(reports.Reports.size(), 1u);
        EXPECT_TRUE(reports.Mentions(c.Report));
        EXPECT_EQ(reports.Count(ZuraVezError::RecoveryInvalidDrawing), 1);
        // Its series, axes, titles, formats and links read as they did.
        EXPECT_EQ(vf::DumpWorkbook(file, {}), vf::DumpWorkbook(original, {}));
    }
}

// A pivot cache whose stream is missing, or a pivot table naming a cache
// the workbook lacks, costs only the pivot table's data: its records are
// kept as read, the sheets load whole, and the load says so.
TEST(DamagedInput, APivotCacheLostCostsOnlyThePivotTablesData)
{
    struct TCase {
        const char* File;
        uint16_t Id;
        const char* Damage;
        bool Drop;
        std::function<void(std::vector<uint8_t>&)> Change;
        const char16_t* Report;
    };
    const auto none = [](std::vector<uint8_t>&) {};
    const auto word = [](size_t at, unsigned value) {
        return [at, value](std::vector<uint8_t>& b) {
            b[at] = static_cast<uint8_t>(value);
            b[at + 1] = static_cast<uint8_t>(value >> 8);
        };
    };
    const char* const biff8Pivot = "biff8/sheetjs__formula_stress_test.xls";
    // The damaged copies hold the workbook stream alone: the cache streams are missing.
    const TCase cases[] = {
        {biff8Pivot, 0x00D5, "the cache stream missing", false, none, u"\"_SX_DB_CUR/0001\" that an SXIDSTM"},
        {biff8Pivot, 0x00D5, "SXIDSTM naming stream 0x00AB", false, word(0, 0xAB), u"\"_SX_DB_CUR/00AB\""},
        {biff8Pivot, 0x00B0, "SXVIEW naming cache 5", false, word(14, 5), u"names pivot cache 5 of 1"},
        {biff8Pivot, 0x00B0, "SXVIEW cut to 10 bytes", false, [](std::vector<uint8_t>& b) { b.resize(10); },
         u"is cut before its cache index"},
        {biff8Pivot, 0x00D5, "SXIDSTM left out", true, {}, u"names pivot cache 0 of 0"},
        {biff8Pivot, 0x00D5, "SXIDSTM cut to 1 byte", false, [](std::vector<uint8_t>& b) { b.resize(1); },
         u"the pivot cache stream it names is lost"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.File) + ": " + c.Damage);
        TMemoryStream source(zvtest::ReadTestData(c.File));
        TXlsFile original;
        {
            test::TReportCollector reports;
            original.OpenFromStream(source);
            EXPECT_FALSE(reports.Mentions(u"pivot"));
        }
        const std::unique_ptr<TMemoryStream> stream = CorpusWithRecordChanged(c.File, c.Id, c.Drop, c.Change);
        test::TReportCollector reports;
        TXlsFile file;
        try {
            file.OpenFromStream(*stream);
        } catch (const Exception& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        EXPECT_TRUE(reports.Mentions(c.Report)) << Utf16ToUtf8(c.Report);
        ASSERT_EQ(file.GetSheetCount(), original.GetSheetCount());
        int32_t cells = 0;
        for (int32_t sheet = 1; sheet <= original.GetSheetCount(); ++sheet) {
            ExpectSameCells(file, original, sheet, cells);
            original.SetActiveSheetIndex(sheet);
            file.SetActiveSheetIndex(sheet);
            EXPECT_EQ(file.GetPivotTableCount(), original.GetPivotTableCount()) << sheet;
        }
        EXPECT_GT(cells, 0);
    }
}

// A compound file holding the workbook as its "Book" stream and a storage
// with one stream "0001" in it (none when the storage name is empty).
std::vector<uint8_t> BookWithStorage(const std::vector<uint8_t>& book, const std::u16string& storage)
{
    if (storage.empty())
        return test::CompoundFile({{u"Book", book}});
    std::vector<uint8_t> file = test::CompoundFile({{u"Book", book}, {storage, {}}, {u"0001", {1, 2, 3}}});
    // The four directory entries fill the last sector: the storage's entry
    // becomes one, its stream its only child.
    const size_t storageEntry = file.size() - 512 + 2 * 128;
    const auto put32 = [&file](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = static_cast<uint8_t>(value >> (8 * i));
    };
    file[storageEntry + 66] = 1;
    put32(storageEntry + 72, 0xFFFFFFFF);  // no right sibling
    put32(storageEntry + 76, 3);           // the child
    put32(storageEntry + 116, 0);
    put32(storageEntry + 120, 0);
    return file;
}

// A pivot cache's stream lies in the "_SX_DB_CUR" storage, whichever
// stream holds the BIFF8 workbook; one missing is reported. A BIFF5
// workbook keeps no pivot records (its pivot tables do not load), so its
// "_SX_DB" caches are not looked for.
TEST(DamagedInput, APivotCacheStreamIsLookedForOnlyForPivotTablesThatLoad)
{
    struct TCase {
        unsigned Version;
        const char16_t* Storage;
        bool Reported;
    };
    const TCase cases[] = {{0x0600, u"_SX_DB_CUR", false}, {0x0600, u"", true}, {0x0600, u"_SX_DB", true},
                           {0x0500, u"", false}, {0x0500, u"_SX_DB", false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Version) + " " + Utf16ToUtf8(c.Storage));
        const std::vector<uint8_t> name =
            c.Version == 0x0500 ? test::Bytes().u8(4).chars("Data").v : test::Bytes().u8(4).u8(0).chars("Data").v;
        test::TBiff8Book book;
        book.Globals = {test::Bof(5, c.Version), {0x0085, test::Bytes().u32(0).u16(0).append(name).v},
                        {0x00D5, test::Bytes().u16(1).v}, test::Eof()};
        book.Sheets = {{test::Bof(0x10, c.Version), test::Number(0, 0, 15, 1.5), test::Eof()}};
        TMemoryStream stream(BookWithStorage(book.Build(), c.Storage));
        test::TReportCollector reports;
        TXlsFile file;
        file.OpenFromStream(stream);
        EXPECT_EQ(reports.Mentions(u"The pivot cache stream \"_SX_DB_CUR/0001\" that an SXIDSTM record names is missing"),
                  c.Reported);
        EXPECT_EQ(reports.Reports.size(), c.Reported ? 1u : 0u);
        EXPECT_TRUE(SheetHolds(file, 1, 1, 1, 1.5));
    }
}

// How many names read #REF!; every name must answer.
int NamesReadingRef(const TXlsFile& file)
{
    int refs = 0;
    for (int32_t i = 1; i <= file.GetNamedRangeCount(); ++i) {
        try {
            refs += file.GetNamedRange(i).Formula.find(u"#REF!") != std::u16string::npos ? 1 : 0;
        } catch (const Exception& e) {
            ADD_FAILURE() << "name " << i << ": " << e.what();
        }
    }
    return refs;
}

// With its SUPBOOK lost, the names whose references went through it read
// #REF! there, every name still answers, and the entries naming the lost
// book are reported.
TEST(DamagedInput, ReferencesThroughALostSupBookReadRef)
{
    TMemoryStream source(zvtest::ReadTestData("biff8/xlrd__namesdemo.xls"));
    TOle2File ole(source);
    ASSERT_TRUE(ole.SelectStream(u"Workbook", true));
    TMemoryStream stream(
        test::CompoundFile({{u"Workbook", WithRecordChanged(ole.ReadSelectedStream(), 0x01AE, true, {})}}));
    test::TReportCollector reports;
    TXlsFile file;
    file.OpenFromStream(stream);
    ASSERT_GT(file.GetNamedRangeCount(), 0);
    EXPECT_GT(NamesReadingRef(file), 0);
    EXPECT_TRUE(reports.Mentions(u"names the SUPBOOK record 0, past the 0 of the file"));
}

// With its EXTERNSHEET lost, the formulas reaching other sheets through it
// read #REF! there, every name still answers, and the load says so.
TEST(DamagedInput, ReferencesPastALostExternSheetReadRefAndAreReported)
{
    TMemoryStream source(zvtest::ReadTestData("biff8/xlrd__namesdemo.xls"));
    TOle2File ole(source);
    ASSERT_TRUE(ole.SelectStream(u"Workbook", true));
    TMemoryStream stream(
        test::CompoundFile({{u"Workbook", WithRecordChanged(ole.ReadSelectedStream(), 0x0017, true, {})}}));
    test::TReportCollector reports;
    TXlsFile file;
    file.OpenFromStream(stream);
    EXPECT_EQ(reports.Count(ZuraVezError::RecoveryInvalidValue), 1);
    EXPECT_TRUE(reports.Mentions(u"EXTERNSHEET"));
    EXPECT_GT(NamesReadingRef(file), 0);
    // Asked for by its index, an entry the file lacks is still an error.
    EXPECT_EQ(XlsErrOf([&] { file.GetExternSheet(0); }), 31);
}

// A sheet whose last TXO lost its text keeps every object and the other
// comments' texts; that comment reads empty.
TEST(DamagedInput, ATxoWithoutItsTextCostsOnlyItsText)
{
    TMemoryStream source(zvtest::ReadTestData("biff8/sheetjs__comments_stress_test.xls"));
    TOle2File ole(source);
    ASSERT_TRUE(ole.SelectStream(u"Workbook", true));
    TMemoryStream stream(test::CompoundFile({{u"Workbook", WithoutLastTxoText(ole.ReadSelectedStream(), "Sheet2")}}));
    test::TReportCollector reports;
    TXlsFile file;
    file.OpenFromStream(stream);
    file.SetActiveSheetByName(u"Sheet2");
    EXPECT_EQ(file.GetObjectCount(), 10);
    int comments = 0, withText = 0;
    for (int32_t row = 1; row <= file.GetCommentRowCount(); ++row)
        for (int32_t i = 1; i <= file.GetRowCommentCount(row); ++i) {
            ++comments;
            withText += file.GetRowCommentText(row, i).ToString().empty() ? 0 : 1;
        }
    EXPECT_EQ(comments, 10);
    EXPECT_EQ(withText, 9);
    EXPECT_EQ(reports.Count(ZuraVezError::RecoveryInvalidDrawing), 0);
}

// FORMULA of the tokens given, result 0.
TRec FormulaOf(unsigned row, unsigned col, const std::vector<uint8_t>& tokens)
{
    return {0x0006, test::Bytes()
                        .u16(row)
                        .u16(col)
                        .u16(15)
                        .f64(0)
                        .u16(0)
                        .u32(0)
                        .u16(static_cast<unsigned>(tokens.size()))
                        .append(tokens)
                        .v};
}

std::u16string FormulaText(const TXlsFile& file, int32_t row, int32_t col)
{
    const TCellValue v = file.GetCellValue(row, col);
    return v.IsFormula() ? v.AsFormula().Text() : u"(none)";
}

// EXTERNSHEET entries whose book or sheets lie past their lists, and an
// XCT naming a sheet its book lacks: each is reported, the references
// through such an entry read #REF! (also once a sheet was deleted, which
// moves the sheet indexes), and the rest of the external references stay.
TEST(DamagedInput, ReferencesPastTheirListsReadRefAndAreReported)
{
    TBiff8Book book = test::SimpleBook({"Data", "Last", "Third"});
    const auto text = [](const std::string& s) {
        return test::Bytes().u16(static_cast<unsigned>(s.size())).u8(0).chars(s).v;
    };
    const auto crn = [](double value) { return TRec{0x005A, test::Bytes().u8(0).u8(0).u16(0).u8(1).f64(value).v}; };
    struct TEntry {
        unsigned Book, First, Last;
        const char16_t* Reads;  // the formula through it, on the third sheet
    };
    const TEntry entries[] = {
        {0, 0, 0, u"=Data!$A$1"},
        {0, 0x7FFF, 0x7FFF, u"=#REF!$A$1"},
        {0, 3, 3, u"=#REF!$A$1"},  // one past the three sheets
        {0, 1, 5, u"=#REF!$A$1"},
        {1, 0, 0, u"=[Ext.xls]S1!$A$1"},
        {1, 2, 2, u"=#REF!$A$1"},
        {1, 0x7FFF, 0x7FFF, u"=#REF!$A$1"},
        {9, 0, 0, u"=#REF!$A$1"},  // past the two SUPBOOK records
    };
    test::Bytes externSheet;
    externSheet.u16(std::size(entries));
    for (const TEntry& e : entries)
        externSheet.u16(e.Book).u16(e.First).u16(e.Last);
    const std::vector<TRec> references = {
        {0x01AE, test::Bytes().u16(3).u16(0x0401).v},
        {0x01AE, test::Bytes().u16(2).append(text("Ext.xls")).append(text("S1")).append(text("S2")).v},
        {0x0059, test::Bytes().u16(1).u16(0x8000).v},
        crn(5),
        {0x0059, test::Bytes().u16(1).u16(1).v},
        crn(6),
        {0x0017, externSheet.v},
    };
    book.Globals.insert(book.Globals.end() - 1, references.begin(), references.end());
    for (unsigned i = 0; i < std::size(entries); ++i)
        test::AddToSheet(book, 2, FormulaOf(2 + i, 0, {0x3A, static_cast<uint8_t>(i), 0, 0, 0, 0, 0}));
    test::AddToSheet(book, 2, test::Number(0, 0, 15, 9.0));
    TMemoryStream stream(test::CompoundFile({{u"Workbook", book.Build()}}));
    test::TReportCollector reports;
    TXlsFile file;
    file.OpenFromStream(stream);
    EXPECT_EQ(reports.Count(ZuraVezError::RecoveryInvalidValue), 7);
    EXPECT_TRUE(reports.Mentions(u"The XCT record of the book \"Ext.xls\" names its sheet 32768"));
    EXPECT_TRUE(reports.Mentions(u"The EXTERNSHEET entry 7 names the SUPBOOK record 9"));
    // The valid XCT keeps its cached value.
    EXPECT_NE(vf::DumpWorkbook(file, {}).find("extcell\t\t1\tS2\tA1\tn\t6"), std::string::npos);
    file.SetActiveSheetIndex(3);
    for (unsigned i = 0; i < std::size(entries); ++i)
        EXPECT_EQ(FormulaText(file, 3 + static_cast<int32_t>(i), 1), entries[i].Reads) << i;
    // With the first sheet gone, none of them reaches the sheet holding them.
    file.SetActiveSheetIndex(1);
    file.DeleteSheets(1);
    file.SetActiveSheetIndex(2);
    for (unsigned i = 1; i < std::size(entries); ++i)
        EXPECT_EQ(FormulaText(file, 3 + static_cast<int32_t>(i), 1), entries[i].Reads) << i;
}

// A formula holding a token whose references are not read (an extended ptg)
// cannot follow an edit that may reach it: XlsErr 8 before any cell moved,
// so that the other formulas keep references that fit their cells.
TEST(DamagedInput, AnEditAFormulaCannotFollowChangesNothing)
{
    TBiff8Book book = TwoSheets();
    // B3: =A2*2; C5: A6 and an extended token.
    test::AddToSheet(book, 0, FormulaOf(2, 1, {0x24, 1, 0, 0x00, 0xC0, 0x1E, 2, 0, 0x05}));
    test::AddToSheet(book, 0, FormulaOf(4, 2, {0x24, 5, 0, 0x00, 0xC0, 0x18, 0x19, 0, 0, 0, 0}));
    TMemoryStream stream(test::CompoundFile({{u"Workbook", book.Build()}}));
    TXlsFile file;
    file.OpenFromStream(stream);
    file.SetActiveSheetIndex(1);
    const auto row1 = TXlsCellRange::Create(1, 1, 1, MaxColumn() + 1);
    const auto column1 = TXlsCellRange::Create(1, 1, MaxRow() + 1, 1);
    EXPECT_EQ(XlsErrOf([&] { file.InsertAndCopyRange(row1, TFlxInsertMode::ShiftRowDown); }), 8);
    EXPECT_EQ(XlsErrOf([&] { file.DeleteRange(column1, TFlxInsertMode::ShiftColRight); }), 8);
    EXPECT_EQ(XlsErrOf([&] { file.MoveRange(TXlsCellRange::Create(1, 1, 1, 1), 9, 9, TFlxInsertMode::NoneDown); }), 8);
    EXPECT_EQ(FormulaText(file, 3, 2), u"=A2*2");
    EXPECT_EQ(FormulaText(file, 4, 2), u"(none)");
    EXPECT_TRUE(file.GetCellValue(5, 3).IsFormula());
    EXPECT_TRUE(SheetHolds(file, 1, 1, 1, 1.5));
    // What an unread token reaches is unknown, so an edit far from the
    // formula's known references is refused too, and changes nothing.
    EXPECT_EQ(XlsErrOf([&] {
                  file.InsertAndCopyRange(TXlsCellRange::Create(20, 1, 20, MaxColumn() + 1), TFlxInsertMode::ShiftRowDown);
              }),
              8);
    EXPECT_EQ(FormulaText(file, 3, 2), u"=A2*2");
}

// Links and notes on the sheet's last row or column, or a link reaching it,
// would be lost or cut short by an insert before them: XlsErr 49 / 50 as
// for a cell there, and nothing moves.
TEST(DamagedInput, InsertsThatWouldPushLinksOrNotesOffTheSheetRaise)
{
    const int32_t lastRow = MaxRow() + 1, lastCol = MaxColumn() + 1;
    struct TCase {
        const char* Name;
        std::function<void(TXlsFile&)> Place;
        bool Rows;
    };
    THyperLink link;
    link.Text = u"https://example.com/";
    const TCase cases[] = {
        {"link on the last row", [&](TXlsFile& f) { f.AddHyperlink(TXlsCellRange::Create(lastRow, 2, lastRow, 2), link); },
         true},
        {"link reaching the last row",
         [&](TXlsFile& f) { f.AddHyperlink(TXlsCellRange::Create(10, 2, lastRow, 2), link); }, true},
        {"note on the last row", [&](TXlsFile& f) { f.SetCommentText(lastRow, 3, u"note"); }, true},
        {"link on the last column",
         [&](TXlsFile& f) { f.AddHyperlink(TXlsCellRange::Create(2, lastCol, 2, lastCol), link); }, false},
        {"note on the last column", [&](TXlsFile& f) { f.SetCommentText(3, lastCol, u"note"); }, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TXlsFile file;
        file.NewFile(1);
        file.SetCellValueNumber(1, 1, 7, -1);
        c.Place(file);
        const int32_t links = file.GetHyperlinkCount();
        const TXlsCellRange before = links > 0 ? file.GetHyperlinkRange(1) : TXlsCellRange{};
        if (c.Rows)
            EXPECT_EQ(XlsErrOf([&] {
                          file.InsertAndCopyRange(TXlsCellRange::Create(1, 1, 1, lastCol), TFlxInsertMode::ShiftRowDown);
                      }),
                      49);
        else
            EXPECT_EQ(XlsErrOf([&] {
                          file.InsertAndCopyRange(TXlsCellRange::Create(1, 1, lastRow, 1), TFlxInsertMode::ShiftColRight);
                      }),
                      50);
        EXPECT_EQ(file.GetCellValue(1, 1).AsNumber(), 7);
        ASSERT_EQ(file.GetHyperlinkCount(), links);
        if (links > 0) {
            EXPECT_EQ(file.GetHyperlinkRange(1).Top, before.Top);
            EXPECT_EQ(file.GetHyperlinkRange(1).Bottom, before.Bottom);
            EXPECT_EQ(file.GetHyperlinkRange(1).Left, before.Left);
        } else {
            EXPECT_EQ(file.GetCommentText(c.Rows ? lastRow : 3, c.Rows ? 3 : lastCol).ToString(), u"note");
        }
    }
}

// The coded error the call raises ("XlsErr 28", "ZvErr 20"), "none" for none.
template <class F>
std::string CodedErrorOf(F&& f)
{
    try {
        f();
    } catch (const EZuraVezXlsAdapterException& e) {
        return "XlsErr " + std::to_string(static_cast<int>(e.ErrorCode()));
    } catch (const EZuraVezCoreException& e) {
        return "ZvErr " + std::to_string(static_cast<int>(e.ErrorCode()));
    }
    return "none";
}

// An edit that raises changes nothing: the workbook's dump (cells,
// formulas, names, links, charts, every sheet) is the same before and after.
TEST(DamagedInput, AnEditThatRaisesLeavesTheWorkbookAsItWas)
{
    struct TCase {
        const char* Name;
        std::function<void(TXlsFile&)> Prepare, Edit;
        const char* Error;
    };
    // The values link of the chart of sheet 2, which reads Sheet1!$B$2:$B$6,
    // with a token whose references this system does not read after it.
    const auto unreadChartLink = [](TXlsFile& f) {
        f.Open(Utf8ToUtf16(zvtest::TestData("biff8/poi__WithThreeCharts.xls")));
        const std::vector<TWorkbookChartPtr> charts = ListXlsCharts(f, 1);
        ASSERT_FALSE(charts.empty());
        for (TChartAIRecord* link : charts[0]->Def->MutableCache().AIRecords)
            if (link->LinkId == TChartAIRecord::LinkValues && link->Tokens && link->Tokens->Count() > 0) {
                TParsedTokenListBuilder tokens;
                for (int32_t i = 0; i < link->Tokens->Count(); ++i)
                    tokens.Add(link->Tokens->GetToken(i)->Clone());
                tokens.Add(MakeToken<TUnsupportedToken>(0, 0x18));
                link->Tokens = tokens.ToTokenList();
                link->ClearFormulaBounds();
                return;
            }
        ADD_FAILURE() << "no values link";
    };
    const auto rows = [](int32_t first, int32_t last) {
        return TXlsCellRange::Create(first, 1, last, MaxColumn() + 1);
    };
    // A new workbook whose B2 reads a sheet of another book.
    const auto linked = [](TXlsFile& f) {
        f.NewFile(1);
        f.SetCellFormula(2, 2, u"='[Other.xlsx]S'!A1*2", -1);
    };
    const auto name = [](const char16_t* formula) {
        TXlsFile::TNamedRangeText range;
        range.Name = u"Total";
        range.Formula = formula;
        return range;
    };
    const TCase cases[] = {
        {"a chart link that cannot follow a row insert", unreadChartLink,
         [&](TXlsFile& f) { f.InsertAndCopyRange(rows(1, 1), TFlxInsertMode::ShiftRowDown); }, "XlsErr 28"},
        {"a chart link that cannot follow a row delete", unreadChartLink,
         [&](TXlsFile& f) { f.DeleteRange(rows(1, 1), TFlxInsertMode::ShiftRowDown); }, "XlsErr 28"},
        {"a chart link that cannot follow a move", unreadChartLink,
         [](TXlsFile& f) { f.MoveRange(TXlsCellRange::Create(2, 2, 6, 2), 2, 8, TFlxInsertMode::NoneDown); },
         "XlsErr 28"},
        // A text that does not parse leaves no link, sheet or name behind.
        {"a cell formula naming a new book that does not parse", linked,
         [](TXlsFile& f) { f.SetCellFormula(1, 1, u"='[New.xlsx]S'!A1+SUM(1,", -1); }, "ZvErr 20"},
        {"a cell formula naming a new sheet of a linked book that does not parse", linked,
         [](TXlsFile& f) { f.SetCellFormula(1, 1, u"='[Other.xlsx]T'!A1+)", -1); }, "ZvErr 14"},
        {"a name naming a new book whose formula does not parse", linked,
         [&](TXlsFile& f) { f.AddNamedRange(name(u"'[New.xlsx]S'!A1+NoSuchName+)")); }, "ZvErr 13"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TXlsFile file;
        c.Prepare(file);
        file.SetActiveSheetIndex(1);
        const std::string before = vf::DumpWorkbook(file, {});
        EXPECT_EQ(CodedErrorOf([&] { c.Edit(file); }), c.Error);
        EXPECT_EQ(vf::DumpWorkbook(file, {}), before);
    }
}

}  // namespace
}  // namespace zv

