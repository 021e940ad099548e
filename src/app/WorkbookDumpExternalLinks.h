#pragma once
// The dump lines of what a workbook keeps of its linked books besides their
// paths and sheets: the names it uses of them and their cached cells.
#include <string>

namespace zv {
class TExcelFile;
}

namespace vf {

// extname<TAB><TAB>link<TAB>name, then extcell<TAB><TAB>link<TAB>sheet
// <TAB>A1<TAB>kind (n, s, b, e)<TAB>value, cells by sheet, row and column;
// links numbered as in the extlink lines.
void DumpExternalLinkContents(zv::TExcelFile& wb, std::string& out);

} // namespace vf
