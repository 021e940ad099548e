#pragma once
// Nearly every cell of a sheet is written the same plain way:
//   <c r="B7" s="3" t="n"><v>12.5</v></c>   or   <c r="B7" s="3"/>
// ScanPlainCell recognises that shape straight from the decoded characters,
// without the general tag machinery. Anything else (a prefix, a namespace
// declaration, an entity or escape in the text, a formula, an inline string,
// a comment, a cell cut by the end of the buffer) is left to the general
// reader, which gives it its full treatment, errors included.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zv {

struct TPlainCell {
    size_t Length = 0;          // characters of the whole element, leading blanks included
    std::u16string_view Ref;    // the r attribute as written; empty when absent
    std::u16string_view Type;   // the t attribute as written; empty when absent
    int32_t Style = 0;          // the s attribute; 0 when absent
    bool HasValue = false;      // a v child was there (possibly empty)
    std::u16string_view Value;  // its text, no reference or escape in it
};

// True when text starts with a plain c element, filled into cell; false
// (cell untouched in meaning) for anything the general reader must see.
bool ScanPlainCell(std::u16string_view text, TPlainCell& cell);

// Leading column letters of a cell reference ("$" skipped), 0-based; -1
// without letters or past the last column.
int32_t ColumnOfReference(std::u16string_view r);
// The column of a whole cell reference ("B7", "$b$7") inside the sheet,
// 0-based; -1 for any other text.
int32_t ColumnOfCellReference(std::u16string_view r);

} // namespace zv
