#include "core/MessageTables.h"

// Placeholder tables: only code 0 of each until the full resource set lands.
namespace zv {

const char16_t* ZvErrText(ZvErr) { return u"ZuraVez: Internal Error."; }
const char16_t* XlsErrText(XlsErr) { return u"ZuraVez: Internal Error"; }
const char16_t* CondFmtErrorText(CondFmtError) { return u""; }
const char16_t* ZvMessageText(ZvMessage) { return u""; }
const char16_t* FormulaSyntaxText(int) { return u""; }

} // namespace zv
