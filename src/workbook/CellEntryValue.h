#pragma once
// The value a stored cell entry holds, as the workbook interface hands it out.
#include <cstdint>
#include <memory>
#include <string>

#include "core/CellValue.h"
#include "formulas/FormulaToText.h"
#include "formulas/WorkbookNames.h"

namespace zv {

struct TCell;
class TCellList;
class TCustomFormulaList;
class TFormulaBook;
class TFormulaWorkbookReferences;
class ITableCellText;
class TWorkbookGlobals;

// What a formula cell needs for its text: the sheet names, names and
// external books of the workbook (read once, read again when the globals
// change) and the workbook object's display settings.
class TFormulaTextSource {
public:
    TFormulaTextSource();
    ~TFormulaTextSource();
    const IFormulaGlobals& References(const TWorkbookGlobals& globals);
    // The defined names and external links, from the same source.
    const IWorkbookNames& Names(const TWorkbookGlobals& globals);
    // The same as a book that can be added to: a workbook read from records
    // gets one with the same entries on its first change, kept by the globals.
    TFormulaBook& Editable(TWorkbookGlobals& globals);
    // A sheet (0-based) was renamed in the globals: a book kept by them
    // takes the name too (one read from records is read again anyway).
    static void SheetRenamed(const TWorkbookGlobals& globals, int32_t sheet);
    TFormulaDisplaySettings Settings;
    // The workbook object's own functions, handed to what formulas read.
    const TCustomFormulaList* UserFunctions = nullptr;
    // Owned; the display settings point at it.
    void SetTableCells(std::unique_ptr<ITableCellText> cells);

private:
    std::unique_ptr<ITableCellText> tableCells_;
    std::unique_ptr<TFormulaWorkbookReferences> references_;
    const TWorkbookGlobals* globals_ = nullptr;
    std::u16string signature_;
};

// Numbers (inline or in a record), shared and cell-owned strings with their
// font runs, booleans, errors, blanks (empty) and formulas (their text, from
// cells and formulas when given, and their stored result). The globals give
// the fonts of rich-text runs.
TCellValue CellEntryValue(const TCell& entry, const TWorkbookGlobals& globals, const TCellList* cells = nullptr,
                          TFormulaTextSource* formulas = nullptr);
// The same with the array formulas and data tables taken from arrays
// instead of a cell list (a virtual read keeps no cells).
TCellValue CellEntryValueWithArrays(const TCell& entry, const TWorkbookGlobals& globals,
                                    const IFormulaCellList* arrays, TFormulaTextSource* formulas);

} // namespace zv
