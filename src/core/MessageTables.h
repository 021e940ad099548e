#pragma once
// The default resource set of message texts, compiled into the program.
// Texts are fetched by table and index under one process-wide lock, so that a
// translated set can replace single texts at run time. A code outside its
// table answers the table's code 0 text rather than reading past the table.
#include "core/ErrorCodes.h"

#include <string>

namespace zv {

enum class TResTable : uint8_t { ZvErr, XlsErr, CondFmtError, ZvMessage, FormulaSyntax, CellError };

// One text resource: a table and the index of the text in it. Cell error
// texts are indexed 0..7 in the order #NULL!, #DIV/0!, #VALUE!, #REF!,
// #NAME?, #NUM!, #N/A, #GETTING_DATA.
struct TResString {
    TResTable Table;
    int32_t Index;
};

std::u16string LoadResStringLocked(TResString res);
// Installs a translated text for one resource; an index outside its table is ignored.
void ReplaceResString(TResString res, std::u16string text);
void RestoreDefaultResStrings();

std::u16string ZvErrText(ZvErr code);
std::u16string XlsErrText(XlsErr code);
std::u16string CondFmtErrorText(CondFmtError code);
std::u16string ZvMessageText(ZvMessage code);

} // namespace zv
