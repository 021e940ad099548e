#pragma once
// The engine's growable list for plain entries (packed cells, row pointers):
// malloc/realloc storage so that large lists grow without copying when the
// allocator can remap, and the capacity rule of every engine list. TSize
// narrows count and capacity for lists with many instances and few entries.
// A list filled or emptied from its front (cells of a row written last
// column first, the first column's cells cleared one by one) keeps spare
// room before its first entry, so that such inserts and deletions move the
// shorter side instead of the whole list.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>

#include "platform/Exception.h"

namespace zv {

// Capacity after a full list grows: 4 from empty, doubling below 1000
// entries, then 1000 more at a time, or an eighth more once that is larger
// (from 8000 on): a fixed step would copy a long list once per step, so
// appending n entries would cost n squared; an eighth bounds the waste and
// keeps appends linear.
constexpr int32_t GrowListCapacity(int32_t capacity)
{
    if (capacity <= 0)
        return 4;
    if (capacity < 1000)
        return capacity * 2;
    const int64_t grown = int64_t{capacity} + std::max<int64_t>(1000, capacity / 8);
    return static_cast<int32_t>(std::min<int64_t>(grown, INT32_MAX));
}

template <class T, class TSize = int32_t>
class TPodList {
    static_assert(std::is_trivially_copyable_v<T>, "TPodList holds plain entries only");
    static constexpr int32_t kMax = static_cast<int32_t>(std::min<int64_t>(std::numeric_limits<TSize>::max(), INT32_MAX));

public:
    TPodList() = default;
    explicit TPodList(int32_t capacity) { SetCapacity(capacity); }
    ~TPodList() { std::free(Base()); }
    TPodList(const TPodList&) = delete;
    TPodList& operator=(const TPodList&) = delete;
    TPodList(TPodList&& other) noexcept
        : items_(other.items_), count_(other.count_), capacity_(other.capacity_), front_(other.front_)
    {
        other.items_ = nullptr;
        other.count_ = other.capacity_ = other.front_ = 0;
    }
    TPodList& operator=(TPodList&& other) noexcept
    {
        if (this != &other) {
            std::free(Base());
            items_ = other.items_;
            count_ = other.count_;
            capacity_ = other.capacity_;
            front_ = other.front_;
            other.items_ = nullptr;
            other.count_ = other.capacity_ = other.front_ = 0;
        }
        return *this;
    }

    int32_t Count() const { return count_; }
    int32_t Capacity() const { return capacity_; }
    const T* Data() const { return items_; }
    T* Data() { return items_; }

    const T& operator[](int32_t index) const { return items_[index]; }
    T& operator[](int32_t index) { return items_[index]; }

    const T& Get(int32_t index) const
    {
        if (index < 0 || index >= count_)
            RaiseIndexOutOfBounds();
        return items_[index];
    }
    void Set(int32_t index, const T& value)
    {
        if (index < 0 || index >= count_)
            RaiseIndexOutOfBounds();
        items_[index] = value;
    }

    int32_t Add(const T& value)
    {
        if (front_ + count_ == capacity_)
            Grow();
        items_[count_] = value;
        return count_++;
    }

    // index may equal Count (append).
    void Insert(int32_t index, const T& value)
    {
        if (index < 0 || index > count_)
            RaiseIndexOutOfBounds();
        // The front half moves towards the room before the first entry.
        if (index < count_ / 2 && (front_ > 0 || OpenFront())) {
            std::memmove(static_cast<void*>(items_ - 1), items_, sizeof(T) * index);
            --items_;
            --front_;
            items_[index] = value;
            ++count_;
            return;
        }
        if (front_ + count_ == capacity_)
            Grow();
        if (index < count_)
            std::memmove(items_ + index + 1, items_ + index, sizeof(T) * (count_ - index));
        items_[index] = value;
        ++count_;
    }

    // Opens count zeroed entries at index in one move (index may equal Count).
    void InsertZeroed(int32_t index, int32_t count)
    {
        if (count <= 0)
            return;
        if (index < 0 || index > count_ || count > kMax - count_)
            RaiseIndexOutOfBounds();
        const int32_t needed = count_ + count;
        if (front_ > 0)
            Reallocate(capacity_);
        if (needed > capacity_)
            Reallocate(static_cast<int32_t>(std::clamp<int64_t>(GrowListCapacity(capacity_), needed, kMax)));
        if (index < count_)
            std::memmove(items_ + index + count, items_ + index, sizeof(T) * (count_ - index));
        std::memset(static_cast<void*>(items_ + index), 0, sizeof(T) * count);
        count_ = static_cast<TSize>(needed);
    }

    // Removes the entry; the freed slot is zeroed.
    void Delete(int32_t index) { DeleteRange(index, 1); }

    // Removes count entries from index on; the freed slots are zeroed. The
    // shorter side moves: entries before the range move up into it, the
    // room before the first entry growing, so that deleting the first
    // entries one by one moves nothing else.
    void DeleteRange(int32_t index, int32_t count)
    {
        if (count <= 0)
            return;
        if (index < 0 || index >= count_ || count > count_ - index)
            RaiseIndexOutOfBounds();
        const int32_t after = count_ - index - count;
        if (index < after) {
            std::memmove(static_cast<void*>(items_ + count), items_, sizeof(T) * index);
            std::memset(static_cast<void*>(items_), 0, sizeof(T) * count);
            items_ += count;
            front_ = static_cast<TSize>(front_ + count);
        } else {
            std::memmove(static_cast<void*>(items_ + index), items_ + index + count, sizeof(T) * after);
            std::memset(static_cast<void*>(items_ + index + after), 0, sizeof(T) * count);
        }
        count_ = static_cast<TSize>(count_ - count);
        if (count_ == 0) {
            items_ -= front_;
            front_ = 0;
        }
    }

    void Clear()
    {
        items_ -= front_;
        front_ = 0;
        count_ = 0;
    }

    // Capacity becomes the larger of n and Count (the room before the first
    // entry, if any, given up).
    void SetCapacity(int32_t n)
    {
        if (n > kMax)
            n = kMax;
        if (n < count_)
            n = count_;
        if (n != capacity_ || front_ > 0)
            Reallocate(n);
    }
    void Pack() { SetCapacity(count_); }

    // Grows (with zeroed entries) or shrinks the count.
    void SetCount(int32_t n)
    {
        if (n < 0 || n > kMax)
            RaiseIndexOutOfBounds();
        if (front_ > 0)
            Reallocate(capacity_);
        if (n > capacity_)
            Reallocate(static_cast<int32_t>(std::clamp<int64_t>(GrowListCapacity(capacity_), n, kMax)));
        if (n > count_)
            std::memset(static_cast<void*>(items_ + count_), 0, sizeof(T) * (n - count_));
        count_ = static_cast<TSize>(n);
    }

    // Heap bytes held by the entries (for size reports).
    int64_t AllocatedBytes() const { return static_cast<int64_t>(capacity_) * sizeof(T); }

    const T* begin() const { return items_; }
    const T* end() const { return items_ + count_; }
    T* begin() { return items_; }
    T* end() { return items_ + count_; }

private:
    T* Base() const { return items_ - front_; }

    void Grow()
    {
        // Room left before the first entry is closed up instead of growing,
        // when it buys an eighth of the entries or more: a list used as a
        // queue (appended, deleted from the front) would otherwise move
        // every entry at each append once full.
        if (front_ > 0 && (front_ >= count_ / 8 || capacity_ >= kMax)) {
            Reallocate(capacity_);
            return;
        }
        if (capacity_ >= kMax)
            throw ERangeError("List capacity exceeded");
        Reallocate(static_cast<int32_t>(std::min<int64_t>(GrowListCapacity(capacity_), kMax)));
    }

    // Makes room before the first entry: half of the spare room, after
    // growing to twice the count when there is less. Each call moves the
    // list once and buys room for a half of its entries, so inserting at
    // the front stays linear. Short lists just move: false.
    bool OpenFront()
    {
        constexpr int32_t kShortList = 16;
        if (count_ < kShortList)
            return false;
        const int32_t wanted = static_cast<int32_t>(std::min<int64_t>(int64_t{count_} * 2, kMax));
        if (capacity_ < wanted)
            Reallocate(wanted);
        const int32_t shift = (capacity_ - count_) / 2;
        if (shift == 0)
            return false;
        std::memmove(static_cast<void*>(items_ + shift), items_, sizeof(T) * count_);
        items_ += shift;
        front_ = static_cast<TSize>(shift);
        return true;
    }

    // Entries move to the start of the storage first: a failed realloc
    // leaves the list whole.
    void Reallocate(int32_t n)
    {
        if (front_ > 0) {
            std::memmove(static_cast<void*>(Base()), items_, sizeof(T) * count_);
            items_ = Base();
            front_ = 0;
        }
        if (n == 0) {
            std::free(items_);
            items_ = nullptr;
            capacity_ = 0;
            return;
        }
        void* p = std::realloc(items_, sizeof(T) * static_cast<size_t>(n));
        if (!p)
            throw std::bad_alloc();
        items_ = static_cast<T*>(p);
        capacity_ = static_cast<TSize>(n);
    }

    T* items_ = nullptr;  // the first entry
    TSize count_ = 0;
    TSize capacity_ = 0;  // slots held, the room before the first entry included
    TSize front_ = 0;     // slots before the first entry
};

} // namespace zv
