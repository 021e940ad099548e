/*
 * Reads, writes, copies and compares values in byte arrays, lowest byte first whatever the byte
 * order of the host. The typed accessors are casts around one load loop and one store loop, which
 * test the range before they touch memory. The copy functions with a destination all end in
 * ArrayCopyBytes. Comparisons do not raise on a bad range or a null pointer; they answer false or
 * an order instead. The helpers at the end clamp sums and build bit masks.
 */
#include "core/ByteArray.h"

#include "platform/Exception.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace zv {

namespace {

// The value of width bytes at offset must lie wholly inside a size-byte array.
void CheckRange(size_t size, size_t offset, size_t width)
{
    // The offset is tested first so that size - offset cannot wrap, and offset + width is not
    // formed because it could. With size 4, offset 3 and width 2 the test is 2 > 1, which raises.
    if (offset > size || width > size - offset)
        RaiseRangeCheck();
}

// Goes from the highest byte down: the bytes 34 12 give 0x12, then 0x1234. A width above 8 would
// push the first bytes out of the accumulator.
uint64_t LoadLE(TByteSpan data, size_t offset, size_t width)
{
    CheckRange(data.size(), offset, width);
    uint64_t v = 0;
    for (size_t i = width; i-- > 0;)
        v = (v << 8) | data[offset + i];
    return v;
}

// Bytes of value above width are dropped. The range is tested before the first write, so a failing
// call changes nothing.
void StoreLE(TMutableByteSpan data, size_t offset, size_t width, uint64_t value)
{
    CheckRange(data.size(), offset, width);
    for (size_t i = 0; i < width; ++i, value >>= 8)
        data[offset + i] = static_cast<uint8_t>(value);
}

TBytes ValueBytes(uint64_t value, size_t width)
{
    TBytes out(width);
    StoreLE(out, 0, width, value);
    return out;
}

} // namespace

uint16_t BytesToUInt16(TByteSpan d, size_t o) { return static_cast<uint16_t>(LoadLE(d, o, 2)); }
int16_t BytesToInt16(TByteSpan d, size_t o) { return static_cast<int16_t>(LoadLE(d, o, 2)); }
uint32_t BytesToUInt32(TByteSpan d, size_t o) { return static_cast<uint32_t>(LoadLE(d, o, 4)); }
int32_t BytesToInt32(TByteSpan d, size_t o) { return static_cast<int32_t>(LoadLE(d, o, 4)); }
int64_t BytesToInt64(TByteSpan d, size_t o) { return static_cast<int64_t>(LoadLE(d, o, 8)); }
// The bit pattern is reinterpreted, not converted: 0x3F800000 reads as 1.0.
float BytesToSingle(TByteSpan d, size_t o) { return std::bit_cast<float>(BytesToUInt32(d, o)); }
double BytesToDouble(TByteSpan d, size_t o) { return std::bit_cast<double>(LoadLE(d, o, 8)); }

uint16_t GetUInt16At(TByteSpan d, size_t o) { return BytesToUInt16(d, o); }
void SetUInt16At(TMutableByteSpan d, size_t o, uint16_t v) { StoreLE(d, o, 2, v); }
uint64_t GetUInt32At(TByteSpan d, size_t o) { return BytesToUInt32(d, o); }
int32_t GetInt32At(TByteSpan d, size_t o) { return BytesToInt32(d, o); }
void SetInt32At(TMutableByteSpan d, size_t o, int32_t v) { StoreLE(d, o, 4, static_cast<uint32_t>(v)); }
void SetUInt32At(TMutableByteSpan d, size_t o, uint32_t v) { StoreLE(d, o, 4, v); }
void Int64ToBytesAt(TMutableByteSpan d, size_t o, int64_t v) { StoreLE(d, o, 8, static_cast<uint64_t>(v)); }

TBytes DoubleToBytes(double v) { return ValueBytes(std::bit_cast<uint64_t>(v), 8); }
TBytes Int64ToBytes(int64_t v) { return ValueBytes(static_cast<uint64_t>(v), 8); }
TBytes UInt32ToBytes(uint32_t v) { return ValueBytes(v, 4); }
TBytes Int32ToBytes(int32_t v) { return ValueBytes(static_cast<uint32_t>(v), 4); }
TBytes Int16ToBytes(int16_t v) { return ValueBytes(static_cast<uint16_t>(v), 2); }
TBytes UInt16ToBytes(uint16_t v) { return ValueBytes(v, 2); }

void ArrayCopyBytes(TByteSpan source, size_t sourceOffset, TMutableByteSpan dest, size_t count,
                    size_t destOffset)
{
    // Leaving here means that offsets go untested for an empty copy and that the null pointer of
    // an empty span does not reach memmove.
    if (count == 0)
        return;
    CheckRange(source.size(), sourceOffset, count);
    CheckRange(dest.size(), destOffset, count);
    // Source and destination may be parts of the same array; memmove allows the overlap where
    // memcpy would not.
    std::memmove(dest.data() + destOffset, source.data() + sourceOffset, count);
}

void CopyToBytes(TByteSpan source, TMutableByteSpan dest, size_t destOffset, size_t count)
{
    ArrayCopyBytes(source, 0, dest, count, destOffset);
}

void CopyByteArrayPrefix(TByteSpan source, TMutableByteSpan dest, size_t count)
{
    ArrayCopyBytes(source, 0, dest, count, 0);
}

void CopyFromBuffer(TByteSpan buffer, size_t bufferOffset, TMutableByteSpan dest, size_t count,
                    size_t destOffset)
{
    ArrayCopyBytes(buffer, bufferOffset, dest, count, destOffset);
}

TBytes BytesFromBufferCount(TByteSpan buffer, size_t count)
{
    CheckRange(buffer.size(), 0, count);
    return TBytes(buffer.begin(), buffer.begin() + static_cast<ptrdiff_t>(count));
}

TBytes BytesFromBuffer(TByteSpan buffer, int64_t high)
{
    // high is the index of the last element, so -1 means none. A lower value would become a huge
    // count in the unsigned cast below.
    if (high < -1)
        RaiseRangeCheck();
    return BytesFromBufferCount(buffer, static_cast<size_t>(high + 1));
}

std::vector<std::u16string> StringsFromBuffer(std::span<const std::u16string> texts, int64_t high)
{
    if (high < -1 || static_cast<uint64_t>(high + 1) > texts.size())
        RaiseRangeCheck();
    return std::vector<std::u16string>(texts.begin(), texts.begin() + static_cast<ptrdiff_t>(high + 1));
}

bool BytesEqual(TByteSpan a, TByteSpan b)
{
    // The empty test comes before memcmp, which must not be given a null pointer even for a length
    // of 0.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

bool SameBytes(TByteSpan a, TByteSpan b) { return BytesEqual(a, b); }
bool ByteArraysEqual(TByteSpan a, TByteSpan b) { return BytesEqual(a, b); }

bool ByteArrayRangeEquals(TByteSpan a, size_t offsetA, TByteSpan b, size_t count, size_t offsetB)
{
    // The same wrap-free test as in CheckRange, but answering false. It runs for a count of 0 too,
    // so an offset past the end is unequal even then.
    if (offsetA > a.size() || count > a.size() - offsetA || offsetB > b.size() || count > b.size() - offsetB)
        return false;
    return count == 0 || std::memcmp(a.data() + offsetA, b.data() + offsetB, count) == 0;
}

bool BytesEqualAt(TByteSpan a, TByteSpan b, size_t offset)
{
    // Bytes of b after the compared stretch do not matter: {2, 3} matches {1, 2, 3, 4} at offset
    // 1.
    return ByteArrayRangeEquals(a, 0, b, a.size(), offset);
}

bool MemoryEqual(const void* p, size_t lengthP, const void* q, size_t lengthQ)
{
    if (lengthP != lengthQ)
        return false;
    if (lengthP == 0)
        return true;
    // At an equal length above 0, two null pointers count as equal and a single one as different.
    if (!p || !q)
        return p == q;
    return std::memcmp(p, q, lengthP) == 0;
}

int CompareBytes(const uint8_t* a, size_t lengthA, const uint8_t* b, size_t lengthB)
{
    // Null is ranked before the lengths are looked at: null against non-null gives -1, and two
    // nulls give 0 whatever their lengths.
    if (!a || !b)
        return (a ? 1 : 0) - (b ? 1 : 0);
    if (lengthA != lengthB)
        return lengthA < lengthB ? -1 : 1;
    if (lengthA == 0)
        return 0;
    int c = std::memcmp(a, b, lengthA);
    // Only the sign of memcmp has a meaning, so it is reduced to -1, 0 or 1.
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int CompareByteArrays(TByteSpan a, TByteSpan b)
{
    // An empty array is empty whether or not it holds memory.
    if (a.empty() && b.empty())
        return 0;
    // If just one side is empty it sorts first either way, by its null pointer or by its shorter
    // length.
    return CompareBytes(a.data(), a.size(), b.data(), b.size());
}

int CompareStringArrays(std::span<const std::u16string> a, std::span<const std::u16string> b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    for (size_t i = 0; i < a.size(); ++i) {
        int c = a[i].compare(b[i]);
        if (c != 0)
            return c < 0 ? -1 : 1;
    }
    return 0;
}

int32_t AddAndClamp(int32_t a, int32_t b, int32_t maximum, int32_t minimum)
{
    int32_t sum;
    // The sum is tested before clamping, so an overflow raises even where the limits would have
    // bounded the result.
    if (__builtin_add_overflow(a, b, &sum))
        throw ERangeError(u"Integer overflow");
    // The minimum is applied last and wins if the limits cross: maximum 3 with minimum 5 gives 5.
    return std::max(minimum, std::min(maximum, sum));
}

uint32_t BitIf(bool flag, int bit)
{
    // Shifting a 32-bit value by a negative count or by 32 and more is undefined, so bit is tested
    // even when flag is false.
    if (bit < 0 || bit > 31)
        RaiseRangeCheck();
    return flag ? (1u << bit) : 0u;
}

uint32_t BoolArrayToBits(std::span<const bool> flags, int high)
{
    // high is the last index, so high + 1 flags must exist; -1 gives 0. The flags true, false,
    // true with high 2 give 5.
    if (high < -1 || high > 31 || static_cast<size_t>(high + 1) > flags.size())
        RaiseRangeCheck();
    uint32_t bits = 0;
    for (int i = 0; i <= high; ++i)
        if (flags[static_cast<size_t>(i)])
            bits |= 1u << i;
    return bits;
}

} // namespace zv
