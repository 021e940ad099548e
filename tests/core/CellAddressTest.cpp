/*
 * Checks how cell and range references are read, written, compared and moved, in both A1 and R1C1
 * notation. Parsing depends on the sheet limits, which are a global switch, so a scoped helper
 * selects the smaller limits and puts the default back. Sheet and book names are resolved through
 * a fake workbook, which stands in for the interface the range parser asks. Failures are compared
 * by numeric error code, with the message checked where its text matters. Rows and columns of
 * parsed references count from 1.
 */
#include "core/Address.h"
#include "core/CellAddress.h"
#include "core/CellAddressRange.h"
#include "core/RangeReference.h"
#include "core/ReferenceWorkbook.h"
#include "core/SheetLimits.h"
#include "core/XlsCellRange.h"
#include "core/ZuraVezException.h"
#include "platform/Utf.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace zv;

namespace {

// Holds the smaller limits for one scope. The destructor also runs when an ASSERT leaves the test
// early; without it, later tests would see 65536 rows. It sets 0 and not the earlier value, so
// these objects must not be nested.
class TLimits97 {
public:
    TLimits97() { SetExcel97Limits(1); }
    ~TLimits97() { SetExcel97Limits(0); }
};

int CoreCode(const EZuraVezCoreException& e) { return static_cast<int>(e.ErrorCode()); }

// Runs f and returns the code of the core exception it raises, or -1 if it returns normally.
// Exceptions of other types are not caught here and go on to gtest.
template <typename F>
int CoreErrorOf(F&& f)
{
    try {
        f();
    } catch (const EZuraVezCoreException& e) {
        return CoreCode(e);
    }
    return -1;
}

// A workbook with named sheets and linked books, as the range parser sees one.
class TFakeWorkbook : public IReferenceWorkbook {
public:
    std::vector<std::u16string> Sheets;
    std::map<std::u16string, const IReferenceWorkbook*> Links;

    std::u16string GetSheetName(int32_t index) const override
    {
        // Indexes count from 1, so 0 and Sheets.size() + 1 are both refused before the vector is
        // read at index - 1.
        if (index < 1 || index > static_cast<int32_t>(Sheets.size()))
            RaiseZuraVezError(ZvErr::SheetDoesNotExist, {index});
        return Sheets[index - 1];
    }
    int32_t FindSheetIndex(std::u16string_view name, bool) const override
    {
        // Folds only a to z, which is enough for the names used here; the search then ignores
        // case, as the range tests expect.
        auto upper = [](std::u16string_view s) {
            std::u16string r(s);
            for (auto& c : r)
                if (c >= u'a' && c <= u'z')
                    c -= 32;
            return r;
        };
        for (size_t i = 0; i < Sheets.size(); ++i)
            if (upper(Sheets[i]) == upper(name))
                return static_cast<int32_t>(i + 1);
        return -1;
    }
    const IReferenceWorkbook* GetLinkedWorkbook(std::u16string_view name) const override
    {
        // Book names must match exactly, unlike sheet names. The map holds plain pointers, so a
        // linked book must outlive the lookups.
        auto it = Links.find(std::u16string(name));
        return it == Links.end() ? nullptr : it->second;
    }
};

} // namespace

TEST(SheetLimits, SwitchSelectsTheSmallerLimits)
{
    EXPECT_EQ(MaxRow(), 1048575);
    EXPECT_EQ(MaxColumnCount(), 16384);
    EXPECT_EQ(MaxFormulaLength(), 8192);
    // The checks above see the default limits and those below the smaller ones; the switch takes
    // effect at this declaration.
    TLimits97 limits;
    EXPECT_EQ(MaxRowCount(), 65536);
    EXPECT_EQ(MaxColumn(), 255);
    EXPECT_EQ(MaxColumnLetters(), 2);
    EXPECT_EQ(MaxFormulaLength(), 1024);
}

TEST(CellAddress, EncodeColumn)
{
    // Letters count in base 26 without a zero digit: 702 = 26 * 26 + 26 is ZZ, so 703 needs a
    // third letter. 16385 still gets letters, because encoding does not test the sheet limit; zero
    // and negative columns give empty text.
    const std::pair<int, const char16_t*> cases[] = {
        {1, u"A"},   {26, u"Z"},   {27, u"AA"},   {52, u"AZ"},     {53, u"BA"},
        {702, u"ZZ"}, {703, u"AAA"}, {16384, u"XFD"}, {16385, u"XFE"}, {0, u""}, {-5, u""},
    };
    for (auto [col, text] : cases)
        EXPECT_EQ(TCellAddress::EncodeColumn(col), text) << col;
}

TEST(CellAddress, ParsesA1TextAtTheSheetLimits)
{
    struct Case {
        const char16_t* text;
        bool ok;
        int row, col;
    };
    // XFD is 24 * 676 + 6 * 26 + 4 = 16384, the last column, so XFE is refused. The long row of
    // nines must fail and not wrap into a valid number, and a trailing blank is not skipped.
    const Case cases[] = {
        {u"A1", true, 1, 1},           {u"XFD1048576", true, 1048576, 16384},
        {u"xfd1", true, 1, 16384},     {u"XFE1", false, 0, 0},
        {u"A1048577", false, 0, 0},    {u"A0", false, 0, 0},
        {u"A", false, 0, 0},           {u"1", false, 0, 0},
        {u"AAAA1", false, 0, 0},       {u"A1 ", false, 0, 0},
        {u"A$$1", false, 0, 0},        {u"A99999999999999999999", false, 0, 0},
        {u"", false, 0, 0},            {u"!", false, 0, 0},
    };
    for (const Case& c : cases) {
        TCellAddress a;
        ASSERT_EQ(TCellAddress::TryParse(c.text, a), c.ok) << Utf16ToUtf8(c.text);
        if (c.ok) {
            EXPECT_EQ(a.Row(), c.row);
            EXPECT_EQ(a.Col(), c.col);
            EXPECT_TRUE(a.HasValue());
        }
    }
    TLimits97 limits;
    TCellAddress a;
    // IV is 9 * 26 + 22 = 256, the last column under the smaller limits; IW is 257.
    EXPECT_TRUE(TCellAddress::TryParse(u"IV65536", a));
    EXPECT_FALSE(TCellAddress::TryParse(u"IW1", a));
    EXPECT_FALSE(TCellAddress::TryParse(u"A65537", a));
}

TEST(CellAddress, ParsesSheetAndAbsoluteFlags)
{
    // The sheet name comes back in upper case, and a "$" before the letters or the digits sets the
    // flag for that part alone.
    const TCellAddress a = TCellAddress::CreateFromText(u"sheet1!$b$2");
    EXPECT_EQ(a.Sheet(), u"SHEET1");
    EXPECT_EQ(a.Row(), 2);
    EXPECT_EQ(a.Col(), 2);
    EXPECT_TRUE(a.RowAbsolute());
    EXPECT_TRUE(a.ColAbsolute());

    const TCellAddress quoted = TCellAddress::CreateFromText(u"'O''Neil'!C$3");
    EXPECT_EQ(quoted.Sheet(), u"O'NEIL");
    EXPECT_TRUE(quoted.RowAbsolute());
    EXPECT_FALSE(quoted.ColAbsolute());

    // A quoted name may hold "!" itself.
    EXPECT_EQ(TCellAddress::CreateFromText(u"'a!b'!A1").Sheet(), u"A!B");

    try {
        TCellAddress::CreateFromText(u"Sheet1!ZZZZ9");
        FAIL();
    } catch (const EZuraVezCoreException& e) {
        EXPECT_EQ(CoreCode(e), 26);
        // The message quotes the text as it was given, sheet part included and without the change
        // to upper case.
        EXPECT_EQ(e.Message(), u"Invalid Cell: \"Sheet1!ZZZZ9\"");
    }
}

TEST(CellAddress, WritesA1WithQuotedSheetNames)
{
    // A name is quoted when it could be read as something else (a cell, an R1C1 reference, a truth
    // value, a number) or holds characters outside the plain set. "R2D2" is quoted because it
    // starts with R2, while "Rate" stays bare. A book in brackets may stand in front, but the
    // sheet part behind it must still qualify: "[Book1]1" is quoted.
    const std::pair<const char16_t*, const char16_t*> names[] = {
        {u"Sheet1", u"Sheet1"},           {u"My_Sheet", u"My_Sheet"},
        {u"My Sheet", u"'My Sheet'"},     {u"2019", u"'2019'"},
        {u"A1", u"'A1'"},                 {u"R1C1", u"'R1C1'"},
        {u"R2D2", u"'R2D2'"},             {u"TRUE", u"'TRUE'"},
        {u"false", u"'false'"},           {u"C", u"'C'"},
        {u"r", u"'r'"},                   {u"O'Neil", u"'O''Neil'"},
        {u"Rate", u"Rate"},               {u"Tax.2019", u"Tax.2019"},
        {u".Rate", u"'.Rate'"},           {u"a-b", u"'a-b'"},
        {u"[Book1]Sheet1", u"[Book1]Sheet1"}, {u"[Book1", u"'[Book1'"},
        {u"[Book1]1", u"'[Book1]1'"},     {u"x]y", u"'x]y'"},
        {u"\u00C9t\u00E9", u"'\u00C9t\u00E9'"}, {u"", u""},
    };
    for (auto [name, quoted] : names)
        EXPECT_EQ(TCellAddress::QuoteSheetName(name), quoted) << Utf16ToUtf8(name);

    // The flags come as row, then column, so true, false puts the "$" before the 3. Column 28 is
    // 26 + 2, hence AB.
    EXPECT_EQ(TCellAddress::CreateWithSheet(u"O'Neil", 3, 28, true, false).GetCellRef(), u"'O''Neil'!AB$3");
    EXPECT_EQ(TCellAddress::CreateAbsolute(10, 1, false, true).GetCellRef(), u"$A10");
    EXPECT_EQ(TCellAddress::Create(1, 16384).GetCellRef(), u"XFD1");

    // What is written reads back.
    TCellAddress back;
    ASSERT_TRUE(TCellAddress::TryParse(u"'O''Neil'!AB$3", back));
    EXPECT_EQ(back.GetCellRef(), u"'O''NEIL'!AB$3");
}

TEST(CellAddress, ReadsR1C1AgainstABaseCell)
{
    TCellAddress a;
    // Base row 5 plus 1 is 6; base column 1 minus 1 is 0, which wraps to the last column.
    ASSERT_TRUE(TCellAddress::TryParseRef(u"R[1]C[-1]", TReferenceNotation::R1C1, 5, 1, a));
    EXPECT_EQ(a.Row(), 6);
    EXPECT_EQ(a.Col(), 16384);  // wrapped past the first column
    ASSERT_TRUE(TCellAddress::TryParseRef(u"rc", TReferenceNotation::R1C1, 7, 9, a));
    EXPECT_EQ(a.Row(), 7);
    EXPECT_EQ(a.Col(), 9);
    // 5 - 7 = -2, and adding the 1048576 rows gives 1048574. C2 has no brackets, so it is absolute
    // and ignores the base column.
    ASSERT_TRUE(TCellAddress::TryParseRef(u"R[-7]C2", TReferenceNotation::R1C1, 5, 1, a));
    EXPECT_EQ(a.Row(), 1048574);
    EXPECT_EQ(a.Col(), 2);
    EXPECT_TRUE(a.ColAbsolute());
    EXPECT_FALSE(a.RowAbsolute());

    // "R3" and "C3" name a whole row and a whole column, so they fail as cell addresses, although
    // the lower-level reader below accepts "R3" and reports which parts it found.
    for (const char16_t* bad : {u"R3", u"C3", u"R[1C", u"R0C1", u"R1C16385", u"R1C1x", u"X1"})
        EXPECT_FALSE(TCellAddress::TryParseRef(bad, TReferenceNotation::R1C1, 1, 1, a)) << Utf16ToUtf8(bad);

    TR1C1Reference ref;
    ASSERT_TRUE(ReadR1C1Reference(u"R3", 0, 1, 1, false, ref));
    EXPECT_TRUE(ref.HasRow);
    EXPECT_FALSE(ref.HasCol);
    EXPECT_EQ(ref.Row, 3);
    EXPECT_EQ(ref.Col, -1);
    ASSERT_TRUE(ReadR1C1Reference(u"R2 ", 0, 1, 1, false, ref));
    ASSERT_TRUE(ReadR1C1Reference(u"R2D2", 0, 1, 1, true, ref));
    // End is the index of the first character not used: "R2" takes two, and "D2" is left for the
    // caller.
    EXPECT_EQ(ref.End, 2u);
}

TEST(CellAddress, R1C1ReaderStopsAtTheFormulaLength)
{
    // Reading starts at 8190, so "R[" fills the last two places and the digits begin at 8192, the
    // formula length limit. That raises error 10 and does not just return false.
    std::u16string text(8190, u' ');
    text += u"R[12]C";
    TR1C1Reference ref;
    EXPECT_EQ(CoreErrorOf([&] { ReadR1C1Reference(text, 8190, 1, 1, true, ref); }), 10);
}

TEST(CellAddress, WritesR1C1RelativeToABaseCell)
{
    // The base row and column count from 0 while the address counts from 1: row 5 against base 4
    // is 5 - 4 - 1 = 0, written as a bare R, and row 3 gives 3 - 4 - 1 = -2.
    EXPECT_EQ(TCellAddress::Create(5, 3).GetR1C1Ref(4, 2), u"RC");
    EXPECT_EQ(TCellAddress::Create(3, 3).GetR1C1Ref(4, 2), u"R[-2]C");
    EXPECT_EQ(TCellAddress::CreateWithSheet(u"My Sheet", 3, 4, true, false).GetR1C1Ref(0, 0),
              u"'My Sheet'!R3C[3]");
}

TEST(CellAddress, SettersRejectValuesOutsideTheSheet)
{
    TCellAddress a = TCellAddress::Create(5, 5);
    EXPECT_EQ(CoreErrorOf([&] { a.SetRow(1048577); }), 3);
    EXPECT_EQ(CoreErrorOf([&] { a.SetCol(-1); }), 4);
    // A refused setter must leave the old value in place, so both parts still read 5.
    EXPECT_EQ(a.Row(), 5);
    EXPECT_EQ(a.Col(), 5);
    a.SetRow(1048576);
    EXPECT_EQ(a.Row(), 1048576);
    try {
        a.SetRow(-3);
        FAIL();
    } catch (const EZuraVezCoreException& e) {
        EXPECT_EQ(e.Message(), u"Invalid row index: \"-3\"");
    }
}

TEST(CellAddress, NullStateAndEquality)
{
    EXPECT_TRUE(TCellAddress::CreateNull().IsNull());
    // Row 0 and column 0 still count as a value; being null depends on how the address was made,
    // not on its numbers.
    EXPECT_TRUE(TCellAddress::Create(0, 0).HasValue());
    // The set state is not part of equality.
    EXPECT_EQ(TCellAddress::CreateNull(), TCellAddress::Create(0, 0));
    EXPECT_NE(TCellAddress::CreateWithSheet(u"a", 1, 1, false, false),
              TCellAddress::CreateWithSheet(u"A", 1, 1, false, false));
    EXPECT_NE(TCellAddress::CreateAbsolute(1, 1, true, false), TCellAddress::Create(1, 1));
    // Two addresses that are equal must hash alike however they were built, or lookups by hash
    // would miss them.
    EXPECT_EQ(TCellAddress::Create(4, 2).GetHashCode(), TCellAddress::CreateFromText(u"B4").GetHashCode());

    int32_t col = 0;
    // Skips the leading "$", ignores case and stops at the next "$": ab is 1 * 26 + 2 = 28. The
    // letters must also lie within the sheet, so XFE fails.
    EXPECT_TRUE(TCellAddress::TryReadColumnLetters(u"$ab$12", col));
    EXPECT_EQ(col, 28);
    EXPECT_FALSE(TCellAddress::TryReadColumnLetters(u"12", col));
    EXPECT_FALSE(TCellAddress::TryReadColumnLetters(u"XFE1", col));
}

TEST(CellAddressRange, UnsetCornersRaiseNamingTheCorner)
{
    try {
        // Both corners are unset, and the error has to name the top left one, so that corner is
        // tested first.
        TCellAddressRange::Create(TCellAddress::CreateNull(), TCellAddress::CreateNull());
        FAIL();
    } catch (const EZuraVezCoreException& e) {
        EXPECT_EQ(CoreCode(e), 168);
        EXPECT_NE(e.Message().find(u"TopLeft"), std::u16string::npos);
    }
    EXPECT_EQ(CoreErrorOf([] { TCellAddressRange::Create(TCellAddress::Create(1, 1), {}); }), 168);
    EXPECT_TRUE(TCellAddressRange::Empty().IsEmpty());
    EXPECT_TRUE(TCellAddressRange::Create(TCellAddress::Create(1, 1), TCellAddress::Create(2, 2)).IsSet());
}

TEST(RangeReference, WholeRowsColumnsAndCells)
{
    struct Case {
        const char16_t* text;
        bool ok;
        int firstRow, firstCol, lastRow, lastCol;
    };
    // Whole columns and whole rows are put in ascending order ("$C:a" gives 1 to 3), but cell
    // corners stay as written, so "B2:A1" keeps 2, 2, 1, 1. A column cannot be paired with a row.
    // "Sheet1!A1" fails because there is no workbook to look the sheet up in.
    const Case cases[] = {
        {u"A:C", true, 1, 1, 1048576, 3},       {u"$C:a", true, 1, 1, 1048576, 3},
        {u"3:1", true, 1, 1, 3, 16384},         {u"B2:A1", true, 2, 2, 1, 1},
        {u"b2", true, 2, 2, 2, 2},              {u"A1:B2:C3", false, 0, 0, 0, 0},
        {u"A:1", false, 0, 0, 0, 0},            {u"A1:", false, 0, 0, 0, 0},
        {u"0:3", false, 0, 0, 0, 0},            {u"A:XFE", false, 0, 0, 0, 0},
        {u"Sheet1!A1", false, 0, 0, 0, 0},     {u"", false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        TRangeReference r;
        ASSERT_EQ(TryParseRangeRef(nullptr, c.text, 7, r), c.ok) << Utf16ToUtf8(c.text);
        if (!c.ok)
            continue;
        EXPECT_EQ(r.FirstRow, c.firstRow);
        EXPECT_EQ(r.FirstCol, c.firstCol);
        EXPECT_EQ(r.LastRow, c.lastRow);
        EXPECT_EQ(r.LastCol, c.lastCol);
        // With no sheet in the text, both sheet fields take the index passed in, here 7.
        EXPECT_EQ(r.FirstSheet, 7);
        EXPECT_EQ(r.LastSheet, 7);
    }
}

TEST(RangeReference, ResolvesSheetsAndLinkedBooks)
{
    TFakeWorkbook linked;
    linked.Sheets = {u"Data", u"Out of range"};
    TFakeWorkbook book;
    book.Sheets = {u"Sheet1", u"My Sheet", u"O'Neil"};
    book.Links[u"Book 2.xlsx"] = &linked;

    TRangeReference r;
    // The sheet in the text wins over the default sheet 1 that is passed in.
    ASSERT_TRUE(TryParseRangeRef(&book, u"'my sheet'!$A$1:B2", 1, r));
    EXPECT_EQ(r.FirstSheet, 2);
    EXPECT_EQ(r.Workbook, &book);
    ASSERT_TRUE(TryParseRangeRef(&book, u"'O''Neil'!C3", 1, r));
    EXPECT_EQ(r.FirstSheet, 3);
    // The quotes surround the whole span, so the colon inside them separates two sheets and not
    // two cells.
    ASSERT_TRUE(TryParseRangeRef(&book, u"'Sheet1:O''Neil'!A1", 1, r));
    EXPECT_EQ(r.FirstSheet, 1);
    EXPECT_EQ(r.LastSheet, 3);
    // The folder is dropped and "Book 2.xlsx" is looked up among the links; the sheet index is
    // then that of the linked book, where "Out of range" is second.
    ASSERT_TRUE(TryParseRangeRef(&book, u"'C:\\dir\\[Book 2.xlsx]Out of range'!A1:A3", 1, r));
    EXPECT_EQ(r.Workbook, &linked);
    EXPECT_EQ(r.FirstSheet, 2);
    EXPECT_EQ(r.LastRow, 3);

    for (const char16_t* bad : {u"Missing!A1", u"'[Nobody.xlsx]Data'!A1", u"Sheet1:X:Y!A1", u"!A1",
                                u"'Sheet1'!'Sheet1'!A1"})
        EXPECT_FALSE(TryParseRangeRef(&book, bad, 1, r)) << Utf16ToUtf8(bad);

    EXPECT_EQ(CoreErrorOf([&] { ParseRangeRefOrRaise(&book, u"Missing!A1", 1); }), 26);
}

TEST(RangeReference, R1C1Parts)
{
    TRangeReference r;
    ASSERT_TRUE(TryParseRangeRefEx(nullptr, u"R1:R3", -1, TReferenceNotation::R1C1, 5, 5, r));
    EXPECT_EQ(r.FirstRow, 1);
    EXPECT_EQ(r.LastRow, 3);
    EXPECT_EQ(r.LastCol, 16384);
    // A lone column stands for both ends: 5 - 1 = 4 is first and last, across all rows.
    ASSERT_TRUE(TryParseRangeRefEx(nullptr, u"C[-1]", -1, TReferenceNotation::R1C1, 5, 5, r));
    EXPECT_EQ(r.FirstCol, 4);
    EXPECT_EQ(r.LastCol, 4);
    EXPECT_EQ(r.LastRow, 1048576);
    ASSERT_TRUE(TryParseRangeRefEx(nullptr, u"R2C2:RC", -1, TReferenceNotation::R1C1, 1, 1, r));
    EXPECT_EQ(r.FirstRow, 2);
    EXPECT_EQ(r.LastRow, 1);  // cells are not reordered
    EXPECT_FALSE(TryParseRangeRefEx(nullptr, u"R1:C1", -1, TReferenceNotation::R1C1, 1, 1, r));
    EXPECT_FALSE(TryParseRangeRefEx(nullptr, u"R0C1", -1, TReferenceNotation::R1C1, 1, 1, r));
}

TEST(RangeReference, ExternalAndQuotedNames)
{
    // Doubled quotes become one, text after the closing quote is kept, and a missing closing quote
    // is accepted.
    EXPECT_EQ(UnquoteSheetName(u"'O''Neil'x"), u"O'Neilx");
    EXPECT_EQ(UnquoteSheetName(u"'open"), u"open");
    EXPECT_EQ(UnquoteSheetName(u"plain"), u"plain");
    const auto [book, sheet] = SplitExternalReference(u"'[Book 1.xlsx]Sheet1'");
    EXPECT_EQ(book, u"Book 1.xlsx");
    EXPECT_EQ(sheet, u"Sheet1");
    EXPECT_EQ(SplitExternalReference(u"Sheet]").first, u"");
    EXPECT_EQ(SplitExternalReference(u"]Sheet").second, u"]Sheet");
}

TEST(XlsCellRange, ParseAndItsErrors)
{
    // Blanks around the text are skipped. Create takes top, left, bottom, right, so B2:A1 keeps
    // Top 2 above Bottom 1 without sorting.
    const TXlsCellRange r = TXlsCellRange::Parse(u"  B2:A1 ");
    EXPECT_EQ(r, TXlsCellRange::Create(2, 2, 1, 1));
    EXPECT_EQ(r.Left, 2);
    EXPECT_EQ(r.Bottom, 1);
    EXPECT_EQ(TXlsCellRange::CreateFromText(u"C3"), TXlsCellRange::Create(3, 3, 3, 3));
    // Empty text has its own code, 28; text that cannot be parsed gives 26, as does a sheet name,
    // which this function does not accept.
    EXPECT_EQ(CoreErrorOf([] { TXlsCellRange::Parse(u""); }), 28);
    EXPECT_EQ(CoreErrorOf([] { TXlsCellRange::Parse(u"Sheet1!A1"); }), 26);
    EXPECT_EQ(CoreErrorOf([] { TXlsCellRange::Parse(u"A1:?"); }), 26);
}

TEST(XlsCellRange, GeometryAndTopLeft)
{
    const TXlsCellRange r = TXlsCellRange::Create(2, 3, 5, 4);
    EXPECT_EQ(r.RowCount(), 4);
    EXPECT_EQ(r.ColCount(), 2);
    EXPECT_TRUE(r.HasCell(5, 3));
    EXPECT_FALSE(r.HasCell(6, 3));
    // The size is kept: rows 2 to 5 become 10 to 13 and columns 3 to 4 become 20 to 21.
    EXPECT_EQ(r.OffsetTo(10, 20), TXlsCellRange::Create(10, 20, 13, 21));
    // Mode 3 uses the new column but starts the rows at 0; mode 2 uses the new row and starts the
    // columns at 0. Both keep the height and width.
    EXPECT_EQ(r.OffsetForMode(10, 20, 3), TXlsCellRange::Create(0, 20, 3, 21));
    EXPECT_EQ(r.OffsetForMode(10, 20, 2), TXlsCellRange::Create(10, 0, 13, 1));
    EXPECT_EQ(r.Dec().Inc(), r);
    EXPECT_TRUE(TXlsCellRange::CreateNull().IsNull());
    EXPECT_FALSE(TXlsCellRange::CreateZero().IsNull());
    EXPECT_EQ(TXlsCellRange::FullSheet(), TXlsCellRange::Create(1, 1, 1048576, 16384));
    EXPECT_NE(TXlsCellRange::CreateZero(), TXlsCellRange{});  // the set flag counts
    EXPECT_EQ(r.GetHashCode(), TXlsCellRange::Parse(u"C2:D5").GetHashCode());

    const TXlsCellRange ranges[] = {TXlsCellRange::Parse(u"B5:C6"), TXlsCellRange::Parse(u"D2:E3")};
    // Row and column are minimised separately: row 2 comes from D2:E3 and column 2 from B5:C6, so
    // the result is B2, a cell in neither range. Passing true gives a row one higher.
    const TCellAddress topLeft = TopLeftOfRanges(ranges, false);
    EXPECT_EQ(topLeft.Row(), 2);
    EXPECT_EQ(topLeft.Col(), 2);
    EXPECT_EQ(TopLeftOfRanges(ranges, true).Row(), 3);
    EXPECT_EQ(TopLeftOfRanges({}, true).Col(), 1);
}

TEST(Address, NullOnlyWhenNothingIsSet)
{
    const TFakeWorkbook book;
    EXPECT_TRUE(TAddress::CreateNull().IsNull());
    EXPECT_FALSE(TAddress::CreateNull().HasValue());
    // Any one part set makes an address: a workbook, a book name, or a
    // sheet, row or column that is not negative.
    const TAddress partly[] = {
        TAddress::Create(&book, -1, -1, -1),
        TAddress::CreateExternal(nullptr, u"b.xls", -1, -1, -1),
        TAddress::Create(nullptr, 0, -1, -1),
        TAddress::Create(nullptr, -1, 1, -1),
        TAddress::Create(nullptr, -1, -1, 1),
    };
    for (const TAddress& a : partly) {
        EXPECT_FALSE(a.IsNull());
        EXPECT_NE(a, TAddress::CreateNull());
    }
    // Book names compare exactly.
    EXPECT_EQ(TAddress::CreateExternal(&book, u"b.xls", 1, 2, 3), TAddress::CreateExternal(&book, u"b.xls", 1, 2, 3));
    EXPECT_NE(TAddress::CreateExternal(&book, u"b.xls", 1, 2, 3), TAddress::CreateExternal(&book, u"B.xls", 1, 2, 3));
    // The book name is empty on the left, so the workbook pointer is what makes these two differ.
    EXPECT_NE(TAddress::CreateExternal(&book, u"", 1, 2, 3), TAddress::Create(nullptr, 1, 2, 3));
}
