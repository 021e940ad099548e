/*
 * Keeps merged cell ranges in a vector of slots and answers position, overlap and containment
 * questions about them through a spatial index that is built on demand. Slot numbers tie the two
 * together: the index reports them, the code here looks up the range behind each, and a number
 * whose slot has been emptied is passed over. Edits first collect the slot numbers they affect and
 * then hand them to DeleteIndexes, because closing slots renumbers the ranges. Loading, copying
 * and shifting mark the index stale, while a single merge is inserted into an index that is still
 * current.
 */
#include "model/MergedCellList.h"

#include <algorithm>
#include <climits>

#include "core/ByteReader.h"
#include "core/SheetLimits.h"
#include "core/ZuraVezException.h"
#include "model/MergedCellIndex.h"
#include "model/RangeEditRects.h"

namespace zv {

// The index exists from the start but is empty; treeDirty_ begins as true, so the first lookup
// that needs it builds it.
TMergedCellList::TMergedCellList() : tree_(std::make_unique<TMergedCellIndex>()) {}

// Defined here because the header only forward-declares TMergedCellIndex, and destroying the
// unique_ptr needs the complete type.
TMergedCellList::~TMergedCellList() = default;

// Bounds are not checked, so reversed and one-cell ranges can enter the list this way. Index is
// not set either: the stale mark makes EnsureIndex number the slots and work out odd_ before the
// next lookup.
void TMergedCellList::Add(std::unique_ptr<TMergedCell> cell)
{
    if (!cell)
        return;
    ranges_.push_back(std::move(cell));
    MarkDirty();
}

void TMergedCellList::LoadFromBiff8(TByteSpan body)
{
    TByteReader reader(body);
    const int32_t count = reader.ReadU16();
    for (int32_t i = 0; i < count; ++i) {
        // Read before the checks, so that a skipped range still moves the reader on to the next
        // one.
        const TExcelRange r = TExcelRange::ReadBiff8(reader, false);
        // A reversed range, or one past the sheet's last column, is damage:
        // the import would walk it. Overlaps stay, as the file has them.
        if (r.LastRow < r.FirstRow || r.LastCol < r.FirstCol || r.LastRow > MaxRow() || r.LastCol > MaxColumn())
            continue;
        Add(std::make_unique<TMergedCell>(r.FirstRow, r.LastRow, r.FirstCol, r.LastCol));
    }
}

void TMergedCellList::AddRange(int32_t top, int32_t left, int32_t bottom, int32_t right)
{
    if (top < 0 || bottom < top || bottom > MaxRow() || left < 0 || right < left || right > MaxColumn())
        return;
    // With reversed and one-cell ranges turned away, a range added here cannot make the list odd,
    // so odd_ is left as it is.
    if (top == bottom && left == right)
        return;
    // The range constructor takes both rows first and then both columns, unlike the top, left,
    // bottom, right order of the parameters and of the index items.
    auto cell = std::make_unique<TMergedCell>(top, bottom, left, right);
    cell->Index = static_cast<int32_t>(ranges_.size());
    ranges_.push_back(std::move(cell));
    // A built index takes the range in: building it again after each range
    // added between lookups cost the list's size each time.
    if (!treeDirty_)
        tree_->Insert({top, left, bottom, right, static_cast<int32_t>(ranges_.size()) - 1});
}

// An empty list or a reversed area is answered without building the index. Sorting by slot number
// gives list order, because new ranges go to the end and closing slots keeps the rest in sequence.
std::vector<TXlsCellRange> TMergedCellList::RangesInside(const TCellRect& area) const
{
    if (IsEmpty() || area.Bottom < area.Top || area.Right < area.Left)
        return {};
    EnsureIndex();
    std::vector<int32_t> found;
    tree_->VisitInside(area.Top, area.Left, area.Bottom, area.Right, [&](int32_t index) {
        if (ranges_[index])
            found.push_back(index);
    });
    // In list order, whatever order the index met them in.
    std::sort(found.begin(), found.end());
    std::vector<TXlsCellRange> inside;
    inside.reserve(found.size());
    for (const int32_t index : found)
        inside.push_back(ranges_[index]->ToCellRange());
    return inside;
}

// Const because lookups reach it, through EnsureIndex and GetItem. With no empty slot it returns
// early and a current index stays usable; otherwise the slot numbers held by the index and in each
// Index no longer match until EnsureIndex runs.
void TMergedCellList::Compact() const
{
    if (dead_ == 0)
        return;
    std::erase_if(ranges_, [](const std::unique_ptr<TMergedCell>& m) { return !m; });
    dead_ = 0;
    treeDirty_ = true;
}

// Callers run this before using tree_, odd_ or a range's Index. It closes the slots first, so
// every pointer followed in the loop is set and the numbers given out are consecutive.
void TMergedCellList::EnsureIndex() const
{
    if (!treeDirty_)
        return;
    Compact();
    std::vector<TMergedCellIndex::TItem> items;
    items.reserve(ranges_.size());
    // Worked out afresh, so the flag drops back to false once the last reversed or one-cell range
    // has left the list.
    odd_ = false;
    for (size_t i = 0; i < ranges_.size(); ++i) {
        TMergedCell& m = *ranges_[i];
        m.Index = static_cast<int32_t>(i);
        items.push_back({m.FirstRow, m.FirstCol, m.LastRow, m.LastCol, m.Index});
        odd_ = odd_ || m.IsEmpty() || m.IsOneCell();
    }
    tree_->Build(items);
    treeDirty_ = false;
}

// Starts from the cell itself as a one-cell rectangle, which is the answer when no range holds it.
TCellRect TMergedCellList::CellMergedBounds(int32_t row, int32_t col) const
{
    TCellRect result{row, col, row, col};
    if (IsEmpty())
        return result;
    EnsureIndex();
    int32_t found = tree_->FindContaining(row, col);
    // The index is not told about removals, so it may still report a slot that DeleteIndexes has
    // emptied.
    if (found >= 0 && !ranges_[found]) {
        // A removed range answered, and may hide one that holds the cell:
        // the latest live range over the cell is asked for instead.
        found = -1;
        tree_->VisitIntersecting(row, col, row, col, [&](int32_t index) {
            if (ranges_[index])
                found = std::max(found, index);
        });
    }
    if (found >= 0) {
        const TMergedCell& m = *ranges_[found];
        result = TCellRect{m.FirstRow, m.FirstCol, m.LastRow, m.LastCol};
    }
    return result;
}

// Once the slots are closed, list position and slot number are the same. Closing them leaves
// Count() unchanged, so the bounds check before it still holds. The reference points at the range
// object, not into the vector, and lasts until that range is removed.
const TMergedCell& TMergedCellList::GetItem(int32_t index) const
{
    if (index < 0 || index >= Count())
        RaiseIndexOutOfBounds();
    Compact();
    return *ranges_[index];
}

TXlsCellRange TMergedCellList::GetMergedRange(int32_t index) const { return GetItem(index).ToCellRange(); }

// A negative position passes the end test and raises in GetItem, before the position is moved on.
TXlsCellRange TMergedCellList::NextMergedRange(int32_t& position) const
{
    if (position >= Count())
        return TXlsCellRange::CreateNull();
    TXlsCellRange result = GetMergedRange(position);
    ++position;
    return result;
}

void TMergedCellList::Clear()
{
    ranges_.clear();
    dead_ = 0;
    MarkDirty();
}

// The copies carry the Index of the source list, which means nothing here; marking the index stale
// has them numbered again before use.
void TMergedCellList::CopyFrom(const TMergedCellList& other)
{
    if (&other == this)
        RaiseXlsAdapterError(XlsErr::InternalError);
    ranges_.reserve(ranges_.size() + other.ranges_.size());
    for (const auto& m : other.ranges_)
        if (m)
            ranges_.push_back(std::make_unique<TMergedCell>(*m));
    MarkDirty();
}

// Brings the index up to date and hands over live ranges only, so a visitor may rely on each
// range's Index being its current slot.
void TMergedCellList::VisitIntersecting(const TCellRect& rect,
                                        const std::function<void(const TMergedCell&)>& visit) const
{
    EnsureIndex();
    tree_->VisitIntersecting(rect.Top, rect.Left, rect.Bottom, rect.Right,
                             [&](int32_t index) {
                                 if (ranges_[index])
                                     visit(*ranges_[index]);
                             });
}

// The test for a live slot also makes repeated numbers harmless: without it dead_ would be counted
// up twice for one range and Count() would come out too low.
void TMergedCellList::DeleteIndexes(const std::vector<int32_t>& indexes)
{
    for (int32_t i : indexes)
        if (i >= 0 && static_cast<size_t>(i) < ranges_.size() && ranges_[i]) {
            ranges_[i].reset();
            ++dead_;
        }
    // Closing the slots costs a pass and a new index: worth it once the
    // empty slots outnumber the ranges, so each removal pays a share.
    if (dead_ > Count())
        Compact();
}

void TMergedCellList::MergeCells(int32_t top, int32_t left, int32_t bottom, int32_t right, bool expand)
{
    TCellRect rect{top, left, bottom, right};
    std::vector<int32_t> taken;
    if (expand && !IsEmpty()) {
        // The rectangle only grows, so this ends after at most one pass per range.
        bool changed = true;
        while (changed) {
            changed = false;
            // The index receives the corners by value, so growth during a pass does not widen the
            // search under way. With rows 0 to 1, a range over rows 1 to 3 stretches the rectangle
            // to row 3, and a range touching only row 3 may be met in the next pass alone.
            VisitIntersecting(rect, [&](const TMergedCell& m) {
                TCellRect grown{std::min(rect.Top, m.FirstRow), std::min(rect.Left, m.FirstCol),
                                std::max(rect.Bottom, m.LastRow), std::max(rect.Right, m.LastCol)};
                if (grown.Top != rect.Top || grown.Left != rect.Left || grown.Bottom != rect.Bottom ||
                    grown.Right != rect.Right) {
                    rect = grown;
                    changed = true;
                }
                // Only noted here, as removal could close slots during the walk. A range met in
                // several passes is listed several times, which DeleteIndexes allows.
                taken.push_back(m.Index);
            });
        }
    }
    auto cell = std::make_unique<TMergedCell>(rect.Top, rect.Bottom, rect.Left, rect.Right);
    // Without expand a one-cell or reversed rectangle is stored as given. Joining a current index
    // does not pass through EnsureIndex, so the flag has to be raised here.
    odd_ = odd_ || cell->IsEmpty() || cell->IsOneCell();
    // The new range goes behind all the slots in taken, so those numbers still fit when they are
    // emptied below.
    cell->Index = static_cast<int32_t>(ranges_.size());
    ranges_.push_back(std::move(cell));
    // What was taken in leaves empty slots; unless that closed them (which
    // leaves the index to be built again), the new range joins the index.
    DeleteIndexes(taken);
    if (!treeDirty_)
        tree_->Insert({rect.Top, rect.Left, rect.Bottom, rect.Right, static_cast<int32_t>(ranges_.size()) - 1});
}

// The index narrows the search to ranges inside the rectangle, and SameBounds then picks the exact
// matches among them.
void TMergedCellList::UnmergeCells(int32_t top, int32_t left, int32_t bottom, int32_t right)
{
    if (IsEmpty())
        return;
    const TExcelRange target(top, bottom, left, right);
    std::vector<int32_t> gone;
    if (target.IsEmpty()) {
        // Reversed bounds hold no cell, and the index keeps no such range.
        for (size_t i = 0; i < ranges_.size(); ++i)
            if (ranges_[i] && ranges_[i]->SameBounds(target))
                gone.push_back(static_cast<int32_t>(i));
    } else {
        EnsureIndex();
        tree_->VisitInside(top, left, bottom, right, [&](int32_t index) {
            if (ranges_[index] && ranges_[index]->SameBounds(target))
                gone.push_back(index);
        });
    }
    DeleteIndexes(gone);
}

void TMergedCellList::UnmergeAllInRange(int32_t top, int32_t left, bool insideOnly, int32_t bottom, int32_t right)
{
    if (IsEmpty())
        return;
    EnsureIndex();
    std::vector<int32_t> gone;
    // Emptied slots may be collected too; DeleteIndexes skips them.
    auto take = [&](int32_t index) { gone.push_back(index); };
    if (insideOnly)
        tree_->VisitInside(top, left, bottom, right, take);
    else
        tree_->VisitIntersecting(top, left, bottom, right, take);
    DeleteIndexes(gone);
}

// An area over rows 2 to 5 and columns 1 to 3 cuts a merge over rows 4 to 8 and columns 0 to 2
// down to rows 4 to 5 and columns 1 to 2, giving the piece 2, 0, 3, 1 as top, left, bottom, right
// offsets.
std::vector<TMergedCellList::TPiece> TMergedCellList::ClippedPieces(const TCellRect& area) const
{
    std::vector<std::pair<int32_t, TPiece>> found;
    if (IsEmpty() || area.Bottom < area.Top || area.Right < area.Left)
        return {};
    VisitIntersecting(area, [&](const TMergedCell& m) {
        const int32_t top = std::max(m.FirstRow, area.Top);
        const int32_t left = std::max(m.FirstCol, area.Left);
        const int32_t bottom = std::min(m.LastRow, area.Bottom);
        const int32_t right = std::min(m.LastCol, area.Right);
        if (top == bottom && left == right)
            return;  // one cell carries no merge
        found.push_back({m.Index, TPiece{top - area.Top, left - area.Left, bottom - area.Top, right - area.Left}});
    });
    // In list order, whatever order the index met them in.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<TPiece> pieces;
    pieces.reserve(found.size());
    for (const auto& f : found)
        pieces.push_back(f.second);
    return pieces;
}

void TMergedCellList::MergeRange(const TMergedCellList& source, const TCellRect& sourceRange, int32_t destRow,
                                 int32_t destCol)
{
    // Collected first: the source may be this list, which merging changes.
    const std::vector<TPiece> pieces = source.ClippedPieces(sourceRange);
    for (const TPiece& p : pieces)
        MergeCells(destRow + p.Top, destCol + p.Left, destRow + p.Bottom, destCol + p.Right, true);
}

void TMergedCellList::ArrangeInsertRange(const TCellRect& range, int32_t rowCount, int32_t colCount)
{
    // The counts are multiples of the range's size: 2 copies of a range 3 rows high make 6 lines,
    // and a negative count makes the lines negative, which deletes. The product is formed in 64
    // bits so it cannot overflow.
    const int64_t rowLines = static_cast<int64_t>(rowCount) * range.RowCount();
    const int64_t colLines = static_cast<int64_t>(colCount) * range.ColCount();
    if ((rowLines == 0 && colLines == 0) || IsEmpty())
        return;
    // Only the ranges the edit may reach: those meeting the band from its
    // place on, and those lying past the sheet's end.
    std::vector<int32_t> reached;
    // Must come before odd_ is read, since a stale index means a stale flag as well.
    EnsureIndex();
    // Slot positions: removed ranges leave empty ones.
    if (odd_) {
        for (size_t i = 0; i < ranges_.size(); ++i)
            reached.push_back(static_cast<int32_t>(i));
    } else {
        const auto take = [&reached](int32_t index) { reached.push_back(index); };
        if (rowLines != 0)
            tree_->VisitIntersecting(range.Top, range.Left, INT32_MAX, range.Right, take);
        if (colLines != 0)
            tree_->VisitIntersecting(range.Top, range.Left, range.Bottom, INT32_MAX, take);
        tree_->VisitIntersecting(MaxRow() + 1, INT32_MIN, INT32_MAX, INT32_MAX, take);
        tree_->VisitIntersecting(INT32_MIN, MaxColumn() + 1, INT32_MAX, INT32_MAX, take);
        std::sort(reached.begin(), reached.end());
        // One range can answer several of the queries above, and handling it twice would shift it
        // twice.
        reached.erase(std::unique(reached.begin(), reached.end()), reached.end());
    }
    std::vector<int32_t> gone;
    bool changed = false;
    for (const int32_t i : reached) {
        if (!ranges_[i] || ranges_[i]->IsEmpty())
            continue;
        TMergedCell& m = *ranges_[i];
        int64_t top = m.FirstRow, bottom = m.LastRow, left = m.FirstCol, right = m.LastCol;
        bool keep = true;
        // A range that meets the band of the inserted cells moves as a whole.
        if (rowLines != 0 && left <= range.Right && right >= range.Left)
            keep = ShiftSpan(top, bottom, range.Top, rowLines);
        // The row test uses the stored rows, not the shifted top and bottom, so whether the column
        // step applies depends on where the range stood before the edit.
        if (keep && colLines != 0 && m.FirstRow <= range.Bottom && m.LastRow >= range.Top)
            keep = ShiftSpan(left, right, range.Left, colLines);
        if (keep) {
            // What is pushed off the sheet is lost.
            if (top > MaxRow() || left > MaxColumn())
                keep = false;
            // A range that starts on the sheet but ends beyond it is cut at the last row or
            // column. This comes before the one-cell test, so a range cut down to a single cell
            // goes too.
            bottom = std::min<int64_t>(bottom, MaxRow());
            right = std::min<int64_t>(right, MaxColumn());
        }
        if (keep && top == bottom && left == right)
            keep = false;
        if (!keep) {
            gone.push_back(i);
            continue;
        }
        // Skipping unchanged ranges keeps the index current when the edit moved nothing.
        if (top == m.FirstRow && bottom == m.LastRow && left == m.FirstCol && right == m.LastCol)
            continue;
        m.FirstRow = static_cast<int32_t>(top);
        m.LastRow = static_cast<int32_t>(bottom);
        m.FirstCol = static_cast<int32_t>(left);
        m.LastCol = static_cast<int32_t>(right);
        changed = true;
    }
    // Ranges that moved are filed again; ranges that went leave slots.
    if (changed)
        MarkDirty();
    DeleteIndexes(gone);
}

// A range counts only if it fits the band crosswise; along the band it may start before it.
// Looking down with top 10 and columns 2 to 4, a range over rows 8 to 12 and columns 2 to 3 gives
// 12, while one over columns 4 to 5 is ignored.
int32_t TMergedCellList::LastLineInBand(const TCellRect& band, bool down) const
{
    int32_t last = -1;
    const auto take = [&](const TMergedCell& m) {
        if (down && m.FirstCol >= band.Left && m.LastCol <= band.Right && m.LastRow >= band.Top)
            last = std::max(last, m.LastRow);
        else if (!down && m.FirstRow >= band.Top && m.LastRow <= band.Bottom && m.LastCol >= band.Left)
            last = std::max(last, m.LastCol);
    };
    if (IsEmpty())
        return last;
    EnsureIndex();
    if (odd_) {
        for (const auto& m : ranges_)
            if (m)
                take(*m);
        return last;
    }
    // The far side is opened to the largest integer, so the band's own bottom (or right) does not
    // limit the search. The index returns whatever meets this area, and take applies the stricter
    // test.
    VisitIntersecting(down ? TCellRect{band.Top, band.Left, INT32_MAX, band.Right}
                           : TCellRect{band.Top, band.Left, band.Bottom, INT32_MAX},
                      take);
    return last;
}

void TMergedCellList::InsertAndCopyRange(const TCellRect& range, int32_t destRow, int32_t destCol, int32_t insertMode,
                                         int32_t copyMode, int32_t rowCount, int32_t colCount)
{
    const int32_t rows = range.RowCount();
    const int32_t cols = range.ColCount();
    if (rows <= 0 || cols <= 0 || rowCount < 0 || colCount < 0)
        return;
    // The source's merges are taken before the space is made: inserting may
    // move the source itself.
    std::vector<TPiece> pieces;
    if (copyMode != 2)
        pieces = ClippedPieces(range);

    if (insertMode != 0 && insertMode != 1) {
        const int32_t top = insertMode == 3 ? 0 : destRow;
        const int32_t left = insertMode == 2 ? 0 : destCol;
        const TCellRect space{top, left, static_cast<int32_t>(int64_t{top} + rows - 1),
                              static_cast<int32_t>(int64_t{left} + cols - 1)};
        ArrangeInsertRange(space, rowCount, colCount);
    }
    for (int32_t k = 0; k < rowCount; ++k)
        for (const TPiece& p : pieces) {
            // Copy k starts k heights below the destination: with 3 rows and destRow 10, the copy
            // for k = 2 starts at row 16. A piece that would end past the last row is left out
            // whole, not cut.
            const int64_t r0 = int64_t{destRow} + int64_t{k} * rows;
            if (r0 + p.Bottom > MaxRow())
                continue;
            MergeCells(static_cast<int32_t>(r0 + p.Top), destCol + p.Left, static_cast<int32_t>(r0 + p.Bottom),
                       destCol + p.Right, true);
        }
    for (int32_t k = 0; k < colCount; ++k)
        for (const TPiece& p : pieces) {
            // Column copies step by the range's width and stay in its own rows, so destRow plays
            // no part here.
            const int64_t c0 = int64_t{destCol} + int64_t{k} * cols;
            if (c0 + p.Right > MaxColumn())
                continue;
            MergeCells(range.Top + p.Top, static_cast<int32_t>(c0 + p.Left), range.Top + p.Bottom,
                       static_cast<int32_t>(c0 + p.Right), true);
        }
}

// Walks the slots directly and needs no index. Reversed ranges are passed over because their
// corners would widen the area without holding a cell.
void TMergedCellList::ExtendDimensions(int32_t& firstRow, int32_t& lastRow, int32_t& firstCol,
                                       int32_t& lastColPlus1) const
{
    for (const auto& m : ranges_) {
        if (!m || m->IsEmpty())
            continue;
        firstRow = std::min(firstRow, m->FirstRow);
        lastRow = std::max(lastRow, m->LastRow);
        firstCol = std::min(firstCol, m->FirstCol);
        // The one is added in 64 bits and the result capped, so a last column of INT32_MAX does
        // not overflow.
        lastColPlus1 = std::max<int32_t>(lastColPlus1, static_cast<int32_t>(std::min<int64_t>(int64_t{m->LastCol} + 1, INT32_MAX)));
    }
}

// Rounds up to full records, each with 4 bytes of header and 2 of count, plus 8 bytes per range.
// 513 ranges take one record and 4110 bytes; 514 take two and 12 + 4112 = 4124.
int64_t TMergedCellList::SizeForRanges(int64_t rangeCount)
{
    if (rangeCount <= 0)
        return 0;
    const int64_t records = (rangeCount + RangesPerRecord - 1) / RangesPerRecord;
    return records * (4 + 2) + rangeCount * 8;
}

int64_t TMergedCellList::TotalSize() const { return SizeForRanges(Count()); }

namespace {

// Tests each live slot itself, so sizes can be asked for without building the index.
int64_t CountInside(const std::vector<std::unique_ptr<TMergedCell>>& ranges, const TCellRect& r)
{
    int64_t n = 0;
    for (const auto& m : ranges)
        if (m && m->IsInside(r.Top, r.Left, r.Bottom, r.Right))
            ++n;
    return n;
}

} // namespace

int32_t TMergedCellList::CountRangeRecords(const TCellRect& range) const
{
    const int64_t n = CountInside(ranges_, range);
    // Rounds up as SizeForRanges does; with no range inside, 512 / 513 gives 0 records.
    return static_cast<int32_t>((n + RangesPerRecord - 1) / RangesPerRecord);
}

int64_t TMergedCellList::TotalRangeSize(const TCellRect& range) const { return SizeForRanges(CountInside(ranges_, range)); }

} // namespace zv
