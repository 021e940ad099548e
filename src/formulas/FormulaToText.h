#pragma once
// Token lists back to formula text: one forward pass over the tokens with a
// stack of partial texts. Parentheses appear only where the list has a
// parenthesis token. The text never depends on the user's locale.
#include <cstdint>
#include <string>

#include "formulas/ParsedTokenList.h"

namespace zv {

class TArrayRecord;
class ITableCellText;
class TCustomFormulaList;
class TTableRecord;

// What the cells of the sheet tell about array formulas and data tables.
class IFormulaCellList {
public:
    virtual ~IFormulaCellList() = default;
    // The ARRAY record of the formula at (row, col), the array's top-left
    // cell, or nil.
    virtual const TArrayRecord* FindArrayRecord(int32_t row, int32_t col) const = 0;
    // The data table of the formula at (row, col), or nil.
    virtual const TTableRecord* GetTableRecord(int32_t row, int32_t col) const = 0;
};

// What the workbook tells about sheets, names and external books.
class IFormulaGlobals {
public:
    virtual ~IFormulaGlobals() = default;
    // Sheet prefix of an EXTERNSHEET entry, with its "!"; an index outside
    // the list: XlsErr 31 (the storage form gives "#N/A" instead).
    virtual std::u16string GetSheetPrefix(int32_t externSheet, bool storageForm) const = 0;
    // true when the entry names no sheet at all (both sheets deleted).
    virtual bool IsDeletedExternSheet(int32_t externSheet) const = 0;
    // Text of defined name index (0-based); outside the list: XlsErr 31.
    virtual std::u16string GetNameText(int32_t index, bool storageForm) const = 0;
    // Text of an external name with its book or sheet prefix.
    virtual std::u16string GetNameXText(int32_t externSheet, int32_t nameIndex, bool storageForm) const = 0;
    // The workbook object's own user-defined functions, or nil.
    virtual const TCustomFormulaList* UserFunctions() const { return nullptr; }
};

// Fields of the workbook object.
struct TFormulaDisplaySettings {
    int32_t ReferenceStyle = 0;  // 1: R1C1, else A1
    bool NoFormulaText = false;
    // The workbook's cells: structured references name table columns by
    // their header cells. Nil: by the names the tables store.
    const ITableCellText* TableCells = nullptr;
};

const TFormulaDisplaySettings& DefaultFormulaDisplaySettings();

struct TFormulaTextOptions {
    // Over this many characters a string constant is an error; 0 or less: no limit.
    int32_t StringLimit = -1;
    // The form stored in Open XML: A1, no "=", no braces, "_xlfn." prefixes.
    bool StorageForm = false;
    bool NoSign = false;
};

struct TFormulaConvertInternalToText {
    // The text of a formula at (row, col), 0-based; R1C1 only with a cell list.
    static std::u16string AsString(const TParsedTokenList& tokens, int32_t row, int32_t col,
                                   const IFormulaCellList* cells, const IFormulaGlobals* globals,
                                   const TFormulaDisplaySettings& settings);
    static std::u16string AsStringEx(const TParsedTokenList& tokens, int32_t row, int32_t col,
                                     const IFormulaCellList* cells, const IFormulaGlobals* globals,
                                     const TFormulaTextOptions& options, const TFormulaDisplaySettings& settings);
};

} // namespace zv
