#pragma once
// The dump sections of a sheet's tables and pivot tables.
#include <cstdint>
#include <string>

namespace zv {
class TExcelFile;
}

namespace vf {

// table<TAB>sheet<TAB>name<TAB>range<TAB>header rows<TAB>totals rows<TAB>style
// <TAB>style flags (first column, last column, row stripes, column stripes as
// 0/1)<TAB>autofilter range; then per column tablecolumn<TAB>sheet<TAB>table
// <TAB>position<TAB>id<TAB>name<TAB>totals function<TAB>totals label
// <TAB>calculated formula<TAB>totals formula.
void DumpTables(zv::TExcelFile& wb, int32_t sheet, std::string& out);
// pivot<TAB>sheet<TAB>name<TAB>location<TAB>cache id<TAB>source type
// <TAB>source sheet<TAB>source range or name.
void DumpPivotTables(zv::TExcelFile& wb, int32_t sheet, std::string& out);

} // namespace vf
