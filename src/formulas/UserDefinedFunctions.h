#pragma once
// Functions outside the worksheet function table, kept by name so that a
// formula can call them: add-in functions (stored as external names) and
// functions defined in the workbook (stored as defined names). Three lists
// are asked in turn: the engine's own add-in implementations, the workbook
// object's list, and the process-wide list of functions an application
// registered (guarded by a lock).
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/FormulaValue.h"
#include "core/StringComparer.h"

namespace zv {

// This engine never calculates: what needs it raises this plain
// exception, and the results stored in the file stand.
[[noreturn]] void RaiseDoesNotCalculate();

class TUserDefinedFunction {
public:
    explicit TUserDefinedFunction(std::u16string name) : Name(name), InternalName(std::move(name)) {}
    TUserDefinedFunction(std::u16string name, std::u16string internalName)
        : Name(std::move(name)), InternalName(std::move(internalName)) {}
    virtual ~TUserDefinedFunction() = default;
    // The function's value for the arguments. The engine calculates
    // nothing itself: a function that does not say raises as Recalc does.
    virtual TFormulaValue Evaluate(const std::vector<TFormulaValue>& arguments) const;

    const std::u16string Name;          // as written in formula text
    const std::u16string InternalName;  // as stored in files
};

class TUserDefinedFunctionContainer {
public:
    // location 1: defined in the workbook; 0: an add-in function.
    TUserDefinedFunctionContainer(int32_t location, std::unique_ptr<TUserDefinedFunction> function)
        : Location(location), Function(std::move(function)) {}
    const int32_t Location;
    const std::unique_ptr<TUserDefinedFunction> Function;
};

class TCustomFormulaList {
public:
    // A key already there: "Duplicated key in uDictionary".
    void Add(std::unique_ptr<TUserDefinedFunctionContainer> container);
    const TUserDefinedFunctionContainer* GetByInternalName(std::u16string_view internalName) const;
    // By name; a function with a distinct name is not found under its internal name.
    const TUserDefinedFunctionContainer* FindByName(std::u16string_view name) const;
    void Clear();
    bool Remove(std::u16string_view internalName);
    // Remove and Clear that hand the containers over instead of freeing them.
    std::unique_ptr<TUserDefinedFunctionContainer> Take(std::u16string_view internalName);
    std::vector<std::unique_ptr<TUserDefinedFunctionContainer>> TakeAll();

private:
    using TMap = std::unordered_map<std::u16string, const TUserDefinedFunctionContainer*, TIgnoreCaseHash,
                                    TIgnoreCaseEqual>;
    std::unordered_map<std::u16string, std::unique_ptr<TUserDefinedFunctionContainer>, TIgnoreCaseHash,
                       TIgnoreCaseEqual>
        byInternalName_;
    TMap byName_;
};

// The three lists in order; workbookList may be nil.
const TUserDefinedFunctionContainer* FindUserDefinedFunction(const TCustomFormulaList* workbookList,
                                                             std::u16string_view name);
// The same lists asked by internal name (for writing a stored call as text).
const TUserDefinedFunctionContainer* FindUserDefinedFunctionByInternalName(const TCustomFormulaList* workbookList,
                                                                           std::u16string_view internalName);
// scope 0: the process-wide list (under its lock); 1: workbookList.
void AddUserDefinedFunction(int32_t scope, TCustomFormulaList* workbookList, int32_t location,
                            std::unique_ptr<TUserDefinedFunction> function);
// Empties the process-wide list (for tests and shutdown). A container found
// in it before stays valid: removed ones are kept until the process ends,
// as another thread may still hold what a find answered.
void ClearRegisteredUserDefinedFunctions();
// Removes a function of the process-wide list; whether it was there.
bool RemoveRegisteredUserDefinedFunction(std::u16string_view internalName);

} // namespace zv
