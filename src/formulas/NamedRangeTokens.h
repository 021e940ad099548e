#pragma once
// A defined name's definition as tokens, and the one rectangle of cells a
// definition stands for when it is a single reference.
#include <cstdint>
#include <memory>
#include <string>

#include "formulas/ParsedTokenList.h"

namespace zv {

class TFormulaBook;
class IWorkbookNames;

// A name as the name list takes it in: either a rectangle of cells or a
// formula text ("=..."). Sheets, rows and columns are 0-based.
struct TXlsNamedRange {
    std::u16string Name;
    int32_t RangeSheet = 0;
    int32_t NameSheet = -1;  // -1: a name of the whole workbook
    uint32_t Options = 0;
    int32_t FirstRow = 0, FirstCol = 0, LastRow = 0, LastCol = 0;
    std::u16string Formula;  // empty: the rectangle defines the name
    std::u16string Comment;
};

// Without formula: one absolute 3-D reference (a cell or an area) on the
// own book's extern sheet of RangeSheet; a formula of white space only: an
// empty list; else the text parsed with its references as written on
// fixedSheetName (the name's sheet, or the first one), activeSheet 1-based.
// offset is taken off sheets and coordinates. Parser errors pass.
std::unique_ptr<TParsedTokenList> NamedRangeToTokens(const TXlsNamedRange& range, TFormulaBook& book,
                                                     int32_t activeSheet, std::u16string_view fixedSheetName,
                                                     int32_t offset = 0);

// 0-based; all -1 when the definition is not one reference. Sheet is -1 as
// well for a reference without sheet and for one spanning several sheets.
struct TReferencedRange {
    int32_t Sheet = -1;
    int32_t FirstRow = -1, FirstCol = -1, LastRow = -1, LastCol = -1;
    bool IsReference() const { return FirstRow >= 0; }
};

// What the tokens reach when they are one cell or area reference (2-D or
// through an extern sheet of this workbook), parentheses and spaces aside,
// or one name of this workbook that reaches one.
TReferencedRange GetReferencedRange(const TParsedTokenList& tokens, const IWorkbookNames& names);

} // namespace zv
