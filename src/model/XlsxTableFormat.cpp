#include "model/XlsxTableFormat.h"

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

int64_t PositiveModulo(int64_t a, int64_t b)
{
    const int64_t m = a % b;
    return m < 0 ? m + b : m;
}

} // namespace

uint32_t PackCellEdges(const TCellEdges& e)
{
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
    const int64_t firstData = r1 + h, lastData = r2 - shownTotals, firstTotals = r2 - shownTotals + 1;
    auto add = [&](int32_t slot, bool top, bool left, bool bottom, bool right) {
        if (style.GetElement(slot))
            hits.push_back({slot, {top, left, bottom, right}});
    };

    add(TseWholeTable, row == r1, col == c1, row == r2, col == c2);
    if (info.ShowColumnStripes && data) {
        const int64_t s1 = StripeSize(style, TseFirstColumnStripe), s2 = StripeSize(style, TseSecondColumnStripe);
        const int64_t p = PositiveModulo(col - c1, s1 + s2);
        if (p < s1)
            add(TseFirstColumnStripe, row == firstData, p == 0, row == lastData, p == s1 - 1);
        else
            add(TseSecondColumnStripe, row == firstData, p == s1, row == lastData, p == s1 + s2 - 1);
    }
    if (info.ShowRowStripes && data) {
        const int64_t s1 = StripeSize(style, TseFirstRowStripe), s2 = StripeSize(style, TseSecondRowStripe);
        const int64_t p = PositiveModulo(row - r1 - h, s1 + s2);
        if (p < s1)
            add(TseFirstRowStripe, p == 0, col == c1, p == s1 - 1, col == c2);
        else
            add(TseSecondRowStripe, p == s1, col == c1, p == s1 + s2 - 1, col == c2);
    }
    if (info.ShowLastColumn && col == c2)
        add(TseLastColumn, row == r1, true, row == r2, true);
    if (info.ShowFirstColumn && col == c1)
        add(TseFirstColumn, row == r1, true, row == r2, true);
    if (header)
        add(TseHeaderRow, row == r1, col == c1, row == r1 + h - 1, col == c2);
    if (totals)
        add(TseTotalRow, row == firstTotals, col == c1, row == r2, col == c2);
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

} // namespace zv
