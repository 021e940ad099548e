#pragma once
// The default resource set of message texts, compiled into the program.
// Lookups of a code outside its table answer the text of the table's code 0
// ("ZuraVez: Internal Error.") rather than reading past the table.
#include "core/ErrorCodes.h"

namespace zv {

const char16_t* ZvErrText(ZvErr code);
const char16_t* XlsErrText(XlsErr code);
const char16_t* CondFmtErrorText(CondFmtError code);
const char16_t* ZvMessageText(ZvMessage code);
const char16_t* FormulaSyntaxText(int index);  // raw resource text, may be empty

} // namespace zv
