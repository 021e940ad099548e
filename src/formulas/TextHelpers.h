#pragma once
// Small text helpers of the formula code.
#include <cstdint>
#include <string>

#include "core/CellAddress.h"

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

} // namespace zv
