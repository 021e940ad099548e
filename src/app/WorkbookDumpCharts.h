#pragma once
// The wbdump section of charts.
#include <cstdint>
#include <string>

namespace zv {
class TExcelFile;
}

namespace vf {

// chart<TAB>sheet<TAB>number<TAB>sheet|embedded<TAB>anchor cells<TAB>kind
// <TAB>series count<TAB>error, and per series
// chartseries<TAB>sheet<TAB>chart number<TAB>series number<TAB>name
// <TAB>categories<TAB>values<TAB>bubble sizes.
void DumpCharts(zv::TExcelFile& wb, int32_t sheet, std::string& out);

} // namespace vf
