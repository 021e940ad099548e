#pragma once
// The dump section of a sheet's print options as its SETUP record (or the
// pageSetup element of a package) stores them.
#include <cstdint>
#include <string>

namespace zv {
class TExcelFile;
}

namespace vf {

// printoptions<TAB>sheet<TAB>printer data valid (1/0)<TAB>page order
// (downthenover, overthendown)<TAB>black and white<TAB>draft<TAB>comments
// (none, asdisplayed, atend)<TAB>errors (displayed, blank, dash, na)<TAB>copies
// <TAB>horizontal dpi<TAB>vertical dpi; the last three are empty while the
// printer data are not valid (the file then holds none).
void DumpPrintOptions(zv::TExcelFile& wb, int32_t sheet, std::string& out);

} // namespace vf
