#pragma once
// The dump section of a sheet's form controls and embedded objects.
#include <cstdint>
#include <string>

namespace zv {
class TExcelFile;
}

namespace vf {

// control<TAB>sheet<TAB>object index<TAB>kind<TAB>name<TAB>anchor cells
// <TAB>linked cell<TAB>input range<TAB>state<TAB>macro<TAB>details: the
// state as the spreadsheet shows it (through the linked cell): checked,
// unchecked or mixed; on or off; the selected item; the value; details are
// the stored settings as name=value pairs.
void DumpControls(zv::TExcelFile& wb, int32_t sheet, std::string& out);

} // namespace vf
