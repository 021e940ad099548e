#pragma once
// Owning lists of records kept in file order: defined names, SUPBOOK and
// EXTERNNAME records, fonts, XFs and styles, and every group of records the
// model keeps without interpreting them (TMiscRecordList).
#include <algorithm>
#include <functional>
#include <vector>

#include "core/ZuraVezException.h"
#include "core/ZuraVezObject.h"
#include "model/BaseRecord.h"
#include "model/PodList.h"

namespace zv {

template <class T>
class TBaseRecordList : public TZuraVezObject {
public:
    // Orders two records: negative, 0 or positive.
    using TComparer = std::function<int32_t(const T&, const T&)>;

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

    virtual void Delete(int32_t index)
    {
        CheckIndex(index);
        if (items_[index])
            Removed(items_[index].get(), index);
        TRecordPtr<T> gone = std::move(items_[index]);
        items_.erase(items_.begin() + index);
    }

    // Notifications for lists that keep caches; nothing in the base.
    virtual void Added(T* /*record*/, int32_t /*index*/) {}
    virtual void Removed(T* /*record*/, int32_t /*index*/) {}

    // Announces every record from the last to the first, then frees them.
    // nil entries are not announced.
    virtual void Clear()
    {
        for (int32_t i = Count() - 1; i >= 0; --i)
            if (items_[i])
                Removed(items_[i].get(), i);
        while (!items_.empty())
            items_.pop_back();
    }

    virtual void Sort()
    {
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
        const auto at = std::upper_bound(items_.begin(), items_.end(), record, less);
        const auto index = static_cast<int32_t>(at - items_.begin());
        if (items_.size() == items_.capacity())
            items_.reserve(GrowListCapacity(static_cast<int32_t>(items_.capacity())));
        items_.insert(items_.begin() + index, std::move(record));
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
        Reserve(Count() + list->Count());
        for (const auto& r : list->items_) {
            AppendRaw(CopyRecord(r.get(), info));
            // The copy is announced at its own position in this list.
            if (items_.back())
                Added(items_.back().get(), Count() - 1);
        }
    }

    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    bool IsSorted() const { return sorted_; }

    // Outside 0..Count-1: "Index out of bounds".
    T* GetItem(int32_t index) const
    {
        CheckIndex(index);
        return items_[index].get();
    }
    T* operator[](int32_t index) const { return GetItem(index); }

    // Replaces (and frees) the record at the index; nil is allowed.
    void SetItem(int32_t index, TRecordPtr<T> record)
    {
        CheckIndex(index);
        if (items_[index])
            Removed(items_[index].get(), index);
        items_[index] = std::move(record);
        sorted_ = false;
        if (items_[index])
            Added(items_[index].get(), index);
    }

    // Appends; answers the record's index.
    int32_t Add(TRecordPtr<T> record)
    {
        AppendRaw(std::move(record));
        int32_t index = Count() - 1;
        if (items_[index])
            Added(items_[index].get(), index);
        sorted_ = false;
        return index;
    }

    // Takes the record out without freeing it.
    TRecordPtr<T> Extract(int32_t index)
    {
        CheckIndex(index);
        if (items_[index])
            Removed(items_[index].get(), index);
        TRecordPtr<T> r = std::move(items_[index]);
        items_.erase(items_.begin() + index);
        return r;
    }

    int32_t Capacity() const { return static_cast<int32_t>(items_.capacity()); }

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

protected:
    int32_t Compare(const T& a, const T& b) const { return comparer_ ? comparer_(a, b) : a.CompareRec(b); }
    // For a list that edits its records in bulk; it announces the changes itself.
    std::vector<TRecordPtr<T>>& Items() { return items_; }

private:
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
        if (items_.size() == items_.capacity())
            items_.reserve(GrowListCapacity(static_cast<int32_t>(items_.capacity())));
        items_.push_back(std::move(record));
    }

    std::vector<TRecordPtr<T>> items_;
    TComparer comparer_;
    bool sorted_ = true;
};

// Records kept as read, in file order, without interpretation.
class TMiscRecordList : public TBaseRecordList<TBaseRecord> {
public:
    using TBaseRecordList<TBaseRecord>::TBaseRecordList;
};

} // namespace zv
