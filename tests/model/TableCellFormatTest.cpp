// The format a table style gives a cell: differential formats laid over the
// cell's own format, element by element.
#include <gtest/gtest.h>

#include "core/ZvFormat.h"
#include "model/DXFRecord.h"
#include "model/TableStyles.h"
#include "model/XlsxTableFormat.h"
#include "model/XlsxTables.h"

using namespace zv;

namespace {

// Every format call gets this as its default colour. The font test relies on it: a standard cell
// takes the dxf's Red, while a cell whose font is Blue keeps its own colour.
const TExcelColor DefaultColor = TExcelColor::FromTheme(1);
const TExcelColor Red = TExcelColor::FromArgb(0xFFFF0000);
const TExcelColor Blue = TExcelColor::FromArgb(0xFF0000FF);
const TExcelColor Green = TExcelColor::FromArgb(0xFF00FF00);

TZvFormat Base() { return TZvFormat::CreateStandard(); }

// Builds a solid fill stated in one of two ways. With onlyBackground, BgColor holds the colour and
// Background is the only option marked here, so the pattern set above is not marked as given.
// Otherwise the colour goes into FgColor.
TRecordPtr<TDXFRecord> SolidFill(const TExcelColor& color, bool onlyBackground = false)
{
    TRecordPtr<TDXFRecord> d = TDXFRecord::Create();
    d->Fill = TZvFillPattern::CreateDefault();
    d->Fill.Pattern = TZvFillPattern::PatternSolid;
    if (onlyBackground) {
        d->Fill.BgColor = color;
        d->FillOptions.Background = true;
    } else {
        d->Fill.FgColor = color;
        d->FillOptions = {true, true, false};
    }
    return d;
}

// Outline lines are style 5 in Red and inner lines style 1 in Blue, so the style number found on a
// cell's side tells which of the two sources it came from. EnsureBorders has to run first, because
// OutsideBorders is dereferenced for the inner lines.
TRecordPtr<TDXFRecord> Borders(bool outline, bool inner)
{
    TRecordPtr<TDXFRecord> d = TDXFRecord::Create();
    d->EnsureBorders();
    if (outline) {
        d->Borders.Left = d->Borders.Right = d->Borders.Top = d->Borders.Bottom = TZvOneBorder::Create(5, Red);
        d->BorderOptions.Left = d->BorderOptions.Right = d->BorderOptions.Top = d->BorderOptions.Bottom = true;
    }
    if (inner) {
        d->OutsideBorders->Vertical = d->OutsideBorders->Horizontal = TZvOneBorder::Create(1, Blue);
        d->OutsideBorders->VerticalGiven = d->OutsideBorders->HorizontalGiven = true;
    }
    return d;
}

TRecordPtr<TDXFRecord> Font(bool bold, bool italic, const TExcelColor* color, bool underline)
{
    TRecordPtr<TDXFRecord> d = TDXFRecord::Create();
    d->EnsureFont();
    // The mask is the same whether one style is asked for or both. A record for bold alone
    // therefore differs from one for both only in Font.Style, and the font test expects it to
    // leave a cell's italic in place.
    if (bold || italic)
        d->FontOptions.StyleMask = 0x3;
    if (bold)
        d->Font.Style.Include(TFontStyle::Bold);
    if (italic)
        d->Font.Style.Include(TFontStyle::Italic);
    if (color) {
        d->Font.Color = *color;
        d->FontOptions.Color = true;
    }
    if (underline) {
        d->Font.Underline = TUnderlineKind::Double;
        d->FontOptions.Underline = true;
    }
    return d;
}

// The result starts out reset and the cell's own format is passed separately as base. A dxf that
// changes nothing thus leaves the result none, which callers check with IsNone, instead of giving
// back a copy of base.
TZvFormat Apply(const TCellEdges& edges, const TDXFRecord& dxf, const TZvFormat& base)
{
    TZvFormat result;
    result.Reset();
    ApplyDxfToCellFormat(edges, DefaultColor, result, dxf, base);
    return result;
}

} // namespace

TEST(TableCellFormat, FillOnlyOnACellWithoutOne)
{
    const TZvFormat filled = Apply({}, *SolidFill(Red), Base());
    ASSERT_TRUE(filled.IsSet());
    EXPECT_EQ(filled.Fill.Pattern, TZvFillPattern::PatternSolid);
    EXPECT_EQ(filled.Fill.FgColor, Red);

    // A dxf fill given by its background colour alone is a solid fill of that colour.
    const TZvFormat byBackground = Apply({}, *SolidFill(Green, true), Base());
    EXPECT_EQ(byBackground.Fill.Pattern, TZvFillPattern::PatternSolid);
    EXPECT_EQ(byBackground.Fill.FgColor, Green);

    // The cell is already solid Blue, so the Red fill must not replace it. The dxf holds nothing
    // else, which leaves no change to report.
    TZvFormat own = Base();
    own.Fill.Pattern = TZvFillPattern::PatternSolid;
    own.Fill.FgColor = Blue;
    EXPECT_TRUE(Apply({}, *SolidFill(Red), own).IsNone());  // nothing changed: stays none
}

TEST(TableCellFormat, OutlineOnTheBandsEdgesInnerLinesInside)
{
    // A cell on the band's top-left corner: outline left and top, inner lines right and bottom.
    const TZvFormat corner = Apply({true, true, false, false}, *Borders(true, true), Base());
    // The first two edge flags are left and top, and these sides lie on the band's edge and take
    // the outline. The other two sides lie inside the band and take the inner line, although the
    // dxf gives an outline for all four.
    EXPECT_EQ(corner.Borders.Left.Style, 5);
    EXPECT_EQ(corner.Borders.Top.Style, 5);
    EXPECT_EQ(corner.Borders.Right.Style, 1);
    EXPECT_EQ(corner.Borders.Bottom.Style, 1);
    EXPECT_EQ(corner.Borders.Right.Color, Blue);

    // Inner lines alone (the whole-table grid of some preset styles) still draw.
    const TZvFormat inside = Apply({}, *Borders(false, true), Base());
    // With no edge flag set, all four sides count as inside, so left and top are drawn from the
    // inner lines too.
    ASSERT_TRUE(inside.IsSet());
    EXPECT_EQ(inside.Borders.Left.Style, 1);
    EXPECT_EQ(inside.Borders.Top.Style, 1);

    // A side the cell draws itself keeps its line.
    TZvFormat own = Base();
    own.Borders.Left = TZvOneBorder::Create(2, Green);
    const TZvFormat kept = Apply({true, true, true, true}, *Borders(true, false), own);
    EXPECT_EQ(kept.Borders.Left.Style, 2);
    EXPECT_EQ(kept.Borders.Left.Color, Green);
    // The choice is made side by side: the cell's own line on the left does not stop the right
    // side from taking the outline.
    EXPECT_EQ(kept.Borders.Right.Style, 5);
}

TEST(TableCellFormat, FontStylesAccumulateColourAndUnderlineOnlyOverDefaults)
{
    TZvFormat italicBase = Base();
    italicBase.Font.Style.Include(TFontStyle::Italic);
    // The italic is in the base and the bold in the dxf, and the result must have both. Colour and
    // underline are replaced here only because the base still has its standard ones.
    const TZvFormat bold = Apply({}, *Font(true, false, &Red, true), italicBase);
    EXPECT_TRUE(bold.Font.Style.Has(TFontStyle::Bold));
    EXPECT_TRUE(bold.Font.Style.Has(TFontStyle::Italic));  // never removed
    EXPECT_EQ(bold.Font.Color, Red);
    EXPECT_EQ(bold.Font.Underline, TUnderlineKind::Double);

    TZvFormat own = Base();
    own.Font.Color = Blue;
    own.Font.Underline = TUnderlineKind::Single;
    // The dxf offers no style, and the cell has a colour and an underline of its own. Nothing is
    // left to apply, so the result stays none.
    const TZvFormat kept = Apply({}, *Font(false, false, &Red, true), own);
    EXPECT_TRUE(kept.IsNone());
}

namespace {

// Rows 0-5, columns 0-2: a header row, four data rows, one totals row.
std::unique_ptr<TXlsxTable> Table()
{
    auto t = std::make_unique<TXlsxTable>();
    // The arguments are top, left, bottom and right, all inclusive. TotalsRowCount makes row 5 the
    // totals row. No header count is set here, so the tests rely on a new table having row 0 as
    // its header.
    t->SetRange(TXlsCellRange::Create(0, 0, 5, 2));
    t->TotalsRowCount = 1;
    t->StyleInfo = std::make_unique<TTableStyleInfo>();
    t->StyleInfo->ShowRowStripes = true;
    return t;
}

} // namespace

TEST(TableCellFormat, TheLastElementAppliedWinsAndTheCellsOwnFillSurvives)
{
    TDXFRecordList dxfs;
    dxfs.Add(SolidFill(Red));                          // 0 whole table
    dxfs.Add(SolidFill(Blue));                         // 1 header row
    dxfs.Add(Font(true, false, nullptr, false));       // 2 total row
    dxfs.Add(SolidFill(Green));                        // 3 first row stripe
    TXlsxTableStyleRecord style(u"S", true, false);
    // The last argument is the index of a format in dxfs, so the order of the Add calls above
    // matters. Index 9 used below is past the four formats held.
    style.SetElement(TseWholeTable, 1, 0);
    style.SetElement(TseHeaderRow, 1, 1);
    style.SetElement(TseTotalRow, 1, 2);
    style.SetElement(TseFirstRowStripe, 1, 3);
    style.SetElement(TseLastColumn, 1, 9);  // no such format: skipped
    auto table = Table();

    // Elements are laid one over another, the more specific ones later. Row 0 gets Red from the
    // whole table and then Blue from the header. Row 1 is the first data row, so the Green stripe
    // covers the Red; row 2 is outside that stripe and stays Red. A fill set by an earlier element
    // does not block a later one; only the cell's own fill does.
    EXPECT_EQ(GetCellTableFormat(*table, style, dxfs, 0, 1, Base(), DefaultColor).Fill.FgColor, Blue);
    EXPECT_EQ(GetCellTableFormat(*table, style, dxfs, 1, 1, Base(), DefaultColor).Fill.FgColor, Green);
    EXPECT_EQ(GetCellTableFormat(*table, style, dxfs, 2, 1, Base(), DefaultColor).Fill.FgColor, Red);
    const TZvFormat totals = GetCellTableFormat(*table, style, dxfs, 5, 1, Base(), DefaultColor);
    // The total row's format has only a font, so the whole table's fill stays and the bold is
    // added to it.
    EXPECT_EQ(totals.Fill.FgColor, Red);
    EXPECT_TRUE(totals.Font.Style.Has(TFontStyle::Bold));

    TZvFormat own = Base();
    own.Fill.Pattern = TZvFillPattern::PatternSolid;
    own.Fill.FgColor = TExcelColor::FromArgb(0xFF123456);
    // Both the whole table and the header offer a fill for this cell, and its own fill holds
    // against both.
    EXPECT_TRUE(GetCellTableFormat(*table, style, dxfs, 0, 1, own, DefaultColor).IsNone());
    EXPECT_TRUE(GetCellTableFormat(*table, style, dxfs, 6, 1, Base(), DefaultColor).IsNone());  // outside

    // The same cell was Green above; without StyleInfo the table gives it no format, even though
    // the style is still passed in.
    table->StyleInfo.reset();
    EXPECT_TRUE(GetCellTableFormat(*table, style, dxfs, 1, 1, Base(), DefaultColor).IsNone());
}
