// Formats applied by mask to cells, ranges, rows and columns: only the
// flagged members change, and the resulting formats are found or added once.
#include <gtest/gtest.h>

#include "core/ZvFormat.h"
#include "model/ConditionalFormat.h"
#include "model/FormatChanges.h"
#include "model/ModelTestUtil.h"
#include "workbook/XlsFile.h"

namespace zv {
namespace {

class CellFormatApplyTest : public ::testing::Test {
protected:
    void SetUp() override { file.NewFile(1); }

    // Border style 5: thick.
    static constexpr int32_t Thick = 5;

    TZvFormat FormatOf(int32_t row, int32_t col) const { return file.GetCellFormatRecord(row, col); }
    TZvFormat Of(int32_t xf) const
    {
        TZvFormat format;
        file.GetFormatRecord(xf, format);
        return format;
    }

    static TZvFormatChanges BordersMask()
    {
        TZvFormatChanges mask;
        mask.Borders.Left = mask.Borders.Right = mask.Borders.Top = mask.Borders.Bottom = true;
        return mask;
    }
    static TZvFormat ThickBorders()
    {
        TZvFormat format = TZvFormat::CreateStandard();
        for (TZvOneBorder* side : {&format.Borders.Left, &format.Borders.Right, &format.Borders.Top,
                                   &format.Borders.Bottom})
            side->Style = Thick;
        return format;
    }

    TXlsFile file;
};

TEST_F(CellFormatApplyTest, OnlyMaskedMembersChange)
{
    TZvFormat centred = TZvFormat::CreateStandard();
    centred.HAlignment = 2;
    centred.WrapText = true;
    const int32_t xf = file.AddFormat(centred);
    file.SetCellValueNumber(2, 2, 5, xf);

    TZvFormat change = TZvFormat::CreateStandard();
    change.Format = u"0.00";
    change.HAlignment = 3;  // not in the mask
    TZvFormatChanges mask;
    mask.NumberFormat = true;
    file.SetCellFormat(2, 2, change, mask);

    const TZvFormat result = FormatOf(2, 2);
    EXPECT_EQ(result.Format, u"0.00");
    EXPECT_EQ(result.HAlignment, 2);
    EXPECT_TRUE(result.WrapText);
    EXPECT_EQ(file.GetCellValue(2, 2).AsNumber(), 5);  // the value stays
    // Applying it again finds the format it made.
    const int32_t count = file.GetCellFormatCount();
    file.SetCellFormat(3, 2, change, mask);
    file.SetCellFormat(2, 2, change, mask);
    EXPECT_EQ(file.GetCellFormatCount(), count + 1);  // XF 0 with "0.00" for the new cell
}

TEST_F(CellFormatApplyTest, RangeAddsEachResultingFormatOnce)
{
    TZvFormat bold = TZvFormat::CreateStandard();
    bold.Font.Style.Include(TFontStyle::Bold);
    TZvFormatChanges fontMask;
    fontMask.Font.StyleMask = 0xFFFF;
    const int32_t before = file.GetCellFormatCount();
    file.SetRangeFormat(1, 1, 20, 5, bold, fontMask, false);
    EXPECT_EQ(file.GetCellFormatCount(), before + 1);
    for (int32_t row : {1, 20})
        for (int32_t col : {1, 5})
            EXPECT_TRUE(FormatOf(row, col).Font.Style.Has(TFontStyle::Bold));
    EXPECT_FALSE(FormatOf(21, 1).Font.Style.Has(TFontStyle::Bold));
    // A turned-around rectangle does nothing; a corner outside the sheet is an error.
    file.SetRangeFormat(5, 1, 4, 1, TZvFormat::CreateStandard(), fontMask, false);
    EXPECT_TRUE(FormatOf(5, 1).Font.Style.Has(TFontStyle::Bold));
    test::ExpectZvErr([&] { file.SetRangeFormat(1, 1, 0, 1, bold, fontMask, false); }, 3);
    test::ExpectZvErr([&] { file.SetRangeFormat(1, 1, 1, 16385, bold, fontMask, false); }, 4);
    TXlsFile closed;
    test::ExpectZvErr([&] { closed.SetRangeFormat(1, 1, 1, 1, bold, fontMask, false); }, 2);
}

TEST_F(CellFormatApplyTest, ExteriorBordersGoToTheEdgesOnly)
{
    // A mask of borders alone: inner cells are not visited at all.
    file.SetRangeFormat(2, 2, 4, 4, ThickBorders(), BordersMask(), true);
    struct TCase {
        int32_t Row, Col;
        bool Top, Bottom, Left, Right;
    };
    const TCase cases[] = {
        {2, 2, true, false, true, false},  {2, 3, true, false, false, false}, {2, 4, true, false, false, true},
        {3, 2, false, false, true, false}, {3, 3, false, false, false, false}, {3, 4, false, false, false, true},
        {4, 2, false, true, true, false},  {4, 3, false, true, false, false}, {4, 4, false, true, false, true},
    };
    for (const TCase& c : cases) {
        const TZvBorders b = FormatOf(c.Row, c.Col).Borders;
        SCOPED_TRACE(testing::Message() << c.Row << "," << c.Col);
        EXPECT_EQ(b.Top.Style == Thick, c.Top);
        EXPECT_EQ(b.Bottom.Style == Thick, c.Bottom);
        EXPECT_EQ(b.Left.Style == Thick, c.Left);
        EXPECT_EQ(b.Right.Style == Thick, c.Right);
    }
    EXPECT_EQ(file.GetCellXF(1, 3, 3), -1);  // the inner cell got no cell of its own

    // With other members in the mask every cell is visited, the borders
    // still only at the edges.
    TZvFormat both = ThickBorders();
    both.HAlignment = 2;
    TZvFormatChanges mask = BordersMask();
    mask.HAlignment = true;
    file.SetRangeFormat(6, 2, 7, 3, both, mask, true);
    EXPECT_EQ(FormatOf(6, 2).HAlignment, 2);
    EXPECT_EQ(FormatOf(7, 3).HAlignment, 2);
    EXPECT_EQ(FormatOf(6, 2).Borders.Top.Style, Thick);
    EXPECT_NE(FormatOf(6, 2).Borders.Bottom.Style, Thick);
    EXPECT_NE(FormatOf(6, 2).Borders.Right.Style, Thick);
    EXPECT_EQ(FormatOf(7, 3).Borders.Right.Style, Thick);
}

TEST_F(CellFormatApplyTest, RowAndColumnFormats)
{
    file.SetCellValueNumber(3, 1, 1, -1);
    file.SetCellValueNumber(3, 7, 2, -1);
    file.SetCellValueNumber(9, 2, 3, -1);
    TZvFormat percent = TZvFormat::CreateStandard();
    percent.Format = u"0%";
    TZvFormatChanges mask;
    mask.NumberFormat = true;

    // The row's own format changes; its cells only with the flag.
    file.SetRowFormat(3, percent, mask, false);
    EXPECT_EQ(Of(file.GetRowXF(3)).Format, u"0%");
    EXPECT_EQ(FormatOf(3, 1).Format, u"");
    EXPECT_EQ(FormatOf(3, 30).Format, u"0%");  // an empty cell shows the row's format
    file.SetRowFormat(3, percent, mask, true);
    EXPECT_EQ(FormatOf(3, 1).Format, u"0%");
    EXPECT_EQ(FormatOf(3, 7).Format, u"0%");

    TZvFormat right = TZvFormat::CreateStandard();
    right.HAlignment = 3;
    TZvFormatChanges alignMask;
    alignMask.HAlignment = true;
    file.SetColFormat(2, right, alignMask, true);
    EXPECT_EQ(Of(file.GetColXF(2)).HAlignment, 3);
    EXPECT_EQ(FormatOf(9, 2).HAlignment, 3);
    EXPECT_EQ(FormatOf(3, 1).HAlignment, 0);  // another column
    EXPECT_EQ(FormatOf(3, 1).Format, u"0%");
    test::ExpectZvErr([&] { file.SetRowFormat(0, right, alignMask, true); }, 3);
    test::ExpectZvErr([&] { file.SetColFormat(16385, right, alignMask, true); }, 4);
}

TEST_F(CellFormatApplyTest, VisibleFormatWithoutTableIsTheBase)
{
    TZvFormat base = TZvFormat::CreateStandard();
    base.HAlignment = 6;
    EXPECT_EQ(file.GetCellVisibleFormat(base, 1, 1, true).HAlignment, 6);
    EXPECT_EQ(file.GetCellVisibleFormat(base, 1, 1, false).HAlignment, 6);
    test::ExpectZvErr([&] { file.GetCellVisibleFormat(base, 0, 1, true); }, 3);
}

TEST_F(CellFormatApplyTest, VisibleFormatLaysHoldingRulesOver)
{
    // Column A: above 5 is bold, and stops there; a rule against another
    // cell needs the calculator and is left alone; between 0 and 9 shows
    // one decimal. Column B: a text rule turns the font red.
    auto above = std::make_shared<TConditionalCellIsRule>(5, u"5", u"", 1, true);
    above->Def->FontStyle = true;
    above->Def->Style.Include(TFontStyle::Bold);
    auto text = std::make_shared<TConditionalContainsTextRule>(u"ab", 2, false);
    text->Def->FontColor = true;
    text->Def->Color = TExcelColor::FromArgb(0xFFFF0000);
    auto between = std::make_shared<TConditionalCellIsRule>(1, u"0", u"9", 4, false);
    between->Def->HasNumberFormat = true;
    between->Def->NumberFormat = u"0.0";
    auto other = std::make_shared<TConditionalCellIsRule>(3, u"$B$1", u"", 3, false);
    other->Def->HasNumberFormat = true;
    other->Def->NumberFormat = u"@";
    file.AddConditionalFormat(TConditionalFormat::Create({TXlsCellRange::Create(1, 1, 10, 1)},
                                                         {above, other, between}, false));
    file.AddConditionalFormat(TConditionalFormat::Create({TXlsCellRange::Create(1, 2, 10, 2)}, {text}, false));
    file.SetCellValueNumber(1, 1, 7, -1);
    file.SetCellValueText(2, 1, u"xABy", -1);
    file.SetCellValueNumber(3, 1, 2, -1);
    file.SetCellValueNumber(1, 2, 7, -1);
    file.SetCellValueText(2, 2, u"xABy", -1);
    file.SetCellValueNumber(1, 3, 7, -1);  // outside the ranges
    struct TCase {
        int32_t Row, Col;
        bool Bold, Red;
        const char16_t* Format;
    };
    const TCase cases[] = {
        {1, 1, true, false, u""},      // stops after the first rule: "between" is not laid over
        {2, 1, true, false, u""},      // a text sorts above every number
        {3, 1, false, false, u"0.0"},  // between 0 and 9
        {4, 1, false, false, u"0.0"},  // an empty cell counts as 0
        {1, 2, false, false, u""},
        {2, 2, false, true, u""},      // the text rule ignores case
        {1, 3, false, false, u""},
    };
    const TZvFormat base = TZvFormat::CreateStandard();
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Row << "," << c.Col);
        const TZvFormat shown = file.GetCellVisibleFormat(base, c.Row, c.Col, true);
        EXPECT_EQ(shown.Font.Style.Has(TFontStyle::Bold), c.Bold);
        EXPECT_EQ(shown.Font.Color == TExcelColor::FromArgb(0xFFFF0000), c.Red);
        EXPECT_EQ(shown.Format, c.Format);
    }
}

} // namespace
} // namespace zv
