/*
 * Works out what a table style adds to the format of one cell. The cell's position in the table
 * selects the style elements that cover it, listed from weakest to strongest, each with the sides
 * on which the cell touches the edge of that element's band. Their differential formats are then
 * laid over the result in that order. Whether the cell's own format leaves room for a setting is
 * asked of base, never of the result, so a later element can overwrite an earlier one but not what
 * the cell sets itself. The result becomes a copy of base only once an element contributes.
 */
#include "model/XlsxTableFormat.h"

#include "core/ZvFormat.h"
#include "model/DXFRecord.h"
#include "model/FormatChanges.h"
#include "model/TableStyles.h"
#include "model/XlsxTables.h"

namespace zv {

namespace {

// A stripe of size 0 or less would make the modulo below divide by zero:
// such a size counts as 1.
int64_t StripeSize(const TXlsxTableStyleRecord& style, int32_t slot)
{
    const TXlsxTableStyleElement* e = style.GetElement(slot);
    return e && e->Size >= 1 ? e->Size : 1;
}

// The remainder takes the sign of a, so -1 and 5 give -1 and then 4. b must be above 0.
int64_t PositiveModulo(int64_t a, int64_t b)
{
    const int64_t m = a % b;
    return m < 0 ? m + b : m;
}

void EnsureResultFormat(TZvFormat& result, const TZvFormat& base)
{
    // Copies base at the first contribution only; a second copy would wipe out what earlier
    // elements added.
    if (result.IsNone())
        result = base.Clone();
}

// A differential format's solid fill takes its colour from bgColor when it
// gives no fgColor (how applications write the fill of a dxf); the cell's
// fill keeps its colour in the foreground.
void ApplyDxfFill(TZvFormat& result, const TDXFRecord& dxf, const TZvFormat& base)
{
    const TDxfFillOptions& given = dxf.FillOptions;
    if (given.IsEmpty() || dxf.Fill.Pattern == 0 || base.Fill.Pattern != TZvFillPattern::PatternNone)
        return;
    EnsureResultFormat(result, base);
    // Starts from the fill of base, not of result, so the fill of a later element replaces an
    // earlier one instead of mixing with it.
    TZvFillPattern fill = base.Fill;
    TFillChangeFlags flags{true, given.Foreground, given.Background,
                           dxf.Fill.Pattern == TZvFillPattern::PatternGradient};
    ApplyFill(flags, fill, dxf.Fill);
    if (fill.Pattern == TZvFillPattern::PatternSolid && given.Background && !given.Foreground)
        fill.FgColor = dxf.Fill.BgColor;
    result.Fill = std::move(fill);
}

void CopyBorderSideIfEmpty(TZvOneBorder& result, const TZvOneBorder& side, const TZvOneBorder& base)
{
    // Empty refers to the cell's own border: a side that an earlier element put into result is
    // overwritten.
    if (base.Style != 0)
        return;
    result.Style = side.Style;
    result.Color = side.Color;
}

// Inner lines go to the sides that face other cells of the band, the
// outline to the sides on its edge. A format with inner lines alone (the
// whole-table grid of several preset styles) still draws them.
void ApplyDxfBorders(const TCellEdges& edges, TZvFormat& result, const TDXFRecord& dxf, const TZvFormat& base)
{
    const TDxfBorderOptions& given = dxf.BorderOptions;
    const TZvOutsideBorders* inner = dxf.OutsideBorders.get();
    const bool hasInner = inner && !inner->IsEmpty();
    const bool hasSide = given.Left || given.Right || given.Top || given.Bottom;
    if (!given.Present || dxf.Borders.IsUnset() || (!hasSide && !hasInner))
        return;
    EnsureResultFormat(result, base);
    TZvBorders& r = result.Borders;
    const TZvBorders& b = base.Borders;
    // Inner lines need a side off the edge and the outline a side on it, so the two never compete
    // for one side. In a band three columns wide, the left cell takes the outline on its left and
    // the inner vertical line on its right; the middle cell takes the inner line on both.
    if (hasInner && inner->VerticalGiven) {
        if (!edges.Left)
            CopyBorderSideIfEmpty(r.Left, inner->Vertical, b.Left);
        if (!edges.Right)
            CopyBorderSideIfEmpty(r.Right, inner->Vertical, b.Right);
    }
    if (hasInner && inner->HorizontalGiven) {
        if (!edges.Top)
            CopyBorderSideIfEmpty(r.Top, inner->Horizontal, b.Top);
        if (!edges.Bottom)
            CopyBorderSideIfEmpty(r.Bottom, inner->Horizontal, b.Bottom);
    }
    if (edges.Left && given.Left)
        CopyBorderSideIfEmpty(r.Left, dxf.Borders.Left, b.Left);
    if (edges.Top && given.Top)
        CopyBorderSideIfEmpty(r.Top, dxf.Borders.Top, b.Top);
    if (edges.Right && given.Right)
        CopyBorderSideIfEmpty(r.Right, dxf.Borders.Right, b.Right);
    if (edges.Bottom && given.Bottom)
        CopyBorderSideIfEmpty(r.Bottom, dxf.Borders.Bottom, b.Bottom);
}

uint16_t StyleBit(TFontStyle style) { return static_cast<uint16_t>(1u << static_cast<unsigned>(style)); }

void ApplyDxfFont(const TExcelColor& defaultFontColor, TZvFormat& result, const TDXFRecord& dxf,
                  const TZvFormat& base)
{
    const TDxfFontOptions& given = dxf.FontOptions;
    if (!given.Present || dxf.Font.IsUndefined())
        return;
    const TFontStyleSet style = dxf.Font.Style;
    // Styles are only switched on: a format that states "not bold" leaves a bold cell bold.
    if (given.StyleMask & (StyleBit(TFontStyle::Bold) | StyleBit(TFontStyle::Italic))) {
        EnsureResultFormat(result, base);
        if (style.Has(TFontStyle::Italic))
            result.Font.Style.Include(TFontStyle::Italic);
        if (style.Has(TFontStyle::Bold))
            result.Font.Style.Include(TFontStyle::Bold);
    }
    if ((given.StyleMask & StyleBit(TFontStyle::StrikeOut)) && style.Has(TFontStyle::StrikeOut)) {
        EnsureResultFormat(result, base);
        result.Font.Style.Include(TFontStyle::StrikeOut);
    }
    // A font colour other than the default counts as the cell's own and stays.
    if (given.Color && base.Font.Color == defaultFontColor) {
        EnsureResultFormat(result, base);
        result.Font.Color = dxf.Font.Color;
    }
    if (given.Underline && base.Font.Underline == TUnderlineKind::None) {
        EnsureResultFormat(result, base);
        result.Font.Underline = dxf.Font.Underline;
    }
}

} // namespace

uint32_t PackCellEdges(const TCellEdges& e)
{
    // One byte for each side, so different edges give different numbers: top and bottom alone give
    // 0x00010001.
    return static_cast<uint32_t>(e.Top) | (static_cast<uint32_t>(e.Left) << 8) |
           (static_cast<uint32_t>(e.Bottom) << 16) | (static_cast<uint32_t>(e.Right) << 24);
}

std::vector<TTableStyleHit> TableStyleElementsForCell(const TXlsxTable& table, const TXlsxTableStyleRecord& style,
                                                      int32_t row, int32_t col)
{
    std::vector<TTableStyleHit> hits;
    if (!table.StyleInfo || !table.HasCell(row, col))
        return hits;
    const TTableStyleInfo& info = *table.StyleInfo;
    const int64_t r1 = table.FirstRow, r2 = table.LastRow, c1 = table.FirstCol, c2 = table.LastCol;
    const int64_t h = table.HeaderRowCount, shownTotals = table.TotalsRowsInUse();
    const bool header = row < r1 + h;
    const bool totals = table.TotalsRowShown && row > r2 - table.TotalsRowCount;
    const bool data = !header && !totals;
    // With rows 4 to 12, one header row and one totals row, data runs from 5 to 11 and the totals
    // start at 12.
    const int64_t firstData = r1 + h, lastData = r2 - shownTotals, firstTotals = r2 - shownTotals + 1;
    auto add = [&](int32_t slot, bool top, bool left, bool bottom, bool right) {
        // Slots the style does not define are left out, so callers may use GetElement on a hit's
        // slot without a null check.
        if (style.GetElement(slot))
            hits.push_back({slot, {top, left, bottom, right}});
    };

    // The order of the calls from here on is the precedence: row stripes beat column stripes, the
    // first column beats the last, and the corner cells come after everything else.
    add(TseWholeTable, row == r1, col == c1, row == r2, col == c2);
    if (info.ShowColumnStripes && data) {
        const int64_t s1 = StripeSize(style, TseFirstColumnStripe), s2 = StripeSize(style, TseSecondColumnStripe);
        // p is the place within one pair of stripes. With sizes 2 and 1 and a table starting at
        // column 3, column 5 gives 2: the second stripe, whose left and right edges it both forms.
        // Column 6 gives 0 and starts the first stripe again.
        const int64_t p = PositiveModulo(col - c1, s1 + s2);
        if (p < s1)
            add(TseFirstColumnStripe, row == firstData, p == 0, row == lastData, p == s1 - 1);
        else
            add(TseSecondColumnStripe, row == firstData, p == s1, row == lastData, p == s1 + s2 - 1);
    }
    if (info.ShowRowStripes && data) {
        const int64_t s1 = StripeSize(style, TseFirstRowStripe), s2 = StripeSize(style, TseSecondRowStripe);
        // Counted from the first data row, so the number of header rows does not shift the
        // banding.
        const int64_t p = PositiveModulo(row - r1 - h, s1 + s2);
        if (p < s1)
            add(TseFirstRowStripe, p == 0, col == c1, p == s1 - 1, col == c2);
        else
            add(TseSecondRowStripe, p == s1, col == c1, p == s1 + s2 - 1, col == c2);
    }
    // The band is one column wide, hence both side edges, and runs the full height of the table,
    // header and totals included.
    if (info.ShowLastColumn && col == c2)
        add(TseLastColumn, row == r1, true, row == r2, true);
    if (info.ShowFirstColumn && col == c1)
        add(TseFirstColumn, row == r1, true, row == r2, true);
    if (header)
        add(TseHeaderRow, row == r1, col == c1, row == r1 + h - 1, col == c2);
    if (totals)
        add(TseTotalRow, row == firstTotals, col == c1, row == r2, col == c2);
    // A corner cell needs its column's option switched on as well as its row.
    if (header && col == c1 && info.ShowFirstColumn)
        add(TseFirstHeaderCell, row == r1, true, row == r1 + h - 1, true);
    if (header && col == c2 && info.ShowLastColumn)
        add(TseLastHeaderCell, row == r1, true, row == r1 + h - 1, true);
    if (totals && col == c1 && info.ShowFirstColumn)
        add(TseFirstTotalCell, row == firstTotals, true, row == r2, true);
    if (totals && col == c2 && info.ShowLastColumn)
        add(TseLastTotalCell, row == firstTotals, true, row == r2, true);
    return hits;
}

void ApplyDxfToCellFormat(const TCellEdges& edges, const TExcelColor& defaultFontColor, TZvFormat& result,
                          const TDXFRecord& dxf, const TZvFormat& base)
{
    ApplyDxfFill(result, dxf, base);
    ApplyDxfBorders(edges, result, dxf, base);
    ApplyDxfFont(defaultFontColor, result, dxf, base);
}

TZvFormat GetCellTableFormat(const TXlsxTable& table, const TXlsxTableStyleRecord& style, const TDXFRecordList& dxfs,
                             int32_t row, int32_t col, const TZvFormat& base, const TExcelColor& defaultFontColor)
{
    TZvFormat result;
    result.Reset();
    for (const TTableStyleHit& hit : TableStyleElementsForCell(table, style, row, col)) {
        const int32_t index = style.GetElement(hit.Slot)->DxfIndex;
        // An element whose index lies outside the list adds nothing, and the weaker elements show
        // through.
        if (index >= 0 && index < dxfs.Count())
            ApplyDxfToCellFormat(hit.Edges, defaultFontColor, result, *dxfs.GetItem(index), base);
    }
    return result;
}

} // namespace zv
