/*
 * Builds addresses and defines the null one, which has no workbook, no book name and -1 for each
 * coordinate.
 */
#include "core/Address.h"

namespace zv {

TAddress TAddress::Create(const IReferenceWorkbook* workbook, int32_t sheet, int32_t row, int32_t col)
{
    return TAddress{workbook, {}, sheet, row, col};
}

TAddress TAddress::CreateExternal(const IReferenceWorkbook* workbook, std::u16string bookName,
                                  int32_t sheet, int32_t row, int32_t col)
{
    return TAddress{workbook, std::move(bookName), sheet, row, col};
}

TAddress TAddress::CreateNull() { return TAddress{nullptr, {}, -1, -1, -1}; }

bool TAddress::IsNull() const
{
    // A default-constructed address is not null, since its coordinates are 0 rather than negative.
    return Workbook == nullptr && BookName.empty() && Sheet < 0 && Row < 0 && Col < 0;
}

} // namespace zv
