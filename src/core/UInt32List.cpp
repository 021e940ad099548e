/*
 * Keeps 32-bit values in a vector behind signed 64-bit indexes and counts, which are tested before
 * they are cast to size_t.
 */
#include "core/UInt32List.h"

#include "core/ByteReader.h"
#include "platform/Exception.h"

namespace zv {

void UInt32List::SetCapacity(int64_t capacity)
{
    // Never shrinks; a negative or smaller capacity is ignored, and Count stays as it was.
    if (capacity > Count())
        items_.reserve(static_cast<size_t>(capacity));
}

uint32_t UInt32List::Get(int64_t index) const
{
    if (index < 0 || index >= Count())
        RaiseIndexOutOfBounds();
    return items_[static_cast<size_t>(index)];
}

void UInt32List::Put(int64_t index, uint32_t value)
{
    if (index < 0 || index >= Count())
        RaiseIndexOutOfBounds();
    items_[static_cast<size_t>(index)] = value;
}

void UInt32List::AddRepeated(uint32_t value, int64_t n)
{
    if (n > 0)
        items_.insert(items_.end(), static_cast<size_t>(n), value);
}

void UInt32List::AddFromBytes(TByteSpan bytes, size_t offset, int64_t n)
{
    if (n <= 0)
        return;
    const uint64_t count = static_cast<uint64_t>(n);
    // Dividing the bytes left avoids overflow in count * 4. With 10 bytes and offset 2, two values
    // fit and n = 3 throws before anything is appended.
    if (offset > bytes.size() || count > (bytes.size() - offset) / 4)
        throw ERangeError(u"Range check error");
    const uint8_t* p = bytes.data() + offset;
    items_.reserve(items_.size() + count);
    for (uint64_t i = 0; i < count; ++i, p += 4)
        items_.push_back(TByteReader::Load32(p));
}

} // namespace zv
