/*
 * Builds, parses and shifts cell rectangles. Shifting returns a new range that keeps the Set flag,
 * and its arithmetic goes through Add, which computes in 64 bits and then wraps to 32.
 */
#include "core/XlsCellRange.h"

#include "core/CellAddress.h"
#include "core/RangeReference.h"
#include "core/SheetLimits.h"
#include "core/ZuraVezException.h"
#include "core/StrUtils.h"

#include <algorithm>
#include <climits>

namespace zv {

namespace {

// Coordinates from a file may sit at the ends of the integer range; wrap instead of overflowing.
int32_t Add(int64_t a, int64_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a + b)); }

} // namespace

TXlsCellRange TXlsCellRange::Create(int32_t top, int32_t left, int32_t bottom, int32_t right)
{
    // The fields are declared left, top, right, bottom, while the parameters run top, left,
    // bottom, right; the swap here is needed.
    return TXlsCellRange{true, left, top, right, bottom};
}

TXlsCellRange TXlsCellRange::CreateZero() { return TXlsCellRange{true, 0, 0, 0, 0}; }

// Equality compares the coordinates too, so this does not equal a default-constructed range, which
// is also unset but holds zeros.
TXlsCellRange TXlsCellRange::CreateNull() { return TXlsCellRange{false, -1, -1, -1, -1}; }

TXlsCellRange TXlsCellRange::FullSheet() { return Create(1, 1, MaxRow() + 1, MaxColumn() + 1); }

TXlsCellRange TXlsCellRange::Parse(std::u16string_view text)
{
    if (text.empty())
        RaiseZuraVezError(ZvErr::InvalidRange, {u""});
    const std::u16string_view trimmed = StrTrimView(text);
    const TRangeReference ref = ParseRangeRefOrRaise(nullptr, trimmed, -1);
    // A sheet of -1 means the text named none; anything else is refused, because this type has no
    // place for a sheet.
    if (ref.FirstSheet != -1 || ref.LastSheet != -1)
        RaiseZuraVezError(ZvErr::InvalidRange, {text});
    return Create(ref.FirstRow, ref.FirstCol, ref.LastRow, ref.LastCol);
}

TXlsCellRange TXlsCellRange::OffsetTo(int32_t newTop, int32_t newLeft) const
{
    // Keeps the size by adding the old extent to the new corner. Rows 2..5 and columns 2..4 moved
    // to top 10, left 1 become rows 10..13 and columns 1..3.
    return TXlsCellRange{Set, newLeft, newTop, Add(newLeft, int64_t{Right} - Left),
                         Add(newTop, int64_t{Bottom} - Top)};
}

TXlsCellRange TXlsCellRange::OffsetForMode(int32_t newTop, int32_t newLeft, int32_t mode) const
{
    return OffsetTo(mode == 3 ? 0 : newTop, mode == 2 ? 0 : newLeft);
}

TXlsCellRange TXlsCellRange::Dec() const
{
    return TXlsCellRange{Set, Add(Left, -1), Add(Top, -1), Add(Right, -1), Add(Bottom, -1)};
}

TXlsCellRange TXlsCellRange::Inc() const
{
    return TXlsCellRange{Set, Add(Left, 1), Add(Top, 1), Add(Right, 1), Add(Bottom, 1)};
}

size_t TXlsCellRange::GetHashCode() const
{
    size_t h = Set ? 1 : 0;
    for (int32_t v : {Left, Top, Right, Bottom})
        h = h * 31 + static_cast<uint32_t>(v);
    return h;
}

TCellAddress TopLeftOfRanges(std::span<const TXlsCellRange> ranges, bool oneBased)
{
    const int32_t offset = oneBased ? 1 : 0;
    if (ranges.empty())
        return TCellAddress::Create(offset, offset);
    // Top and left are minimised separately, so the corner may belong to no single range: tops 5
    // and 2 with lefts 2 and 4 give row 2, column 2, or 3 and 3 when oneBased.
    int32_t top = INT32_MAX;
    int32_t left = INT32_MAX;
    for (const TXlsCellRange& r : ranges) {
        top = std::min(top, r.Top);
        left = std::min(left, r.Left);
    }
    return TCellAddress::Create(Add(top, offset), Add(left, offset));
}

} // namespace zv
