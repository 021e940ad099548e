#pragma once
// A rectangle of cells inside the model (0-based, inclusive) as the range
// lists of a sheet keep it: merged cells, hyperlinks, conditional formats.
#include <cstdint>
#include <memory>

#include "core/XlsCellRange.h"

namespace zv {

class TByteReader;

class TExcelRange {
public:
    TExcelRange() = default;
    TExcelRange(int32_t firstRow, int32_t lastRow, int32_t firstCol, int32_t lastCol)
        : FirstRow(firstRow), LastRow(lastRow), FirstCol(firstCol), LastCol(lastCol) {}
    virtual ~TExcelRange() = default;
    TExcelRange(const TExcelRange&) = default;
    TExcelRange& operator=(const TExcelRange&) = default;

    virtual std::unique_ptr<TExcelRange> Clone() const { return std::make_unique<TExcelRange>(*this); }

    // A 1-based cell range made 0-based.
    static TExcelRange ExcelRangeFromCellRange(const TXlsCellRange& range);
    // The 8 bytes of a BIFF8 range: first row, last row, first column, last
    // column (16-bit words). With widen, a last row of 65535 and a last
    // column of 255 stand for the end of the sheet.
    static TExcelRange ReadBiff8(TByteReader& reader, bool widen);

    TXlsCellRange ToCellRange() const { return TXlsCellRange::Create(FirstRow + 1, FirstCol + 1, LastRow + 1, LastCol + 1); }
    void Offset(int32_t rowDelta, int32_t colDelta);

    // A range whose last row or column is before its first holds no cell.
    bool IsEmpty() const { return LastRow < FirstRow || LastCol < FirstCol; }
    bool IsOneCell() const { return FirstRow == LastRow && FirstCol == LastCol; }
    bool HasCell(int32_t row, int32_t col) const
    {
        return row >= FirstRow && row <= LastRow && col >= FirstCol && col <= LastCol;
    }
    bool Intersects(int32_t top, int32_t left, int32_t bottom, int32_t right) const
    {
        return !IsEmpty() && FirstRow <= bottom && LastRow >= top && FirstCol <= right && LastCol >= left;
    }
    bool IsInside(int32_t top, int32_t left, int32_t bottom, int32_t right) const
    {
        return !IsEmpty() && FirstRow >= top && LastRow <= bottom && FirstCol >= left && LastCol <= right;
    }
    bool SameBounds(const TExcelRange& other) const
    {
        return FirstRow == other.FirstRow && LastRow == other.LastRow && FirstCol == other.FirstCol &&
               LastCol == other.LastCol;
    }

    int32_t FirstRow = 0;
    int32_t LastRow = 0;
    int32_t FirstCol = 0;
    int32_t LastCol = 0;
};

} // namespace zv
