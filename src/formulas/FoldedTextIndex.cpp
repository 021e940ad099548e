#include "formulas/FoldedTextIndex.h"

#include <algorithm>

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

void TFoldedTextIndex::Retext(int32_t position, std::u16string_view oldText, std::u16string_view newText)
{
    if (position < 0 || static_cast<size_t>(position) >= covered_)
        return;
    std::u16string from = FoldText(oldText), to = FoldText(newText);
    if (from == to)
        return;
    if (const auto found = positions_.find(from); found != positions_.end()) {
        std::erase(found->second, position);
        if (found->second.empty())
            positions_.erase(found);
    }
    std::vector<int32_t>& target = positions_[std::move(to)];
    target.insert(std::lower_bound(target.begin(), target.end(), position), position);
}

void TFoldedTextIndex::Forget(int32_t position, std::u16string_view text)
{
    if (position < 0 || static_cast<size_t>(position) >= covered_)
        return;
    if (const auto found = positions_.find(FoldText(text)); found != positions_.end()) {
        const auto at = std::lower_bound(found->second.begin(), found->second.end(), position);
        if (at != found->second.end() && *at == position)
            found->second.erase(at);
        if (found->second.empty())
            positions_.erase(found);
    }
}

void TFoldedTextIndex::Clear()
{
    positions_.clear();
    covered_ = 0;
}

} // namespace zv
