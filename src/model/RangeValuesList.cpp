/*
 * Keeps an ordered list of cell ranges and answers which of them meet an area. Searches go through
 * Meeting, which first tries the rectangle around all ranges, then an index by place for longer
 * lists or a plain walk for the rest. The list, that rectangle and the index have to agree: single
 * additions, joins and cuts update all three, while bulk loads drop the index and leave the next
 * search to build it again. Positions shift when ranges are cut out, so the index works with ids
 * and maps them to positions.
 */
#include "model/RangeValuesList.h"

#include <algorithm>
#include <limits>
#include <numeric>

#include "core/ByteReader.h"
#include "core/ZuraVezException.h"
#include "model/MergedCellIndex.h"
#include "platform/Exception.h"
#include "core/ByteArray.h"

namespace zv {

namespace {

// Four 16-bit words, the layout SaveRecordRanges writes; LoadFromBiff8 checks the count against
// it.
constexpr size_t RangeBytes = 8;
// Shorter lists are searched by walking them.
constexpr size_t IndexFrom = 16;

// Stops at the ends of int32_t instead of wrapping, so widening a range that already reaches the
// largest value leaves that bound as it is.
int32_t Widened(int32_t value, int32_t by)
{
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{value} + by, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Spans a and b (first, last) touch or overlap.
bool Touch(int32_t firstA, int32_t lastA, int32_t firstB, int32_t lastB)
{
    // Rows 1 to 3 touch rows 4 to 6 (3 + 1 >= 4) but not rows 5 to 6. The sum is taken in 64 bits
    // because a last line may be the largest int32_t.
    return int64_t{lastA} + 1 >= firstB && int64_t{lastB} + 1 >= firstA;
}

// The new range joins r: same columns and touching rows, or same rows and
// touching columns.
bool Joins(const TExcelRange& r, const TExcelRange& range)
{
    if (r.FirstCol == range.FirstCol && r.LastCol == range.LastCol)
        return Touch(r.FirstRow, r.LastRow, range.FirstRow, range.LastRow);
    return r.FirstRow == range.FirstRow && r.LastRow == range.LastRow &&
           Touch(r.FirstCol, r.LastCol, range.FirstCol, range.LastCol);
}

} // namespace

// The ranges by place. Each range has an id that outlives moves in the
// list; a range that grows is filed again under its new bounds, and the
// entries of ranges gone or grown stay behind until the index is rebuilt,
// so every hit is checked against the list.
struct TRangeValuesList::TPlaceIndex {
    TMergedCellIndex Tree;
    std::vector<int32_t> Ids;    // per position
    std::vector<int32_t> PosOf;  // per id, -1 once gone
    // Counts what was filed in the tree, stale entries included; compared with the list's length,
    // it tells when a rebuild is due.
    size_t Entries = 0;

    void File(const TExcelRange& r, int32_t id)
    {
        Tree.Insert({r.FirstRow, r.FirstCol, r.LastRow, r.LastCol, id});
        ++Entries;
    }
};

TRangeValuesList::TRangeValuesList(TRangeValuesOptions options) : options_(options)
{
    // RecordCount divides by this number, so it must be at least 1.
    if (options_.RangesPerRecord < 1)
        options_.RangesPerRecord = 1;
}

TRangeValuesList::~TRangeValuesList() = default;

void TRangeValuesList::Clear()
{
    ranges_.clear();
    bounds_ = TExcelRange(0, -1, 0, -1);
    DropIndex();
}

void TRangeValuesList::DropIndex() { index_.reset(); }

void TRangeValuesList::Grow(const TExcelRange& range)
{
    // The reversed corners of a range without cells would stretch the rectangle over cells that no
    // range holds.
    if (range.IsEmpty())
        return;
    if (bounds_.IsEmpty()) {
        bounds_ = range;
        return;
    }
    bounds_.FirstRow = std::min(bounds_.FirstRow, range.FirstRow);
    bounds_.LastRow = std::max(bounds_.LastRow, range.LastRow);
    bounds_.FirstCol = std::min(bounds_.FirstCol, range.FirstCol);
    bounds_.LastCol = std::max(bounds_.LastCol, range.LastCol);
}

bool TRangeValuesList::UsePlaceIndex() const
{
    // A list that shrinks below the limit is walked again, but an index it already has stays and
    // is still kept in step, ready for when the list grows.
    if (ranges_.size() < IndexFrom)
        return false;
    if (index_)
        return true;
    // A range without cells (read from a damaged file) has no place: such
    // a list is walked.
    if (std::any_of(ranges_.begin(), ranges_.end(), [](const TExcelRange& r) { return r.IsEmpty(); }))
        return false;
    auto index = std::make_unique<TPlaceIndex>();
    std::vector<TMergedCellIndex::TItem> items;
    items.reserve(ranges_.size());
    for (size_t i = 0; i < ranges_.size(); ++i) {
        const TExcelRange& r = ranges_[i];
        items.push_back({r.FirstRow, r.FirstCol, r.LastRow, r.LastCol, static_cast<int32_t>(i)});
    }
    index->Tree.Build(items);
    index->Ids.resize(ranges_.size());
    // In a fresh index the id of a range is its position; the two part once ranges are cut out.
    std::iota(index->Ids.begin(), index->Ids.end(), 0);
    index->PosOf = index->Ids;
    index->Entries = ranges_.size();
    index_ = std::move(index);
    return true;
}

std::vector<size_t> TRangeValuesList::Meeting(const TExcelRange& area) const
{
    std::vector<size_t> found;
    if (bounds_.IsEmpty() || !bounds_.Intersects(area.FirstRow, area.FirstCol, area.LastRow, area.LastCol))
        return found;
    if (area.IsEmpty() || !UsePlaceIndex()) {
        for (size_t i = 0; i < ranges_.size(); ++i)
            if (ranges_[i].Intersects(area.FirstRow, area.FirstCol, area.LastRow, area.LastCol))
                found.push_back(i);
        return found;
    }
    index_->Tree.VisitIntersecting(area.FirstRow, area.FirstCol, area.LastRow, area.LastCol, [&](int32_t id) {
        const int32_t pos = index_->PosOf[static_cast<size_t>(id)];
        // The entry may belong to a range that is gone (position -1), so the hit counts only if
        // the range now at that position really meets the area.
        if (pos >= 0 && ranges_[static_cast<size_t>(pos)].Intersects(area.FirstRow, area.FirstCol, area.LastRow,
                                                                        area.LastCol))
            found.push_back(static_cast<size_t>(pos));
    });
    // The tree promises no list order, and a range that has grown is filed more than once. Callers
    // need ascending positions without repeats: LastHolding takes the last one and RemoveArea
    // walks them backwards.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

bool TRangeValuesList::MeetingByPlace(const std::vector<TExcelRange>& areas, std::vector<size_t>& found) const
{
    found.clear();
    if (!UsePlaceIndex())
        return false;
    for (const TExcelRange& area : areas) {
        const std::vector<size_t> some = Meeting(area);
        found.insert(found.end(), some.begin(), some.end());
    }
    // A range meeting two of the areas was collected once for each.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return true;
}

void TRangeValuesList::Add(const TExcelRange& range)
{
    ranges_.push_back(range);
    Grow(range);
    if (!index_)
        return;
    // A range without cells can't be filed by place, and UsePlaceIndex builds no new index while
    // the list holds one.
    if (range.IsEmpty()) {
        DropIndex();
        return;
    }
    // The next free id is the length of PosOf, which never shrinks while the index lives, so the
    // id of a range that is gone isn't given out again.
    const auto id = static_cast<int32_t>(index_->PosOf.size());
    index_->PosOf.push_back(static_cast<int32_t>(ranges_.size() - 1));
    index_->Ids.push_back(id);
    index_->File(range, id);
}

const TExcelRange& TRangeValuesList::GetItem(int32_t index) const
{
    if (index < 0 || index >= Count())
        RaiseIndexOutOfBounds();
    return ranges_[static_cast<size_t>(index)];
}

void TRangeValuesList::LoadFromBiff8(TByteReader& reader)
{
    const size_t count = reader.CheckCount(reader.ReadU16(), RangeBytes);
    ranges_.reserve(ranges_.size() + count);
    // The ranges are appended without being filed, so an index from before would miss them.
    DropIndex();
    for (size_t i = 0; i < count; ++i) {
        ranges_.push_back(TExcelRange::ReadBiff8(reader, options_.Biff8Limits));
        Grow(ranges_.back());
    }
}

void TRangeValuesList::AddMerged(const TExcelRange& range)
{
    if (!options_.MergeOnAdd) {
        Add(range);
        return;
    }
    // The last range it joins; a neighbour lies within one cell of it. A
    // list holding a range without cells is walked: such a range meets
    // nothing, yet may be joined.
    size_t at = ranges_.size();
    if (range.IsEmpty() || !UsePlaceIndex()) {
        for (size_t i = ranges_.size(); i-- > 0;)
            if (Joins(ranges_[i], range)) {
                at = i;
                break;
            }
    } else {
        // Widening by one cell finds neighbours that only touch: for rows 4 to 6 the search covers
        // rows 3 to 7 and so meets a range ending at row 3. It also finds ranges at the corners or
        // with other bounds, which Joins then turns down.
        const std::vector<size_t> near =
            Meeting(TExcelRange(Widened(range.FirstRow, -1), Widened(range.LastRow, 1), Widened(range.FirstCol, -1),
                                Widened(range.LastCol, 1)));
        for (size_t i = near.size(); i-- > 0;)
            if (Joins(ranges_[near[i]], range)) {
                at = near[i];
                break;
            }
    }
    if (at == ranges_.size()) {
        Add(range);
        return;
    }
    TExcelRange& r = ranges_[at];
    // Only the side on which the two differ grows: rows 1 to 3 and rows 4 to 6 of the same columns
    // become rows 1 to 6.
    if (r.FirstCol == range.FirstCol && r.LastCol == range.LastCol) {
        r.FirstRow = std::min(r.FirstRow, range.FirstRow);
        r.LastRow = std::max(r.LastRow, range.LastRow);
    } else {
        r.FirstCol = std::min(r.FirstCol, range.FirstCol);
        r.LastCol = std::max(r.LastCol, range.LastCol);
    }
    Grow(r);
    if (index_) {
        // The position and id stay the same; the entry with the smaller bounds remains in the tree
        // beside the new one.
        index_->File(r, index_->Ids[at]);
        // Limits the stale entries: with 20 ranges, up to 56 entries are kept and the 57th drops
        // the index.
        if (index_->Entries > 2 * ranges_.size() + IndexFrom)
            DropIndex();
    }
}

void TRangeValuesList::AddFromList(const TRangeValuesList* other)
{
    if (!other)
        return;
    // Inserting a vector's own elements into itself could reallocate it under the iterators being
    // read.
    if (other == this)
        RaiseXlsAdapterError(XlsErr::InternalError);
    ranges_.insert(ranges_.end(), other->ranges_.begin(), other->ranges_.end());
    for (const TExcelRange& r : other->ranges_)
        Grow(r);
    DropIndex();
}

bool TRangeValuesList::RemoveArea(const TExcelRange& area)
{
    const std::vector<size_t> met = Meeting(area);
    if (met.empty())
        return false;
    // The pieces go behind the ranges kept, in the order they are cut
    // (ranges visited from the last); the kept ones close up in one pass.
    std::vector<TExcelRange> pieces;
    const auto appendPiece = [&](TExcelRange piece) {
        // Without KeepSingleCells a leftover of one cell is lost from the list, though it lies
        // outside the area.
        if (options_.KeepSingleCells || !piece.IsOneCell())
            pieces.push_back(piece);
    };
    std::vector<bool> cut(ranges_.size(), false);
    for (size_t k = met.size(); k-- > 0;) {
        const size_t i = met[k];
        TExcelRange r = ranges_[i];
        cut[i] = true;
        // The pieces are cut right, below, left, above, and the range is trimmed after each so
        // that they don't overlap. Cutting rows and columns 1 to 2 out of rows and columns 0 to 4
        // leaves columns 3 to 4 in full height, rows 3 to 4 of columns 0 to 2, column 0 of rows 0
        // to 2, and row 0 of columns 1 to 2: 21 of 25 cells.
        if (r.LastCol > area.LastCol) {
            TExcelRange piece = r;
            piece.FirstCol = area.LastCol + 1;
            appendPiece(piece);
            r.LastCol = area.LastCol;
        }
        if (r.LastRow > area.LastRow) {
            TExcelRange piece = r;
            piece.FirstRow = area.LastRow + 1;
            appendPiece(piece);
            r.LastRow = area.LastRow;
        }
        if (r.FirstCol < area.FirstCol) {
            TExcelRange piece = r;
            piece.LastCol = area.FirstCol - 1;
            appendPiece(piece);
            r.FirstCol = area.FirstCol;
        }
        if (r.FirstRow < area.FirstRow) {
            TExcelRange piece = r;
            piece.LastRow = area.FirstRow - 1;
            appendPiece(piece);
            r.FirstRow = area.FirstRow;
        }
    }
    size_t kept = 0;
    // Built anew from the kept ranges, since Grow can only widen it and a cut may shrink it.
    bounds_ = TExcelRange(0, -1, 0, -1);
    for (size_t i = 0; i < ranges_.size(); ++i) {
        if (index_) {
            const int32_t id = index_->Ids[i];
            if (cut[i]) {
                // The tree still holds entries with this id; -1 makes Meeting pass over them.
                index_->PosOf[static_cast<size_t>(id)] = -1;
            } else {
                index_->PosOf[static_cast<size_t>(id)] = static_cast<int32_t>(kept);
                index_->Ids[kept] = id;
            }
        }
        if (!cut[i]) {
            Grow(ranges_[i]);
            // The target never lies ahead of the range being read, so closing up in place
            // overwrites nothing still needed.
            ranges_[kept++] = ranges_[i];
        }
    }
    ranges_.resize(kept);
    if (index_)
        index_->Ids.resize(kept);
    // Only after both lists have been shortened, as Add takes the new position from the length of
    // the list.
    for (const TExcelRange& piece : pieces)
        Add(piece);
    if (index_ && index_->Entries > 2 * ranges_.size() + IndexFrom)
        DropIndex();
    return true;
}

std::vector<TXlsCellRange> TRangeValuesList::ToCellRanges(bool oneBased) const
{
    const int32_t add = oneBased ? 1 : 0;
    std::vector<TXlsCellRange> result;
    result.reserve(ranges_.size());
    // The order of the bounds changes here: TExcelRange takes both rows and then both columns,
    // TXlsCellRange::Create takes top, left, bottom, right.
    for (const TExcelRange& r : ranges_)
        result.push_back(TXlsCellRange::Create(r.FirstRow + add, r.FirstCol + add, r.LastRow + add, r.LastCol + add));
    return result;
}

bool TRangeValuesList::GetTopLeft(int32_t& row, int32_t& col) const
{
    if (ranges_.empty())
        return false;
    row = ranges_[0].FirstRow;
    col = ranges_[0].FirstCol;
    for (const TExcelRange& r : ranges_) {
        // Either a smaller row or a smaller column replaces both values, so the result is the
        // corner of one range and depends on the list order. Corners (5,5), (0,9), (7,2) in row,
        // column order give (7,2), not (0,2).
        if (r.FirstCol < col || r.FirstRow < row) {
            row = r.FirstRow;
            col = r.FirstCol;
        }
    }
    return true;
}

bool TRangeValuesList::HasCell(int32_t row, int32_t col) const { return LastHolding(row, col) >= 0; }

int32_t TRangeValuesList::LastHolding(int32_t row, int32_t col) const
{
    const std::vector<size_t> met = Meeting(TExcelRange(row, row, col, col));
    return met.empty() ? -1 : static_cast<int32_t>(met.back());
}

bool TRangeValuesList::Meets(const TExcelRange& area) const { return !Meeting(area).empty(); }

int32_t TRangeValuesList::RecordCount() const
{
    const size_t per = static_cast<size_t>(options_.RangesPerRecord);
    // Rounds up: at 432 per record, 432 ranges need one record and 433 need two. An empty list
    // still takes one, with a count of 0.
    return std::max<int32_t>(1, static_cast<int32_t>((ranges_.size() + per - 1) / per));
}

void TRangeValuesList::SaveRecordRanges(std::vector<uint8_t>& out, int32_t record) const
{
    const size_t per = static_cast<size_t>(options_.RangesPerRecord);
    // A negative record number counts as 0, and one past the end gives a count of 0 with no
    // ranges. Of 500 ranges at 432 per record, record 1 holds the 68 from position 432 on.
    const size_t first = std::min(ranges_.size(), static_cast<size_t>(std::max(record, 0)) * per);
    const size_t last = std::min(ranges_.size(), first + per);
    AppendUInt16(out, static_cast<int32_t>(last - first));
    for (size_t i = first; i < last; ++i) {
        const TExcelRange& r = ranges_[i];
        AppendUInt16(out, std::clamp(r.FirstRow, 0, 0xFFFF));
        AppendUInt16(out, std::clamp(r.LastRow, 0, 0xFFFF));
        AppendUInt16(out, std::clamp(r.FirstCol, 0, 0xFF));
        AppendUInt16(out, std::clamp(r.LastCol, 0, 0xFF));
    }
}

} // namespace zv
