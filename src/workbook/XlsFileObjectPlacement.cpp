// Drawing objects over row and column size changes: an object anchored to
// move but not size with its cells keeps its size in pixels, one anchored
// neither to move nor to size keeps its place as well. Objects that move and
// size with their cells follow them by their cell anchors alone.
#include "workbook/XlsFile.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/ZuraVezException.h"
#include "drawing/officeart/ShapeRecords.h"
#include "drawing/sheetdrawing/SheetObjects.h"
#include "workbook/XlsDrawings.h"

namespace zv {

namespace {

// One axis of an anchor: the first and the second corner's cell (1-based)
// and offset (1/255 of a row, 1/1024 of a column).
struct TSpan {
    int32_t Cell1 = 1, Offset1 = 0, Cell2 = 1, Offset2 = 0;
    bool operator==(const TSpan&) const = default;
};

TSpan SpanOf(const TClientAnchor& a, bool rows)
{
    return rows ? TSpan{a.Row1, a.Dy1, a.Row2, a.Dy2} : TSpan{a.Col1, a.Dx1, a.Col2, a.Dx2};
}

void SetSpan(TClientAnchor& a, bool rows, const TSpan& s)
{
    (rows ? a.Row1 : a.Col1) = s.Cell1;
    (rows ? a.Dy1 : a.Dx1) = s.Offset1;
    (rows ? a.Row2 : a.Col2) = s.Cell2;
    (rows ? a.Dy2 : a.Dx2) = s.Offset2;
}

// Pixels from the span's first corner to its second.
double Extent(const TSpan& span, bool rows, IRowColSize& sizes)
{
    TClientAnchor a;
    TClientAnchor::Initialize(a);
    a.Row1 = a.Row2 = a.Col1 = a.Col2 = 1;
    SetSpan(a, rows, span);
    double height = 0, width = 0;
    a.CalcSize(sizes, height, width);
    return rows ? height : width;
}

// The span that starts offset pixels into cell start and runs extent pixels.
TSpan SpanFrom(int32_t start, double offset, double extent, bool rows, IRowColSize& sizes)
{
    const auto pixels = [](double v) { return static_cast<int32_t>(std::lround(v)); };
    const TClientAnchor a =
        rows ? TClientAnchor::CreateFromSize(TZvAnchorType::MoveAndResize, start, pixels(offset), 1, 0,
                                             pixels(extent), 1, &sizes)
             : TClientAnchor::CreateFromSize(TZvAnchorType::MoveAndResize, 1, 0, start, pixels(offset), 1,
                                             pixels(extent), &sizes);
    return SpanOf(a, rows);
}

// An object whose anchor the change may have to correct, measured before it.
struct TKeptPlace {
    int32_t Index = 0;  // 0-based object
    TClientAnchor Anchor;
    bool KeepsPlace = false;  // its first corner stays where it was on the sheet
    double Offset = 0;        // pixels from the first changed line to the first corner
    double Size = 0;          // pixels between the corners
};

std::vector<TKeptPlace> PlacesToKeep(const TSheetObjects& objects, bool rows, int32_t first, int32_t last,
                                     IRowColSize& sizes)
{
    std::vector<TKeptPlace> kept;
    for (int32_t i = 0; i < objects.Count(); ++i) {
        TClientAnchor a = objects.Anchor(i, {});
        const bool dontMove = a.AnchorType == TZvAnchorType::DontMoveAndDontResize;
        if (a.IsUnset() || a.InChartSheet || (!dontMove && a.AnchorType != TZvAnchorType::MoveDontResize))
            continue;
        a = a.IncRowCol();
        const TSpan span = SpanOf(a, rows);
        // Lines changed after the object, or (for one moving with its cells)
        // before it, leave it as it is.
        if (span.Cell2 < first || (!dontMove && span.Cell1 > last))
            continue;
        TKeptPlace place{i, a, dontMove && span.Cell1 >= first, 0, Extent(span, rows, sizes)};
        if (place.KeepsPlace)
            place.Offset = Extent({first, 0, span.Cell1, span.Offset1}, rows, sizes);
        kept.push_back(place);
    }
    return kept;
}

// Whether the object still lies where it was kept, to half a pixel.
bool StillInPlace(const TKeptPlace& kept, bool rows, int32_t first, IRowColSize& sizes)
{
    const TSpan old = SpanOf(kept.Anchor, rows);
    if (std::abs(Extent(old, rows, sizes) - kept.Size) >= 0.5)
        return false;
    return !kept.KeepsPlace || std::abs(Extent({first, 0, old.Cell1, old.Offset1}, rows, sizes) - kept.Offset) < 0.5;
}

TSpan PlacedAgain(const TKeptPlace& kept, bool rows, int32_t first, IRowColSize& sizes)
{
    const TSpan old = SpanOf(kept.Anchor, rows);
    if (kept.KeepsPlace)
        return SpanFrom(first, kept.Offset, kept.Size, rows, sizes);
    // The first corner stays in its cell; only where the object ends moves.
    const double offset = Extent({old.Cell1, 0, old.Cell1, old.Offset1}, rows, sizes);
    TSpan placed = SpanFrom(old.Cell1, offset, kept.Size, rows, sizes);
    if (placed.Cell1 == old.Cell1)
        placed.Offset1 = old.Offset1;
    return placed;
}

} // namespace

void TXlsFile::ResizeKeepingObjects(bool rows, int32_t first, int32_t last, const std::function<void()>& resize)
{
    const TSheet& sheet = ActiveSheet();
    if (last < first)
        std::swap(first, last);
    std::vector<TKeptPlace> kept;
    try {
        kept = PlacesToKeep(drawings_->Objects(Workbook(), sheet), rows, first, last, RowColSize());
    } catch (const EZuraVezException&) {
        // A drawing that does not read cannot be corrected; the sizes still change.
        kept.clear();
    }
    resize();
    std::vector<std::pair<int32_t, TClientAnchor>> moved;
    for (const TKeptPlace& place : kept) {
        if (StillInPlace(place, rows, first, RowColSize()))
            continue;
        const TSpan span = PlacedAgain(place, rows, first, RowColSize());
        if (span == SpanOf(place.Anchor, rows))
            continue;
        TClientAnchor anchor = place.Anchor;
        SetSpan(anchor, rows, span);
        moved.emplace_back(place.Index, anchor);
    }
    if (moved.empty())
        return;
    drawings_->EditTree(Workbook(), sheet);
    const TSheetObjects& objects = drawings_->Objects(Workbook(), sheet);
    for (const auto& [index, anchor] : moved) {
        const TEscherSpContainerRecord* shape = objects.FindShape(index, {});
        if (auto* record = shape ? dynamic_cast<TEscherImageAnchorRecord*>(shape->ClientAnchor) : nullptr)
            record->SetAnchor(anchor.DecRowCol());
    }
    // Lists read from the tree before the change read it again.
    drawings_->EditTree(Workbook(), sheet);
}

} // namespace zv
