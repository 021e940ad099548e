#pragma once
// What references and formula values need of a workbook object: sheet names by
// index and back, and the workbooks linked to it. The workbook object implements it;
// values only point at it and never own it.
#include <cstdint>
#include <string>
#include <string_view>

namespace zv {

class IReferenceWorkbook {
public:
    // 1-based sheet index; an index outside the sheets raises the workbook's error.
    virtual std::u16string GetSheetName(int32_t sheetIndex) const = 0;
    // 1-based index of the sheet with that name, ignoring case; -1 when absent,
    // or ZvErr 9 when raiseWhenMissing is set.
    virtual int32_t FindSheetIndex(std::u16string_view name, bool raiseWhenMissing) const = 0;
    // The workbook linked to this one under that name, or none.
    virtual const IReferenceWorkbook* GetLinkedWorkbook(std::u16string_view bookName) const = 0;

protected:
    ~IReferenceWorkbook() = default;
};

} // namespace zv
