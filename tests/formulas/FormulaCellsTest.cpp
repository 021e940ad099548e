// Formula cells of a small binary workbook built in the test: their texts as
// the workbook answers them (shared formulas, array formulas, data tables,
// sheet references, stored results), the grid import's two settings, and
// the records' guards.
#include "app/GridExcelImport.h"
#include "containers/Ole2File.h"
#include "core/ZuraVezErrorInfo.h"
#include "core/ZuraVezException.h"
#include "formulas/FormulaCells.h"
#include "formulas/FormulaBook.h"
#include "formulas/FormulaParser.h"
#include "formulas/FormulaRecord.h"
#include "formulas/ParsedTokens.h"
#include "formulas/FormulaWorkbookReferences.h"
#include "formulas/FunctionCache.h"
#include "model/CellList.h"
#include "model/RkNumber.h"
#include "core/SheetLimits.h"
#include "model/Sheet.h"
#include "model/SheetList.h"
#include "model/Workbook.h"
#include "app/CellGrid.h"
#include "platform/Stream.h"
#include "platform/Utf.h"
#include "workbook/WorkbookFixtures.h"
#include "workbook/XlsFile.h"
#include "workbook/XlsFormulaRangeEdits.h"
#include "TestData.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the address sanitizer with a macro, Clang through __has_feature. The second test
// is nested because a preprocessor without __has_feature could not parse its call on the #elif
// line.
#define ZV_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZV_TEST_ASAN 1
#endif
#endif
#ifdef ZV_TEST_ASAN
#include <sanitizer/allocator_interface.h>
#else
#include <malloc.h>
#endif

namespace zv {
namespace {

using test::Bytes;
using test::TRec;

// The result field of a FORMULA record is eight bytes. A number fills it as a plain double. The
// other kinds go through Marked below, which yields a field of the same size.
std::vector<uint8_t> Result(double v) { return Bytes().f64(v).v; }

// The bytes the process holds from the allocator now.
int64_t AllocatedBytes()
{
#ifdef ZV_TEST_ASAN
    // The sanitizer replaces malloc, so the C library's own counters would not see the program's
    // blocks. Its allocator has to be asked instead.
    return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
#else
    // mallinfo2 counts in size_t, where the older mallinfo counts in int and would wrap on large
    // heaps.
    const struct mallinfo2 info = mallinfo2();
    // uordblks covers the blocks in use inside the arenas and hblkhd the blocks mapped on their
    // own. Large allocations show up in the second figure alone, so both are added.
    return static_cast<int64_t>(info.uordblks + info.hblkhd);
#endif
}
// A result field that is not a number. Kind 0 is a text, which follows in a STRING record, 1 a
// boolean, 2 an error and 3 an empty text. The value carries the boolean or the error code and is
// 0 for the two text kinds.
std::vector<uint8_t> Marked(unsigned kind, unsigned value) { return test::MarkedResult(kind, value); }

// Builds a FORMULA record from zero-based coordinates, so Fmla(1, 1, ...) is B2. The part before
// the tokens is 22 bytes: row, column and format (6), result (8), options (2), a zero field (4)
// and the token length (2). Option 0x0008 marks a cell of a shared formula.
TRec Fmla(unsigned row, unsigned col, const std::vector<uint8_t>& result, const std::vector<uint8_t>& ptgs,
          unsigned options = 0)
{
    return {0x0006, Bytes().u16(row).u16(col).u16(0).append(result).u16(options).u32(0)
                        .u16(static_cast<unsigned>(ptgs.size())).append(ptgs).v};
}
// Keeps the body and swaps the record id, which lets a test feed the same FORMULA bytes under an
// older id.
TRec WithId(uint16_t id, TRec r)
{
    r.Id = id;
    return r;
}
// The token of a cell whose formula is stored elsewhere. It names the zero-based master cell, and
// the SHRFMLA or ARRAY record after that master supplies the real tokens.
std::vector<uint8_t> Exp(unsigned row, unsigned col) { return Bytes().u8(0x01).u16(row).u16(col).v; }
// A cell reference token of five bytes. The top bits of the column word say what is relative:
// 0x8000 the row, 0x4000 the column. With the default 0xC000, Ref(1, 0) reads as A2; without flags
// it would read as $A$2.
std::vector<uint8_t> Ref(unsigned row, unsigned col, unsigned flags = 0xC000)
{
    return Bytes().u8(0x24).u16(row).u16(col | flags).v;
}
// Joins tokens in the order given. Formulas are stored in postfix order, so operands come before
// their operator: A2&"x" is the reference, the string, then 0x08.
std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}
// A NAME record with a formula length of zero: a defined name that formulas can refer to but that
// has no tokens of its own. The four zero bytes are the lengths of its optional texts, and the
// last zero byte before the characters says they are one byte wide.
TRec Name(const std::string& text)
{
    return {0x0018, Bytes().u16(0).u8(0).u8(static_cast<unsigned>(text.size())).u16(0).u16(0).u16(0).u32(0).u8(0)
                        .chars(text).v};
}

// The token length stands in the fixed part while the tokens follow the name's characters, so a
// reader has to get past the text before it reaches them.
TRec NameWithFormula(const std::string& text, const std::vector<uint8_t>& formula)
{
    return {0x0018, Bytes().u16(0).u8(0).u8(static_cast<unsigned>(text.size())).u16(static_cast<unsigned>(formula.size()))
                        .u16(0).u16(0).u32(0).u8(0).chars(text).append(formula).v};
}

// Builds the workbook bytes and opens them before each test. The bytes stay in a member, so a test
// that edits the file can return to the untouched state with Reopen, and another file object can
// load the same data.
class FormulaCells : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Two of the sheet names need quoting in a formula: one has a space, the other an
        // apostrophe, which must also be doubled.
        test::TBiff8Book book = test::SimpleBook({"Data", "Q1 2020", "It's"});
        // One self reference with three EXTERNSHEET entries, and a name.
        auto at = book.Globals.end() - 1;
        // The records go in just before the last globals record. The EXTERNSHEET entries do not
        // follow sheet order: entry 0 is "Q1 2020", entry 1 is "It's" and entry 2 is "Data". A 3D
        // token carries the entry number, not the sheet number, so D1 below would show the wrong
        // names if the two were mixed up.
        book.Globals.insert(at, {TRec{0x01AE, Bytes().u16(3).u16(0x0401).v},
                                 TRec{0x0017, Bytes().u16(3).u16(0).u16(1).u16(1).u16(0).u16(2).u16(2).u16(0).u16(0).u16(0).v},
                                 Name("Rate")});
        // Order matters in this list. STRING belongs to the FORMULA right before it, and SHRFMLA,
        // ARRAY and TABLE follow the first cell of their range. In the shared body, 0xFFFF is a
        // row offset of -1 and the low byte 0xFF a column offset of -1: at B2 that gives A1, at B4
        // it gives A3.
        const std::vector<TRec> cells = {
            // A1: =A2&"x" with a text result from STRING.
            Fmla(0, 0, Marked(0, 0), Cat({Ref(1, 0), Bytes().u8(0x17).u8(1).u8(0).chars("x").v, {0x08}})),
            TRec{0x0207, Bytes().u16(3).u8(0).chars("abc").v},
            // B2:B4 share =A1*2 written with a relative reference one row up and one column left.
            Fmla(1, 1, Result(2), Exp(1, 1), 0x0008),
            TRec{0x04BC, Bytes().u16(1).u16(3).u8(1).u8(1).u8(0).u8(3).u16(9)
                             .append(Cat({Bytes().u8(0x2C).u16(0xFFFF).u16(0xC0FF).v, {0x1E, 2, 0}, {0x05}})).v},
            Fmla(2, 1, Result(4), Exp(1, 1), 0x0008),
            Fmla(3, 1, Result(6), Exp(1, 1), 0x0008),
            // D1: ='Q1 2020'!$A$1+'It''s'!$B$2+Data!C3+Rate
            Fmla(0, 3, Result(0), Cat({Bytes().u8(0x3A).u16(0).u16(0).u16(0).v,
                                       Bytes().u8(0x3A).u16(1).u16(1).u16(1).v, {0x03},
                                       Bytes().u8(0x3A).u16(2).u16(2).u16(0xC002).v, {0x03},
                                       Bytes().u8(0x23).u16(1).u16(0).v, {0x03}})),
            // A10:B12 hold an array formula {=A1:A3*2}, ARRAY after its first cell.
            Fmla(9, 0, Result(1), Exp(9, 0)),
            TRec{0x0221, Bytes().u16(9).u16(11).u8(0).u8(1).u16(0).u32(0).u16(13)
                             .append(Cat({Bytes().u8(0x65).u16(0).u16(2).u16(0xC000).u16(0xC000).v, {0x1E, 2, 0}, {0x05}}))
                             .v},
            Fmla(11, 1, Result(1), Exp(9, 0)),
            // E2: a one-input data table with B1 as its column input.
            Fmla(1, 4, Result(0), Bytes().u8(0x02).u16(1).u16(4).v),
            TRec{0x0236, Bytes().u16(1).u16(3).u8(4).u8(4).u16(0x0002).u16(0).u16(1).u16(0).u16(0).v},
            // F1: an operator with too few operands: the text cannot be written.
            Fmla(0, 5, Result(7), Cat({Ref(0, 0), {0x03}})),
            // G1: a stored #N/A result, G2: stored FALSE (only 1 is true), G3: an unknown error code.
            Fmla(0, 6, Marked(2, 0x2A), {0x1E, 1, 0}),
            Fmla(1, 6, Marked(1, 2), {0x1E, 1, 0}),
            Fmla(2, 6, Marked(2, 5), {0x1E, 1, 0}),
            // H1: the BIFF4 id of FORMULA, a text result with no STRING record after it.
            WithId(0x0406, Fmla(0, 7, Marked(0, 0), {0x1E, 1, 0})),
        };
        for (const TRec& r : cells)
            test::AddToSheet(book, 0, r);
        // The stream name is the one the loader looks for in the compound file. The same name is
        // used when a real file's stream is read further down.
        workbook = test::CompoundFile({{u"Workbook", book.Build()}});
        Reopen();
    }
    // The workbook as the file has it again.
    void Reopen()
    {
        // The stream ends with this call, so the workbook must have taken everything it needs from
        // it by the time OpenFromStream returns.
        TMemoryStream stream(workbook);
        file.OpenFromStream(stream);
    }

    // Takes 1-based coordinates and reads the active sheet. A test that needs another sheet has to
    // switch to it first.
    std::u16string Text(int32_t row, int32_t col) { return file.GetCellValue(row, col).AsFormula().Text(); }
    // Takes 1-based coordinates like Text, while the cell list counts from zero, hence the
    // subtraction. The answer is null when the cell holds no formula record. The pointer belongs
    // to the cell list, so it must not be kept across Reopen or an edit that removes the cell.
    const TFormulaRecord* Record(int32_t row, int32_t col)
    {
        return dynamic_cast<const TFormulaRecord*>(
            file.Workbook().Sheets->GetSheet(0)->Cells->GetCell(row - 1, col - 1).GetRecord());
    }

    std::vector<uint8_t> workbook;
    TXlsFile file;
};

TEST_F(FormulaCells, TextsAsTheWorkbookAnswersThem)
{
    // B12 is the last cell of the array range and still answers the text of the whole array
    // formula. F1 has an operand too few for its plus sign, so it shows =#N/A in place of a broken
    // text.
    const std::tuple<int32_t, int32_t, const char16_t*> cases[] = {
        {1, 1, u"=A2&\"x\""},
        {2, 2, u"=A1*2"},
        {3, 2, u"=A2*2"},
        {4, 2, u"=A3*2"},
        {1, 4, u"='Q1 2020'!$A$1+'It''s'!$B$2+Data!C3+Rate"},
        {10, 1, u"{=A1:A3*2}"},
        {12, 2, u"{=A1:A3*2}"},
        {2, 5, u"{=TABLE(,B1)}"},
        {1, 6, u"=#N/A"},
    };
    for (const auto& [row, col, text] : cases)
        EXPECT_EQ(Text(row, col), text) << row << "," << col;

    // Skipping the texts leaves the stored results, and a clone skips too.
    EXPECT_FALSE(file.GetSkipFormulaText());
    // The setting is changed on a file that is already open, so it has to act when a value is
    // asked for and not only while loading. Results must survive it: A1 still answers "abc".
    file.SetSkipFormulaText(true);
    EXPECT_EQ(Text(1, 1), u"");
    EXPECT_EQ(file.GetCellValue(1, 1).AsFormula().Result().AsString(), u"abc");
    EXPECT_EQ(Text(10, 1), u"");
    EXPECT_TRUE(file.Clone()->GetSkipFormulaText());
    file.SetSkipFormulaText(false);

    // Style 1 is R1C1 notation, applied without loading again. From D1, the relative Data!C3 is
    // two rows down and one column left, R[2]C[-1], while the absolute $A$1 becomes R1C1. A data
    // table's input has no relative form, so B1 becomes R1C2.
    file.SetReferenceStyle(1);
    EXPECT_EQ(Text(3, 2), u"=R[-1]C[-1]*2");
    EXPECT_EQ(Text(1, 4), u"='Q1 2020'!R1C1+'It''s'!R2C2+Data!R[2]C[-1]+Rate");
    EXPECT_EQ(Text(2, 5), u"{=TABLE(,R1C2)}");
}

TEST_F(FormulaCells, EnteredTextsTakeTheWorkbooksNotationAndUnknownIdentifiers)
{
    // Answers the error code of a refused text, or -2 when the text is accepted. The sentinel is
    // negative so that it cannot be confused with the codes 13 and 24 expected below.
    auto zvErrOf = [&](const char16_t* text) {
        try {
            file.SetCellFormula(30, 3, text, -1);
        } catch (const EZuraVezCoreException& e) {
            return static_cast<int>(e.ErrorCode());
        }
        return -2;
    };
    // The text is parsed in the notation the workbook has at that moment and kept as tokens. From
    // C30, R[-1]C[-1] is B29 and R5C2 is $B$5, so switching the style back shows the same formula
    // in A1 form.
    file.SetReferenceStyle(1);
    file.SetCellFormula(30, 3, u"=R[-1]C[-1]+R5C2", -1);
    EXPECT_EQ(Text(30, 3), u"=R[-1]C[-1]+R5C2");
    file.SetReferenceStyle(0);
    EXPECT_EQ(Text(30, 3), u"=B29+$B$5");
    // The bracketed form belongs to R1C1 notation, so once the workbook is back in A1 notation the
    // text is refused with code 13.
    EXPECT_EQ(zvErrOf(u"=R[-1]C[-1]"), 13);

    // Unknown names and functions: refused, unless the workbook takes them.
    EXPECT_EQ(zvErrOf(u"=NotDefinedYet+1"), 13);
    EXPECT_EQ(zvErrOf(u"=MYOWNFUNCTION(1)"), 24);
    // With the setting on, both an undefined name and an unknown function go in, and their
    // spelling comes back unchanged. The clone must carry the setting, or the same text would be
    // refused there.
    file.SetAcceptUnknownIdentifiers(true);
    file.SetCellFormula(30, 3, u"=NotDefinedYet+MYOWNFUNCTION(1)", -1);
    EXPECT_EQ(Text(30, 3), u"=NotDefinedYet+MYOWNFUNCTION(1)");
    EXPECT_TRUE(file.Clone()->GetAcceptUnknownIdentifiers());
}

TEST_F(FormulaCells, StoredResultsAndSpans)
{
    // The results come from the record bytes and not from a calculation. F1 keeps its 7 although
    // its text cannot be written, and H1 is marked as a text without a STRING record, so it
    // answers an empty string.
    EXPECT_EQ(file.GetCellValue(1, 1).AsFormula().Result().AsString(), u"abc");
    EXPECT_EQ(file.GetCellValue(1, 7).AsFormula().Result().AsError(), TZvFormulaErrorValue::ErrNA);
    EXPECT_FALSE(file.GetCellValue(2, 7).AsFormula().Result().AsBoolean());
    EXPECT_TRUE(file.GetCellValue(3, 7).AsFormula().Result().IsEmpty());
    EXPECT_EQ(file.GetCellValue(1, 6).AsFormula().Result().AsNumber(), 7);
    EXPECT_EQ(Text(1, 8), u"=1");
    EXPECT_EQ(file.GetCellValue(1, 8).AsFormula().Result().AsString(), u"");

    // A10:B12 is zero-based rows 9 to 11 and columns 0 to 1, hence 3 by 2. Both corners report the
    // same size, and just the first says it is the top-left cell. The table's range of rows 1 to 3
    // in column 4 gives 3 by 1, although the sheet holds a FORMULA record for E2 alone.
    const TFormulaSpan top = file.GetCellValue(10, 1).AsFormula().Span();
    const TFormulaSpan inner = file.GetCellValue(12, 2).AsFormula().Span();
    EXPECT_EQ(std::make_tuple(top.RowCount(), top.ColCount(), top.TopLeft()), std::make_tuple(3, 2, true));
    EXPECT_EQ(std::make_tuple(inner.RowCount(), inner.ColCount(), inner.TopLeft()), std::make_tuple(3, 2, false));
    const TFormulaSpan table = file.GetCellValue(2, 5).AsFormula().Span();
    EXPECT_EQ(std::make_tuple(table.RowCount(), table.ColCount()), std::make_tuple(3, 1));
    EXPECT_TRUE(file.GetCellValue(3, 2).AsFormula().Span().IsOneCell());

    // Shared cells carry their own tokens and no longer the shared flag.
    for (int32_t row : {2, 3, 4}) {
        // The records were written with an Exp token and option 0x0008. After loading, the token
        // must be resolved and the flag gone, or the cell would still point to a master that an
        // edit may move or delete.
        ASSERT_TRUE(Record(row, 2));
        EXPECT_FALSE(Record(row, 2)->GetTokens().IsExpFormula());
        EXPECT_EQ(Record(row, 2)->Options & TFormulaRecord::OptionShared, 0);
    }
    const TTableRecord& t = *Record(2, 5)->Table;
    EXPECT_EQ(t.Flags, 0);  // bit 0x02 cleared on reading
}

TEST_F(FormulaCells, CopiesOwnTheirTokensArraysAndTables)
{
    // Cloning must go all the way down. If the copy shared the array record or its tokens,
    // resetting it would leave the original with freed memory, and the text check after the reset
    // would read it.
    TRecordPtr<TBaseRecord> copy = Record(10, 1)->Clone();
    auto* f = dynamic_cast<TFormulaRecord*>(copy.get());
    ASSERT_TRUE(f && f->Array);
    EXPECT_NE(f->Array.get(), Record(10, 1)->Array.get());
    EXPECT_NE(f->Array->Tokens.get(), Record(10, 1)->Array->Tokens.get());
    EXPECT_NE(&f->GetTokens(), &Record(10, 1)->GetTokens());
    copy.reset();  // freeing the copy leaves the original whole (ASan checks)
    EXPECT_EQ(Text(10, 1), u"{=A1:A3*2}");
    TRecordPtr<TBaseRecord> tableCopy = Record(2, 5)->Clone();
    EXPECT_NE(dynamic_cast<TFormulaRecord&>(*tableCopy).Table.get(), Record(2, 5)->Table.get());
}

TEST_F(FormulaCells, ImportShowsFormulasByDefaultAndTheConversionReadsResults)
{
    vf::TGridExcelImport byDefault;
    // Starting at row and column 0 puts A1 at grid position (0, 0). The grid is indexed by column
    // first, so Cells(1, 3) is B4.
    byDefault.LocationOptions().SetGridStartRow(0);
    byDefault.LocationOptions().SetGridStartCol(0);
    TCellGrid withFormulas;
    byDefault.SetCellGrid(&withFormulas);
    byDefault.ImportFile(file);
    EXPECT_EQ(withFormulas.Cells(1, 3), u"=A3*2");
    EXPECT_EQ(withFormulas.Cells(0, 0), u"=A2&\"x\"");

    // The conversion sets up its own component: it needs no start position here and turns formulas
    // and hyperlinks off. B4 therefore lands in the grid as its stored 6 and not as its text.
    vf::TWorkbookGridImport conversion;
    TCellGrid results;
    conversion.Component().SetCellGrid(&results);
    conversion.Component().ImportFile(file);
    EXPECT_FALSE(conversion.Component().ImportOptions().Formulas);
    EXPECT_FALSE(conversion.Component().ImportOptions().Hyperlinks);
    EXPECT_EQ(results.Cells(1, 3), u"6");
    EXPECT_EQ(results.Cells(0, 0), u"abc");
}

// --- Range edits: the formulas follow the cells ---------------------------------------

struct TTextAt {
    // Lookups in these tables use the positions after the edit, so a formula that moved from B2 to
    // B4 is listed at row 4.
    int32_t Row, Col;  // 1-based, after the edit
    const char16_t* Text;
};

// Adds what edits need to the workbook above: a cell list that can recognise 3D references to its
// own sheet. Without it the list could not tell that Data!C3 in D1 points into the edited sheet
// while 'Q1 2020'!$A$1 does not.
class FormulaRangeEdits : public FormulaCells {
protected:
    void SetUp() override
    {
        FormulaCells::SetUp();
        // The sheet number here is 1-based, so 1 is "Data". The test is attached to the cell list,
        // so opening the workbook again makes it necessary to attach it again.
        Cells().SetOwnExternSheetTest(ExternSheetTest(file, 1));
    }
    // Looked up anew on each call, because Reopen replaces the lists. A reference taken before it
    // would dangle.
    TCellList& Cells() { return *file.Workbook().Sheets->GetSheet(0)->Cells; }
    void ExpectTexts(const std::vector<TTextAt>& cases)
    {
        // Compared as UTF-8 so that a failure prints readable formulas instead of code units.
        for (const TTextAt& c : cases)
            EXPECT_EQ(Utf16ToUtf8(Text(c.Row, c.Col)), Utf16ToUtf8(c.Text)) << c.Row << "," << c.Col;
    }
    std::tuple<int32_t, int32_t, bool> SpanAt(int32_t row, int32_t col)
    {
        const TFormulaSpan span = file.GetCellValue(row, col).AsFormula().Span();
        return {span.RowCount(), span.ColCount(), span.TopLeft()};
    }
};

struct TEditCase {
    // One edit with the texts expected after it. The edit gets the cell list as an argument
    // instead of capturing it, because the list is a new object for each case.
    const char* Name;
    std::function<void(TCellList&)> Edit;
    std::vector<TTextAt> Texts;
};

TEST_F(FormulaRangeEdits, FormulasFollowTheEdits)
{
    // The edits count rows and columns from zero, the expected texts from one. Row and column 40
    // lie beyond the cells, so copying them inserts blanks. In the first case B3 holds =A2*2: the
    // cell moves to B5 and A2 to A4, giving =A4*2. B2 moves to B4 but keeps =A1*2, since A1 lies
    // above the insertion. Row deletions pass the count before nullptr, column deletions after it.
    const TEditCase cases[] = {
        {"two empty rows inserted at row 2",
         [](TCellList& c) { c.InsertAndCopyRange(TCellRect{40, 0, 40, MaxColumn()}, 1, 0, 2, 0, 0, nullptr); },
         {
             {1, 1, u"=A4&\"x\""},  // relative reference below the rows moves
             {4, 2, u"=A1*2"},      // above them stays
             {5, 2, u"=A4*2"},
             {6, 2, u"=A5*2"},
             // 3D references to other sheets stay; the one to this sheet moves.
             {1, 4, u"='Q1 2020'!$A$1+'It''s'!$B$2+Data!C5+Rate"},
             {12, 1, u"{=A1:A5*2}"},  // an area across the rows grows
             {14, 2, u"{=A1:A5*2}"},
             {4, 5, u"{=TABLE(,B1)}"},
         }},
        {"row 2 deleted", [](TCellList& c) { c.DeleteRange(TCellRect{1, 0, 1, MaxColumn()}, 1, nullptr, 0); },
         {
             {1, 1, u"=#REF!&\"x\""},  // its cell went
             {2, 2, u"=#REF!*2"},
             {3, 2, u"=A2*2"},
             {1, 4, u"='Q1 2020'!$A$1+'It''s'!$B$2+Data!C2+Rate"},
             {9, 1, u"{=A1:A2*2}"},  // an area loses the row
         }},
        {"an empty column inserted at B",
         [](TCellList& c) { c.InsertAndCopyRange(TCellRect{0, 40, MaxRow(), 40}, 0, 1, 0, 1, 0, nullptr); },
         {
             {1, 1, u"=A2&\"x\""},
             {2, 3, u"=A1*2"},
             {1, 5, u"='Q1 2020'!$A$1+'It''s'!$B$2+Data!D3+Rate"},
             {2, 6, u"{=TABLE(,C1)}"},  // the input cell moves with its column
         }},
        {"column B deleted: the table's input cell goes",
         [](TCellList& c) { c.DeleteRange(TCellRect{0, 1, MaxRow(), 1}, 0, nullptr, 1); },
         {
             {1, 3, u"='Q1 2020'!$A$1+'It''s'!$B$2+Data!B3+Rate"},
             {2, 4, u"{=TABLE(,#REF!)}"},
         }},
        {"A1:A3 moved to C21: what refers into it follows, areas wholly inside too",
         [](TCellList& c) { c.MoveRange(TCellRect{0, 0, 2, 0}, 20, 2, true); },
         {
             {21, 3, u"=C22&\"x\""},
             {2, 2, u"=C21*2"},
             {3, 2, u"=C22*2"},
             {10, 1, u"{=C21:C23*2}"},
             {1, 4, u"='Q1 2020'!$A$1+'It''s'!$B$2+Data!C3+Rate"},
         }},
        {"A2:A3 moved onto A1:A2: references to the overwritten A1 become #REF!",
         [](TCellList& c) { c.MoveRange(TCellRect{1, 0, 2, 0}, 0, 0, true); },
         {
             {2, 2, u"=#REF!*2"},
             {3, 2, u"=A1*2"},
             {4, 2, u"=A2*2"},
             {10, 1, u"{=A1:A3*2}"},  // neither inside the moved cells nor overwritten whole
         }},
        {"row 2 copied in above row 6: the copy takes its references from its source",
         [](TCellList& c) { c.InsertAndCopyRange(TCellRect{1, 0, 1, MaxColumn()}, 5, 0, 1, 0, 0, nullptr); },
         {
             {6, 2, u"=A5*2"},
             {2, 2, u"=A1*2"},
             {11, 1, u"{=A1:A3*2}"},
         }},
    };
    for (const TEditCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts from the workbook as built, so the cases do not depend on their order.
        // The extern sheet test goes on again because Reopen brings in new cell lists.
        Reopen();
        Cells().SetOwnExternSheetTest(ExternSheetTest(file, 1));
        c.Edit(Cells());
        ExpectTexts(c.Texts);
    }
}

TEST_F(FormulaRangeEdits, ArraysAndTablesKeepTheirSpansWhenTheyMove)
{
    // Array and table records store their own range apart from the cell's position, and both must
    // move by the same two rows. The array's first row goes from 9 to 11, the table's from 1 to 3,
    // and the cell that was B3 ends at zero-based row 4.
    Cells().InsertAndCopyRange(TCellRect{40, 0, 40, MaxColumn()}, 1, 0, 2, 0, 0, nullptr);
    EXPECT_EQ(SpanAt(12, 1), std::make_tuple(3, 2, true));
    EXPECT_EQ(SpanAt(14, 2), std::make_tuple(3, 2, false));
    EXPECT_EQ(SpanAt(4, 5), std::make_tuple(3, 1, true));
    EXPECT_EQ(Record(12, 1)->Array->FirstRow, 11);
    EXPECT_EQ(Record(4, 5)->Table->FirstRow, 3);
    EXPECT_EQ(Record(5, 2)->Row, 4);
    // With column B gone the table moves from E to D, so its record is now looked up in column 4.
    // Its input cell B1 was in the deleted column, which the record keeps as a flag.
    Cells().DeleteRange(TCellRect{0, 1, MaxRow(), 1}, 0, nullptr, 1);
    EXPECT_TRUE(Record(4, 4)->Table->IsFirstInputDeleted());
}

TEST_F(FormulaRangeEdits, OtherSheetsFollowThroughTheir3dReferences)
{
    // A formula on "Q1 2020" naming Data!C3, the own sheet's extern sheet.
    TCellList& other = *file.Workbook().Sheets->GetSheet(1)->Cells;
    // The first word is the EXTERNSHEET entry: entry 2 stands for "Data". Row 2 and column 2 with
    // both relative bits make the reference Data!C3.
    auto ref3d = Bytes().u8(0x3A).u16(2).u16(2).u16(0xC002).v;
    const TFormulaReadContext context{std::make_shared<TFunctionCache>(), nullptr, false, u""};
    // The record is created from raw body bytes: 20 bytes of fixed fields, the two-byte token
    // length, then the tokens. The length is taken from the token bytes, so the two cannot
    // disagree.
    other.SetCellRecord(0, 0, 0,
                        TFormulaRecord::Create(Cat({Bytes().u16(0).u16(0).u16(0).f64(0).u16(0).u32(0).v,
                                                    Bytes().u16(static_cast<unsigned>(ref3d.size())).v, ref3d}),
                                               context));
    // Three rows go in at the top of a sheet, which turns C3 into C6. The call names the edited
    // sheet by its 1-based number and leaves it to the function to find the formulas on the other
    // sheets.
    const TRangeEdit edit{TRangeEdit::Insert, TXlsCellRange::Create(0, 0, 0, MaxColumn()), 3, 0, 0, 0};
    ArrangeOtherSheetsFormulas(file, 1, edit);
    // Text reads the active sheet, and the formula under test is on the second one.
    file.SetActiveSheetIndex(2);
    EXPECT_EQ(Text(1, 1), u"=Data!C6");
    // Now the edit is said to be on sheet 2, where the formula itself stands. Its reference names
    // "Data", whose rows did not move, so a second shift to C9 would be wrong.
    ArrangeOtherSheetsFormulas(file, 2, edit);  // an edit of the sheet itself is not its 3D references'
    EXPECT_EQ(Text(1, 1), u"=Data!C6");
}

TEST_F(FormulaRangeEdits, AReferenceThatCannotFollowIsXlsErr8AndLeavesTheFormula)
{
    // An extended ptg: its references are not read.
    const TFormulaReadContext context{std::make_shared<TFunctionCache>(), nullptr, false, u""};
    // The tokens take 11 bytes: five for a plain reference to B7 and six for the extended token.
    // The readable one comes first on purpose. An edit that changed tokens as it went would
    // already have moved it when the second one fails.
    auto f = TFormulaRecord::Create(
        Cat({Bytes().u16(4).u16(2).u16(0).f64(0).u16(0).u32(0).u16(11).v, Ref(6, 1), {0x18, 0x19, 0, 0, 0, 0}}),
        context);
    // The row is copied as a number, since a reference to the token would show a change on both
    // sides of the final comparison.
    const auto before = dynamic_cast<const TRefToken&>(*f->GetTokens().GetToken(0)).Row;
    try {
        // Row 4 and column 2 are zero-based, while the message counts from one, which is why it
        // must say "Row 5, column 3". The message also has to name the token that could not be
        // followed.
        f->ArrangeRangeEdit(4, 2, TRangeEdit{TRangeEdit::Insert, TXlsCellRange::Create(0, 0, 0, MaxColumn()), 1, 0, 0, 0},
                            TArrangeScope{});
        ADD_FAILURE();
    } catch (const EZuraVezXlsAdapterException& e) {
        EXPECT_EQ(static_cast<int>(e.ErrorCode()), 8);
        EXPECT_NE(e.Message().find(u"Row 5, column 3"), std::u16string::npos) << Utf16ToUtf8(e.Message());
        EXPECT_NE(e.Message().find(u"0x18"), std::u16string::npos) << Utf16ToUtf8(e.Message());
    }
    EXPECT_EQ(dynamic_cast<const TRefToken&>(*f->GetTokens().GetToken(0)).Row, before);
}

// --- Formula cells set and kept --------------------------------------------------------

TEST_F(FormulaRangeEdits, AValueLandingOnAFormulaBecomesItsResultWhenKept)
{
    uint32_t rk = 0;
    ASSERT_TRUE(EncodeRk(3.5, rk));
    // With the keep flag the formula record stays, the number takes the place of its stored "abc"
    // and the cell takes the new format 15. Without a formula at the target, as at A2 next, the
    // flag has no effect and the value is stored as usual.
    Cells().AddCellKeepFormula(TCell::CreateCompact(0, 15, rk), 0, true);
    EXPECT_EQ(Text(1, 1), u"=A2&\"x\"");
    EXPECT_EQ(file.GetCellValue(1, 1).AsFormula().Result().AsNumber(), 3.5);
    EXPECT_EQ(Cells().GetXF(0, 0), 15);
    Cells().AddCellKeepFormula(TCell::Create(0, 0, TBoolErrRecord::CreateFromError(7)), 1, true);  // B... A2: no formula
    EXPECT_EQ(file.GetCellValue(2, 1).AsError(), TZvFormulaErrorValue::ErrDiv0);
    // The same value without the flag replaces the formula, so the cell answers a plain number.
    Cells().AddCellKeepFormula(TCell::CreateCompact(0, 0, rk), 0, false);
    EXPECT_EQ(file.GetCellValue(1, 1).AsNumber(), 3.5);
}

// A reader of virtual mode holding one formula not yet handed over.
class TPendingFormulaReader final : public IVirtualReader {
public:
    // The reader takes over the formula cell it is given. A TCell does not free its record by
    // itself, so the destructor does it.
    explicit TPendingFormulaReader(TCell formula) : formula_(formula) {}
    ~TPendingFormulaReader() { formula_.FreeRecord(); }
    bool StopAll() const override { return false; }
    std::u16string NextSheetName() const override { return {}; }
    bool StopRequested() const override { return false; }
    void ClearStopRequest() override {}
    void ResetSheet() override {}
    void StartReading() override {}
    void SheetReached(int32_t) override {}
    // Taking a cell includes taking its record, which has to be freed here because the entry is
    // not stored. The counter is what the test reads to learn how many cells were handed over.
    bool TakeCell(int32_t, const TCell& entry) override
    {
        entry.FreeRecord();
        ++Taken;
        return true;
    }
    // Hands out a copy of the cell that points to the same record, so a result written through it
    // reaches the pending formula. Any other position answers an empty cell. The caller must not
    // free what it gets, because the destructor will.
    TCell PendingCell(int32_t row, int32_t col) const override
    {
        return row == 0 && col == formula_.GetCol() ? formula_ : TCell();
    }
    int32_t Taken = 0;

private:
    TCell formula_;
};

TEST(KeptFormulas, InVirtualModeTheFormulaWaitingInTheReaderTakesTheValue)
{
    const TFormulaReadContext context{std::make_shared<TFunctionCache>(), nullptr, false, u""};
    TRecordPtr<TFormulaRecord> record =
        TFormulaRecord::Create(Cat({Bytes().u16(0).u16(1).u16(0).f64(0).u16(0).u32(0).u16(3).v, {0x1E, 1, 0}}), context);
    // A plain pointer is kept for the checks, since release passes the record on to the cell and
    // the reader. It stays valid as long as the reader lives.
    const TFormulaRecord* formula = record.get();
    TPendingFormulaReader reader(TCell::Create(1, 0, TRecordPtr<TBaseRowColRecord>(record.release())));
    TCellList cells;
    // Declared after the list and the reader, so it ends before either of them and cannot leave
    // the list tied to a reader that is gone.
    TVirtualCellsScope scope(&cells, &reader);
    uint32_t rk = 0;
    ASSERT_TRUE(EncodeRk(3.5, rk));
    // Row 0, column 1 is the pending formula's place, so its result changes to 3.5 and no cell is
    // handed over.
    cells.AddCellKeepFormula(TCell::CreateCompact(1, 15, rk), 0, true);
    EXPECT_EQ(formula->StoredResult()->AsNumber(), 3.5);
    EXPECT_EQ(reader.Taken, 0);
    // Without the keep flag, or at another cell, the value is a cell of its own.
    cells.AddCellKeepFormula(TCell::CreateCompact(1, 15, rk), 0, false);
    // Column 2 has no pending formula, so the keep flag finds nothing to keep. With the call
    // before it that makes two cells taken, and in virtual mode the list itself stays empty.
    cells.AddCellKeepFormula(TCell::CreateCompact(2, 15, rk), 0, true);
    EXPECT_EQ(reader.Taken, 2);
    EXPECT_EQ(cells.Count(), 0);
}

// Adds what setting a formula from its text needs: a function cache and a parser, passed in
// through the context. The parser works against a separate book that has just a "Data" sheet, so
// texts in these tests can name no other sheet.
class FormulaSetting : public FormulaRangeEdits {
protected:
    void SetUp() override
    {
        FormulaRangeEdits::SetUp();
        book.AddSheet(u"Data");
        // The records and the parser share one function cache, the one that belongs to the book.
        context.Cache = book.SharedCache();
        // A new parser is made for each text. Its start cell is given before Parse, and the tokens
        // are taken out of it afterwards, so nothing of the parser is used once the call returns.
        // The lambda refers to the fixture's book and must not outlive the fixture.
        context.Parse = [this](std::u16string_view text, int32_t row, int32_t col) {
            TFormulaConvertTextToInternal parser(&book, 0, std::u16string(text), true);
            parser.SetStartCell(row, col);
            parser.Parse();
            return parser.ExtractTokens();
        };
    }
    // Turns the tests' 1-based position into the zero-based one that SetFormula takes. The stored
    // result is the number 1 for each formula set this way, so a later check on the result does
    // not depend on a calculation.
    void Set(int32_t row, int32_t col, const char16_t* text, int32_t rows = 1, int32_t cols = 1, bool topLeft = true)
    {
        SetFormula(Cells(), row - 1, col - 1, -1,
                   TFormula::CreateWithSpan(text, TSingleFormulaValue::FromNumber(1),
                                            TFormulaSpan::Create(rows, cols, topLeft)),
                   context);
    }
    TFormulaBook book;
    TFormulaSetContext context;
};

TEST_F(FormulaSetting, PlainArrayAndTableFormulas)
{
    Set(20, 1, u"=A1+$B$2");
    // One call on the top-left cell fills the whole span: two rows by three columns from A21 reach
    // C22, which must answer the same text.
    Set(21, 1, u"{=A1:A2*2}", 2, 3);
    // Spaces and lower case in the table text are accepted, and the text comes back in its normal
    // form. The span of 2 by 2 at C25 gives the record zero-based rows 24 to 25 and columns 2 to
    // 3.
    Set(25, 3, u"{ = table ( A1 , B1 ) }", 2, 2);
    // An empty second argument makes a one-input table with a row input. The comma stays in the
    // text, since its place tells the row input from the column input.
    Set(30, 1, u"{=TABLE(A1,)}", 1, 1);
    ExpectTexts({
        {20, 1, u"=A1+$B$2"},
        {21, 1, u"{=A1:A2*2}"},
        {22, 3, u"{=A1:A2*2}"},
        {25, 3, u"{=TABLE(A1,B1)}"},
        {26, 4, u"{=TABLE(A1,B1)}"},
        {30, 1, u"{=TABLE(A1,)}"},
    });
    EXPECT_EQ(SpanAt(21, 1), std::make_tuple(2, 3, true));
    EXPECT_EQ(SpanAt(22, 2), std::make_tuple(2, 3, false));
    const TTableRecord& table = *Record(25, 3)->Table;
    EXPECT_TRUE(table.IsTwoInput());
    EXPECT_EQ(std::make_tuple(table.FirstRow, table.LastRow, table.FirstCol, table.LastCol),
              std::make_tuple(24, 25, 2, 3));
    EXPECT_TRUE(Record(30, 1)->Table->IsRowInput());
    EXPECT_EQ(file.GetCellValue(21, 1).AsFormula().Result().AsNumber(), 1);
    // Compares addresses: the lookup must give the token list held by the array record and not a
    // copy.
    EXPECT_EQ(&GetArrayFormula(Cells(), 20, 0), Record(21, 1)->Array->Tokens.get());

    // Not the span's top-left cell: only the format.
    Set(40, 1, u"{=A1}", 1, 1, false);
    EXPECT_EQ(file.GetCellValue(40, 1).Kind(), TCellValueKind::Empty);
    // A span past the sheet: nothing stored.
    try {
        // The row is 1-based, so MaxRow() + 1 is the last row of the sheet, and a span of two rows
        // runs one past its end. The check after the catch makes sure the first cell was not
        // stored before the span was refused.
        Set(MaxRow() + 1, 1, u"{=A1}", 2, 1);
        ADD_FAILURE();
    } catch (const EZuraVezXlsAdapterException& e) {
        EXPECT_EQ(static_cast<int>(e.ErrorCode()), 37);
    }
    EXPECT_EQ(Cells().GetCell(MaxRow(), 0).GetRecord(), nullptr);
}

// A1 refers to an external book, A2 calls an add-in function, A3 names a
// deleted sheet of its own book; B4 is a data table with a deleted input.
std::vector<uint8_t> ExternalBooksWorkbook()
{
    // All three kinds of supporting book are present here: the workbook itself, another workbook
    // and an add-in. That lets the tests tell which of them counts as external for a formula or a
    // name.
    test::TBiff8Book book = test::SimpleBook({"Data"});
    // Self, an external book C:\dir\Book.xls with one sheet, an add-in with one name.
    const std::vector<uint8_t> path = {0x01, 0x01, 'C', 'd', 'i', 'r', 0x03, 'B', 'o', 'o', 'k', '.', 'x', 'l', 's'};
    // The EXTERNNAME record belongs to the supporting book right before it, so MYADDIN must follow
    // the add-in's record. The EXTERNSHEET entries are then 0 for sheet 0 of the external book, 1
    // for the add-in, which has no sheets, and 2 for a deleted sheet of the own book, marked by
    // 0xFFFF.
    const TRec refs[] = {
        {0x01AE, Bytes().u16(1).u16(0x0401).v},
        {0x01AE, Bytes().u16(1).u16(static_cast<unsigned>(path.size())).u8(0).append(path).u16(6).u8(0).chars("Sheet1").v},
        {0x01AE, Bytes().u16(1).u16(0x3A01).v},
        {0x0023, Bytes().u16(0).u16(0).u16(0).u8(7).u8(0).chars("MYADDIN").u16(2).u8(0x1C).u8(0x17).v},
        {0x0017, Bytes().u16(3).u16(1).u16(0).u16(0).u16(2).u16(0xFFFE).u16(0xFFFE).u16(0).u16(0xFFFF).u16(0xFFFF).v},
    };
    book.Globals.insert(book.Globals.end() - 1, std::begin(refs), std::end(refs));
    // Names through the external book, the own book's deleted sheet and the add-in.
    book.Globals.insert(book.Globals.end() - 1,
                        {NameWithFormula("Ext", Bytes().u8(0x3A).u16(0).u16(0).u16(0).v),
                         NameWithFormula("Own", Bytes().u8(0x3A).u16(2).u16(0).u16(0).v),
                         NameWithFormula("AddIn", Bytes().u8(0x39).u16(1).u16(1).u16(0).v)});
    // The add-in call in A2 is a function call with two arguments, of which the first is the
    // add-in's name and the second the reference to A1. That is why the count is 2 while the text
    // shows one argument. The table's input column 300 is past the last of the 256 columns, 255.
    const std::vector<TRec> cells = {
        Fmla(0, 0, Result(0), Bytes().u8(0x3A).u16(0).u16(0).u16(0xC000).v),
        Fmla(1, 0, Result(0), Cat({Bytes().u8(0x39).u16(1).u16(1).u16(0).v, Ref(0, 0), {0x22, 2, 0xFF, 0}})),
        Fmla(2, 0, Result(0), Bytes().u8(0x3C).u16(2).u16(0).u16(0).v),
        // A one-input table whose input column is beyond the sheet: deleted.
        Fmla(3, 1, Result(0), Bytes().u8(0x02).u16(3).u16(1).v),
        TRec{0x0236, Bytes().u16(3).u16(4).u8(1).u8(1).u16(0).u16(0).u16(300).u16(0).u16(0).v},
    };
    for (const TRec& r : cells)
        test::AddToSheet(book, 0, r);
    return test::CompoundFile({{u"Workbook", book.Build()}});
}

TEST(FormulaRecords, ExternalBooksAddInsAndDeletedInputs)
{
    TMemoryStream stream(ExternalBooksWorkbook());
    TXlsFile file;
    file.OpenFromStream(stream);
    // The display text spells out the path with the file name in brackets and quotes the whole
    // prefix.
    EXPECT_EQ(file.GetCellValue(1, 1).AsFormula().Text(), u"='C:\\dir\\[Book.xls]Sheet1'!A1");
    EXPECT_EQ(file.GetCellValue(2, 1).AsFormula().Text(), u"=MYADDIN(A1)");
    EXPECT_EQ(file.GetCellValue(3, 1).AsFormula().Text(), u"=#REF!");
    EXPECT_EQ(file.GetCellValue(4, 2).AsFormula().Text(), u"{=TABLE(,#REF!)}");

    const TCellList& list = *file.Workbook().Sheets->GetSheet(0)->Cells;
    TFormulaWorkbookReferences globals(*file.Workbook().Globals);
    TFormulaCellListView view(list);
    TFormulaTextOptions storage;
    // The storage form writes the number of the external book in place of its path, so the same
    // reference that showed the full path becomes [1]Sheet1!A1.
    storage.StorageForm = true;
    auto stored = [&](int32_t row) {
        const auto& f = dynamic_cast<const TFormulaRecord&>(*list.GetCell(row, 0).GetRecord());
        return TFormulaConvertInternalToText::AsStringEx(f.GetTokens(), row, 0, &view, &globals, storage,
                                                         DefaultFormulaDisplaySettings());
    };
    EXPECT_EQ(stored(0), u"[1]Sheet1!A1");
    EXPECT_EQ(stored(2), u"#REF!");  // a deleted sheet's error reference has no prefix

    ASSERT_EQ(file.GetNamedRangeCount(), 3);
    // Just the name that reaches into another workbook goes. A deleted sheet of the own book and
    // an add-in do not count as external references. The second call answers 0 because nothing is
    // left to remove.
    EXPECT_EQ(file.RemoveNamesWithExternalRefs(), 1);
    ASSERT_EQ(file.GetNamedRangeCount(), 2);
    EXPECT_EQ(file.GetNamedRange(1).Name, u"Own");
    EXPECT_EQ(file.GetNamedRange(2).Name, u"AddIn");
    EXPECT_EQ(file.RemoveNamesWithExternalRefs(), 0);
}

TEST(FormulaRecords, RecoveryModeKeepsAWorkbookWithAnUnreadableFormula)
{
    test::TBiff8Book book = test::SimpleBook({"Data"});
    test::AddToSheet(book, 0, Fmla(2, 1, Result(5), {0x1A, 0, 0, 0, 0}));  // a tSheet ptg at B3
    const std::vector<uint8_t> stream = test::CompoundFile({{u"Workbook", book.Build()}});
    TXlsFile strict;
    // Each load gets a stream of its own, as the first one has already been read from when the
    // load fails.
    TMemoryStream first(stream);
    try {
        strict.OpenFromStream(first);
        ADD_FAILURE();
    } catch (const EZuraVezXlsAdapterException& e) {
        EXPECT_EQ(static_cast<int>(e.ErrorCode()), 8);
        EXPECT_NE(e.Message().find(u"Row 3, column 2"), std::u16string::npos);
    }
    TXlsFile lenient;
    // The mode has to be set before opening, because it decides during the load whether an
    // unreadable formula ends it. The cell then keeps its stored 5 and has an empty text.
    lenient.RecoveryMode = 1;
    TMemoryStream second(stream);
    lenient.OpenFromStream(second);
    const TCellValue v = lenient.GetCellValue(3, 2);
    EXPECT_EQ(v.AsFormula().Text(), u"");
    EXPECT_EQ(v.AsFormula().Result().AsNumber(), 5);
}

// Shared formulas as files hold them: each cell reads the body at its own
// place (a 3-D reference too), and a cell whose master never gets a body
// shows #N/A.
TEST(SharedFormulas, EachCellReadsTheBodyAtItsOwnPlace)
{
    test::TBiff8Book book = test::SimpleBook({"Data", "Q1 2020"});
    book.Globals.insert(book.Globals.end() - 1,
                        {TRec{0x01AE, Bytes().u16(2).u16(0x0401).v},
                         TRec{0x0017, Bytes().u16(2).u16(0).u16(0).u16(0).u16(0).u16(1).u16(1).v}});
    // Builds a shared body whose range starts at the given row and covers three rows. Its
    // references are offsets from the cell that reads them, with -1 written as 0xFFFF for a row
    // and 0xFF for a column.
    auto shrfmla = [](unsigned row, const std::vector<uint8_t>& ptgs) {
        return TRec{0x04BC, Bytes().u16(row).u16(row + 2).u8(0).u8(0).u8(0).u8(3)
                                .u16(static_cast<unsigned>(ptgs.size())).append(ptgs).v};
    };
    // Two bodies and a cell without one. The first body uses EXTERNSHEET entry 1, so its offsets
    // apply to cells of "Q1 2020": B2 reads A1 there and B3 reads A2. F2 points to J10, where no
    // formula or body exists.
    const std::vector<TRec> cells = {
        // B2:B3 share ='Q1 2020'!A1*2, the reference one row up and one column left.
        Fmla(1, 1, Result(0), Exp(1, 1), 0x0008),
        shrfmla(1, Cat({Bytes().u8(0x3A).u16(1).u16(0xFFFF).u16(0xC0FF).v, {0x1E, 2, 0}, {0x05}})),
        Fmla(2, 1, Result(0), Exp(1, 1), 0x0008),
        // D2:D4 share =C1+1.
        Fmla(1, 3, Result(0), Exp(1, 3), 0x0008),
        shrfmla(1, Cat({Bytes().u8(0x2C).u16(0xFFFF).u16(0xC0FF).v, {0x1E, 1, 0}, {0x03}})),
        Fmla(2, 3, Result(0), Exp(1, 3), 0x0008),
        Fmla(3, 3, Result(0), Exp(1, 3), 0x0008),
        // F2 names a master that never gets a body.
        Fmla(1, 5, Result(3), Exp(9, 9), 0x0008),
    };
    for (const TRec& r : cells)
        test::AddToSheet(book, 0, r);
    TMemoryStream stream(test::CompoundFile({{u"Workbook", book.Build()}}));
    TXlsFile file;
    file.OpenFromStream(stream);
    auto text = [&](int32_t row, int32_t col) { return file.GetCellValue(row, col).AsFormula().Text(); };
    EXPECT_EQ(text(2, 2), u"='Q1 2020'!A1*2");
    EXPECT_EQ(text(3, 2), u"='Q1 2020'!A2*2");
    EXPECT_EQ(text(2, 4), u"=C1+1");
    EXPECT_EQ(text(3, 4), u"=C2+1");
    EXPECT_EQ(text(4, 4), u"=C3+1");
    EXPECT_EQ(text(2, 6), u"=#N/A");
    EXPECT_TRUE(file.GetCellValue(2, 6).AsFormula().Span().IsOneCell());
    // The stored result is independent of the body, so F2 keeps its 3 while its text shows #N/A.
    EXPECT_EQ(file.GetCellValue(2, 6).AsFormula().Result().AsNumber(), 3);

    // The tokens a cell hands out are its own, resolved for it.
    const TCellList& list = *file.Workbook().Sheets->GetSheet(0)->Cells;
    // Counts from zero, unlike the text lookup above. tokens(3, 3) is D4, whose reference must
    // resolve to row 2 and column 2, which is C3.
    auto tokens = [&](int32_t row, int32_t col) -> const TParsedTokenList& {
        return dynamic_cast<const TFormulaRecord&>(*list.GetCell(row, col).GetRecord()).GetTokens();
    };
    const auto* ref = dynamic_cast<const TRefToken*>(tokens(3, 3).GetToken(0));
    ASSERT_TRUE(ref);
    EXPECT_EQ(std::make_pair(ref->Row, ref->Col), std::make_pair(2, 2));
    // D2 and D4 come from one body but must hand out different lists. If both gave the same one,
    // its reference could be right for one of them at most.
    EXPECT_NE(&tokens(1, 3), &tokens(3, 3));
    EXPECT_TRUE(dynamic_cast<const TRef3dNToken*>(tokens(2, 1).GetToken(0)));

    // An edit reaches the cells of the range as it reaches any formula.
    file.InsertAndCopyRange(TXlsCellRange::Create(1, 1, 1, 8), TFlxInsertMode::ShiftRowDown);
    EXPECT_EQ(text(3, 4), u"=C2+1");
    EXPECT_EQ(text(5, 4), u"=C4+1");
}

// A long body over many cells: the cells share it until one is edited, so a
// small file cannot make the load hold a copy per cell.
TEST(SharedFormulas, ALongBodyIsNotCopiedIntoEveryCell)
{
    // =G1+G1+...: 801 references to the cell itself.
    std::vector<uint8_t> body = Bytes().u8(0x2C).u16(0).u16(0xC000).v;
    for (int i = 0; i < 800; ++i) {
        const std::vector<uint8_t> more = Cat({Bytes().u8(0x2C).u16(0).u16(0xC000).v, {0x03}});
        body.insert(body.end(), more.begin(), more.end());
    }
    // The range in the SHRFMLA record below must cover all these cells: rows 0 to kCells - 1 in
    // column G, with G1 as the master that the others name.
    constexpr unsigned kCells = 1000;
    test::TBiff8Book book = test::SimpleBook({"Data"});
    test::AddToSheet(book, 0, Fmla(0, 6, Result(0), Exp(0, 6), 0x0008));
    test::AddToSheet(book, 0, TRec{0x04BC, Bytes().u16(0).u16(kCells - 1).u8(6).u8(6).u8(0).u8(0)
                                               .u16(static_cast<unsigned>(body.size())).append(body).v});
    for (unsigned row = 1; row < kCells; ++row)
        test::AddToSheet(book, 0, Fmla(row, 6, Result(0), Exp(0, 6), 0x0008));
    const std::vector<uint8_t> workbook = test::CompoundFile({{u"Workbook", book.Build()}});

    // Measured after the workbook bytes exist, so they are not counted against the load. What the
    // stream and the file hold is.
    const int64_t before = AllocatedBytes();
    TMemoryStream stream(workbook);
    TXlsFile file;
    file.OpenFromStream(stream);
    // A copy per cell would be about 1,600 tokens x 1,000 cells, over 50 MB.
    const int64_t loaded = AllocatedBytes() - before;
    // The limit is 8 MiB, far below the cost of a copy per cell and with room for the records and
    // the one shared body.
    EXPECT_LT(loaded, int64_t{8} << 20);
    for (int32_t row : {1, 500, 1000}) {
        const std::u16string text = file.GetCellValue(row, 7).AsFormula().Text();
        const std::u16string cell = u"G" + Utf8ToUtf16(std::to_string(row));
        // For row 500 the cell is G500, four characters, so the first ten characters must be
        // =G500+G500. The whole text is the equals sign, 801 references and 800 plus signs: 1 +
        // 801 * 4 + 800 = 4,005.
        EXPECT_EQ(text.substr(0, 2 * cell.size() + 2), u"=" + cell + u"+" + cell) << row;
        EXPECT_EQ(text.size(), 1 + 801 * cell.size() + 800) << row;
    }
    // Showing formulas makes no copy to keep either.
    for (int32_t row = 1; row <= static_cast<int32_t>(kCells); row += 100)
        file.GetCellValue(row, 7);
    // Ten cells are read by the loop, rows 1 to 901 in steps of 100. Memory may grow by at most 4
    // MiB over the figure taken right after loading.
    EXPECT_LT(AllocatedBytes() - before, loaded + (int64_t{4} << 20));
}

TEST(FormulaRecords, GuardsOfTheRecords)
{
    const TFormulaReadContext context{std::make_shared<TFunctionCache>(), nullptr, false, u""};
    // Answers the error code of the call, or -1 when it goes through, which would fail the
    // comparisons with 14.
    auto code = [&](const std::function<void()>& f) {
        try {
            f();
        } catch (const EZuraVezXlsAdapterException& e) {
            return static_cast<int>(e.ErrorCode());
        }
        return -1;
    };
    // Shorter than the fixed part, or tokens announced past the body: XlsErr 14.
    EXPECT_EQ(code([&] { TFormulaRecord::Create(Bytes().zeros(21).v, context); }), 14);
    EXPECT_EQ(code([&] { TFormulaRecord::Create(Bytes().zeros(20).u16(9).u8(0x1E).v, context); }), 14);
    EXPECT_EQ(code([&] { TArrayRecord::Load(0x221, Bytes().zeros(12).u16(4).u8(0x1E).v, context); }), 14);
    EXPECT_EQ(code([&] { TTableRecord::Load(0x236, Bytes().zeros(15).v); }), 14);

    // An input cell past the 256 columns is deleted.
    const TTableRecord t = TTableRecord::Load(0x236, Bytes().u16(0).u16(1).u8(0).u8(0).u16(0x000E).u16(0).u16(300)
                                                          .u16(4).u16(4).v);
    EXPECT_EQ(t.Flags, 0x0C | TTableRecord::FlagFirstDeleted);
    EXPECT_TRUE(t.IsFirstInputDeleted() && t.IsTwoInput() && t.IsRowInput());
    EXPECT_EQ(std::make_pair(t.Input1Row, t.Input1Col), std::make_pair(-1, -1));
    EXPECT_EQ(std::make_pair(t.Input2Row, t.Input2Col), std::make_pair(4, 4));

    // A shared body whose offset leaves row 0 wraps to the last row of the grid.
    auto f = TFormulaRecord::Create(Cat({Bytes().u16(0).u16(0).u16(0).f64(0).u16(8).u32(0).u16(5).v, Exp(0, 0)}), context);
    TSharedFormula body(Bytes().u16(0).u16(0).u8(0).u8(0).u8(0).u8(1).u16(5).u8(0x2C).u16(0xFFFF).u16(0xC000).v, 0,
                        0, context);
    // The body's row offset is -1 and the cell is in row 0, so the row wraps. The last argument
    // decides the size of the grid: 1 wraps to row 65535, and 0 in the next call wraps to 16383.
    f->SetSharedTokens(*body.Tokens, 0, 1);
    EXPECT_EQ(dynamic_cast<const TRefToken&>(*f->GetTokens().GetToken(0)).Row, 65535);
    f->SetSharedTokens(*body.Tokens, 0, 0);
    EXPECT_EQ(dynamic_cast<const TRefToken&>(*f->GetTokens().GetToken(0)).Row, 16383);
}

TEST(FormulaRecords, NameRecordsKeepTheirTextsAfterTheExtraData)
{
    test::TBiff8Book book = test::SimpleBook({"Data"});
    // "Arr1" = {7}: the array's item follows the tokens, the description
    // "hello" follows the item. "Bad" holds a ptg that does not exist.
    const TRec names[] = {
        {0x0018, Bytes().u16(0).u8(0).u8(4).u16(8).u16(0).u16(0).u8(0).u8(5).u8(0).u8(0).u8(0).chars("Arr1")
                     .u8(0x60).u16(0).u16(0).u16(0).u8(0).u8(0).u16(0).u8(1).f64(7).u8(0).chars("hello").v},
        {0x0018, Bytes().u16(0).u8(0).u8(3).u16(1).u16(0).u16(1).u8(0).u8(0).u8(0).u8(0).u8(0).chars("Bad").u8(0xFF).v},
    };
    book.Globals.insert(book.Globals.end() - 1, std::begin(names), std::end(names));
    // The name that does not read is repaired and reported: file error 91,
    // its 1-based index and why it failed.
    std::vector<std::pair<std::u16string, int32_t>> reports;
    // The handler is shared by the process and writes to a local vector, so it has to be taken off
    // again before the test ends. An entry gets index 0 when the error gives no reason, so the
    // comparison at the end checks the reason as well as the index.
    ZuraVezTrace::SetOnError([&reports](const TZuraVezErrorInfo& info) {
        if (const auto* name = dynamic_cast<const TRecoveryInvalidNameError*>(&info))
            reports.emplace_back(name->Message, name->ErrorMessage.empty() ? 0 : name->NameIndex);
    });
    TMemoryStream stream(test::CompoundFile({{u"Workbook", book.Build()}}));
    TXlsFile file;
    file.OpenFromStream(stream);
    ASSERT_EQ(file.GetNamedRangeCount(), 2);
    EXPECT_EQ(file.GetNamedRange(1).Formula, u"{7}");
    EXPECT_EQ(file.GetNamedRange(2).Formula, u"#REF!");
    // The name's sheet is read from the fixed part of the record, so it survives although the
    // formula did not read.
    EXPECT_EQ(file.GetNamedRange(2).SheetIndex, 1);
    const TFormulaWorkbookReferences refs(*file.Workbook().Globals);
    EXPECT_EQ(refs.Names()[0].Texts.Description, u"hello");
    ZuraVezTrace::SetOnError({});
    ASSERT_FALSE(reports.empty());
    for (const auto& [message, index] : reports)
        EXPECT_EQ(std::make_pair(message, index), std::make_pair(std::u16string(u"The file has an invalid name."), 2));
}

TEST(FormulaRecords, ANameThatDoesNotReadEndsTheLoadWhenTheErrorActionsAskIt)
{
    // No formula of the book reads the names: the load still looks at them.
    test::TBiff8Book book = test::SimpleBook({"Data"});
    const TRec bad{0x0018,
                   Bytes().u16(0).u8(0).u8(3).u16(1).u16(0).u16(0).u8(0).u8(0).u8(0).u8(0).u8(0).chars("Bad").u8(0xFF).v};
    book.Globals.insert(book.Globals.end() - 1, bad);
    // The plain bytes are taken before the FORMAT record is added, so the two files differ in that
    // record alone.
    const std::vector<uint8_t> bytes = test::CompoundFile({{u"Workbook", book.Build()}});
    // A FORMAT whose text runs past its body, before the names: its report
    // must not read the names before they are all there.
    book.Globals.insert(book.Globals.begin() + 1, TRec{0x041E, Bytes().u16(200).u16(50).u8(0).chars("ab").v});
    const std::vector<uint8_t> damagedFormat = test::CompoundFile({{u"Workbook", book.Build()}});
    // The file is a pointer to one of the two byte vectors above, which outlive the loop.
    struct TCase {
        uint8_t ErrorActions;
        uint8_t RecoveryMode;
        bool Raises;
        const std::vector<uint8_t>* File;
    };
    // Flag 0x08 ends the load on the unreadable name, with or without the other flag. Recovery
    // mode 1 wins over it, and the other flag alone does not end the load. In the two cases that
    // go on, the name is repaired to #REF!.
    for (const TCase& c : {TCase{0x08 | ErrorActionMissingPartRaises, 0, true, &bytes},
                           TCase{0x08, 0, true, &damagedFormat}, TCase{0x08, 1, false, &bytes},
                           TCase{ErrorActionMissingPartRaises, 0, false, &bytes}}) {
        SCOPED_TRACE(testing::Message() << int(c.ErrorActions) << " " << int(c.RecoveryMode));
        TMemoryStream stream(*c.File);
        TXlsFile file;
        // Both settings are read while loading, so they are set before the file is opened.
        file.ErrorActions = c.ErrorActions;
        file.RecoveryMode = c.RecoveryMode;
        if (!c.Raises) {
            file.OpenFromStream(stream);
            EXPECT_EQ(file.GetNamedRange(1).Formula, u"#REF!");
            continue;
        }
        try {
            file.OpenFromStream(stream);
            ADD_FAILURE() << "the load went on";
        } catch (const EZuraVezXlsAdapterException& e) {
            EXPECT_EQ(static_cast<int>(e.ErrorCode()), 8);
        }
    }
}

TEST(FormulaRecords, NameRecordsWhoseLengthsRunPastTheBody)
{
    test::TBiff8Book book = test::SimpleBook({"Data"});
    // "Cut": its formula length says 40 bytes, the body holds one token.
    // "Long": its text length says 10 characters, the body holds 4 and ends.
    const TRec names[] = {
        {0x0018, Bytes().u16(0).u8(0).u8(3).u16(40).u16(0).u16(0).u8(0).u8(0).u8(0).u8(0).u8(0).chars("Cut")
                     .u8(0x1E).u16(7).v},
        {0x0018, Bytes().u16(0).u8(0).u8(10).u16(0).u16(0).u16(0).u8(0).u8(0).u8(0).u8(0).u8(0).chars("Long").v},
        Name("After"),
    };
    book.Globals.insert(book.Globals.end() - 1, std::begin(names), std::end(names));
    TMemoryStream stream(test::CompoundFile({{u"Workbook", book.Build()}}));
    TXlsFile file;
    file.OpenFromStream(stream);
    ASSERT_EQ(file.GetNamedRangeCount(), 3);
    EXPECT_EQ(file.GetNamedRange(1).Name, u"Cut");
    EXPECT_EQ(file.GetNamedRange(1).Formula, u"#REF!");
    EXPECT_EQ(file.GetNamedRange(2).Formula, u"");
    EXPECT_EQ(file.GetNamedRange(3).Name, u"After");
    const TFormulaWorkbookReferences refs(*file.Workbook().Globals);
    EXPECT_EQ(refs.Names()[1].Text, u"Long");  // what the body holds is kept
}

} // namespace
} // namespace zv

namespace zv {
namespace {

// Bytes changed inside the formula-bearing records of a real workbook (cell
// formulas, shared bodies, arrays, tables, names, external references): the
// workbook either refuses to open with an engine error, or opens and answers
// every cell, formula texts included (ASan checks the reads).
TEST(FormulaRecords, DamagedFormulaRecordsOfRealWorkbooks)
{
    // A fixed seed gives the same damage on each run, so a failure can be repeated.
    std::mt19937 random(480);
    // Array formulas and tables; defined names and a natural-language formula.
    for (const char* name : {"biff8/poi__MatrixFormulaEvalTestData.xls", "biff8/xlrd__namesdemo.xls"}) {
        SCOPED_TRACE(name);
        TFileStream file(zvtest::TestData(name));
        TOle2File ole(file);
        ole.SelectStream(u"Workbook");
        const TBytes original = ole.ReadSelectedStream();
        // Body ranges of the records that hold formula bytes or what they refer to.
        std::vector<std::pair<size_t, size_t>> bodies;
        // Walks the stream record by record: two bytes of id and two of size, low byte first, then
        // the body. The condition asks for a whole header, so the walk does not read past the end.
        for (size_t at = 0; at + 4 <= original.size();) {
            const unsigned id = original[at] | (original[at + 1] << 8);
            const size_t size = original[at + 2] | (original[at + 3] << 8);
            if ((id == 0x0006 || id == 0x04BC || id == 0x0221 || id == 0x0236 || id == 0x0018 || id == 0x0017 ||
                 id == 0x01AE || id == 0x0023) &&
                size > 0)
                bodies.emplace_back(at + 4, size);
            at += 4 + size;
        }
        // Without enough bodies the loop below would prove little, so a file that stopped yielding
        // formula records fails here.
        ASSERT_GT(bodies.size(), 20u);
        int opened = 0;
        for (int i = 0; i < 150; ++i) {
            std::vector<uint8_t> damaged(original.begin(), original.end());
            const auto& [start, size] = bodies[random() % bodies.size()];
            // One byte changes per round, inside a body and never in a header, so the sequence of
            // records stays intact. The random value can equal the old one, which leaves that
            // round undamaged.
            damaged[start + random() % size] = static_cast<uint8_t>(random());
            TMemoryStream stream(test::CompoundFile({{u"Workbook", damaged}}));
            TXlsFile xls;
            try {
                xls.OpenFromStream(stream);
            } catch (const EZuraVezException&) {
                continue;
            }
            ++opened;
            for (int32_t s = 1; s <= xls.GetSheetCount(); ++s) {
                xls.SetActiveSheetIndex(s);
                for (int32_t r = 1; r <= xls.GetSheetRowCount(s); ++r)
                    for (int32_t c = 1; c <= xls.ColCountInRow(r); ++c) {
                        int32_t xf = 0;
                        // The value is not compared with anything. The call is there to make the
                        // workbook build each cell's answer, formula text included, from the
                        // damaged records.
                        xls.GetCellValueIndexed(r, c, xf);
                    }
            }
        }
        // At least 31 of the 150 damaged files must open. If nearly all were refused, the loop
        // over the cells would hardly run.
        EXPECT_GT(opened, 30);
    }
}

// --- The formula cache -----------------------------------------------------------------

// The formula cells of a list as a walk of every row and cell finds them.
std::vector<std::tuple<int32_t, int32_t, const TBaseRowColRecord*>> WalkedFormulas(const TCellList& cells)
{
    // Holds the position and the address of each formula record, so a comparison also notices a
    // cache entry that points to an old record at the right place.
    std::vector<std::tuple<int32_t, int32_t, const TBaseRowColRecord*>> found;
    for (int32_t r = 0; r < cells.Count(); ++r)
        for (int32_t i = 0; cells.GetRowList(r) && i < cells.GetRowList(r)->Count(); ++i)
            if (const TCell e = cells.GetRowList(r)->GetCell(i); e.IsFormula())
                found.emplace_back(r, e.GetCol(), e.GetRecord());
    return found;
}

std::vector<std::tuple<int32_t, int32_t, const TBaseRowColRecord*>> CachedFormulas(const TCellList& cells)
{
    // Filled in the cache's own order. The comparison with the walk therefore also demands row
    // order and, within a row, column order.
    std::vector<std::tuple<int32_t, int32_t, const TBaseRowColRecord*>> found;
    cells.FormulaCache().ForEach(
        [&found](int32_t row, int32_t col, TBaseRowColRecord& f) { found.emplace_back(row, col, &f); });
    return found;
}

TEST_F(FormulaRangeEdits, TheCacheHoldsEveryFormulaCellThroughAnyMixOfEdits)
{
    const TFormulaReadContext context{std::make_shared<TFunctionCache>(), nullptr, false, u""};
    auto formula = [&context](int32_t row) {
        // The flag 0x8000 makes the row relative and leaves the column absolute, so the references
        // follow row edits and some of them become impossible to keep.
        auto ref = Ref(static_cast<unsigned>(row), 0, 0x8000);
        return TFormulaRecord::Create(Cat({Bytes().u16(0).u16(0).u16(0).f64(0).u16(0).u32(0).v,
                                           Bytes().u16(static_cast<unsigned>(ref.size())).v, ref}),
                                      context);
    };
    // The seed repeats the same series for one build. Several edits call pick more than once in an
    // argument list, where C++ leaves the order of evaluation open, so another compiler may
    // produce a different mix.
    std::mt19937 random(51);
    // Answers a number from 0 to n - 1. The limit must be above zero because it is used as a
    // divisor.
    auto pick = [&random](int32_t n) { return static_cast<int32_t>(random() % static_cast<uint32_t>(n)); };
    const std::function<void(TCellList&)> edits[] = {
        [&](TCellList& c) { c.InsertAndCopyRange(TCellRect{40, 0, 40, MaxColumn()}, pick(20), 0, 1 + pick(3), 0, 0, nullptr); },
        [&](TCellList& c) {  // rows copied, whole or as a band
            const int32_t top = pick(15);
            const TCellRect band{top, pick(3), top + pick(3), MaxColumn() - pick(2) * 16000};
            c.InsertAndCopyRange(band, pick(25), band.Left, 1 + pick(2), 0, pick(6), nullptr);
        },
        [&](TCellList& c) { c.InsertAndCopyRange(TCellRect{0, pick(6), 30, pick(6) + 1}, 0, pick(8), 0, 1, pick(6), nullptr); },
        [&](TCellList& c) { c.DeleteRange(TCellRect{pick(20), 0, pick(20) + 20, MaxColumn()}, 1, nullptr, 0); },
        [&](TCellList& c) { c.DeleteRange(TCellRect{pick(10), pick(5), 30, pick(5) + 2}, pick(2), nullptr, pick(2)); },
        [&](TCellList& c) { c.MoveRange(TCellRect{pick(15), pick(4), 15 + pick(10), 4 + pick(4)}, pick(30), pick(8), pick(2) == 0); },
        [&](TCellList& c) { c.MoveRange(TCellRect{pick(15), 0, 16 + pick(10), MaxColumn()}, pick(30), 0, true); },
        [&](TCellList& c) { c.SetCellRecord(pick(30), pick(8), -1, formula(pick(30))); },
        [&](TCellList& c) { c.SetNumberValue(pick(30), pick(8), -1, 1.5); },
        [&](TCellList& c) { c.SetText(pick(30), pick(8), 0, u""); },
        [&](TCellList& c) { c.DeleteCell(pick(30), pick(8)); },
        [&](TCellList& c) { c.AddCell(TCell::Create(pick(8), 0, formula(3)), pick(30)); },
        [&](TCellList& c) { c.AddCellKeepFormula(TCell::CreateBlank(pick(8), 0), pick(30), pick(2) == 0); },
        [&](TCellList& c) { c.ClearRange(TCellRect{pick(30), pick(4), 30, 4 + pick(4)}); },
        [&](TCellList& c) { c.ClearRangeValues(TCellRect{pick(30), pick(4), 31, 5}); },
        [&](TCellList& c) { c.ClearRangeFormats(TCellRect{pick(30), 0, 31, 8}); },
    };
    for (int round = 0; round < 3; ++round) {
        Reopen();
        TCellList& cells = Cells();
        // The workbook has 13 formula cells: A1, B2 to B4, D1, A10, B12, E2, F1, G1 to G3 and H1.
        ASSERT_EQ(cells.FormulaCache().Count(), 13);
        for (int step = 0; step < 60; ++step) {
            const size_t which = static_cast<size_t>(pick(static_cast<int32_t>(std::size(edits))));
            // An edit may throw halfway. The comparison below runs in that case too, so the cache
            // has to be kept in step during the edit and not just at its end.
            try {
                edits[which](cells);
            } catch (const EZuraVezException&) {
                // A reference that cannot follow, or a range off the sheet: the
                // cells stay as the edit left them, and so must the cache.
            }
            const auto walked = WalkedFormulas(cells);
            ASSERT_EQ(CachedFormulas(cells), walked) << "round " << round << ", step " << step << ", edit " << which;
            // The count is kept apart from what ForEach visits, so it is checked on its own.
            ASSERT_EQ(cells.FormulaCache().Count(), static_cast<int64_t>(walked.size()));
        }
        // A copy of the whole list and the list's rows taken over count theirs too.
        TCellList copy;
        // Copied cells have records of their own, so the addresses differ and the sizes are
        // compared instead. The rows taken over next are checked against a walk of the taker, and
        // the list they came from must end with a count of zero.
        copy.CopyFrom(&cells, nullptr);
        EXPECT_EQ(CachedFormulas(copy).size(), WalkedFormulas(cells).size());
        TCellList taker;
        taker.MoveAllRowsFrom(&copy);
        EXPECT_EQ(CachedFormulas(taker), WalkedFormulas(taker));
        EXPECT_EQ(copy.FormulaCache().Count(), 0);
        cells.Clear();
        EXPECT_EQ(cells.FormulaCache().Count(), 0);
    }
}

TEST_F(FormulaCells, ClearingResultsEmptiesEveryStoredResultAndNothingElse)
{
    // After this the cells answer empty results while their tokens stay, which the two texts below
    // confirm for an array formula and a plain one.
    file.Workbook().ClearFormulaResults();
    for (const auto& [row, col, formula] : CachedFormulas(*file.Workbook().Sheets->GetSheet(0)->Cells))
        EXPECT_TRUE(formula->StoredResult()->IsEmpty()) << row << "," << col;
    EXPECT_EQ(Text(10, 1), u"{=A1:A3*2}");
    EXPECT_EQ(Text(1, 1), u"=A2&\"x\"");
}

// A formula whose stored result is an empty text becomes an empty cell, or
// an empty text under the first option flag, as a text set in the cell does.
TEST(FormulaResultsAsValues, AnEmptyTextResultFollowsTheFirstOptionFlag)
{
    test::TBiff8Book book = test::SimpleBook({"Data"});
    // Kind 3 marks an empty text in the result field itself, so no STRING record has to follow.
    test::AddToSheet(book, 0, Fmla(0, 0, Marked(3, 0), {0x1E, 1, 0}));
    const std::vector<uint8_t> bytes = test::CompoundFile({{u"Workbook", book.Build()}});
    for (const bool keep : {false, true}) {
        TXlsFile file;
        TMemoryStream stream(bytes);
        file.OpenFromStream(stream);
        // The option is set after loading and before the conversion, because it is the conversion
        // that chooses between an empty cell and an empty text.
        file.SetOptionFlag1(keep);
        file.ConvertFormulasToValues(false, false);
        const TCellValue value = file.GetCellValue(1, 1);
        ASSERT_EQ(value.Kind(), keep ? TCellValueKind::StringValue : TCellValueKind::Empty) << keep;
        if (keep) {
            EXPECT_EQ(value.ToStringValue(), u"");
        }
    }
}

TEST_F(FormulaCells, FormulasBecomeTheirStoredResultsKeepingTheirFormats)
{
    TCellList& cells = *file.Workbook().Sheets->GetSheet(0)->Cells;
    // A format of its own for A1, so that the check at the end can tell a kept format from a
    // default one.
    cells.SetCellXF(0, 0, 21);
    // This call counts sheets from zero. The book has three, so index 7 at the end of the test is
    // out of range and must throw.
    file.Workbook().ConvertFormulasToValues(0, false);
    EXPECT_EQ(cells.FormulaCache().Count(), 0);
    // G3 had an error code that does not exist, so it has no result and ends as an empty cell. F1
    // gives its stored 7 even though its formula text could not be written.
    struct {
        int32_t Row, Col;
        TCellValue Value;
    } const cases[] = {
        {1, 1, TCellValue::FromString(u"abc")},  // the STRING record's text
        {2, 2, TCellValue::FromNumber(2)},
        {4, 2, TCellValue::FromNumber(6)},
        {10, 1, TCellValue::FromNumber(1)},      // every cell of an array formula
        {12, 2, TCellValue::FromNumber(1)},
        {2, 5, TCellValue::FromNumber(0)},       // a data table's cell
        {1, 6, TCellValue::FromNumber(7)},
        {1, 7, TCellValue::FromError(TZvFormulaErrorValue::ErrNA)},
        {2, 7, TCellValue::FromBoolean(false)},
        {3, 7, TCellValue()},                    // no result: no value
    };
    for (const auto& c : cases) {
        const TCellValue v = file.GetCellValue(c.Row, c.Col);
        EXPECT_EQ(v.Kind(), c.Value.Kind()) << c.Row << "," << c.Col;
        EXPECT_TRUE(v == c.Value) << c.Row << "," << c.Col;
    }
    EXPECT_EQ(cells.GetXF(0, 0), 21);
    EXPECT_THROW(file.Workbook().ConvertFormulasToValues(7, false), EArgumentOutOfRangeException);
}

TEST(FormulaRecords, OnlyFormulasReferringToAnotherWorkbookBecomeValues)
{
    TMemoryStream stream(ExternalBooksWorkbook());
    TXlsFile file;
    file.OpenFromStream(stream);
    // A 3D reference into the own book, and one to a sheet of it.
    file.SetCellFormula(6, 1, u"=Data!A1+1", -1);
    // With the first argument true, just the formulas that reach another workbook are converted.
    // The add-in call, the deleted sheet and the table stay formulas, and so does the 3D reference
    // to the own "Data" sheet.
    file.ConvertFormulasToValues(true, false);
    EXPECT_EQ(file.GetCellValue(1, 1).Kind(), TCellValueKind::Number);  // the external book's
    for (int32_t row : {2, 3, 4, 6})
        EXPECT_TRUE(file.GetCellValue(row, row == 4 ? 2 : 1).IsFormula()) << row;
    // The call throws with these arguments, and the formula in A2 must still be there afterwards:
    // a refusal may not leave the sheet half converted.
    EXPECT_THROW(file.ConvertFormulasToValues(false, true), Exception);
    EXPECT_TRUE(file.GetCellValue(2, 1).IsFormula());  // refused before anything changed
    file.ConvertFormulasToValues(false, false);
    for (int32_t row : {2, 3, 4, 6})
        EXPECT_FALSE(file.GetCellValue(row, row == 4 ? 2 : 1).IsFormula()) << row;
}

TEST_F(FormulaCells, GetDataTableInfoAnswersForTheTableCellOnly)
{
    const TCellList& cells = *file.Workbook().Sheets->GetSheet(0)->Cells;
    // The cell is given from zero, the answer counts from one: row 1, column 4 is E2, and the
    // range is E2:E4, or 2, 5, 4, 5. The table has a column input alone, so the row input is null.
    const TDataTableInfo info = GetDataTableInfo(cells, 1, 4);
    EXPECT_EQ(std::make_tuple(info.Range.Top, info.Range.Left, info.Range.Bottom, info.Range.Right),
              std::make_tuple(2, 5, 4, 5));
    EXPECT_TRUE(info.RowInput.IsNull());
    EXPECT_EQ(std::make_tuple(info.ColInput.Row(), info.ColInput.Col()), std::make_tuple(1, 2));
    // A cell's formula tokens: the record's own list, none for other cells.
    EXPECT_EQ(GetFormulaTokens(cells, 0, 0), &Record(1, 1)->GetTokens());
    EXPECT_EQ(GetFormulaTokens(cells, 0, 2), nullptr);
    EXPECT_EQ(GetFormulaTokens(cells, 900, 0), nullptr);
    // Cells without a TABLE record, or off the sheet, answer the null range.
    for (const auto& [row, col] : {std::pair{2, 4}, {9, 0}, {0, 0}, {500, 3}, {-1, 0}, {0, MaxColumn() + 1}})
        EXPECT_FALSE(GetDataTableInfo(cells, row, col).Range.Set) << row << "," << col;
}

TEST_F(FormulaSetting, DataTableInputsByKind)
{
    Set(25, 3, u"{=TABLE(A1,B1)}", 2, 2);
    Set(30, 1, u"{=TABLE(A1,)}", 1, 1);
    Set(32, 1, u"{=TABLE(,C3)}", 2, 1);
    // The positions are zero-based here, one less than those given to Set: C25 is 24, 2. An input
    // that the table does not have is expected as an empty text.
    const std::tuple<int32_t, int32_t, const char16_t*, const char16_t*> cases[] = {
        {24, 2, u"A1", u"B1"},
        {29, 0, u"A1", u""},
        {31, 0, u"", u"C3"},
    };
    for (const auto& [row, col, rowInput, colInput] : cases) {
        const TDataTableInfo info = GetDataTableInfo(Cells(), row, col);
        EXPECT_TRUE(info.Range.Set);
        EXPECT_EQ(info.RowInput.IsNull() ? u"" : info.RowInput.GetCellRef(), std::u16string(rowInput)) << row;
        EXPECT_EQ(info.ColInput.IsNull() ? u"" : info.ColInput.GetCellRef(), std::u16string(colInput)) << row;
    }
}

TEST_F(FormulaCells, ArrayFormulasAndTablesShowTheirTextsInVirtualMode)
{
    TXlsFile virtualFile;
    // The mode is set before opening, since cells are handed to the callback while the file is
    // being read and are not looked up later.
    virtualFile.VirtualMode = true;
    std::map<std::pair<int32_t, int32_t>, std::u16string> texts;
    // Collects the formula texts by position. ARRAY, TABLE and SHRFMLA records come after the
    // first cell of their range, so a cell passed on as soon as its FORMULA record was read would
    // arrive here without its text.
    virtualFile.OnVirtualCellRead = [&texts](TExcelFile&, TVirtualCellReadEventArgs& e) {
        const TVirtualCellValue& c = e.Cell();
        if (c.Value.IsFormula())
            texts[{c.Row, c.Col}] = c.Value.AsFormula().Text();
    };
    TMemoryStream stream(workbook);
    virtualFile.OpenFromStream(stream);
    // The file opened in the normal way gives the expected texts. A cell that never reached the
    // callback reads as an empty string from the map and so fails the comparison.
    for (const auto& [row, col] : {std::pair{10, 1}, {12, 2}, {2, 5}, {2, 2}, {1, 4}})
        EXPECT_EQ(Utf16ToUtf8(texts[{row, col}]), Utf16ToUtf8(Text(row, col))) << row << "," << col;
}

} // namespace
} // namespace zv

