#pragma once
// The dump section of what conditional formats do to a sheet's cells.
#include <cstdint>
#include <string>

namespace zv {
class TExcelFile;
}

namespace vf {

// cflook<TAB>sheet<TAB>cell<TAB>fill<TAB>font<TAB>bar<TAB>icon: each stored
// cell inside a conditional format's ranges that a rule changes, row by row:
// the fill colour and font colour the rules give it (ARGB, "-" when they
// leave it), the data bar's extent from-to as fractions of the cell and its
// fill colour, and the icon as set name and index (0 the lowest). Time
// periods count from the local date.
void DumpConditionalLooks(zv::TExcelFile& wb, int32_t sheet, std::string& out);
// The same with time periods counted from today (a date-time number).
void DumpConditionalLooksAt(zv::TExcelFile& wb, int32_t sheet, double today, std::string& out);

} // namespace vf
