#pragma once
// A position as formula evaluation sees it: workbook, sheet, row and column.
#include <cstdint>
#include <string>

namespace zv {

class IReferenceWorkbook;

struct TAddress {
    const IReferenceWorkbook* Workbook = nullptr;  // not owned
    std::u16string BookName;                      // external book; empty for the workbook itself
    int32_t Sheet = 0;                            // 1-based
    int32_t Row = 0;                              // 1-based
    int32_t Col = 0;                              // 1-based

    static TAddress Create(const IReferenceWorkbook* workbook, int32_t sheet, int32_t row, int32_t col);
    static TAddress CreateExternal(const IReferenceWorkbook* workbook, std::u16string bookName,
                                   int32_t sheet, int32_t row, int32_t col);
    static TAddress CreateNull();

    bool IsNull() const;
    bool HasValue() const { return !IsNull(); }

    friend bool operator==(const TAddress&, const TAddress&) = default;
};

} // namespace zv
