/*
 * Looks up formula syntax texts and characters by index in the shared message caches, checking the
 * index before each access.
 */
#include "core/FormulaSyntax.h"

#include "core/MessageCaches.h"
#include "platform/Exception.h"

namespace zv {

namespace {

void CheckIndex(int index)
{
    // Tested while still signed, since -1 cast to size_t would become a huge index.
    if (index < 0 || index >= FormulaSyntaxCount)
        throw ERangeError("Range check error");
}

} // namespace

const std::u16string& FormulaSyntaxString(int index)
{
    CheckIndex(index);
    return TMessageCaches::Get().SyntaxTexts[static_cast<size_t>(index)];
}

char16_t FormulaSyntaxChar(int index)
{
    CheckIndex(index);
    return TMessageCaches::Get().SyntaxChars[static_cast<size_t>(index)];
}

const std::u16string& BoolToFormulaText(bool value) { return FormulaSyntaxString(value ? 1 : 2); }

} // namespace zv
