#pragma once
// Reads the chart parts of an Open XML sheet: those the graphic frames name
// that the drawing loader kept with the sheet (worksheet or chart sheet). The
// charts are kept with the sheet's records (TSheet::ChartDef) as
// TXlsxChartRecord, in drawing order. A chart part that does not read keeps
// its place with its error; it never stops the workbook's load.
#include <cstdint>
#include <string>

namespace zv {

class TPackageReader;
class TSheet;
class TWorkbook;

// sheetIndex: 1-based. Runs after the sheet's drawing was loaded. A chart
// formula that does not read fails the load when raiseOnInvalidFormula is
// set; else it is kept as text and reported.
void ReadXlsxSheetCharts(TPackageReader& package, TWorkbook& workbook, TSheet& sheet, int32_t sheetIndex,
                         const std::u16string& fileName, bool raiseOnInvalidFormula = false);

// Once every sheet is read: the chart formulas with structured references
// are read again from their text, so that tables of sheets read after the
// chart are found.
void ResolveXlsxChartTables(TWorkbook& workbook);

} // namespace zv
