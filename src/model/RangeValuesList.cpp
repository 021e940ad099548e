#include "model/RangeValuesList.h"

#include <algorithm>

#include "core/ByteReader.h"
#include "core/ZuraVezException.h"
#include "platform/Exception.h"

namespace zv {

namespace {

constexpr size_t RangeBytes = 8;

// Spans a and b (first, last) touch or overlap.
bool Touch(int32_t firstA, int32_t lastA, int32_t firstB, int32_t lastB)
{
    return int64_t{lastA} + 1 >= firstB && int64_t{lastB} + 1 >= firstA;
}

void Put16(std::vector<uint8_t>& out, int32_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

} // namespace

TRangeValuesList::TRangeValuesList(TRangeValuesOptions options) : options_(options)
{
    if (options_.RangesPerRecord < 1)
        options_.RangesPerRecord = 1;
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
    for (size_t i = 0; i < count; ++i)
        ranges_.push_back(TExcelRange::ReadBiff8(reader, options_.Biff8Limits));
}

void TRangeValuesList::AddMerged(const TExcelRange& range)
{
    if (!options_.MergeOnAdd) {
        Add(range);
        return;
    }
    for (size_t i = ranges_.size(); i-- > 0;) {
        TExcelRange& r = ranges_[i];
        if (r.FirstCol == range.FirstCol && r.LastCol == range.LastCol) {
            if (!Touch(r.FirstRow, r.LastRow, range.FirstRow, range.LastRow))
                continue;
            r.FirstRow = std::min(r.FirstRow, range.FirstRow);
            r.LastRow = std::max(r.LastRow, range.LastRow);
            return;
        }
        if (r.FirstRow == range.FirstRow && r.LastRow == range.LastRow &&
            Touch(r.FirstCol, r.LastCol, range.FirstCol, range.LastCol)) {
            r.FirstCol = std::min(r.FirstCol, range.FirstCol);
            r.LastCol = std::max(r.LastCol, range.LastCol);
            return;
        }
    }
    Add(range);
}

void TRangeValuesList::AddFromList(const TRangeValuesList* other)
{
    if (!other)
        return;
    if (other == this)
        RaiseXlsAdapterError(XlsErr::InternalError);
    ranges_.insert(ranges_.end(), other->ranges_.begin(), other->ranges_.end());
}

bool TRangeValuesList::RemoveArea(const TExcelRange& area)
{
    bool changed = false;
    // The pieces go behind the ranges kept, in the order they are cut
    // (ranges visited from the last); the kept ones close up in one pass.
    std::vector<TExcelRange> pieces;
    const auto appendPiece = [&](TExcelRange piece) {
        if (options_.KeepSingleCells || !piece.IsOneCell())
            pieces.push_back(piece);
    };
    std::vector<bool> cut;
    for (size_t i = ranges_.size(); i-- > 0;) {
        TExcelRange r = ranges_[i];
        if (!r.Intersects(area.FirstRow, area.FirstCol, area.LastRow, area.LastCol))
            continue;
        if (!changed)
            cut.assign(ranges_.size(), false);
        changed = true;
        cut[i] = true;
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
    if (!changed)
        return false;
    size_t kept = 0;
    for (size_t i = 0; i < ranges_.size(); ++i)
        if (!cut[i])
            ranges_[kept++] = ranges_[i];
    ranges_.resize(kept);
    ranges_.insert(ranges_.end(), pieces.begin(), pieces.end());
    return true;
}

std::vector<TXlsCellRange> TRangeValuesList::ToCellRanges(bool oneBased) const
{
    const int32_t add = oneBased ? 1 : 0;
    std::vector<TXlsCellRange> result;
    result.reserve(ranges_.size());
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
        if (r.FirstCol < col || r.FirstRow < row) {
            row = r.FirstRow;
            col = r.FirstCol;
        }
    }
    return true;
}

bool TRangeValuesList::HasCell(int32_t row, int32_t col) const
{
    return std::any_of(ranges_.begin(), ranges_.end(), [&](const TExcelRange& r) { return r.HasCell(row, col); });
}

int32_t TRangeValuesList::RecordCount() const
{
    const size_t per = static_cast<size_t>(options_.RangesPerRecord);
    return std::max<int32_t>(1, static_cast<int32_t>((ranges_.size() + per - 1) / per));
}

void TRangeValuesList::SaveRecordRanges(std::vector<uint8_t>& out, int32_t record) const
{
    const size_t per = static_cast<size_t>(options_.RangesPerRecord);
    const size_t first = std::min(ranges_.size(), static_cast<size_t>(std::max(record, 0)) * per);
    const size_t last = std::min(ranges_.size(), first + per);
    Put16(out, static_cast<int32_t>(last - first));
    for (size_t i = first; i < last; ++i) {
        const TExcelRange& r = ranges_[i];
        Put16(out, std::clamp(r.FirstRow, 0, 0xFFFF));
        Put16(out, std::clamp(r.LastRow, 0, 0xFFFF));
        Put16(out, std::clamp(r.FirstCol, 0, 0xFF));
        Put16(out, std::clamp(r.LastCol, 0, 0xFF));
    }
}

} // namespace zv
