// The BIFF5/7 loader on record streams built here: code pages of the file
// and of cell fonts, records rewritten into the BIFF8 forms, notes, column
// widths, skipped substreams and the failures of a damaged stream.
#include "biff/BiffByteSource.h"
#include "biff/Xls95RecordLoader.h"
#include "containers/Ole2File.h"
#include "platform/Stream.h"
#include "model/CellList.h"
#include "model/ColInfoList.h"
#include "core/SheetLimits.h"
#include "model/ProtectionRecords.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "FormulaTextSupport.h"
#include "LoaderTestSupport.h"
#include "ReportCollector.h"
#include "TestData.h"

#include <gtest/gtest.h>

#include <random>

using namespace zv;
using namespace zv::test;

namespace {

// A BIFF5 FONT: height, options, colour, weight, escapement, underline,
// family, charset, reserved, then the name with a byte count.
Bytes Font5(unsigned charset, const std::string& name = "Arial")
{
    Bytes b = Bytes().u16(200).u16(0).u16(0x7FFF).u16(400).u16(0).u8(0).u8(0).u8(charset).u8(0);
    return b.u8(static_cast<unsigned>(name.size())).chars8(name);
}

// A BIFF5 XF (16 bytes): font, format, type word, then alignment, fill and
// borders left zero.
Bytes XF5(unsigned font, bool style)
{
    Bytes b = Bytes().u16(font).u16(0).u16(style ? 0xFFF5 : 0x0001);
    for (int i = 0; i < 10; ++i)
        b.u8(0);
    return b;
}

// Five fonts (the fifth, BIFF index 5, of the charset given) and file XFs:
// 0 a style, 1 a cell in font 0, 2 a cell in font 5.
Stream FontsAndXFs(unsigned charset)
{
    Stream g;
    for (int i = 0; i < 4; ++i)
        g.rec(0x0031, Font5(0));
    g.rec(0x0031, Font5(charset, "MS Mincho"));
    g.rec(0x00E0, XF5(0, true)).rec(0x00E0, XF5(0, false)).rec(0x00E0, XF5(5, false));
    return g;
}

Bytes Label5(unsigned row, unsigned col, unsigned xf, const std::string& bytes)
{
    return CellHead(row, col, xf).u16(static_cast<unsigned>(bytes.size())).chars8(bytes);
}

std::vector<uint8_t> BuildBook5(const Stream& globals, const std::vector<TSheetFixture>& sheets)
{
    return BuildWorkbook(globals, sheets, true);
}

std::unique_ptr<TWorkbook> Load5(const std::vector<uint8_t>& stream, int32_t codePage = 0)
{
    auto book = std::make_unique<TWorkbook>(nullptr, nullptr);
    TWorkbookGlobals& globals = *book->Globals;
    TMemoryByteSource source(stream);
    globals.CreateXFMap();
    try {
        TXls95RecordLoader loader(source, globals, codePage);
        book->LoadFromStream(loader, nullptr);
        loader.AfterLoad(globals);
        loader.EndLoad();
    } catch (...) {
        globals.FreeXFMap();
        throw;
    }
    globals.FreeXFMap();
    return book;
}

} // namespace

TEST(Xls95Loader, TextDecodesInTheFileOrTheCellFontCodePage)
{
    struct Case {
        const char* Name;
        int CodePage;        // CODEPAGE record value; 0 for none
        unsigned Charset;    // of the font of file XF 2
        unsigned XF;
        std::string Bytes;
        std::string Expected;
    };
    const Case cases[] = {
        {"no CODEPAGE: 1252", 0, 0, 1, "\x8A\xE9", "s \xC5\xA0\xC3\xA9"},
        {"CODEPAGE 1251", 1251, 0, 1, "\xCF\xF0\xE8", "s \xD0\x9F\xD1\x80\xD0\xB8"},
        {"CODEPAGE 1251, font charset 238 (1250)", 1251, 238, 2, "\x8A\xB9", "s \xC5\xA0\xC4\x85"},
        {"CODEPAGE 1251, font charset 0 keeps the file's", 1251, 0, 2, "\xCF", "s \xD0\x9F"},
        {"charset 128 is 932 whatever CODEPAGE says", 1251, 128, 2, "\x93\xFA\x96\x7B",
         "s \xE6\x97\xA5\xE6\x9C\xAC"},
        {"32768 is Mac Roman", 32768, 0, 1, "\x8A", "s \xC3\xA4"},
        {"32769 is 1252", 32769, 0, 1, "\x8A", "s \xC5\xA0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Stream globals;
        if (c.CodePage)
            globals.rec(0x0042, Bytes().u16(static_cast<unsigned>(c.CodePage)));
        globals.bytes(FontsAndXFs(c.Charset).v);
        Stream cells;
        cells.rec(0x0204, Label5(0, 0, c.XF, c.Bytes));
        auto book = Load5(BuildBook5(globals, {{"Sheet1", 0x10, cells}}));
        EXPECT_EQ(DescribeAt(*book, 0, 0, 0), c.Expected);
    }
}

TEST(Xls95Loader, TextCountedInCharactersReadsToTheRecordsEnd)
{
    // Some writers count the characters of a LABEL or an RSTRING, not its
    // bytes, under a double-byte code page and under a single-byte one: the
    // record's length tells (for an RSTRING, with its run list after the text).
    const std::string dbcs = "\x93\xFA\x96\x7B" "a";  // two double-byte characters, then "a"
    const std::string macRoman = "\x8A\xBF\x8E\x9A";  // Japanese bytes under code page 10000
    struct Case {
        const char* Name;
        bool Rich;
        unsigned CodePage;
        unsigned Count;
        std::string Bytes;
        std::string Expected;
        bool Reported;
    };
    const Case cases[] = {
        {"RSTRING counting its bytes", true, 932, 5, dbcs, "s \xE6\x97\xA5\xE6\x9C\xAC" "a", false},
        {"RSTRING counting characters, 932", true, 932, 3, dbcs, "s \xE6\x97\xA5\xE6\x9C\xAC" "a", true},
        {"RSTRING counting characters, Mac Roman", true, 32768, 2, macRoman, "s \xC3\xA4\xC3\xB8\xC3\xA9\xC3\xB6", true},
        {"LABEL counting characters, 932", false, 932, 3, dbcs, "s \xE6\x97\xA5\xE6\x9C\xAC" "a", true},
        {"LABEL counting characters, Mac Roman", false, 32768, 2, macRoman, "s \xC3\xA4\xC3\xB8\xC3\xA9\xC3\xB6", true},
        // Bytes that do not decode to the count under 932, and zeros after
        // the text, are not part of it.
        {"LABEL with more single-byte text, 932", false, 932, 3, "abcde", "s abc", false},
        {"LABEL padded with zeros", false, 1252, 2, std::string("ab\0\0", 4), "s ab", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TReportCollector reports;
        Stream globals;
        globals.rec(0x0042, Bytes().u16(c.CodePage));
        globals.bytes(FontsAndXFs(0).v);
        Stream cells;
        Bytes body = CellHead(0, 0, 1).u16(c.Count).chars8(c.Bytes);
        if (c.Rich)
            body.u8(1).u8(2).u8(0);
        cells.rec(c.Rich ? 0x00D6 : 0x0204, body);
        auto book = Load5(BuildBook5(globals, {{"Sheet1", 0x10, cells}}));
        EXPECT_EQ(DescribeAt(*book, 0, 0, 0), c.Expected);
        EXPECT_EQ(reports.Count(ZuraVezError::RecoveryInvalidValue), c.Reported ? 1 : 0);
    }
}

TEST(Xls95Loader, CodePageGivenByTheCallerHoldsOverCodePageRecords)
{
    Stream globals;
    globals.rec(0x0042, Bytes().u16(1251));
    globals.bytes(FontsAndXFs(0).v);
    Stream cells;
    cells.rec(0x0204, Label5(0, 0, 1, "\xE9"));
    auto book = Load5(BuildBook5(globals, {{"Sheet1", 0x10, cells}}), 1252);
    EXPECT_EQ(DescribeAt(*book, 0, 0, 0), "s \xC3\xA9");
}

TEST(Xls95Loader, GlobalsRecordsInTheirBiff5Layout)
{
    Stream globals;
    globals.rec(0x0042, Bytes().u16(1251));
    globals.bytes(FontsAndXFs(204).v);
    // FORMAT: id, then the text with a byte count.
    globals.rec(0x041E, Bytes().u16(164).u8(7).chars8("0.0\"\xF0\"."));
    globals.rec(0x0022, Bytes().u16(1));
    Bytes number = CellHead(2, 1, 1);
    F64(number, 1.5);
    Stream cells;
    cells.rec(0x0203, number);
    auto book = Load5(BuildBook5(globals, {{"\xCB\xE8\xF1\xF2", 0x10, cells}, {"Two", 0x10, Stream()}}));
    const TWorkbookGlobals& g = *book->Globals;
    ASSERT_EQ(g.SheetCount(), 2);
    EXPECT_EQ(g.BoundSheets.GetItem(0)->GetSheetName(), u"\u041B\u0438\u0441\u0442");
    EXPECT_EQ(g.BoundSheets.GetItem(1)->GetSheetName(), u"Two");
    EXPECT_EQ(g.Formats.GetFormatString(164), u"0.0\"\u0440\".");
    EXPECT_EQ(g.Fonts.GetFont(5).Name, u"MS Mincho");
    EXPECT_EQ(g.Fonts.GetFont(5).CharSet, 204);
    EXPECT_EQ(g.CellXFs.Count(), 2);
    EXPECT_EQ(g.CellXFs.GetXF(1)->FontIndex, 5);
    EXPECT_TRUE(g.Date1904);
    EXPECT_EQ(DescribeAt(*book, 0, 2, 1), "n 1.500000");
}

TEST(Xls95Loader, FormulaCellsCarryBiff8TokensAndTheirResult)
{
    Stream globals = FontsAndXFs(0);
    // =A1+1 with a string result, then ="\xE9" with a number result.
    Bytes f1 = CellHead(0, 1, 1).raw({0, 0, 0, 0, 0, 0, 0xFF, 0xFF}).u16(0).u32(0);
    f1.u16(8).raw({0x44, 0x00, 0xC0, 0x00, 0x1E, 0x01, 0x00, 0x03});
    Bytes f2 = CellHead(1, 1, 1);
    F64(f2, 2).u16(0).u32(0).u16(3).raw({0x17, 0x01, 0xE9});
    Stream cells;
    cells.rec(0x0006, f1).rec(0x0207, Bytes().u16(2).chars8("\xE9x")).rec(0x0006, f2);
    auto book = Load5(BuildBook5(globals, {{"Sheet1", 0x10, cells}}));
    EXPECT_EQ(DescribeAt(*book, 0, 0, 1), "f s \xC3\xA9x");
    EXPECT_EQ(DescribeAt(*book, 0, 1, 1), "f n 2.000000");
    EXPECT_EQ(FormulaText(*book, 0, 0, 1), "=A1+1");
    EXPECT_EQ(FormulaText(*book, 0, 1, 1), "=\"\xC3\xA9\"");
}

TEST(Xls95Loader, SharedFormulaTextIsInTheFileCodePage)
{
    // File XF 2's font has charset 128; the SHRFMLA's column bytes (2, 0)
    // read as an XF word would name it, but the record names no cell.
    Stream globals;
    globals.rec(0x0042, Bytes().u16(1251));
    globals.bytes(FontsAndXFs(128).v);
    Bytes anchor = CellHead(0, 2, 1);
    F64(anchor, 0).u16(0x0008).u32(0).u16(5).raw({0x01, 0x00, 0x00, 0x02, 0x00});
    Bytes shared = Bytes().u16(0).u16(3).u8(2).u8(0).u16(0).u16(3).raw({0x17, 0x01, 0xCF});
    Stream cells;
    cells.rec(0x0006, anchor).rec(0x04BC, shared);
    auto book = Load5(BuildBook5(globals, {{"Sheet1", 0x10, cells}}));
    EXPECT_EQ(FormulaText(*book, 0, 0, 2), "=\"\xD0\x9F\"");
}

TEST(Xls95Loader, ThreeDReferencesRegisterTheirExternSheets)
{
    // =SUM(Sheet1:Two!A1) twice: one entry (0, 1) serves both.
    Bytes tokens = Bytes().u8(0x3A).u16(0xFFFF);
    for (int i = 0; i < 8; ++i)
        tokens.u8(0);
    tokens.u16(0).u16(1).u16(0xC000).u8(0);
    Stream cells;
    for (unsigned row = 0; row < 2; ++row) {
        Bytes f = CellHead(row, 0, 1);
        F64(f, 0).u16(0).u32(0).u16(static_cast<unsigned>(tokens.size()));
        f.v.insert(f.v.end(), tokens.v.begin(), tokens.v.end());
        cells.rec(0x0006, f);
    }
    auto book = Load5(BuildBook5(FontsAndXFs(0), {{"Sheet1", 0x10, cells}, {"Two", 0x10, Stream()}}));
    const TWorkbookGlobals& g = *book->Globals;
    ASSERT_EQ(g.References.Count(), 2);
    auto* supBook = dynamic_cast<TxBaseRecord*>(g.References.GetItem(0));
    auto* externSheet = dynamic_cast<TxBaseRecord*>(g.References.GetItem(1));
    ASSERT_TRUE(supBook && externSheet);
    EXPECT_EQ(supBook->Data, (std::vector<uint8_t>{2, 0, 1, 4}));
    EXPECT_EQ(externSheet->Data, (std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 1, 0}));
    // The printer decides on quotes around a sheet range.
    const std::string text = FormulaText(*book, 0, 1, 0);
    EXPECT_TRUE(text == "=Sheet1:Two!A1" || text == "='Sheet1:Two'!A1") << text;
}

TEST(Xls95Loader, NotesGoToTheirSheetAndLongNotesJoin)
{
    Stream globals = FontsAndXFs(0);
    // A note in the globals has no sheet and is dropped.
    globals.rec(0x001C, Bytes().u16(0).u16(0).u16(3).chars8("lost"));
    Stream second;
    second.rec(0x001C, Bytes().u16(4).u16(2).u16(11).chars8("caf\xE9 "))
        .rec(0x001C, Bytes().u16(0xFFFF).u16(0).u16(6).chars8("au lait"))
        .rec(0x001C, Bytes().u16(0).u16(0).u16(3).chars8("two"))
        // A note that replaces an earlier one takes its place; what goes on
        // joins the note just read, not the list's last.
        .rec(0x001C, Bytes().u16(4).u16(2).u16(6).chars8("again "))
        .rec(0x001C, Bytes().u16(0xFFFF).u16(0).u16(4).chars8("more"));
    auto book = Load5(BuildBook5(globals, {{"One", 0x10, Stream()}, {"Two", 0x10, second}}));
    const TSheet& one = *book->Sheets->GetSheet(0);
    EXPECT_TRUE(!one.Notes || one.Notes->Count() == 0);
    const TSheet& two = *book->Sheets->GetSheet(1);
    ASSERT_TRUE(two.Notes);
    ASSERT_EQ(two.Notes->Count(), 2);
    auto* a = dynamic_cast<TBiff5NoteRecord*>(two.Notes->GetItem(0));
    auto* b = dynamic_cast<TBiff5NoteRecord*>(two.Notes->GetItem(1));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->Row, 5);
    EXPECT_EQ(a->Col, 3);
    EXPECT_EQ(a->Text, u"again more");
    EXPECT_EQ(b->Row, 1);
    EXPECT_EQ(b->Text, u"two");
}

TEST(Xls95Loader, ColumnWidthsAreUserSetUntilGcwSaysOtherwise)
{
    Stream cells;
    // Columns 0-1 and 2-3 with widths; GCW marks column 2 as standard.
    cells.rec(0x007D, Bytes().u16(0).u16(1).u16(3000).u16(1).u16(0).u16(0))
        .rec(0x007D, Bytes().u16(2).u16(3).u16(2000).u16(1).u16(0).u16(0));
    Bytes gcw = Bytes().u16(0x20).u8(0x04);
    for (int i = 0; i < 31; ++i)
        gcw.u8(0);
    cells.rec(0x00AB, gcw);
    auto book = Load5(BuildBook5(FontsAndXFs(0), {{"Sheet1", 0x10, cells}}));
    const TColInfoList& cols = *book->Sheets->GetSheet(0)->ColInfo;
    EXPECT_TRUE(cols.GetColOptions(0) & TColInfo::OptCustomWidth);
    EXPECT_TRUE(cols.GetColOptions(1) & TColInfo::OptCustomWidth);
    EXPECT_FALSE(cols.GetColOptions(2) & TColInfo::OptCustomWidth);
    EXPECT_TRUE(cols.GetColOptions(3) & TColInfo::OptCustomWidth);
}

TEST(Xls95Loader, PageBreaksAndPrintTextsReachThePageSetup)
{
    Stream cells;
    // BIFF5 breaks hold positions only; they span the whole sheet.
    cells.rec(0x001B, Bytes().u16(2).u16(9).u16(4))
        .rec(0x001A, Bytes().u16(1).u16(2))
        .rec(0x0014, Bytes().u8(5).chars8("&Ltop"));
    auto book = Load5(BuildBook5(FontsAndXFs(0), {{"Sheet1", 0x10, cells}}));
    const TSheet& sheet = *book->Sheets->GetSheet(0);
    const TPageBreakList& rows = sheet.SheetGlobals->HPageBreaks;
    ASSERT_EQ(rows.Count(), 2);
    EXPECT_EQ(rows[0].Key, 4);
    EXPECT_EQ(rows[1].Key, 9);
    EXPECT_EQ(rows[0].Last, MaxColumn());
    ASSERT_EQ(sheet.SheetGlobals->VPageBreaks.Count(), 1);
    EXPECT_EQ(sheet.SheetGlobals->VPageBreaks[0].Last, MaxRow());
    EXPECT_EQ(sheet.PageSetup->HeaderFooter.DefaultHeader, u"&Ltop");
}

TEST(Xls95Loader, SubstreamAfterAShortObjIsSkipped)
{
    Stream cells;
    cells.rec(0x0204, Label5(0, 0, 1, "before"))
        .rec(0x005D, Bytes().u32(1).u16(5).u16(1))
        .rec(0x0809, Bof5(0x20))
        .rec(0x1001, Bytes().u16(1))
        .rec(0x0809, Bof5(0x20))
        .rec(0x000A, Bytes())
        .rec(0x0204, Label5(5, 0, 1, "not a cell"))
        .rec(0x000A, Bytes())
        .rec(0x0204, Label5(1, 0, 1, "after"))
        .rec(0x7777, Bytes().u16(1));
    auto book = Load5(BuildBook5(FontsAndXFs(0), {{"Sheet1", 0x10, cells}, {"Two", 0x10, Stream()}}));
    EXPECT_EQ(DescribeAt(*book, 0, 0, 0), "s before");
    EXPECT_EQ(DescribeAt(*book, 0, 1, 0), "s after");
    EXPECT_EQ(DescribeAt(*book, 0, 5, 0), "");
    EXPECT_EQ(book->Sheets->Count(), 2);
}

// A chart's records with one series: its name a literal text, its values
// the cell $B$4 (a BIFF5 tRef: row word, column byte).
Stream ChartSubstream5()
{
    Stream chart;
    chart.rec(0x1002, Bytes().u32(0).u32(0).u32(0).u32(0))
        .rec(0x1033, Bytes())
        .rec(0x1003, Bytes().u16(1).u16(1).u16(3).u16(3).u16(1).u16(0))
        .rec(0x1033, Bytes())
        .rec(0x1051, Bytes().u8(0).u8(1).u16(0).u16(0).u16(0))
        .rec(0x100D, Bytes().u16(0).u8(4).chars8("S\xe9ri"))
        .rec(0x1051, Bytes().u8(1).u8(2).u16(0).u16(0).u16(4).u8(0x24).u16(3).u8(1))
        .rec(0x1034, Bytes())
        .rec(0x1034, Bytes());
    return chart;
}

// The AI and SERIESTEXT bodies of a kept record list, in BIFF8 form.
void ExpectBiff8ChartTexts(const TMiscRecordList& records)
{
    std::vector<std::vector<uint8_t>> ai, text;
    for (int32_t i = 0; i < records.Count(); ++i) {
        const auto* r = dynamic_cast<const TxBaseRecord*>(records[i]);
        if (r && r->GetId() == 0x1051)
            ai.push_back(r->Data);
        if (r && r->GetId() == 0x100D)
            text.push_back(r->Data);
    }
    ASSERT_EQ(ai.size(), 2u);
    ASSERT_EQ(text.size(), 1u);
    // The BIFF8 tRef has a column word: five bytes.
    EXPECT_EQ(ai[1], (std::vector<uint8_t>{1, 2, 0, 0, 0, 0, 5, 0, 0x24, 3, 0, 1, 0}));
    // A BIFF8 string of UTF-16 characters (flag 1) decoded from code page 1252.
    EXPECT_EQ(text[0], (std::vector<uint8_t>{0, 0, 4, 1, 'S', 0, 0xE9, 0, 'r', 0, 'i', 0}));
}

TEST(Xls95Loader, ChartSheetAndEmbeddedChartRecordsAreKeptInBiff8Form)
{
    Stream chartSheet;
    chartSheet.rec(0x1001, Bytes().u16(0)).bytes(ChartSubstream5().v);
    Stream cells;
    cells.rec(0x0204, Label5(0, 0, 1, "before"))
        // A chart OBJ: count, type 5, id 3, options, then its cells C2:F10.
        .rec(0x005D, Bytes().u32(1).u16(5).u16(3).u16(0x0014).u16(2).u16(0).u16(1).u16(0).u16(5).u16(0).u16(9).u16(0))
        .rec(0x0809, Bof5(0x20))
        .bytes(ChartSubstream5().v)
        .rec(0x000A, Bytes())
        .rec(0x0204, Label5(1, 0, 1, "after"));
    auto book = Load5(BuildBook5(FontsAndXFs(0), {{"Chart1", 0x20, chartSheet}, {"Sheet1", 0x10, cells}}));
    ASSERT_EQ(book->Sheets->Count(), 2);
    const auto* chart = dynamic_cast<const TZvChart*>(book->Sheets->GetSheet(0));
    ASSERT_NE(chart, nullptr);
    {
        SCOPED_TRACE("chart sheet");
        ExpectBiff8ChartTexts(chart->ChartRecords);
    }
    const TSheet& sheet = *book->Sheets->GetSheet(1);
    EXPECT_EQ(DescribeAt(*book, 1, 1, 0), "s after");
    ASSERT_TRUE(sheet.OtherRecords);
    ASSERT_GE(sheet.OtherRecords->Count(), 3);
    EXPECT_EQ((*sheet.OtherRecords)[0]->GetId(), 0x005D);
    EXPECT_EQ((*sheet.OtherRecords)[1]->GetId(), 0x0809);
    EXPECT_EQ((*sheet.OtherRecords)[sheet.OtherRecords->Count() - 1]->GetId(), 0x000A);
    {
        SCOPED_TRACE("embedded chart");
        ExpectBiff8ChartTexts(*sheet.OtherRecords);
    }
}

// The chart goes, reported; the record after its OBJ reads as it comes.
TEST(Xls95Loader, AChartObjWithoutItsSubstreamCostsOnlyTheChart)
{
    Stream cells;
    cells.rec(0x005D, Bytes().u32(1).u16(5).u16(3).u16(0x0014).u16(2).u16(0).u16(1).u16(0).u16(5).u16(0).u16(9).u16(0))
        .rec(0x0204, Label5(1, 0, 1, "after"));
    TReportCollector reports;
    auto book = Load5(BuildBook5(FontsAndXFs(0), {{"Sheet1", 0x10, cells}}));
    EXPECT_EQ(DescribeAt(*book, 0, 1, 0), "s after");
    EXPECT_EQ(reports.Count(ZuraVezError::RecoveryInvalidValue), 1);
    const TSheet& sheet = *book->Sheets->GetSheet(0);
    for (int32_t i = 0; sheet.OtherRecords && i < sheet.OtherRecords->Count(); ++i)
        EXPECT_NE((*sheet.OtherRecords)[i]->GetId(), 0x005D);
}

TEST(Xls95Loader, NameIsRewrittenWithItsTextsAfterTheFormula)
{
    Stream globals = FontsAndXFs(0);
    // Options, shortcut, name length 4, formula length 4, sheet 1, texts of
    // 0, 5 (description), 0 and 0 bytes.
    Bytes name = Bytes().u16(0).u8(0).u8(4).u16(4).u16(0).u16(1).u8(0).u8(5).u8(0).u8(0);
    name.chars8("Data").raw({0x24, 0x02, 0xC0, 0x01}).chars8("about");
    globals.rec(0x0018, name);
    auto book = Load5(BuildBook5(globals, {{"Sheet1", 0x10, Stream()}}));
    const TMiscRecordList* others = &book->Globals->Names;
    TxBaseRecord* kept = nullptr;
    for (int32_t i = 0; i < others->Count(); ++i)
        if (auto* r = dynamic_cast<TxBaseRecord*>(others->GetItem(i)); r && r->GetId() == 0x0018)
            kept = r;
    ASSERT_TRUE(kept);
    Bytes expected = Bytes().u16(0).u8(0).u8(4).u16(5).u16(0).u16(1).u8(0).u8(5).u8(0).u8(0);
    expected.u8(0).chars8("Data").raw({0x24, 0x02, 0x00, 0x01, 0xC0}).u8(0).chars8("about");
    EXPECT_EQ(kept->Data, expected.v);
}

TEST(Xls95Loader, DamagedStreamsFailWithCodedErrors)
{
    auto withCells = [](const Stream& cells) { return BuildBook5(FontsAndXFs(0), {{"Sheet1", 0x10, cells}}); };
    // CONTINUE records belong to the record before them; one that opens
    // the stream continues nothing.
    Stream continued;
    continued.rec(0x0201, CellHead(0, 1, 1)).rec(0x003C, Bytes().u8(1));
    EXPECT_EQ(DescribeAt(*Load5(withCells(continued)), 0, 0, 1), "blank");
    Stream stray;
    stray.rec(0x003C, Bytes().u8(1));
    std::vector<uint8_t> stream = stray.v;
    const std::vector<uint8_t> book = withCells(Stream());
    stream.insert(stream.end(), book.begin(), book.end());
    try {
        Load5(stream);
        ADD_FAILURE() << "a stream opening with CONTINUE loaded";
    } catch (const EZuraVezXlsAdapterException& e) {
        EXPECT_EQ(static_cast<int>(e.ErrorCode()), 4);
    }

    Stream globals = FontsAndXFs(0);
    const int64_t filePassAt = 12 + globals.size();
    globals.rec(0x002F, Bytes().u16(0).u16(0));
    ExpectRecordError([&] { Load5(BuildBook5(globals, {{"Sheet1", 0x10, Stream()}})); }, 54, 0x002F, filePassAt);

    // A formula with an unknown ptg, a label longer than its record.
    Bytes badFormula = CellHead(0, 0, 1);
    F64(badFormula, 0).u16(0).u32(0).u16(1).u8(0x18);
    Stream formula;
    formula.rec(0x0006, badFormula);
    stream = withCells(formula);
    ExpectRecordError([&] { Load5(stream); }, 10, 0x0006, stream.size() - 4 - formula.size());
    // A label longer than its record costs only its cell.
    Stream label;
    label.rec(0x0204, CellHead(0, 0, 1).u16(40).chars8("short"));
    stream = withCells(label);
    ExpectRecordDropped([&] { Load5(stream); }, 0x0204, static_cast<int64_t>(stream.size() - 4 - label.size()));
}

TEST(Xls95Loader, CutAndFlippedBookStreamsGiveCodedErrors)
{
    for (const char* name : {"sheetjs__comments_stress_test.xls", "sheetjs__number_format.xls"}) {
        SCOPED_TRACE(name);
        TFileStream file(zvtest::TestData(std::string("biff5/") + name));
        TOle2File ole(file);
        ASSERT_TRUE(ole.SelectStream(u"Book", true));
        const TBytes original = ole.ReadSelectedStream();
        EXPECT_GT(Load5(original)->Sheets->Count(), 1);
        std::mt19937 random(95);
        auto tryLoad = [](const TBytes& bytes) {
            try {
                Load5(bytes);
            } catch (const EZuraVezException&) {
            }
        };
        for (int i = 0; i < 60; ++i)
            tryLoad(TBytes(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(random() % original.size())));
        for (int i = 0; i < 300; ++i) {
            TBytes flipped = original;
            for (int k = 0; k < 4; ++k)
                flipped[random() % flipped.size()] = static_cast<uint8_t>(random());
            tryLoad(flipped);
        }
    }
}

TEST(Xls95Loader, ReferencesIntoOtherBooksGoThroughTheirExternSheets)
{
    // EXTERNSHEET 1 names the sheet Rates of C:\Data\Book.xls and has the
    // name Tax; EXTERNSHEET 2 is a sheet of this workbook.
    Stream globals = FontsAndXFs(0);
    const std::string path = "\x01\x01" "CData\x03" "[Book.xls]Rates";
    globals.rec(0x0017, Bytes().u8(static_cast<unsigned>(path.size())).chars8(path));
    globals.rec(0x0023, Bytes().u16(0).u32(0).u8(3).chars8("Tax").u16(2).u8(0x1C).u8(0x17));
    globals.rec(0x0017, Bytes().u8(4).chars8("\x03Two"));
    // ='C:\Data\[Book.xls]Rates'!B2 + Tax of that book; a name number past
    // the record's names and a record number past the list stay errors.
    Bytes tokens = Bytes().u8(0x3A).u16(1).raw({0, 0, 0, 0, 0, 0, 0, 0}).u16(0).u16(0).u16(0xC001).u8(1);
    tokens.u8(0x39).u16(1).raw({0, 0, 0, 0, 0, 0, 0, 0}).u16(1).raw({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}).u8(0x03);
    Bytes broken = Bytes().u8(0x3A).u16(7).raw({0, 0, 0, 0, 0, 0, 0, 0}).u16(0).u16(0).u16(0xC001).u8(1);
    Stream cells;
    for (const Bytes* t : {&tokens, &broken}) {
        Bytes f = CellHead(t == &tokens ? 0 : 1, 0, 1);
        F64(f, 0).u16(0).u32(0).u16(static_cast<unsigned>(t->size()));
        f.v.insert(f.v.end(), t->v.begin(), t->v.end());
        cells.rec(0x0006, f);
    }
    auto book = Load5(BuildBook5(globals, {{"Data", 0x10, cells}, {"Two", 0x10, Stream()}}));
    EXPECT_EQ(FormulaText(*book, 0, 0, 0), "='C:\\Data\\[Book.xls]Rates'!B2+'C:\\Data\\Book.xls'!Tax");
    EXPECT_EQ(FormulaText(*book, 0, 1, 0), "=#REF!");
    // This workbook's SUPBOOK, the book's with its sheet and name, the table.
    const TWorkbookGlobals& g = *book->Globals;
    ASSERT_EQ(g.References.Count(), 4);
    EXPECT_EQ(g.References.GetItem(2)->GetId(), 0x0023);
}

TEST(Xls95Loader, ProtectionRecordsInTheClassesOfTheBiff8Loader)
{
    Stream g;
    g.rec(0x0012, Bytes().u16(1)).rec(0x0019, Bytes().u16(1)).rec(0x0013, Bytes().u16(0xCE4B));
    g.rec(0x01AF, Bytes().u16(0)).rec(0x0086, Bytes());
    Stream s;
    s.rec(0x0012, Bytes().u16(1)).rec(0x0013, Bytes().u16(0x1234)).rec(0x0063, Bytes().u16(1)).rec(0x00DD, Bytes().u16(2));
    auto book = Load5(BuildBook5(g, {{"S", 0x10, s}}));
    const TMiscRecordList& workbook = book->Globals->WorkbookProtection;
    ASSERT_EQ(workbook.Count(), 4);
    EXPECT_TRUE(dynamic_cast<const TProtectRecord&>(*workbook.GetItem(0)).GetProtected());
    EXPECT_TRUE(dynamic_cast<const TWindowProtectRecord&>(*workbook.GetItem(1)).GetProtected());
    EXPECT_EQ(dynamic_cast<const TPasswordRecord&>(*workbook.GetItem(2)).GetHash(), 0xCE4B);
    EXPECT_FALSE(dynamic_cast<const TProt4RevRecord&>(*workbook.GetItem(3)).GetProtected());
    EXPECT_NE(dynamic_cast<const TWriteProtRecord*>(book->Globals->FileEncryption.WriteProt.get()), nullptr);
    const TMiscRecordList& sheet = *book->Sheets->GetSheet(0)->Protection;
    ASSERT_EQ(sheet.Count(), 4);
    EXPECT_TRUE(dynamic_cast<const TProtectRecord&>(*sheet.GetItem(0)).GetProtected());
    EXPECT_EQ(dynamic_cast<const TPasswordRecord&>(*sheet.GetItem(1)).GetHash(), 0x1234);
    EXPECT_TRUE(dynamic_cast<const TObjProtectRecord&>(*sheet.GetItem(2)).GetProtected());
    // A word other than 1 is no protection.
    EXPECT_FALSE(dynamic_cast<const TScenProtectRecord&>(*sheet.GetItem(3)).GetProtected());
}
