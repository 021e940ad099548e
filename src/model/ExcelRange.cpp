#include "model/ExcelRange.h"

#include "core/ByteReader.h"
#include "core/SheetLimits.h"

namespace zv {

TExcelRange TExcelRange::ExcelRangeFromCellRange(const TXlsCellRange& range)
{
    return TExcelRange(range.Top - 1, range.Bottom - 1, range.Left - 1, range.Right - 1);
}

TExcelRange TExcelRange::ReadBiff8(TByteReader& reader, bool widen)
{
    TExcelRange r;
    r.FirstRow = reader.ReadU16();
    r.LastRow = reader.ReadU16();
    r.FirstCol = reader.ReadU16();
    r.LastCol = reader.ReadU16();
    if (widen) {
        // A range that starts on the last BIFF8 row or column is a range there,
        // not one to the end of a larger sheet.
        if (r.LastRow == 0xFFFF && r.FirstRow != 0xFFFF)
            r.LastRow = MaxRow();
        if (r.LastCol == 0xFF && r.FirstCol != 0xFF)
            r.LastCol = MaxColumn();
    }
    return r;
}

void TExcelRange::Offset(int32_t rowDelta, int32_t colDelta)
{
    FirstRow += rowDelta;
    LastRow += rowDelta;
    FirstCol += colDelta;
    LastCol += colDelta;
}

} // namespace zv
