// Drawing objects over row and column size changes: an object anchored to
// move but not size with its cells keeps its size in pixels, one anchored
// neither to move nor to size keeps its place as well. Objects that move and
// size with their cells follow them by their cell anchors alone. A comment
// box, whatever its anchor says, keeps its place beside its cell.
#include "workbook/XlsFile.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

#include "biff/NoteRecords.h"
#include "core/ZuraVezException.h"
#include "drawing/officeart/ShapeRecords.h"
#include "drawing/sheetdrawing/DrawingGroup.h"
#include "drawing/sheetdrawing/DrawingObjects.h"
#include "drawing/sheetdrawing/SheetObjects.h"
#include "model/RecordList.h"
#include "model/Sheet.h"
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
        // Comment boxes follow their cells (below).
        if (const auto* box = dynamic_cast<const TEscherImageAnchorRecord*>(objects.Object(i).ClientAnchor);
            box && box->NoteBox)
            continue;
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

// A comment box further than this from its cell is left to its anchor:
// keeping its place walks every line between the two.
constexpr int32_t MaxNoteBoxReach = 4096;

// Whether changing lines first..last (1-based) can move a box (0-based
// anchor) from its cell (1-based), and the box is near enough to keep.
bool NoteBoxToKeep(const TClientAnchor& box, int32_t row, int32_t col, bool rows, int32_t first, int32_t last)
{
    if (box.InChartSheet)
        return false;
    const int32_t top = std::min(row - 1, box.Row1), bottom = std::max(row - 1, box.Row2);
    const int32_t left = std::min(col - 1, box.Col1), right = std::max(col - 1, box.Col2);
    if (bottom - top > MaxNoteBoxReach || right - left > MaxNoteBoxReach)
        return false;
    return rows ? top <= last - 1 && bottom >= first - 1 : left <= last - 1 && right >= first - 1;
}

// A comment of the in-memory list whose box is kept, by its place in the
// list, with the object id of its box in the drawing.
struct TKeptComment {
    size_t Index = 0;
    int32_t BoxObjId = 0;
    TAbsoluteAnchorRect Rect;
};

// Before a change of lines first..last: where each comment box that it may
// move lies from its cell. The comments the workbook answers (boxes set in
// memory too) keep it for themselves and their boxes in the drawing alike;
// a note whose box no comment holds (a second note of a cell) keeps it in
// the note. Every box found is marked as a comment's, which the objects
// kept by their anchors pass over. False for a sheet without comments.
bool SaveNoteRects(TXlsFile& xls, bool rows, int32_t first, int32_t last, std::vector<TKeptComment>& comments)
{
    const TSheet& sheet = xls.ActiveSheet();
    const bool notes = sheet.Notes && sheet.Notes->Count() > 0;
    if (!notes && xls.Drawings().Comments(xls.Workbook(), sheet).empty())
        return false;
    TEscherDrawingTree& tree = xls.Drawings().EditPictureTree(xls.Workbook(), sheet);
    const std::vector<TSheetComment>& all = xls.Drawings().Comments(xls.Workbook(), sheet);
    const TObjectIdIndex ids(tree.Root());
    const auto boxAnchor = [&ids](int32_t objId) -> TEscherImageAnchorRecord* {
        const TEscherClientDataRecord* data = objId > 0 ? ids.Find(objId) : nullptr;
        auto* container = data ? dynamic_cast<TEscherSpContainerRecord*>(data->Parent) : nullptr;
        return container ? dynamic_cast<TEscherImageAnchorRecord*>(container->ClientAnchor) : nullptr;
    };
    std::unordered_set<int32_t> held;
    for (size_t i = 0; i < all.size(); ++i) {
        const TSheetComment& c = all[i];
        TEscherImageAnchorRecord* record = boxAnchor(c.BoxObjId);
        if (record) {
            record->NoteBox = true;
            held.insert(c.BoxObjId);
        }
        if (!c.Properties || c.Properties->Anchor.IsUnset())
            continue;
        const TClientAnchor box = c.Properties->Anchor.DecRowCol();
        if (NoteBoxToKeep(box, c.Row, c.Col, rows, first, last))
            comments.push_back({i, record ? c.BoxObjId : 0, AbsoluteRectOf(box, xls.RowColSize(), c.Row - 1, c.Col - 1)});
    }
    for (int32_t i = 0; notes && i < sheet.Notes->Count(); ++i)
        if (auto* note = dynamic_cast<TNoteRecord*>((*sheet.Notes)[i])) {
            note->AbsRect.reset();
            TEscherImageAnchorRecord* anchor = held.contains(note->ObjId) ? nullptr : note->BoxAnchor(ids);
            if (!anchor)
                continue;
            anchor->NoteBox = true;
            if (NoteBoxToKeep(anchor->GetAnchor(), note->Row, note->Col, rows, first, last))
                note->SaveAbsRect(*anchor, xls.RowColSize());
        }
    return true;
}

// After it: every kept box back beside its cell, in the list and in the
// drawing.
void ApplyNoteRects(TXlsFile& xls, const std::vector<TKeptComment>& comments)
{
    const TSheet& sheet = xls.ActiveSheet();
    TEscherDrawingTree& tree = xls.Drawings().EditPictureTree(xls.Workbook(), sheet);
    const TObjectIdIndex ids(tree.Root());
    if (sheet.Notes)
        ApplyAbsRects(*sheet.Notes, ids, xls.RowColSize());
    std::vector<TSheetComment>& all = xls.Drawings().EditableComments(xls.Workbook(), sheet);
    for (const TKeptComment& kept : comments) {
        if (kept.Index >= all.size())
            continue;
        TSheetComment& c = all[kept.Index];
        TClientAnchor box = c.Properties->Anchor.DecRowCol();
        PlaceFromAbsoluteRect(box, kept.Rect, xls.RowColSize(), c.Row - 1, c.Col - 1);
        // Whoever else holds the properties keeps them as they were.
        if (c.Properties.use_count() != 1)
            c.Properties = c.Properties->CloneComment();
        c.Properties->Anchor = box.IncRowCol();
        const TEscherClientDataRecord* data = kept.BoxObjId > 0 ? ids.Find(kept.BoxObjId) : nullptr;
        auto* container = data ? dynamic_cast<TEscherSpContainerRecord*>(data->Parent) : nullptr;
        if (auto* record = container ? dynamic_cast<TEscherImageAnchorRecord*>(container->ClientAnchor) : nullptr)
            record->SetAnchor(box);
    }
}

} // namespace

void TXlsFile::ResizeKeepingObjects(bool rows, int32_t first, int32_t last, const std::function<void()>& resize)
{
    const TSheet& sheet = ActiveSheet();
    if (last < first)
        std::swap(first, last);
    std::vector<TKeptComment> comments;
    bool notesKept = false;
    try {
        notesKept = SaveNoteRects(*this, rows, first, last, comments);
    } catch (const EZuraVezException&) {
        notesKept = false;
    }
    std::vector<TKeptPlace> kept;
    try {
        kept = PlacesToKeep(drawings_->Objects(Workbook(), sheet), rows, first, last, RowColSize());
    } catch (const EZuraVezException&) {
        // A drawing that does not read cannot be corrected; the sizes still change.
        kept.clear();
    }
    resize();
    if (notesKept)
        ApplyNoteRects(*this, comments);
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
    drawings_->EditPictureTree(Workbook(), sheet);
    const TSheetObjects& objects = drawings_->Objects(Workbook(), sheet);
    for (const auto& [index, anchor] : moved) {
        const TEscherSpContainerRecord* shape = objects.FindShape(index, {});
        if (auto* record = shape ? dynamic_cast<TEscherImageAnchorRecord*>(shape->ClientAnchor) : nullptr)
            record->SetAnchor(anchor.DecRowCol());
    }
    // Lists read from the tree before the change read it again; comment
    // boxes are not among the objects moved.
    drawings_->EditPictureTree(Workbook(), sheet);
}

} // namespace zv
