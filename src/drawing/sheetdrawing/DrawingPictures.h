#pragma once
// The pictures of a sheet drawing's record tree: the shapes whose property
// table names a blip store entry, in drawing order, with the cell anchor
// that places them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <vector>

#include "core/LiveSlots.h"
#include "drawingmodel/anchors/ImageProperties.h"

namespace zv {

class TEscherContainerRecord;
class TEscherRecord;
class TEscherImageAnchorRecord;
class TEscherSpContainerRecord;

struct TDrawingPicture {
    const TEscherSpContainerRecord* Shape = nullptr;
    int32_t BlipIndex = 0;  // 1-based in the drawing group's blip store
    // The shape's own cell anchor, or that of the top group it lies in; nil
    // when there is none.
    const TEscherImageAnchorRecord* Anchor = nullptr;
};

// The shape's property table record (0xF00B); nil without one.
const TEscherRecord* FindShapeOpt(const TEscherSpContainerRecord& shape);

// A simple property of the shape's property table (0xF00B): the value of
// the entry with the property number, blip flag and all; false when absent.
bool FindShapeProperty(const TEscherSpContainerRecord& shape, uint16_t property, uint32_t& value);

std::vector<TDrawingPicture> ListDrawingPictures(const TEscherContainerRecord& root);

// A sheet's pictures as listed, through removals one at a time: a removal
// marks its entry, and the live slots find an entry by its position among
// those left. Removing pictures one by one from anywhere then moves
// none of the others; the marked entries go once they outnumber the rest.
class TPictureList {
public:
    class TIterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = TDrawingPicture;
        using difference_type = std::ptrdiff_t;
        using pointer = const TDrawingPicture*;
        using reference = const TDrawingPicture&;

        TIterator() = default;
        TIterator(const TPictureList* list, size_t at) : list_(list), at_(list->slots_.NextLive(at)) {}
        reference operator*() const { return list_->items_[at_]; }
        pointer operator->() const { return &list_->items_[at_]; }
        TIterator& operator++()
        {
            at_ = list_->slots_.NextLive(at_ + 1);
            return *this;
        }
        TIterator operator++(int)
        {
            TIterator was = *this;
            ++*this;
            return was;
        }
        friend bool operator==(const TIterator& a, const TIterator& b) { return a.at_ == b.at_; }

    private:
        const TPictureList* list_ = nullptr;
        size_t at_ = 0;
    };

    TPictureList() = default;
    explicit TPictureList(std::vector<TDrawingPicture> items) : items_(std::move(items)) { slots_.Reset(items_.size()); }

    size_t size() const { return slots_.LiveCount(); }
    bool empty() const { return size() == 0; }
    // The entry at the position among those left; the position must be
    // below size().
    const TDrawingPicture& operator[](size_t index) const { return items_[slots_.Slot(index)]; }
    const TDrawingPicture& back() const { return (*this)[size() - 1]; }
    TIterator begin() const { return TIterator(this, 0); }
    TIterator end() const { return TIterator(this, items_.size()); }

    // The position must be below size(). True when the entries left closed
    // up (each may stand at another slot).
    bool Erase(size_t index);
    // Pictures of shapes appended to the drawing join the end.
    void Append(const std::vector<TDrawingPicture>& items);
    // The entries left, side by side.
    std::span<const TDrawingPicture> Compacted();
    // Some entry was erased and the others have not closed up yet.
    bool HasGaps() const { return slots_.HasMarks(); }
    // The store entries (1-based, ascending) left the store: the blip
    // numbers after them follow down, in place (views of the entries stay).
    void ShiftBlips(const std::vector<int32_t>& removed);
    // The entry at the position (below size()) names another store entry.
    void SetBlip(size_t index, int32_t blipIndex) { items_[slots_.Slot(index)].BlipIndex = blipIndex; }
    // One object moved in drawing order: the entries at the positions
    // [middle, last) come before those at [first, middle), the others
    // staying. Positions must not pass size().
    void Rotate(size_t first, size_t middle, size_t last);
    // The drawing's objects changed order: the entries take the order of
    // the keys, keeping theirs among equal keys.
    template <class Key>
    void SortBy(const Key& key)
    {
        Compact();
        // Each entry's key found once.
        std::vector<std::pair<int64_t, TDrawingPicture>> keyed;
        keyed.reserve(items_.size());
        for (const TDrawingPicture& item : items_)
            keyed.emplace_back(key(item), item);
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (size_t i = 0; i < keyed.size(); ++i)
            items_[i] = keyed[i].second;
    }

private:
    void Compact();

    std::vector<TDrawingPicture> items_;
    TLiveSlots slots_;
};

// The picture's settings from its property table, the object flags of its
// OBJ record and its anchor (unset without one). A damaged property table:
// XlsErr 20.
TImageProperties GetPictureProperties(const TDrawingPicture& picture);

} // namespace zv
