#pragma once
// Owning lists of records kept in file order: defined names, SUPBOOK and
// EXTERNNAME records, fonts, XFs and styles, and every group of records the
// model keeps without interpreting them (TMiscRecordList).
#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <vector>

#include "core/LiveSlots.h"
#include "core/ZuraVezException.h"
#include "core/ZuraVezObject.h"
#include "model/BaseRecord.h"
#include "model/PodList.h"

namespace zv {

// A deletion other than of the last record marks its slot instead of
// closing the gap, and the live slots find a record by its position:
// records deleted one by one from anywhere move none of the rest. The marks
// are folded away at the next change that moves records (an insertion
// before the end, a sort, a bulk edit), or once they outnumber the records
// left. While nothing is marked, positions are slots.
template <class T>
class TBaseRecordList : public TZuraVezObject {
public:
    // Orders two records: negative, 0 or positive.
    using TComparer = std::function<int32_t(const T&, const T&)>;

    // Walks the records in order, over the marked slots among them.
    class TIterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = TRecordPtr<T>;
        using difference_type = std::ptrdiff_t;
        using pointer = const TRecordPtr<T>*;
        using reference = const TRecordPtr<T>&;

        TIterator() = default;
        TIterator(const TBaseRecordList* list, difference_type index)
            : list_(list), index_(index), slot_(list->slots_.Slot(static_cast<size_t>(index)))
        {
        }
        reference operator*() const { return list_->items_[slot_]; }
        pointer operator->() const { return &**this; }
        reference operator[](difference_type n) const { return *(*this + n); }
        TIterator& operator++()
        {
            ++index_;
            slot_ = list_->slots_.NextLive(slot_ + 1);
            return *this;
        }
        TIterator operator++(int)
        {
            TIterator was = *this;
            ++*this;
            return was;
        }
        TIterator& operator--() { return *this -= 1; }
        TIterator operator--(int)
        {
            TIterator was = *this;
            --*this;
            return was;
        }
        TIterator& operator+=(difference_type n)
        {
            index_ += n;
            slot_ = list_->slots_.Slot(static_cast<size_t>(index_));
            return *this;
        }
        TIterator& operator-=(difference_type n) { return *this += -n; }
        friend TIterator operator+(TIterator it, difference_type n) { return it += n; }
        friend TIterator operator+(difference_type n, TIterator it) { return it += n; }
        friend TIterator operator-(TIterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const TIterator& a, const TIterator& b) { return a.index_ - b.index_; }
        friend bool operator==(const TIterator& a, const TIterator& b) { return a.index_ == b.index_; }
        friend auto operator<=>(const TIterator& a, const TIterator& b) { return a.index_ <=> b.index_; }

    private:
        const TBaseRecordList* list_ = nullptr;
        difference_type index_ = 0;
        size_t slot_ = 0;
    };

    TBaseRecordList() = default;
    explicit TBaseRecordList(TComparer comparer) : comparer_(std::move(comparer)) {}
    ~TBaseRecordList() override = default;
    TBaseRecordList(const TBaseRecordList&) = delete;
    TBaseRecordList& operator=(const TBaseRecordList&) = delete;

    // The record's deep copy for the copy context (nil for nil).
    virtual TRecordPtr<T> CopyRecord(const T* record, TSheetInfo* info) const
    {
        return StaticRecordCast<T>(TBaseRecord::CopyTo(record, info));
    }

    virtual int64_t TotalSize() const
    {
        int64_t size = 0;
        for (const auto& r : items_)
            if (r)
                size += r->TotalSize();
        return size;
    }

    virtual int64_t TotalSizeNoHeaders() const
    {
        int64_t size = 0;
        for (const auto& r : items_)
            if (r)
                size += r->TotalSizeNoHeaders();
        return size;
    }

    virtual void Delete(int32_t index) { TRecordPtr<T> gone = Extract(index); }

    // Notifications for lists that keep caches; nothing in the base.
    virtual void Added(T* /*record*/, int32_t /*index*/) {}
    virtual void Removed(T* /*record*/, int32_t /*index*/) {}

    // Announces every record from the last to the first, then frees them.
    // nil entries are not announced.
    virtual void Clear()
    {
        size_t index = slots_.LiveCount();
        for (size_t slot = items_.size(); slot-- > 0;) {
            if (slots_.IsMarked(slot))
                continue;
            --index;
            if (items_[slot])
                Removed(items_[slot].get(), static_cast<int32_t>(index));
        }
        while (!items_.empty())
            items_.pop_back();
        slots_.Reset();
        ++slotLayout_;
    }

    virtual void Sort()
    {
        Fold();
        ++slotLayout_;
        auto less = [this](const TRecordPtr<T>& a, const TRecordPtr<T>& b) {
            if (!a || !b)
                return !a && b;  // nil entries go first
            return Compare(*a, *b) < 0;
        };
        std::stable_sort(items_.begin(), items_.end(), less);
        sorted_ = true;
    }

    // Places the record where a stable sort of the list with it appended
    // would: after every record that does not order after it. Only for a
    // list whose records are in order; it stays so. Answers the index.
    int32_t InsertInOrder(TRecordPtr<T> record)
    {
        auto less = [this](const TRecordPtr<T>& a, const TRecordPtr<T>& b) {
            if (!a || !b)
                return !a && b;
            return Compare(*a, *b) < 0;
        };
        Fold();
        const auto at = std::upper_bound(items_.begin(), items_.end(), record, less);
        const auto index = static_cast<int32_t>(at - items_.begin());
        if (items_.size() == items_.capacity())
            items_.reserve(GrowListCapacity(static_cast<int32_t>(items_.capacity())));
        if (at != items_.end())
            ++slotLayout_;
        items_.insert(items_.begin() + index, std::move(record));
        slots_.Append();
        if (items_[index])
            Added(items_[index].get(), index);
        sorted_ = true;
        return index;
    }

    // Appends copies of another list's records. A copy onto itself raises
    // XlsErr 0; a failure while copying keeps the copies made so far.
    virtual void CopyFrom(const TBaseRecordList* list, TSheetInfo* info)
    {
        if (list == this)
            RaiseXlsAdapterError(XlsErr::InternalError);
        if (!list)
            return;
        Reserve(static_cast<int32_t>(items_.size()) + list->Count());
        for (const auto& r : *list) {
            AppendRaw(CopyRecord(r.get(), info));
            // The copy is announced at its own position in this list.
            if (items_.back())
                Added(items_.back().get(), Count() - 1);
        }
    }

    int32_t Count() const { return static_cast<int32_t>(slots_.LiveCount()); }
    bool IsSorted() const { return sorted_; }

    // Outside 0..Count-1: "Index out of bounds".
    T* GetItem(int32_t index) const
    {
        CheckIndex(index);
        return items_[slots_.Slot(static_cast<size_t>(index))].get();
    }
    T* operator[](int32_t index) const { return GetItem(index); }

    // Replaces (and frees) the record at the index; nil is allowed.
    void SetItem(int32_t index, TRecordPtr<T> record)
    {
        CheckIndex(index);
        const size_t slot = slots_.Slot(static_cast<size_t>(index));
        if (items_[slot])
            Removed(items_[slot].get(), index);
        items_[slot] = std::move(record);
        sorted_ = false;
        // The slot holds another record: what was kept of the old one by
        // its slot is stale.
        ++slotLayout_;
        if (items_[slot])
            Added(items_[slot].get(), index);
    }

    // Inserts at an index 0..Count (else "Index out of bounds"): the
    // records from it on move up one. Answers the index.
    int32_t Insert(int32_t index, TRecordPtr<T> record)
    {
        if (index < 0 || index > Count())
            RaiseIndexOutOfBounds();
        if (index == Count())
            return Add(std::move(record));
        Fold();
        if (items_.size() == items_.capacity())
            items_.reserve(GrowListCapacity(static_cast<int32_t>(items_.capacity())));
        items_.insert(items_.begin() + index, std::move(record));
        slots_.Append();
        ++slotLayout_;
        sorted_ = false;
        if (items_[static_cast<size_t>(index)])
            Added(items_[static_cast<size_t>(index)].get(), index);
        return index;
    }

    // Appends; answers the record's index.
    int32_t Add(TRecordPtr<T> record)
    {
        AppendRaw(std::move(record));
        int32_t index = Count() - 1;
        if (items_.back())
            Added(items_.back().get(), index);
        sorted_ = false;
        return index;
    }

    // Takes the record out without freeing it.
    TRecordPtr<T> Extract(int32_t index)
    {
        CheckIndex(index);
        const size_t slot = slots_.Slot(static_cast<size_t>(index));
        if (items_[slot])
            Removed(items_[slot].get(), index);
        TRecordPtr<T> r = std::move(items_[slot]);
        if (slot + 1 == items_.size()) {
            // The last goes at once, with the room deletions left before it.
            slots_.PopBack();
            slots_.PopMarkedTail();
            items_.resize(slots_.SlotCount());
        } else {
            slots_.Mark(slot);
            if (slots_.ShouldCompact())
                Fold();
        }
        return r;
    }

    int32_t Capacity() const { return static_cast<int32_t>(items_.capacity()); }

    TIterator begin() const { return TIterator(this, 0); }
    TIterator end() const { return TIterator(this, Count()); }

    // A record's slot stays its own through deletions of others, so a
    // caller may keep slots in place of indexes while SlotLayout() answers
    // the same. The slot of the record at the index (Count() gives the end).
    size_t SlotOf(int32_t index) const { return slots_.Slot(static_cast<size_t>(index)); }
    // The index of the record in a live slot.
    int32_t IndexOfSlot(size_t slot) const { return static_cast<int32_t>(slots_.Position(slot)); }
    // The record in the slot; nil for a slot past the end or deleted.
    T* AtSlot(size_t slot) const
    {
        return slot < items_.size() && !slots_.IsMarked(slot) ? items_[slot].get() : nullptr;
    }
    // The first live slot after the slot; past the end for none.
    size_t NextSlot(size_t slot) const { return slots_.NextLive(std::min(slot + 1, items_.size())); }
    // Changes whenever records move to other slots or a slot takes another
    // record.
    uint64_t SlotLayout() const { return slotLayout_; }

protected:
    int32_t Compare(const T& a, const T& b) const { return comparer_ ? comparer_(a, b) : a.CompareRec(b); }
    // For a list that edits its records in bulk; it announces the changes
    // itself. The edit sees the records side by side.
    template <class TEdit>
    void EditItems(TEdit&& edit)
    {
        Fold();
        edit(items_);
        slots_.Reset(items_.size());
        ++slotLayout_;
    }

private:
    // Takes out the marked slots.
    void Fold()
    {
        if (!slots_.HasMarks())
            return;
        items_.resize(slots_.Compact([this](size_t from, size_t to) { items_[to] = std::move(items_[from]); }));
        ++slotLayout_;
    }

    void CheckIndex(int32_t index) const
    {
        if (index < 0 || index >= Count())
            RaiseIndexOutOfBounds();
    }

    void Reserve(int32_t n)
    {
        if (n > static_cast<int32_t>(items_.capacity()))
            items_.reserve(n);
    }

    void AppendRaw(TRecordPtr<T> record)
    {
        // A slot freed at the end takes another record.
        if (items_.size() < slotsUsed_)
            ++slotLayout_;
        if (items_.size() == items_.capacity())
            items_.reserve(GrowListCapacity(static_cast<int32_t>(items_.capacity())));
        items_.push_back(std::move(record));
        slots_.Append();
        slotsUsed_ = std::max(slotsUsed_, items_.size());
    }

    std::vector<TRecordPtr<T>> items_;
    TLiveSlots slots_;
    uint64_t slotLayout_ = 0;
    // The most slots ever held.
    size_t slotsUsed_ = 0;
    TComparer comparer_;
    bool sorted_ = true;
};

// Records kept as read, in file order, without interpretation.
class TMiscRecordList : public TBaseRecordList<TBaseRecord> {
public:
    using TBaseRecordList<TBaseRecord>::TBaseRecordList;
};

} // namespace zv
