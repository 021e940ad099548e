/*
 * Loads the formula syntax and error texts once into one shared constant object. kStartUp forces
 * this during static initialisation, unless an earlier call of Get has done it.
 */
#include "core/MessageCaches.h"

#include "core/MessageTables.h"
#include "core/ZvFormulaErrorValue.h"

namespace zv {

namespace {

constexpr int32_t kErrorCodes[8] = {0, 7, 15, 23, 29, 36, 42, 43};

} // namespace

TMessageCaches::TMessageCaches()
{
    for (int i = 0; i < FormulaSyntaxCount; ++i) {
        std::u16string text = LoadResStringLocked({TResTable::FormulaSyntax, i});
        // A blank stands in for an empty text, so its first character below is not a null.
        SyntaxTexts[static_cast<size_t>(i)] = text.empty() ? u" " : text;
    }
    for (int i = 0; i < FormulaSyntaxCount; ++i)
        SyntaxChars[static_cast<size_t>(i)] = SyntaxTexts[static_cast<size_t>(i)][0];
    // Indexed by the code itself, so ErrorTexts must reach index 43; the gaps between codes are
    // not set here.
    for (int32_t code : kErrorCodes)
        ErrorTexts[static_cast<size_t>(code)] = ErrorCodeResourceText(code);
}

const TMessageCaches& TMessageCaches::Get()
{
    static const TMessageCaches caches;
    return caches;
}

namespace {

// Filled while the program starts, before any workbook is read.
[[maybe_unused]] const TMessageCaches& kStartUp = TMessageCaches::Get();

} // namespace

} // namespace zv
