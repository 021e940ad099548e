#pragma once
// Small text helpers of the formula code.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/CellAddress.h"
#include "core/ZuraVezException.h"

namespace zv {

// Decimal digits, with "-" for negatives; never locale-dependent.
inline std::u16string IntToText(int64_t value)
{
    std::string s = std::to_string(value);
    return std::u16string(s.begin(), s.end());
}

// A sheet or a "First:Last" range of sheets of this workbook as a prefix
// shows it: a range is quoted whole, and only when one of its names needs it.
inline std::u16string QuoteSheetRange(const std::u16string& sheets)
{
    const size_t colon = sheets.find(u':');
    if (colon != std::u16string::npos) {
        const std::u16string first = sheets.substr(0, colon), last = sheets.substr(colon + 1);
        if (TCellAddress::QuoteSheetName(first) == first && TCellAddress::QuoteSheetName(last) == last)
            return sheets;
    }
    return TCellAddress::QuoteSheetName(sheets);
}

// A name's text as a formula shows it: quoted as a sheet name is when it is
// no valid name (another writer may store any text), so it stays one word.
std::u16string NameTextForFormula(std::u16string_view text);

// A name token of this workbook shows the sheet of the name's own scope
// (1-based, 0 for the workbook; one past the last sheet reads #REF!), not
// the sheets of the entry it came through; a workbook name is "[0]!" in
// the stored form. A scope beyond what a sheet index holds is the workbook.
template <class TSheetName>
std::u16string OwnBookNameText(int32_t scope, const std::u16string& text, bool storageForm, TSheetName sheetName)
{
    if (scope > 0 && scope <= 0xFFFE)
        return TCellAddress::QuoteSheetName(sheetName(scope - 1)) + u"!" + text;
    return storageForm ? u"[0]!" + text : text;
}

// A name index of a token outside the count names (0-based): XlsErr 31.
inline void CheckNameIndex(int32_t index, int32_t count)
{
    if (index < 0 || index >= count)
        RaiseXlsAdapterError(XlsErr::PropertyIndexOutOfRange, {index, u"NameIndex", 0, count - 1});
}

} // namespace zv
