#pragma once
// The worksheet function table: one row per function number (the BIFF8
// function index, and the program's own numbers from 480 up for functions
// newer than BIFF8), found by number or by name, plus the macro-command
// table at 0x8000 + index. Built once; only the "Unknown" rows for numbers
// the table lacks are added later, under a lock.
#include <cstdint>
#include <string>
#include <string_view>

namespace zv {

class TCellFunctionData {
public:
    TCellFunctionData(int32_t id, std::u16string name, int32_t minArgCount, int32_t maxArgCount, bool notVolatile,
                      int32_t returnClass, std::u16string paramClasses, bool keepsArrayArguments = false,
                      bool future = false, bool openXmlPrefix = false)
        : Id(id), Name(std::move(name)), MinArgCount(minArgCount), MaxArgCount(maxArgCount), Volatile(!notVolatile),
          ReturnClass(returnClass), ParamClasses(std::move(paramClasses)), KeepsArrayArguments(keepsArrayArguments),
          Future(future), OpenXmlPrefix(openXmlPrefix) {}

    // 0 value, 1 reference, 2 array; a group in parentheses repeats. An
    // unknown class letter: ZvErr 0.
    int32_t GetParamClass(int32_t index) const;
    // Capped at 30 under the Excel 97 limits.
    int32_t GetMaxArgCount() const;
    // "_xlfn." + name for a future function, else empty.
    std::u16string GetFuturePrefixedName() const;

    const int32_t Id;
    const std::u16string Name;
    const int32_t MinArgCount;
    const int32_t MaxArgCount;  // 255: open-ended
    const bool Volatile;
    const int32_t ReturnClass;  // 0 value, 1 reference, 2 array
    const std::u16string ParamClasses;
    const bool KeepsArrayArguments;
    const bool Future;         // stored in BIFF8 files as an "_xlfn." add-in call
    const bool OpenXmlPrefix;  // Open XML text also carries "_xlfn."
};

constexpr int32_t FunctionIdSlots = 624;
constexpr int32_t MacroFunctionSlots = 809;
constexpr int32_t MacroFunctionBit = 0x8000;
constexpr int32_t UserDefinedFunctionId = 255;
constexpr int32_t SumFunctionId = 4;
constexpr int32_t SubtotalFunctionId = 344;
constexpr int32_t AggregateFunctionId = 515;

// The worksheet row with exactly that name (case-sensitive), or nil.
const TCellFunctionData* FindFunctionDataByName(std::u16string_view name);
// Bit 0x8000 selects the macro-command table.
bool TryGetFunctionData(int32_t id, const TCellFunctionData*& data);
bool TryGetMacroFunctionData(int32_t index, const TCellFunctionData*& data);
// Unknown ids: ZvErr 5 naming "Function id" and the range 0 - 623.
const TCellFunctionData& GetFunctionData(int32_t id);
// The row for a number the table lacks: "Unknown" + the number, 0 to 255
// value arguments; one row per number for the whole process.
const TCellFunctionData& GetFunctionDataById(int32_t id);

// Counts of the tables as built (for checks of the generated data).
int32_t WorksheetFunctionCount();
int32_t MacroFunctionCount();

} // namespace zv
