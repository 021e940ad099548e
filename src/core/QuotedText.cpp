/*
 * Shortens a long text by cutting out its middle.
 */
#include "core/QuotedText.h"

namespace zv {

std::u16string ClipQuotedText(std::u16string_view text)
{
    if (text.size() <= QuotedTextMaxLength)
        return std::u16string(text);
    // With a limit of 100 the tail is 47 and the head 50, so with "..." the result is exactly 100
    // characters.
    constexpr size_t tail = QuotedTextMaxLength / 2 - 3;
    constexpr size_t head = QuotedTextMaxLength - tail - 3;
    return std::u16string(text.substr(0, head)) + u"..." + std::u16string(text.substr(text.size() - tail));
}

} // namespace zv
