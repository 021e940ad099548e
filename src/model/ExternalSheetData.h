#pragma once
// The cell values a workbook keeps of the sheets of a book it links to (the
// CRN records of a binary file, the sheetData of an Open XML external link):
// one TExternalSheetData per sheet position, in a TSheetDataSet whose
// positions stop at 65530, so a damaged sheet number cannot make the set
// grow without bound.
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "core/CellValue.h"

namespace zv {

class TExternalSheetData {
public:
    // By 0-based (row, column).
    using TCells = std::map<std::pair<int32_t, int32_t>, TCellValue>;

    // Replaces what the position held.
    void AddCell(int32_t row, int32_t col, TCellValue value) { cells_[{row, col}] = std::move(value); }
    // Nil when the position holds nothing.
    const TCellValue* Find(int32_t row, int32_t col) const;
    const TCells& Cells() const { return cells_; }

    bool operator==(const TExternalSheetData&) const = default;

private:
    TCells cells_;
};

class TSheetDataSet {
public:
    static constexpr int32_t MaxSheet = 65530;

    // The data of the 0-based sheet position, made when the position held
    // none; nil for a position outside 0..MaxSheet.
    TExternalSheetData* GetSheet(int32_t position);
    // Nil when the position holds no data.
    const TExternalSheetData* FindSheet(int32_t position) const;
    // The value at a 0-based sheet, row and column; empty when none is kept.
    TCellValue GetValue(int32_t sheet, int32_t row, int32_t col) const;
    // Stores a value; false (and nothing stored) for a sheet outside
    // 0..MaxSheet.
    bool SetValue(int32_t sheet, int32_t row, int32_t col, TCellValue value);
    // Values kept over all positions.
    size_t CellCount() const;
    // Positions up to the last that holds data (holes included).
    int32_t Count() const { return static_cast<int32_t>(sheets_.size()); }
    bool Empty() const { return sheets_.empty(); }

    bool operator==(const TSheetDataSet&) const = default;

private:
    std::vector<std::optional<TExternalSheetData>> sheets_;
};

} // namespace zv
