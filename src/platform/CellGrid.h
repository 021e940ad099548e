#pragma once
// The string grid that receives an imported sheet and from which the window
// reads the cell texts back. In memory only; cells are addressed by column,
// then row, both 0-based, as in the class library's grids.
#include <cstdint>
#include <string>
#include <vector>

namespace zv {

class TCellGrid {
public:
    // The window's grid starts with 5 columns and 5 rows, one fixed each.
    TCellGrid(int32_t colCount = 5, int32_t rowCount = 5, int32_t fixedCols = 1, int32_t fixedRows = 1);

    int32_t ColCount() const { return colCount_; }
    int32_t RowCount() const { return rowCount_; }
    // Counts below zero raise ERangeError. Shrinking drops the cells outside;
    // fixed counts shrink with it so that they stay below the count.
    void SetColCount(int32_t count);
    void SetRowCount(int32_t count);

    int32_t FixedCols() const { return fixedCols_; }
    int32_t FixedRows() const { return fixedRows_; }
    // Must be below the column (row) count, else ERangeError.
    void SetFixedCols(int32_t count);
    void SetFixedRows(int32_t count);

    // The text of a cell; a cell outside the grid reads as empty.
    const std::u16string& Cells(int32_t col, int32_t row) const;
    // Raises EArgumentOutOfRangeException for a cell outside the grid.
    void SetCells(int32_t col, int32_t row, std::u16string text);

    // Empties every cell; the counts stay.
    void Clear();

private:
    int32_t colCount_;
    int32_t rowCount_;
    int32_t fixedCols_;
    int32_t fixedRows_;
    // Rows grow only as far as cells are set, so a large count costs nothing.
    std::vector<std::vector<std::u16string>> rows_;
};

} // namespace zv
