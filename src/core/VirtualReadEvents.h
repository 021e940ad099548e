#pragma once
// Event arguments of virtual reading: a load that hands every cell to the
// caller's event instead of storing it.
#include <cstdint>
#include <string>
#include <vector>

#include "core/CellValue.h"
#include "core/ZuraVezObject.h"

namespace zv {

// One cell as read: sheet, row and column 1-based, its value and XF.
struct TVirtualCellValue {
    int32_t Sheet = 0;
    int32_t Row = 0;
    int32_t Col = 0;
    TCellValue Value;
    int32_t XF = 0;

    static TVirtualCellValue Create(int32_t sheet, int32_t row, int32_t col, const TCellValue& value, int32_t xf);
    void Clear() { *this = TVirtualCellValue(); }
};

// Reused for every cell of a load; the handler sets Stop to end the reading.
class TVirtualCellReadEventArgs : public EventArgs {
public:
    TVirtualCellReadEventArgs() = default;
    TVirtualCellReadEventArgs(const TVirtualCellValue& cell, std::vector<std::u16string> sheetNames,
                              std::u16string sheetName);

    // Clears Stop; names the sheet when the position moved to another sheet.
    // A position outside the names gives an empty name.
    void SetCell(int32_t sheet, int32_t row, int32_t col, int32_t xf, const TCellValue& value, int32_t sheetPosition);
    void SetSheetNames(std::vector<std::u16string> names) { sheetNames_ = std::move(names); }

    const TVirtualCellValue& Cell() const { return cell_; }
    const std::u16string& SheetName() const { return sheetName_; }
    // The handler names the sheet to read next (empty: stop after this one).
    void SetSheetName(std::u16string name) { sheetName_ = std::move(name); }
    const std::vector<std::u16string>& SheetNames() const { return sheetNames_; }

    bool Stop = false;

private:
    TVirtualCellValue cell_;
    std::u16string sheetName_;
    std::vector<std::u16string> sheetNames_;
};

// Before reading: the handler may pick the sheet to read; an empty name reads
// every sheet.
class TVirtualCellStartReadingEventArgs : public EventArgs {
public:
    // The workbook's sheet names in tab order; the first is read by default.
    explicit TVirtualCellStartReadingEventArgs(std::vector<std::u16string> sheetNames);

    const std::vector<std::u16string>& SheetNames() const { return sheetNames_; }
    std::u16string SheetToRead;

private:
    std::vector<std::u16string> sheetNames_;
};

class TVirtualCellEndReadingEventArgs : public EventArgs {};

} // namespace zv
