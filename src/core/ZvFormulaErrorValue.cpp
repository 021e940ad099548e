/*
 * Translates between error codes and their display texts. ResourceIndex decides which codes are
 * errors and where their text lies in the resource table, while ErrorCodeToString reads the
 * start-up cache, which is indexed by the code itself. StringToErrorCode searches by comparing
 * against those cached texts.
 */
#include "core/ZvFormulaErrorValue.h"

#include "core/MessageCaches.h"
#include "core/MessageTables.h"
#include "core/ZuraVezException.h"

namespace zv {

namespace {

// Position of a code in the resource table of error texts, or -1.
int ResourceIndex(int32_t code)
{
    switch (code) {
    case 0: return 0;
    case 7: return 1;
    case 15: return 2;
    case 23: return 3;
    case 29: return 4;
    case 36: return 5;
    case 42: return 6;
    case 43: return 7;
    default: return -1;
    }
}

} // namespace

bool IsErrorCode(int32_t code) { return ResourceIndex(code) >= 0; }

std::u16string ErrorCodeResourceText(int32_t code)
{
    const int index = ResourceIndex(code);
    return index < 0 ? std::u16string() : LoadResStringLocked({TResTable::CellError, index});
}

const std::u16string& ErrorCodeToString(int32_t code)
{
    const auto& texts = TMessageCaches::Get().ErrorTexts;
    // The lookup below is unchecked, so the code is first brought into 0..43. Code 50 becomes 42,
    // the ErrNA entry, while 5 stays and reads its own slot.
    if (code < 0 || code > 43)
        code = 42;
    return texts[static_cast<size_t>(code)];
}

TZvFormulaErrorValue StringToErrorCode(std::u16string_view text, bool raiseIfUnknown)
{
    // The most frequent errors first.
    static constexpr TZvFormulaErrorValue kOrder[8] = {
        TZvFormulaErrorValue::ErrDiv0, TZvFormulaErrorValue::ErrNA,  TZvFormulaErrorValue::ErrName,
        TZvFormulaErrorValue::ErrNull, TZvFormulaErrorValue::ErrNum, TZvFormulaErrorValue::ErrRef,
        TZvFormulaErrorValue::ErrValue, TZvFormulaErrorValue::ErrGettingData};
    for (TZvFormulaErrorValue code : kOrder)
        if (ErrorCodeToString(code) == text)
            return code;
    if (raiseIfUnknown)
        RaiseZuraVezError(ZvErr::InvalidErrorCode, {text});
    // Without raising, a caller cannot tell an unknown text from a real ErrNA.
    return TZvFormulaErrorValue::ErrNA;
}

} // namespace zv
