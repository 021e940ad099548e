#pragma once
// The dump section of the pivot-table and query-table records a binary
// workbook keeps as read.
#include <string>

namespace zv {
class TExcelFile;
}

namespace vf {

// pivotrecords<TAB>sheet (empty for the workbook)<TAB>list<TAB>record id in
// hex<TAB>body bytes with the CONTINUE bodies, one line per record in file
// order: the workbook's pivot caches (`pivotcache`), then per sheet its
// pivot list (`pivot`), its query tables (`querytable`) and a chart sheet's
// pivot-chart records (`pivotchart`).
void DumpPivotRecords(zv::TExcelFile& wb, std::string& out);

} // namespace vf
