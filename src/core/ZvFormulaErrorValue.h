#pragma once
// The error values a cell or a formula can hold, numbered as binary workbooks
// store them, and their display texts ("#DIV/0!" ...).
#include <cstdint>
#include <string>
#include <string_view>

namespace zv {

enum class TZvFormulaErrorValue : uint8_t {
    ErrNull = 0,
    ErrDiv0 = 7,
    ErrValue = 15,
    ErrRef = 23,
    ErrName = 29,
    ErrNum = 36,
    ErrNA = 42,
    ErrGettingData = 43,
};

// True exactly for the eight codes above.
bool IsErrorCode(int32_t code);
// The display text fetched from the resources; empty for any other code.
std::u16string ErrorCodeResourceText(int32_t code);
// The display text from the start-up cache: empty for 0..43 codes that are no
// error, "#N/A" for codes outside 0..43. Never fails.
const std::u16string& ErrorCodeToString(int32_t code);
inline const std::u16string& ErrorCodeToString(TZvFormulaErrorValue code)
{
    return ErrorCodeToString(static_cast<int32_t>(code));
}
// The code whose text equals `text` exactly (case-sensitive). A text that
// matches none gives ErrNA, or raises ZvErr 104 when raiseIfUnknown is set.
TZvFormulaErrorValue StringToErrorCode(std::u16string_view text, bool raiseIfUnknown);

} // namespace zv
