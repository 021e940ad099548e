#pragma once
// The formula syntax texts: operators, separators and keywords that formula
// text writers and readers take from the resources (1 "TRUE", 3 "=", 16 ":"...).
#include <string>

namespace zv {

// Entries of the start-up caches: an empty resource text counts as one blank.
// An index outside 0..38 raises ERangeError.
const std::u16string& FormulaSyntaxString(int index);
char16_t FormulaSyntaxChar(int index);
// "TRUE" or "FALSE".
const std::u16string& BoolToFormulaText(bool value);

} // namespace zv
