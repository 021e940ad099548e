#pragma once
// Positions of the texts of an append-only list by their case-folded form,
// so that a lookup that compares texts ignoring case (as the ordinal
// ignore-case comparer does, non-ASCII letters included) costs one hash
// probe instead of a walk over the list. The list owner appends; the index
// catches up with what was appended on the next lookup.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zv {

// Each character upper-cased by the rule the ignore-case comparer uses: two
// texts compare equal ignoring case exactly when their folded forms are equal.
std::u16string FoldText(std::u16string_view text);

class TFoldedTextIndex {
public:
    // Indexes the list's items [Covered(), count); textAt(i) gives item i's text.
    template <class TTextAt>
    void CatchUp(size_t count, TTextAt textAt)
    {
        for (; covered_ < count; ++covered_) {
            const auto& text = textAt(covered_);
            positions_[FoldText(text)].push_back(static_cast<int32_t>(covered_));
            if (keepSpellings_)
                spelled_[std::u16string(text)].push_back(static_cast<int32_t>(covered_));
        }
    }
    // On, the index also finds each text exactly as spelled (Spelled); the
    // list is indexed anew on the next catch-up.
    void KeepSpellings(bool on);
    // The first position of a text spelled exactly so, case too, or -1;
    // always -1 unless spellings are kept.
    int32_t Spelled(std::u16string_view text) const;
    // The positions of the texts equal to text ignoring case, ascending; nil
    // when there is none.
    const std::vector<int32_t>* Find(std::u16string_view text) const;
    // The first such position, or -1.
    int32_t First(std::u16string_view text) const;
    size_t Covered() const { return covered_; }
    // Item position changed its text from oldText to newText: one entry
    // moves instead of the whole list being indexed anew.
    void Retext(int32_t position, std::u16string_view oldText, std::u16string_view newText);
    // Item position, of that text, left the list without the later ones
    // moving: it is found no more.
    void Forget(int32_t position, std::u16string_view text);
    // For a list that lost or changed items: index it anew.
    void Clear();

private:
    std::unordered_map<std::u16string, std::vector<int32_t>> positions_;
    // The same by the texts as spelled, while spellings are kept.
    std::unordered_map<std::u16string, std::vector<int32_t>> spelled_;
    bool keepSpellings_ = false;
    size_t covered_ = 0;
};

} // namespace zv
