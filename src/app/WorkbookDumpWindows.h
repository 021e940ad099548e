#pragma once
// The dump sections of the window records as the file stores them: the book
// windows and the code page of the workbook, the view records of a sheet.
#include <string>

namespace zv {
class TExcelFile;
}

namespace vf {

// window1<TAB><TAB>number (1-based)<TAB>x<TAB>y<TAB>width<TAB>height
// <TAB>options (hex)<TAB>active sheet<TAB>first tab<TAB>selected tabs<TAB>tab
// ratio, one line per book window; codepage<TAB><TAB>code page<TAB>user
// interface country<TAB>system country when the file has CODEPAGE or
// COUNTRY (a field is empty without its record); then, for every sheet (also
// with --sheet: making a sheet active selects it, so these lines are written
// before any is),
// window<TAB>sheet<TAB>WINDOW2 options (hex, as stored)<TAB>top row<TAB>left
// column (0-based)<TAB>gridline colour index or "auto"<TAB>page break preview
// zoom<TAB>normal zoom<TAB>SCL as numerator/denominator<TAB>PLV as
// zoom/flags<TAB>PANE as x,y,top row,left column,active pane; a record the
// sheet lacks gives an empty field.
void DumpBookWindows(zv::TExcelFile& wb, std::string& out);

} // namespace vf
