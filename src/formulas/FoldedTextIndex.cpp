/*
 * Finds list positions by upper-cased text and, when asked to, by exact spelling, and keeps both
 * maps in step as single items change or go. Position lists are ascending and a key without
 * positions is removed, so First and Spelled can take front() unchecked.
 */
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

namespace {

// Position leaves the (ascending) positions kept under key; a key left
// without positions goes.
void DropFoldedPosition(std::unordered_map<std::u16string, std::vector<int32_t>>& index, const std::u16string& key,
                        int32_t position)
{
    const auto found = index.find(key);
    if (found == index.end())
        return;
    // The binary search relies on ascending order, which CatchUp keeps by appending growing
    // positions.
    const auto at = std::lower_bound(found->second.begin(), found->second.end(), position);
    if (at != found->second.end() && *at == position)
        found->second.erase(at);
    if (found->second.empty())
        index.erase(found);
}

void AddFoldedPosition(std::unordered_map<std::u16string, std::vector<int32_t>>& index, std::u16string key,
                       int32_t position)
{
    std::vector<int32_t>& target = index[std::move(key)];
    // Inserts in order rather than at the end: 2 added to {1, 5} gives {1, 2, 5}, so front()
    // remains the first position.
    const auto at = std::lower_bound(target.begin(), target.end(), position);
    if (at == target.end() || *at != position)
        target.insert(at, position);
}

} // namespace

void TFoldedTextIndex::KeepSpellings(bool on)
{
    if (on == keepSpellings_)
        return;
    keepSpellings_ = on;
    // Sets covered_ back to 0; otherwise items already covered would never enter spelled_.
    Clear();
}

int32_t TFoldedTextIndex::Spelled(std::u16string_view text) const
{
    const auto found = spelled_.find(std::u16string(text));
    return found == spelled_.end() ? -1 : found->second.front();
}

void TFoldedTextIndex::Retext(int32_t position, std::u16string_view oldText, std::u16string_view newText)
{
    // An item not yet covered is left to CatchUp, which reads its new text; entering it here would
    // list it twice.
    if (position < 0 || static_cast<size_t>(position) >= covered_)
        return;
    // Done before the folded comparison returns: from "abc" to "ABC" the spelling changes but the
    // folded key does not.
    if (keepSpellings_ && oldText != newText) {
        DropFoldedPosition(spelled_, std::u16string(oldText), position);
        AddFoldedPosition(spelled_, std::u16string(newText), position);
    }
    std::u16string from = FoldText(oldText), to = FoldText(newText);
    if (from == to)
        return;
    DropFoldedPosition(positions_, from, position);
    AddFoldedPosition(positions_, std::move(to), position);
}

// covered_ stays as it is, so the position is not indexed again and later ones keep their numbers.
void TFoldedTextIndex::Forget(int32_t position, std::u16string_view text)
{
    if (position < 0 || static_cast<size_t>(position) >= covered_)
        return;
    DropFoldedPosition(positions_, FoldText(text), position);
    if (keepSpellings_)
        DropFoldedPosition(spelled_, std::u16string(text), position);
}

void TFoldedTextIndex::Clear()
{
    positions_.clear();
    spelled_.clear();
    covered_ = 0;
}

} // namespace zv
