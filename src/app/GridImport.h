#pragma once
// The seam between the window and the workbook import: the window asks for one
// sheet of a workbook in its grid and knows nothing of the engine behind it.
#include <string>

namespace zv {
class TCellGrid;
}

namespace vf {

class IGridImport {
public:
    virtual ~IGridImport() = default;
    // Copies the sheet named sheetName (empty: the workbook's active sheet) of
    // the workbook at fileName into the grid, sheet cell A1 in grid cell
    // (column 0, row 0); the grid's column and row counts become the sheet's
    // used size, each cell's text the value as the sheet displays it. Raises
    // (an EZuraVezException or another zv::Exception) when the workbook cannot
    // be read.
    virtual void Import(zv::TCellGrid& grid, const std::u16string& fileName, const std::u16string& sheetName) = 0;
    // The password that opens the encrypted workbooks of the next imports
    // (empty: none given; the default password is tried all the same).
    virtual void SetOpenPassword(const std::u16string& password) { (void)password; }
};

} // namespace vf
