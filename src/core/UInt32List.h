#pragma once
// A growable list of 32-bit unsigned values (allocation-table entries).
#include "core/ByteArray.h"

#include <vector>

namespace zv {

class UInt32List {
public:
    UInt32List() = default;

    int64_t Count() const { return static_cast<int64_t>(items_.size()); }
    void SetCapacity(int64_t capacity);
    void Add(uint32_t value) { items_.push_back(value); }
    // Outside 0..Count()-1 both raise EArgumentOutOfRangeException "Index out of bounds".
    uint32_t Get(int64_t index) const;
    void Put(int64_t index, uint32_t value);
    // n copies of value; n <= 0 does nothing.
    void AddRepeated(uint32_t value, int64_t n);
    // n little-endian values from bytes at offset; n <= 0 does nothing. The
    // bytes must hold them all (ERangeError otherwise).
    void AddFromBytes(TByteSpan bytes, size_t offset, int64_t n);
    void Clear() { items_.clear(); }

private:
    std::vector<uint32_t> items_;
};

} // namespace zv
