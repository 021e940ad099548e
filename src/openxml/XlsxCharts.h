#pragma once
// Finds the charts of an Open XML sheet and reads their parts: the sheet's
// drawing parts (worksheet or chart sheet, by relationship), each graphic
// frame's c:chart and the chart part its relationship names. The charts are
// kept with the sheet's records (TSheet::ChartDef) as TXlsxChartRecord, in
// drawing order. A chart part that does not read keeps its place with its
// error; it never stops the workbook's load.
#include <cstdint>
#include <string>

namespace zv {

class TOpenXmlNamespaces;
class TPackageReader;
class TSheet;
class TWorkbook;

// sheetPart: the sheet's part name; sheetIndex: 1-based.
void ReadXlsxSheetCharts(TPackageReader& package, const TOpenXmlNamespaces& namespaces, const std::u16string& sheetPart,
                         TWorkbook& workbook, TSheet& sheet, int32_t sheetIndex, const std::u16string& fileName);

} // namespace zv
