#pragma once
// A multi-sheet grid host: a list of named sheets sharing one visible grid, as
// the component pack's workbook control shows them. Each sheet keeps its own
// grid; the host's grid is the active sheet's.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/CellGrid.h"

namespace zv {

class TGridWorkbook {
public:
    TGridWorkbook();

    int32_t SheetCount() const { return static_cast<int32_t>(sheets_.size()); }
    // Created with one unnamed sheet. Appends a sheet with an empty grid.
    void AddSheet(std::u16string name);
    const std::u16string& SheetName(int32_t index) const;
    void SetSheetName(int32_t index, std::u16string name);
    // Removes every sheet; the host then shows an empty grid of its own.
    void ClearSheets();

    int32_t ActiveSheet() const { return active_; }
    // Outside 0..SheetCount - 1: EArgumentOutOfRangeException.
    void SetActiveSheet(int32_t index);

    TCellGrid& Grid() { return sheets_.empty() ? blank_ : *sheets_[static_cast<size_t>(active_)].Grid; }
    TCellGrid& SheetGrid(int32_t index);

private:
    struct TSheetEntry {
        std::u16string Name;
        std::unique_ptr<TCellGrid> Grid;
    };
    std::vector<TSheetEntry> sheets_;
    int32_t active_ = 0;
    TCellGrid blank_;
};

} // namespace zv
