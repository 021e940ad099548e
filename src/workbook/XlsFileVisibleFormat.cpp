// The format a viewer shows for a cell: what a table's style lays under the
// cell's own format, and the conditional formats laid over it.
#include "core/ZvFormat.h"
#include "platform/DateTime.h"
#include "workbook/ConditionalFormatLooks.h"
#include "workbook/XlsFile.h"

namespace zv {

TZvFormat TXlsFile::GetCellVisibleFormat(const TZvFormat& base, int32_t row, int32_t col, bool applyTables,
                                         std::optional<TDrawingConditionalFormat>* drawing) const
{
    CheckOpen();
    CheckRow(row);
    CheckCol(col);
    TZvFormat format = base;
    if (applyTables) {
        const TZvFormat table = GetCellTableFormat(activeSheetIndex_, row, col, base);
        if (table.IsSet())
            format = table;
    }
    // Time periods count from the local date; a caller that wants another
    // asks an evaluator of its own.
    TDrawingConditionalFormat drawn;
    const bool anyDrawn = TConditionalFormatEvaluator(*this, Today()).Apply(row, col, format, &drawn);
    if (drawing)
        *drawing = anyDrawn ? std::optional<TDrawingConditionalFormat>(drawn) : std::nullopt;
    return format;
}

} // namespace zv
