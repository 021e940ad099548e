#pragma once
// Reads the chart parts of an Open XML sheet: those the graphic frames name
// that the drawing loader kept with the sheet (worksheet or chart sheet). The
// charts are kept with the sheet's records (TSheet::ChartDef) as
// TXlsxChartRecord, in drawing order. A chart part that does not read keeps
// its place with its error; it never stops the workbook's load.
#include <cstdint>
#include <map>
#include <string>

#include "core/SharedBytes.h"

namespace zv {

class TPackageReader;
class TSheet;
class TWorkbook;

// The picture parts the charts of a workbook have read, by part name: a
// part that many charts show is read once (each reading spent the package's
// inflate budget again) and its bytes shared.
struct TXlsxChartPartRead {
    TSharedBytes Bytes;
    // Why the part did not read.
    std::u16string Error;
};
using TXlsxChartPictureParts = std::map<std::u16string, TXlsxChartPartRead>;

// sheetIndex: 1-based. Runs after the sheet's drawing was loaded. A chart
// formula that does not read fails the load when raiseOnInvalidFormula is
// set; else it is kept as text and reported.
void ReadXlsxSheetCharts(TPackageReader& package, TWorkbook& workbook, TSheet& sheet, int32_t sheetIndex,
                         const std::u16string& fileName, bool raiseOnInvalidFormula = false,
                         TXlsxChartPictureParts* pictureParts = nullptr);

// Once every sheet is read: the chart formulas with structured references
// are read again from their text, so that tables of sheets read after the
// chart are found.
void ResolveXlsxChartTables(TWorkbook& workbook);

} // namespace zv
