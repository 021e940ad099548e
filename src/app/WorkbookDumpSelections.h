#pragma once
// The dump section of a sheet's selection: per pane the active cell and the
// selected ranges, as the SELECTION records or sheetView/selection elements
// give them.
#include <cstdint>
#include <string>

namespace zv {
class TExcelFile;
}

namespace vf {

// selection<TAB>sheet<TAB>pane (0 bottom right .. 3 top left)<TAB>active
// cell<TAB>active range index<TAB>the ranges separated by spaces, one line
// per pane that has a selection, panes in order.
void DumpSelections(zv::TExcelFile& wb, int32_t sheet, std::string& out);

} // namespace vf
