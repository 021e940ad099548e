// Records that real BIFF8 workbooks of other writers hold in forms of their
// own: short BOFs, OBJ records of the BIFF5 layout, FORMAT records whose
// string does not read, and functions outside the common list. Each stream
// opens, its cells read as written and what was repaired is reported.
#include <gtest/gtest.h>

#include "FormulaTextSupport.h"
#include "LoaderTestSupport.h"
#include "ReportCollector.h"
#include "formulas/FormulaRecord.h"
#include "model/CellList.h"
#include "model/FormatRecord.h"
#include "model/Sheet.h"

using namespace zv;
using namespace zv::test;

namespace {

// A BIFF8 BOF of 8 bytes: version, type, build and year, no file history.
Bytes ShortBof(unsigned type) { return Bytes().u16(0x0600).u16(type).u16(0x0DBB).u16(0x07CC); }

Stream Xfs()
{
    Stream g;
    g.rec(0x00E0, XFBody(true)).rec(0x00E0, XFBody(false));
    return g;
}

Bytes Number(unsigned row, unsigned col, double value)
{
    Bytes b = CellHead(row, col, 1);
    return F64(b, value);
}

// A FORMULA cell with a number result of 0 and the tokens.
Bytes FormulaCell(unsigned row, unsigned col, const std::vector<uint8_t>& tokens)
{
    Bytes b = CellHead(row, col, 1);
    F64(b, 0);
    b.u16(0).u32(0).u16(static_cast<unsigned>(tokens.size()));
    b.v.insert(b.v.end(), tokens.begin(), tokens.end());
    return b;
}

} // namespace

TEST(IrregularRecords, BofsOfEightBytesOpen)
{
    // Database exports write both BOFs without the file-history fields.
    const auto bookWith = [](const Bytes& globalsBof) {
        Stream cells;
        cells.rec(0x0203, Number(0, 0, 2.5));
        Stream book;
        book.rec(0x0809, globalsBof).bytes(Xfs().v);
        const int64_t sheetAt = book.size() + 4 + 10 + 4;  // BOUNDSHEET "S1", EOF
        book.rec(0x0085, Bytes().u32(static_cast<uint32_t>(sheetAt)).u8(0).u8(0).u8(2).u8(0).chars8("S1"));
        book.rec(0x000A, Bytes());
        EXPECT_EQ(book.size(), sheetAt);
        book.rec(0x0809, ShortBof(0x10)).bytes(cells.v).rec(0x000A, Bytes());
        return book.v;
    };
    auto loaded = LoadBiff8Stream(bookWith(ShortBof(5)));
    EXPECT_EQ(DescribeAt(*loaded, 0, 0, 0), "n 2.500000");
    EXPECT_EQ(loaded->Globals->GetSheetName(0), u"S1");
    // A globals BOF of fewer than 8 bytes is damaged: the stream still
    // starts with its globals, said once. A version of an older format keeps
    // its own answer.
    for (const Bytes& cut : {Bytes().u16(0x0600).u16(5), Bytes().u16(0x0600)}) {
        TReportCollector reports;
        auto read = LoadBiff8Stream(bookWith(cut));
        EXPECT_EQ(DescribeAt(*read, 0, 0, 0), "n 2.500000");
        EXPECT_EQ(read->Globals->GetSheetName(0), u"S1");
        EXPECT_EQ(reports.Count(ZuraVezError::RecoveryInvalidValue), 1);
    }
    try {
        LoadBiff8Stream(bookWith(Bytes().u16(0x0500).u16(5)));
        ADD_FAILURE() << "a BOF of an older version opened";
    } catch (const EZuraVezXlsAdapterException& e) {
        EXPECT_EQ(e.ErrorCode(), XlsErr::UnsupportedOldVersion);
    }
}

TEST(IrregularRecords, ObjOfTheBiff5LayoutWithoutADrawingIsDropped)
{
    // A picture OBJ as BIFF5 wrote it (object count, kind, id, flags,
    // anchor...), left in a BIFF8 sheet with no drawing before it.
    Bytes obj = Bytes().u32(1).u16(8).u16(1).u16(0x0614);
    for (int i = 0; i < 8; ++i)
        obj.u16(0);
    obj.u16(0).u16(0).u16(0).u16(0).u16(0).u16(0);
    TReportCollector reports;
    Stream cells;
    cells.rec(0x0203, Number(0, 0, 1)).rec(0x005D, obj).rec(0x0203, Number(0, 1, 2));
    auto loaded = LoadBiff8Stream(BuildWorkbook(Xfs(), {{"Sheet1", 0x10, cells}}));
    EXPECT_EQ(DescribeAt(*loaded, 0, 0, 0), "n 1.000000");
    EXPECT_EQ(DescribeAt(*loaded, 0, 0, 1), "n 2.000000");
    EXPECT_EQ(reports.Count(ZuraVezError::RecoveryInvalidValue), 1);

    // A BIFF5 OBJ whose object count equals the common-object subrecord's
    // id (0x0015): the length after it (not 0x0012) tells it is no BIFF8 OBJ.
    Bytes count21 = obj;
    count21.v[0] = 0x15;
    Stream counted;
    counted.rec(0x005D, count21).rec(0x0203, Number(0, 0, 3));
    auto read = LoadBiff8Stream(BuildWorkbook(Xfs(), {{"Sheet1", 0x10, counted}}));
    EXPECT_EQ(DescribeAt(*read, 0, 0, 0), "n 3.000000");
    EXPECT_EQ(reports.Count(ZuraVezError::RecoveryInvalidValue), 2);

    // An OBJ of the BIFF8 layout (common-object subrecord first) outside a
    // drawing (one lost or missing) is dropped too, with its report.
    Stream damaged;
    damaged.rec(0x005D, Bytes().u16(0x0015).u16(0x12).u16(8).u16(1).u16(0x6011).u32(0).u32(0).u32(0).u32(0).u16(0))
        .rec(0x0203, Number(0, 0, 4));
    auto kept = LoadBiff8Stream(BuildWorkbook(Xfs(), {{"Sheet1", 0x10, damaged}}));
    EXPECT_EQ(DescribeAt(*kept, 0, 0, 0), "n 4.000000");
    EXPECT_EQ(reports.Count(ZuraVezError::RecoveryInvalidValue), 3);
}

TEST(IrregularRecords, FormatWithAMalformedStringIsAnEmptyFormat)
{
    TReportCollector reports;
    Stream globals;
    // Id 164, a count of 40 characters with 2 in the record; then a sound one.
    globals.rec(0x041E, Bytes().u16(164).u16(40).u8(0).chars8("0."));
    Bytes good = Bytes().u16(165);
    globals.rec(0x041E, Str8(good, "0.00%"));
    // A body too short even for the id is dropped.
    globals.rec(0x041E, Bytes().u8(1));
    globals.bytes(Xfs().v);
    Stream cells;
    cells.rec(0x0203, Number(0, 0, 7));
    auto loaded = LoadBiff8Stream(BuildWorkbook(globals, {{"Sheet1", 0x10, cells}}));
    EXPECT_EQ(DescribeAt(*loaded, 0, 0, 0), "n 7.000000");
    const TFormatRecordList& formats = loaded->Globals->Formats;
    ASSERT_NE(formats.GetFormatRecord(164), nullptr);
    EXPECT_EQ(formats.GetFormatString(164), u"");
    EXPECT_EQ(formats.GetFormatString(165), u"0.00%");
    EXPECT_EQ(reports.Count(ZuraVezError::RecoveryInvalidFormat), 2);
}

TEST(IrregularRecords, EveryBuiltInFunctionNumberReads)
{
    // Fixed-argument calls carry no count: each number must be known. Among
    // them macro-sheet functions and the Thai functions; GETPIVOTDATA and
    // RTD take a variable count.
    struct Case {
        std::vector<uint8_t> Tokens;
        const char* Text;
    };
    const Case cases[] = {
        {{0x1E, 1, 0, 0x1E, 2, 0, 0x42, 2, 0x66, 0x01}, "GETPIVOTDATA(1,2)"},
        {{0x1E, 1, 0, 0x21, 0x70, 0x01}, "BAHTTEXT(1)"},
        {{0x1E, 1, 0, 0x21, 0x7A, 0x01}, "THAIYEAR(1)"},
        {{0x1E, 1, 0, 0x1E, 2, 0, 0x1E, 3, 0, 0x42, 3, 0x7B, 0x01}, "RTD(1,2,3)"},
        {{0x1E, 1, 0, 0x21, 0x85, 0x00}, "FCLOSE(1)"},
        {{0x1E, 1, 0, 0x1E, 2, 0, 0x21, 0x8A, 0x00}, "FWRITE(1,2)"},
        {{0x1E, 1, 0, 0x42, 1, 0x93, 0x00}, "TEXTREF(1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        Stream cells;
        cells.rec(0x0006, FormulaCell(0, 0, c.Tokens));
        auto loaded = LoadBiff8Stream(BuildWorkbook(Xfs(), {{"Sheet1", 0x10, cells}}));
        EXPECT_EQ(FormulaText(*loaded, 0, 0, 0), std::string("=") + c.Text);
    }
}

TEST(IrregularRecords, FixedCountCallsOfFunctionsWithoutAFixedCount)
{
    // Earlier versions called GETPIVOTDATA in the fixed-count form: it reads
    // with its least count, and is reported. A fixed-count call of a function
    // the table does not know cannot be read: the cell keeps its result.
    struct Case {
        const char* Name;
        std::vector<uint8_t> Tokens;
        const char* Text;  // nullptr: only the result stays
    };
    const Case cases[] = {
        {"GETPIVOTDATA", {0x1E, 1, 0, 0x1E, 2, 0, 0x41, 0x66, 0x01}, "=GETPIVOTDATA(1,2)"},
        {"unknown number 577", {0x1E, 1, 0, 0x21, 0x41, 0x02}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TReportCollector reports;
        Stream cells;
        Bytes cell = CellHead(0, 0, 1);
        F64(cell, 42);
        cell.u16(0).u32(0).u16(static_cast<unsigned>(c.Tokens.size()));
        cell.v.insert(cell.v.end(), c.Tokens.begin(), c.Tokens.end());
        cells.rec(0x0006, cell).rec(0x0203, Number(0, 1, 7));
        auto loaded = LoadBiff8Stream(BuildWorkbook(Xfs(), {{"Sheet1", 0x10, cells}}));
        const auto* formula = dynamic_cast<const TFormulaRecord*>(loaded->Sheets->GetSheet(0)->Cells->GetCell(0, 0).GetRecord());
        ASSERT_NE(formula, nullptr);
        EXPECT_EQ(formula->GetResult().AsNumber(), 42);
        if (c.Text) {
            EXPECT_EQ(FormulaText(*loaded, 0, 0, 0), c.Text);
        } else {
            EXPECT_EQ(formula->GetTokens().Count(), 0);
        }
        EXPECT_EQ(DescribeAt(*loaded, 0, 0, 1), "n 7.000000");
        EXPECT_EQ(reports.Count(ZuraVezError::RecoveryInvalidFormulaTokens), 1);
        // The repair is reported as an invalid formula of the file.
        EXPECT_TRUE(reports.Mentions(u"The file has an invalid formula."));
    }
}
