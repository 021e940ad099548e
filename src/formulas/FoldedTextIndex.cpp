#include "formulas/FoldedTextIndex.h"

#include "core/StrUtils.h"

namespace zv {

std::u16string FoldText(std::u16string_view text)
{
    std::u16string folded(text.size(), u'\0');
    for (size_t i = 0; i < text.size(); ++i)
        folded[i] = CharToUpper(text[i]);
    return folded;
}

const std::vector<int32_t>* TFoldedTextIndex::Find(std::u16string_view text) const
{
    const auto found = positions_.find(FoldText(text));
    return found == positions_.end() ? nullptr : &found->second;
}

int32_t TFoldedTextIndex::First(std::u16string_view text) const
{
    const std::vector<int32_t>* positions = Find(text);
    return positions ? positions->front() : -1;
}

void TFoldedTextIndex::Clear()
{
    positions_.clear();
    covered_ = 0;
}

} // namespace zv
