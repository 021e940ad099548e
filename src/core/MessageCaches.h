#pragma once
// Texts fetched once at start-up and only read afterwards, without a lock.
#include "core/ErrorCodes.h"

#include <array>
#include <string>

namespace zv {

struct TMessageCaches {
    std::array<std::u16string, FormulaSyntaxCount> SyntaxTexts;
    std::array<char16_t, FormulaSyntaxCount> SyntaxChars{};
    std::array<std::u16string, 44> ErrorTexts;  // by error code 0..43

    static const TMessageCaches& Get();

private:
    TMessageCaches();
};

} // namespace zv
