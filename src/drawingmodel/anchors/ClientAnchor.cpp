/*
 * Builds, compares and measures anchors, turning pixel positions into a cell plus a fraction of
 * that cell and back. One set of helpers serves both directions: TAxis hides whether rows or
 * columns are walked, and the functions around it find the cell of an offset, the end of an extent
 * or its length. The factories run these once per axis and then fit the result to the sheet; the
 * queries go the other way and change nothing in the anchor. Sizes come from the caller's
 * IRowColSize at each call, so pixel results hold only while those sizes stay the same.
 */
#include "drawingmodel/anchors/ClientAnchor.h"

#include <algorithm>
#include <climits>

#include "core/NumberConversions.h"
#include "core/SheetLimits.h"
#include "core/ZuraVezException.h"
#include "core/ExcelMetrics.h"

namespace zv {

// --- Child anchor -----------------------------------------------------------

TChildAnchor TChildAnchor::Create(double left, double top, double right, double bottom)
{
    // The tag alone marks the anchor as set, so one whose four fractions are all 0 still counts as
    // set.
    return TChildAnchor{u"n", left, top, right, bottom};
}

bool TChildAnchor::Equals(const TChildAnchor& other) const
{
    // The fractions are compared exactly, without a tolerance.
    return ValueTag == other.ValueTag && Left == other.Left && Top == other.Top && Right == other.Right &&
           Bottom == other.Bottom;
}

// --- Walking rows and columns ----------------------------------------------

namespace {

// Rows and columns are walked in int64: a corner read from a file may sit at
// the end of the 32-bit range.
int32_t AddSaturated(int32_t value, int32_t delta)
{
    // The sum is formed in 64 bits and only then cut back, so INT32_MAX plus 1 stays INT32_MAX
    // instead of overflowing.
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{value} + delta, INT32_MIN, INT32_MAX));
}

int32_t ToInt(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

// One direction of the sheet with its sizes. It holds a reference, so it must not outlive the
// IRowColSize it was made from. Twips matters for rows only; columns are measured in pixels
// whatever it says.
struct TAxis {
    IRowColSize& Sizes;
    bool Rows;
    bool Twips = false;

    // The last index counted from 1, one more than the 0-based limit.
    int64_t Last() const { return Rows ? int64_t{MaxRow()} + 1 : int64_t{MaxColumn()} + 1; }
    // Rows and columns outside the sheet have the default size.
    double Size(int64_t index) const
    {
        // Index 0 asks for the default size. The narrowing to 32 bits happens only for an index
        // already known to lie on the sheet.
        const int32_t i = index >= 1 && index <= Last() ? static_cast<int32_t>(index) : 0;
        if (Rows)
            return Twips ? ExcelMetrics::RowHeightInTwips(Sizes, i) : ExcelMetrics::RowHeightInPixels(Sizes, i);
        return ExcelMetrics::ColWidthInPixels(Sizes, i);
    }
    // Sum of the sizes of first..last; what lies outside the sheet counts at
    // the default size without walking it.
    double Sum(int64_t first, int64_t last) const
    {
        if (last < first)
            return 0;
        double sum = 0;
        const int64_t lo = std::max<int64_t>(first, 1);
        const int64_t hi = std::min<int64_t>(last, Last());
        for (int64_t i = lo; i <= hi; ++i)
            sum += Size(i);
        const int64_t inside = hi >= lo ? hi - lo + 1 : 0;
        // For -2..3 the range has 6 cells, of which 1..3 are inside, so 3 are left to count at the
        // default size.
        const int64_t outside = last - first + 1 - inside;
        if (outside > 0)
            sum += static_cast<double>(outside) * Size(0);
        return sum;
    }
    int32_t Units() const { return Rows ? TClientAnchor::MaxDy : TClientAnchor::MaxDx; }
};

// Moves a position until its offset lies inside its cell: forward while the
// offset passes the cell, then back while it is negative. An offset equal to
// the cell's size stays in that cell.
void NormalizeOffset(const TAxis& axis, int64_t& index, double& offset)
{
    const int64_t limit = axis.Last() + 1;
    // Outside the sheet every step has the default size: the steps there are
    // taken at once, so that a corner far off the sheet costs no walk.
    const double outside = axis.Size(0);
    auto steps = [&](int64_t available, double wanted) {
        // The bound is applied while the value is still a double, because converting a double too
        // large for int64_t is undefined.
        return static_cast<int64_t>(std::min(static_cast<double>(available), std::max(0.0, wanted)));
    };
    // Takes just enough steps to bring the offset within one default size, but never past cell 1,
    // where real sizes begin. From -9 with offset 50 and size 20, two steps give -7 and offset 10.
    // A default size of 0 uses up no offset, so the jump goes straight to 1.
    if (index < 1 && outside < offset) {
        const int64_t k = outside > 0 ? steps(1 - index, CeilDouble(offset / outside - 1)) : 1 - index;
        index += k;
        offset -= static_cast<double>(k) * outside;
    }
    // With cells of 20 pixels, index 3 and offset 45 become index 5 and offset 5. The walk stops
    // just beyond the sheet, so a huge offset cannot keep it running.
    while (index <= limit && axis.Size(index) < offset) {
        offset -= axis.Size(index);
        ++index;
    }
    // The same shortcut backwards, ending at the latest where the cell-by-cell walk below can take
    // over.
    if (index > limit + 1 && offset < 0) {
        const int64_t k = outside > 0 ? steps(index - (limit + 1), CeilDouble(-offset / outside))
                                      : index - (limit + 1);
        index -= k;
        offset += static_cast<double>(k) * outside;
    }
    // Each step back adds the size of the cell entered: index 3 with offset -5 becomes index 2
    // with offset 15 when that cell has 20 pixels. At index 1 the offset may stay negative;
    // CellFromPixelOffset then sets it to 0.
    while (index > 1 && offset < 0) {
        --index;
        offset += axis.Size(index);
    }
}

struct TCorner {
    int32_t Index;
    int32_t Units;   // Dx or Dy
    double Offset;   // pixels into the cell, cut to its size
};

// The cell and offset of a pixel position along one axis.
TCorner CellFromPixelOffset(const TAxis& axis, int32_t index, double offset, bool normalize)
{
    int64_t i = index;
    if (normalize)
        NormalizeOffset(axis, i, offset);
    if (i < 1 || offset < 0) {
        i = 1;
        offset = 0;
    }
    const double size = axis.Size(i);
    // Without normalizing, an offset beyond the cell is cut to its far edge here; this also keeps
    // the units within the axis maximum.
    if (offset > size)
        offset = size;
    // 16 pixels into a column of 64 give 1024 * 16 / 64 = 256 units. A cell of size 0 would divide
    // by zero, so it gets 0.
    const int32_t units = size == 0 ? 0 : RoundToInt(axis.Units() * offset / size);
    return TCorner{ToInt(i), units, offset};
}

// The row (or column) where an extent that starts `offset` into `start` ends,
// and the end's offset in units.
TCorner FindEnd(const TAxis& axis, int32_t start, double offset, double extent)
{
    int64_t r = start;
    // remaining is the room from the start to the far edge of cell r. With rows of 20 pixels,
    // offset 5 and extent 30 it goes from 15 to 35 in the next row; the 5 left over put the end 15
    // pixels in, which is 191 units.
    double remaining = axis.Size(r) - offset;
    const int64_t limit = axis.Last() + 1;
    while (remaining < extent && r <= limit) {
        ++r;
        remaining += axis.Size(r);
    }
    const double size = axis.Size(r);
    const int32_t units = size == 0 ? 0 : RoundToInt((size - (remaining - extent)) / size * axis.Units());
    return TCorner{ToInt(r), units, 0};
}

// Start of an extent that has to end at the sheet's last row (or column).
TCorner StartBeforeEnd(const TAxis& axis, double extent)
{
    int64_t first = axis.Last();
    // y is what still has to fit, and drops below 0 by the part of the first cell not needed. An
    // extent of 45 over rows of 20 goes 25, 5, -15, so the start is two rows above the last, 15
    // pixels in, or 191 units.
    double y = extent;
    while (first > 0 && y > 0) {
        y -= axis.Size(first);
        --first;
    }
    ++first;
    const double size = axis.Size(first);
    // If y is still positive the extent is longer than the whole sheet, and the start becomes the
    // very beginning of cell 1.
    const int32_t units = size == 0 || y > 0 ? 0 : RoundToInt(-axis.Units() * y / size);
    return TCorner{ToInt(first), units, 0};
}

// Extent from (first, units1) to (last, units2) along an axis.
double Extent(const TAxis& axis, int32_t first, int32_t units1, int32_t last, int32_t units2)
{
    const double n = axis.Units();
    // Adds the whole cells strictly between the corners and the part of the first cell after its
    // offset. When both corners share a cell, the part behind the second offset is taken off
    // again: in a row of 20 pixels, units 51 to 204 give 16 - 4 = 12.
    double result = axis.Sum(int64_t{first} + 1, int64_t{last} - 1) + axis.Size(first) * (n - units1) / n;
    if (last != first)
        result += axis.Size(last) * units2 / n;
    else
        result -= axis.Size(last) * (n - units2) / n;
    return result;
}

IRowColSize& RequireSizes(IRowColSize* sizes)
{
    if (!sizes)
        RaiseZuraVezError(ZvErr::NoOpenFile);
    return *sizes;
}

} // namespace

// --- Construction -----------------------------------------------------------

void TClientAnchor::Initialize(TClientAnchor& anchor)
{
    anchor = TClientAnchor();
    anchor.ValueTag.assign(1, u'n');  // assign(count, char): GCC 12 warns falsely on a one-character literal
    anchor.CellAnchorKind = TCellAnchorType::TwoCell;
}

void TClientAnchor::Clear(TClientAnchor& anchor) { anchor = TClientAnchor(); }

TClientAnchor TClientAnchor::CreateUnset()
{
    TClientAnchor a;
    Initialize(a);
    // Unlike Clear, this keeps the two-cell kind that Initialize set; only the tag goes and the
    // corners become -1.
    a.ValueTag.clear();
    a.Row1 = a.Col1 = a.Row2 = a.Col2 = -1;
    return a;
}

TClientAnchor TClientAnchor::Create(TZvAnchorType anchorType, int32_t row1, int32_t dy1, int32_t col1, int32_t dx1,
                                    int32_t row2, int32_t dy2, int32_t col2, int32_t dx2)
{
    return CreateFull(false, anchorType, row1, dy1, col1, dx1, row2, dy2, col2, dx2);
}

TClientAnchor TClientAnchor::CreateFull(bool inChartSheet, TZvAnchorType anchorType, int32_t row1, int32_t dy1,
                                        int32_t col1, int32_t dx1, int32_t row2, int32_t dy2, int32_t col2,
                                        int32_t dx2)
{
    TClientAnchor a;
    Initialize(a);
    a.AnchorType = anchorType;
    if (!inChartSheet) {
        for (int32_t row : {row1, row2})
            if (row < 0 || row > MaxRow() + 1)
                RaiseZuraVezError(ZvErr::InvalidRow, {row});
        for (int32_t col : {col1, col2})
            if (col < 0 || col > MaxColumn() + 1)
                RaiseZuraVezError(ZvErr::InvalidColumn, {col});
    }
    a.InChartSheet = inChartSheet;
    a.Col1 = col1;
    a.SetDx1(dx1);
    a.Row1 = row1;
    a.SetDy1(dy1);
    a.Col2 = col2;
    a.SetDx2(dx2);
    a.Row2 = row2;
    a.SetDy2(dy2);
    return a;
}

TClientAnchor TClientAnchor::CreateFromSize(TZvAnchorType anchorType, int32_t row, int32_t y, int32_t col, int32_t x,
                                            int32_t height, int32_t width, IRowColSize* sizes)
{
    TClientAnchor a;
    Initialize(a);
    a.AnchorType = anchorType;
    IRowColSize& s = RequireSizes(sizes);
    const TAxis rows{s, true};
    const TAxis cols{s, false};

    const TCorner top = CellFromPixelOffset(rows, row, y, true);
    const TCorner left = CellFromPixelOffset(cols, col, x, true);
    a.Row1 = top.Index;
    a.Dy1 = top.Units;
    a.Col1 = left.Index;
    a.Dx1 = left.Units;
    // The search starts from the pixel offset rather than the rounded units, so the rounding of
    // the start does not shift the end.
    const TCorner bottom = FindEnd(rows, top.Index, top.Offset, height);
    const TCorner right = FindEnd(cols, left.Index, left.Offset, width);
    a.Row2 = bottom.Index;
    // The setter clamps because FindEnd can return units outside the cell, for example when the
    // extent outruns the sheet.
    a.SetDy2(bottom.Units);
    a.Col2 = right.Index;
    a.SetDx2(right.Units);

    // An object that would run past the sheet's end is moved back onto it.
    if (a.Row2 > MaxRow() + 1) {
        // The start is worked out afresh from the full height, so the object keeps its size where
        // the sheet is long enough for it. The end offset is one unit short of the full row.
        const TCorner start = StartBeforeEnd(rows, height);
        a.Row1 = start.Index;
        a.Dy1 = start.Units;
        a.Row2 = MaxRow() + 1;
        a.Dy2 = 254;
    }
    if (a.Col2 > MaxColumn() + 1) {
        const TCorner start = StartBeforeEnd(cols, width);
        a.Col1 = start.Index;
        a.Dx1 = start.Units;
        a.Col2 = MaxColumn() + 1;
        a.Dx2 = 1023;
    }
    a.Col1 = std::max(a.Col1, 1);
    a.Row1 = std::max(a.Row1, 1);
    return a;
}

TClientAnchor TClientAnchor::CreateFromAbsolute(TZvAnchorType anchorType, int32_t row1, int32_t y1, int32_t col1,
                                                int32_t x1, int32_t row2, int32_t y2, int32_t col2, int32_t x2,
                                                IRowColSize* sizes, bool normalize)
{
    TClientAnchor a;
    Initialize(a);
    a.AnchorType = anchorType;
    IRowColSize& s = RequireSizes(sizes);
    const TAxis rows{s, true};
    const TAxis cols{s, false};

    // Each corner is converted by itself, so no size is carried over. An end beyond the sheet is
    // cut back below while the start stays put, which makes the object smaller, where
    // CreateFromSize would move it.
    const TCorner r1 = CellFromPixelOffset(rows, row1, y1, normalize);
    const TCorner c1 = CellFromPixelOffset(cols, col1, x1, normalize);
    const TCorner r2 = CellFromPixelOffset(rows, row2, y2, normalize);
    const TCorner c2 = CellFromPixelOffset(cols, col2, x2, normalize);
    a.Row1 = std::max(r1.Index, 1);
    a.Dy1 = r1.Units;
    a.Col1 = std::max(c1.Index, 1);
    a.Dx1 = c1.Units;
    a.Row2 = r2.Index;
    a.Dy2 = r2.Units;
    a.Col2 = c2.Index;
    a.Dx2 = c2.Units;
    if (a.Row2 > MaxRow() + 1) {
        a.Row2 = MaxRow() + 1;
        a.Dy2 = 254;
    }
    if (a.Col2 > MaxColumn() + 1) {
        a.Col2 = MaxColumn() + 1;
        a.Dx2 = 1023;
    }
    return a;
}

// --- Queries ----------------------------------------------------------------

TClientAnchor TClientAnchor::IncRowCol() const
{
    TClientAnchor a = *this;
    // Only cells move; offsets and tag stay. At the ends of the 32-bit range the value sticks, so
    // there DecRowCol does not undo this.
    a.Row1 = AddSaturated(Row1, 1);
    a.Col1 = AddSaturated(Col1, 1);
    a.Row2 = AddSaturated(Row2, 1);
    a.Col2 = AddSaturated(Col2, 1);
    return a;
}

TClientAnchor TClientAnchor::DecRowCol() const
{
    TClientAnchor a = *this;
    a.Row1 = AddSaturated(Row1, -1);
    a.Col1 = AddSaturated(Col1, -1);
    a.Row2 = AddSaturated(Row2, -1);
    a.Col2 = AddSaturated(Col2, -1);
    return a;
}

bool TClientAnchor::Equals(const TClientAnchor& other) const
{
    // Offsets are compared as stored, not as the getters clamp them: Dx1 of 1024 and of 2000
    // differ here although GetDx1 returns 1024 for both.
    return ValueTag == other.ValueTag && InChartSheet == other.InChartSheet && AnchorType == other.AnchorType &&
           Col1 == other.Col1 && Dx1 == other.Dx1 && Row1 == other.Row1 && Dy1 == other.Dy1 && Col2 == other.Col2 &&
           Dx2 == other.Dx2 && Row2 == other.Row2 && Dy2 == other.Dy2 && ChildAnchor.Equals(other.ChildAnchor);
}

bool TClientAnchor::Contains(const TClientAnchor& other) const
{
    if (other.Row1 < Row1 || other.Col1 < Col1 || Row2 < other.Row2 || Col2 < other.Col2)
        return false;
    // Offsets decide only where both anchors have an edge in the same cell. With Row1 equal, Dy1
    // of 50 lies outside an anchor starting at 100; one row further down any offset will do. Equal
    // anchors contain each other.
    if (other.Row1 == Row1 && other.Dy1 < Dy1)
        return false;
    if (other.Row2 == Row2 && Dy2 < other.Dy2)
        return false;
    if (other.Col1 == Col1 && other.Dx1 < Dx1)
        return false;
    if (other.Col2 == Col2 && Dx2 < other.Dx2)
        return false;
    return true;
}

void TClientAnchor::CalcSize(IRowColSize& sizes, double& height, double& width) const
{
    const TAxis rows{sizes, true};
    const TAxis cols{sizes, false};
    height = Row2 < Row1 ? 0 : Extent(rows, Row1, GetDy1(), Row2, GetDy2());
    width = Col2 < Col1 ? 0 : Extent(cols, Col1, GetDx1(), Col2, GetDx2());
}

void TClientAnchor::CalcPositionAndSize(IRowColSize& sizes, double& top, double& left, double& height,
                                        double& width) const
{
    const TAxis rows{sizes, true};
    const TAxis cols{sizes, false};
    // Rows before Row1 count in full, then the fraction of Row1 itself: with rows of 20 pixels,
    // Row1 3 and Dy1 51 give 40 + 4 = 44.
    top = rows.Sum(1, int64_t{Row1} - 1) + GetDy1() * rows.Size(Row1) / MaxDy;
    left = cols.Sum(1, int64_t{Col1} - 1) + GetDx1() * cols.Size(Col1) / MaxDx;
    CalcSize(sizes, height, width);
}

double TClientAnchor::CalcHeightInTwips(IRowColSize& sizes) const
{
    return Extent(TAxis{sizes, true, true}, Row1, GetDy1(), Row2, GetDy2());
}

int32_t TClientAnchor::Dx1Pixels(IRowColSize& sizes) const
{
    // 256 units of a 64-pixel column give 16. Where a cell has more pixels than units, not every
    // pixel offset survives the trip to units and back: in a row of 510 pixels one unit spans two.
    return RoundToInt(GetDx1() * TAxis{sizes, false}.Size(Col1) / MaxDx);
}

int32_t TClientAnchor::Dy1Pixels(IRowColSize& sizes) const
{
    return RoundToInt(GetDy1() * TAxis{sizes, true}.Size(Row1) / MaxDy);
}

int32_t TClientAnchor::Dx2Pixels(IRowColSize& sizes) const
{
    return RoundToInt(GetDx2() * TAxis{sizes, false}.Size(Col2) / MaxDx);
}

int32_t TClientAnchor::Dy2Pixels(IRowColSize& sizes) const
{
    return RoundToInt(GetDy2() * TAxis{sizes, true}.Size(Row2) / MaxDy);
}

} // namespace zv
