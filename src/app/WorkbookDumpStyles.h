#pragma once
// The dump section of the workbook's palette and theme.
#include <string>

namespace zv {
class TExcelFile;
}

namespace vf {

// palette<TAB><TAB>index (1..56)<TAB>RRGGBB for every entry that differs from
// the default palette; then, for a theme the file holds,
// themecolor<TAB><TAB>name<TAB>RRGGBB for the 12 scheme colours (in the
// order of the theme indexes cells use: lt1, dk1, lt2, dk2, accents, links) and
// themefont<TAB><TAB>major|minor<TAB>Latin typeface.
void DumpPaletteAndTheme(zv::TExcelFile& wb, std::string& out);

} // namespace vf
