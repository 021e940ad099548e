// Cell text through the cell's number format, and the formats of cells and XFs,
// on small BIFF8 workbooks built here and read by the engine's loader.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ErrorCodes.h"
#include "WorkbookFixtures.h"
#include "core/SheetLimits.h"
#include "core/UIColor.h"
#include "core/ZuraVezException.h"
#include "core/ZvFormat.h"
#include "model/CellList.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "platform/Exception.h"
#include "platform/Stream.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

namespace zv {
namespace {

using zvtest::CodeOf;

using test::Bytes;
using test::TRec;

TRec FormatRec(unsigned id, const std::string& text)
{
    return {0x041E, Bytes().u16(id).u16(static_cast<unsigned>(text.size())).u8(0).chars(text).v};
}

TRec XFRec(unsigned formatId, bool style)
{
    return {0x00E0, Bytes().u16(0).u16(formatId).u16(style ? 0xFFF5 : 0x0001).zeros(14).v};
}

TRec BoolResultFormula(unsigned row, unsigned col, unsigned xf, bool value)
{
    return test::Formula(row, col, xf, test::MarkedResult(1, value ? 1 : 0));
}

// WINDOW2 option words: 0xB6 shows zeros, 0xA6 hides them.
constexpr unsigned ShowsZeros = 0xB6;
constexpr unsigned HidesZeros = 0xA6;

// Number formats of the workbook, by the file XF that cells name: file XF 0
// is the one style XF; cell XF n is file XF n + 1.
const std::vector<std::string> kFormats = {
    "",                          // cell XF 0: General
    "0.000",                     // 1
    "yyyy\\-mm\\-dd",            // 2
    "[Red]0.0;[Blue]\\-0.0",     // 3
    "[Color10]0",                // 4
    "0;\\-0;0;\"<\"@\">\"",      // 5
};

unsigned FileXF(unsigned cellXF) { return cellXF + 1; }

class CellTextTest : public ::testing::Test {
protected:
    struct TBook {
        std::vector<TRec> Sheet1;
        std::vector<TRec> Sheet2;
        unsigned View1 = ShowsZeros;
        unsigned View2 = ShowsZeros;
        bool Dates1904 = false;
    };

    void Open(const TBook& spec)
    {
        test::TBiff8Book book;
        book.Globals = {test::Bof(5), test::Window1(0)};
        if (spec.Dates1904)
            book.Globals.push_back(test::Word(0x0022, 1));
        for (size_t i = 1; i < kFormats.size(); ++i)
            book.Globals.push_back(FormatRec(163 + static_cast<unsigned>(i), kFormats[i]));
        book.Globals.push_back(XFRec(0, true));
        for (size_t i = 0; i < kFormats.size(); ++i)
            book.Globals.push_back(XFRec(i == 0 ? 0 : 163 + static_cast<unsigned>(i), false));
        book.Globals.push_back(test::BoundSheet("One"));
        book.Globals.push_back(test::BoundSheet("Two"));
        book.Globals.push_back(test::Eof());
        book.Sheets.push_back({test::Bof(0x10)});
        for (const TRec& r : spec.Sheet1)
            book.Sheets[0].push_back(r);
        book.Sheets[0].push_back(test::Eof());
        book.Sheets.push_back({test::Bof(0x10)});
        for (const TRec& r : spec.Sheet2)
            book.Sheets[1].push_back(r);
        book.Sheets[1].push_back(test::Eof());
        TMemoryStream stream(test::CompoundFile({{u"Workbook", book.Build()}}));
        file.OpenFromStream(stream);
        // The loader keeps WINDOW2 as read; the view options go into the model.
        file.SheetAt(1).Window->Window2->SetWord(0, static_cast<uint16_t>(spec.View1));
        file.SheetAt(2).Window->Window2->SetWord(0, static_cast<uint16_t>(spec.View2));
    }

    std::string Text(int32_t row, int32_t col) const { return Utf16ToUtf8(file.GetCellText(row, col).ToString()); }

    TXlsFile file;
};

TEST_F(CellTextTest, ValuesRenderThroughTheFormatOfTheirXF)
{
    TBook book;
    book.Sheet1 = {
        test::Number(0, 0, FileXF(1), 0.7344),
        test::Number(0, 1, FileXF(0), 0.7344),
        test::Number(0, 2, FileXF(2), 1),
        test::Label(0, 3, FileXF(5), "abc"),
        test::Label(0, 4, FileXF(1), "abc"),
        test::Number(0, 5, FileXF(5), -3),
        test::Formula(1, 0, FileXF(1), test::NumberResult(0.7344)),
        BoolResultFormula(1, 1, FileXF(1), true),
        test::BoolErr(1, 2, FileXF(1), 7, true),
        test::Blank(1, 3, FileXF(1)),
    };
    Open(book);
    struct TCase {
        int32_t Row, Col;
        std::string Text;
    };
    const TCase cases[] = {
        {1, 1, "0.734"},
        {1, 2, "0.7344"},
        {1, 3, "1900-01-01"},
        {1, 4, "<abc>"},
        {1, 5, "abc"},       // a format without a text section shows the text
        {1, 6, "-3"},
        {2, 1, "0.734"},     // a formula shows its stored result
        {2, 2, "TRUE"},
        {2, 3, "#DIV/0!"},
        {2, 4, ""},          // a blank
        {3, 3, ""},          // no cell at all
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Text(c.Row, c.Col), c.Text) << c.Row << "," << c.Col;
}

TEST_F(CellTextTest, ZerosHideByTheViewOfTheCellsSheet)
{
    TBook book;
    book.Sheet1 = {test::Number(0, 0, FileXF(1), 0), test::Formula(0, 1, FileXF(0), test::NumberResult(0)),
                   test::Number(0, 2, FileXF(0), 5)};
    book.Sheet2 = {test::Number(0, 0, FileXF(1), 0)};
    book.View1 = HidesZeros;
    book.View2 = ShowsZeros;
    Open(book);
    EXPECT_EQ(Text(1, 1), "");
    EXPECT_EQ(Text(1, 2), "");  // a formula's stored 0 too
    EXPECT_EQ(Text(1, 3), "5");

    // The second sheet shows its zeros although the active one hides them.
    int32_t xf = -1;
    TUIColor color = TUIColor::CreateEmpty();
    EXPECT_EQ(Utf16ToUtf8(file.GetCellTextAndColor(2, 1, 1, xf, color).ToString()), "0.000");
    EXPECT_EQ(xf, 1);

    file.SetActiveSheetIndex(2);
    EXPECT_EQ(Text(1, 1), "0.000");
    EXPECT_EQ(Utf16ToUtf8(file.GetCellTextAndColor(1, 1, 1, xf, color).ToString()), "");
}

TEST_F(CellTextTest, DatesFollowTheWorkbooksDateSystem)
{
    TBook book;
    book.Sheet1 = {test::Number(0, 0, FileXF(2), 1), test::Number(0, 1, FileXF(2), 35000)};
    book.Dates1904 = true;
    Open(book);
    EXPECT_EQ(Text(1, 1), "1904-01-02");
    EXPECT_EQ(Text(1, 2), "1999-10-29");

    book.Dates1904 = false;
    Open(book);
    EXPECT_EQ(Text(1, 1), "1900-01-01");
    EXPECT_EQ(Text(1, 2), "1995-10-28");
}

TEST_F(CellTextTest, ColourSectionsGiveTheirColour)
{
    TBook book;
    book.Sheet1 = {test::Number(0, 0, FileXF(3), 2), test::Number(0, 1, FileXF(3), -2),
                   test::Number(0, 2, FileXF(4), 7), test::Number(0, 3, FileXF(1), 7)};
    Open(book);
    file.Workbook().Globals->SetColorPalette(9, TUIColor::FromRgb(0x12, 0x34, 0x56));
    TUIColor color = TUIColor::CreateEmpty();
    EXPECT_EQ(Utf16ToUtf8(file.GetCellText(1, 1, color).ToString()), "2.0");
    EXPECT_EQ(color.ToArgb(), static_cast<int32_t>(0xFFFF0000));
    color = TUIColor::CreateEmpty();
    EXPECT_EQ(Utf16ToUtf8(file.GetCellText(1, 2, color).ToString()), "-2.0");
    EXPECT_EQ(color.ToArgb(), static_cast<int32_t>(0xFF0000FF));
    // A palette colour is the workbook's entry, not the default one.
    color = TUIColor::CreateEmpty();
    EXPECT_EQ(Utf16ToUtf8(file.GetCellText(1, 3, color).ToString()), "7");
    EXPECT_EQ(color.ToArgb(), static_cast<int32_t>(0xFF123456));
    // A section without colour leaves the caller's colour alone.
    color = TUIColor::FromRgb(1, 2, 3);
    file.GetCellText(1, 4, color);
    EXPECT_EQ(color, TUIColor::FromRgb(1, 2, 3));
}

TEST_F(CellTextTest, AnXFPastTheListReadsAsXFZero)
{
    TBook book;
    book.Sheet1 = {test::Number(0, 0, FileXF(1), 0.7344), test::Row(1, 300, true, FileXF(1))};
    Open(book);
    const int32_t count = file.Workbook().Globals->CellXFs.Count();
    ASSERT_EQ(count, static_cast<int32_t>(kFormats.size()));
    // A damaged cell may name any XF; the model keeps what it is given.
    file.ActiveSheet().Cells->SetCellXF(0, 0, count);
    EXPECT_EQ(file.GetCellXF(1, 1, 1), count);
    EXPECT_EQ(Text(1, 1), "0.7344");
    EXPECT_EQ(file.GetCellFormatRecord(1, 1).Format, u"");

    TZvFormat format;
    for (int32_t xf : {count, -1, 1 << 20}) {
        format.Format = u"unchanged";
        file.GetFormatRecord(xf, format);
        EXPECT_EQ(format.Format, u"") << xf;
    }
    file.GetFormatRecord(count - 1, format);
    EXPECT_EQ(Utf16ToUtf8(format.Format), kFormats.back());
    EXPECT_EQ(Utf16ToUtf8(file.GetXFFormatString(1)), "0.000");
    EXPECT_THROW(file.GetXFFormatString(count), EArgumentOutOfRangeException);
    EXPECT_THROW(file.GetXFFormatString(-1), EArgumentOutOfRangeException);
    // What renders a cell: outside the list it is XF 0's, as the cell text above.
    EXPECT_EQ(Utf16ToUtf8(file.GetCellXFFormatString(1)), "0.000");
    for (int32_t xf : {count, -1, 1 << 20})
        EXPECT_EQ(file.GetCellXFFormatString(xf), file.GetCellXFFormatString(0)) << xf;
}

TEST_F(CellTextTest, CellFormatsFallBackToTheRowThenXFZero)
{
    TBook book;
    book.Sheet1 = {test::Row(1, 300, true, FileXF(2)), test::Number(1, 1, FileXF(1), 1),
                   test::Number(2, 0, FileXF(3), 1)};
    Open(book);
    EXPECT_EQ(file.GetCellFormatRecord(2, 2).Format, u"0.000");         // the cell's own
    EXPECT_EQ(Utf16ToUtf8(file.GetCellFormatRecord(2, 5).Format), kFormats[2]);  // its row's
    EXPECT_EQ(file.GetCellFormatRecord(5, 5).Format, u"");              // XF 0
    EXPECT_EQ(file.GetCellResolvedXF(2, 5), 2);
    EXPECT_EQ(file.GetCellResolvedXF(5, 5), 0);
    EXPECT_EQ(Utf16ToUtf8(file.GetCellFormatRecord(1, 3, 1).Format), kFormats[3]);
    EXPECT_EQ(file.GetDefaultFormatRecord().Format, u"");
    // Only the text of a cell, never its row's format, is rendered.
    EXPECT_EQ(Text(2, 5), "");
}

TEST_F(CellTextTest, ChecksRunBeforeAnyCellIsRead)
{
    int32_t xf = 0;
    TUIColor color = TUIColor::CreateEmpty();
    // No file: error 2 before the row and column are looked at.
    EXPECT_EQ(CodeOf([&] { file.GetCellText(0, 0); }), 1002);
    EXPECT_EQ(CodeOf([&] { file.GetCellFormatRecord(1, 1); }), 1002);

    Open({});
    struct TCase {
        int32_t Sheet, Row, Col, Code;
    };
    const int32_t lastRow = MaxRow() + 1, lastCol = MaxColumn() + 1;
    const TCase cases[] = {
        {1, 0, 1, 1003}, {1, lastRow + 1, 1, 1003}, {1, 1, 0, 1004}, {1, 1, lastCol + 1, 1004},
        {1, 0, 0, 1003}, {3, 1, 1, 34},             {0, 1, 1, 34},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(CodeOf([&] { file.GetCellTextAndColor(c.Sheet, c.Row, c.Col, xf, color); }), c.Code)
            << c.Sheet << "," << c.Row << "," << c.Col;
    EXPECT_EQ(Text(lastRow, lastCol), "");
}

TEST_F(CellTextTest, CellHtml)
{
    TBook book;
    book.Sheet1 = {
        test::Number(0, 0, FileXF(3), 2),          test::Number(0, 1, FileXF(3), -2),
        test::Number(0, 2, FileXF(1), 0.5),        test::Label(0, 3, FileXF(0), "a<b>  & c"),
        test::Label(0, 4, FileXF(5), " x"),         test::Formula(1, 0, FileXF(1), test::NumberResult(0.25)),
        test::Blank(1, 1, FileXF(3)),
    };
    Open(book);
    EXPECT_EQ(CodeOf([&] { TXlsFile().GetCellHtml(1, 1, 2, false); }), 1002);
    EXPECT_EQ(CodeOf([&] { file.GetCellHtml(0, 1, 2, false); }), 1003);
    EXPECT_EQ(CodeOf([&] { file.GetCellHtml(1, MaxColumn() + 2, 2, false); }), 1004);

    EXPECT_EQ(file.GetCellHtml(1, 1, 2, false), u"<font color = 'red'>2.0</font>");
    EXPECT_EQ(file.GetCellHtml(1, 2, 2, true), u"<span style = 'color:blue;'>-2.0</span>");
    EXPECT_EQ(file.GetCellHtml(1, 3, 2, false), u"0.500");
    EXPECT_EQ(file.GetCellHtml(1, 4, 2, false), u"a&lt;b&gt; &nbsp;&amp; c");
    EXPECT_EQ(file.GetCellHtml(1, 5, 2, false), u"&nbsp;x");  // text keeps its runs, not the format
    EXPECT_EQ(file.GetCellHtml(2, 1, 2, false), u"0.250");  // the stored result
    EXPECT_EQ(file.GetCellHtml(2, 2, 2, false), u"");        // blank: no colour tag around nothing
    EXPECT_EQ(file.GetCellHtml(9, 9, 1, false), u"");

    // An XF past the list reads as XF 0.
    file.ActiveSheet().Cells->SetCellXF(0, 2, file.Workbook().Globals->CellXFs.Count());
    EXPECT_EQ(file.GetCellHtml(1, 3, 2, false), u"0.5");

    // A sheet that shows formulas gives the formula text.
    file.SheetAt(1).Window->Window2->SetWord(0, ShowsZeros | 0x0001);
    EXPECT_EQ(file.GetCellHtml(2, 1, 2, false), u"=1");
}

} // namespace
} // namespace zv
