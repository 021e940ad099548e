#pragma once
// Little-endian values in byte arrays, copies and comparisons.
//
// Every accessor here tests that the whole value lies inside the array and
// raises the platform's ERangeError otherwise. They are meant for arrays the
// engine built itself; bytes that come from a file are read through
// TByteReader (core/ByteReader.h), which raises the engine's coded error.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zv {

using TBytes = std::vector<uint8_t>;
using TByteSpan = std::span<const uint8_t>;
using TMutableByteSpan = std::span<uint8_t>;

// Reads at an offset.
uint16_t BytesToUInt16(TByteSpan data, size_t offset);
int16_t BytesToInt16(TByteSpan data, size_t offset);
uint32_t BytesToUInt32(TByteSpan data, size_t offset);
int32_t BytesToInt32(TByteSpan data, size_t offset);
int64_t BytesToInt64(TByteSpan data, size_t offset);
float BytesToSingle(TByteSpan data, size_t offset);
double BytesToDouble(TByteSpan data, size_t offset);

// Bounds-tested reads and writes; GetUInt32At widens to 64 bits.
uint16_t GetUInt16At(TByteSpan data, size_t offset);
void SetUInt16At(TMutableByteSpan data, size_t offset, uint16_t value);
uint64_t GetUInt32At(TByteSpan data, size_t offset);
int32_t GetInt32At(TByteSpan data, size_t offset);
void SetInt32At(TMutableByteSpan data, size_t offset, int32_t value);
void SetUInt32At(TMutableByteSpan data, size_t offset, uint32_t value);
void Int64ToBytesAt(TMutableByteSpan data, size_t offset, int64_t value);

// New arrays holding one value.
// Little-endian appends, for the records the engine builds itself.
inline void AppendUInt16(TBytes& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}
inline void AppendUInt32(TBytes& out, uint32_t value)
{
    AppendUInt16(out, value & 0xFFFF);
    AppendUInt16(out, value >> 16);
}

TBytes DoubleToBytes(double value);
TBytes Int64ToBytes(int64_t value);
TBytes UInt32ToBytes(uint32_t value);
TBytes Int32ToBytes(int32_t value);
TBytes Int16ToBytes(int16_t value);
TBytes UInt16ToBytes(uint16_t value);

// Copies. A count of 0 does nothing and tests nothing; otherwise both ranges
// must lie inside their arrays.
void ArrayCopyBytes(TByteSpan source, size_t sourceOffset, TMutableByteSpan dest, size_t count,
                    size_t destOffset);
void CopyToBytes(TByteSpan source, TMutableByteSpan dest, size_t destOffset, size_t count);
void CopyByteArrayPrefix(TByteSpan source, TMutableByteSpan dest, size_t count);
void CopyFromBuffer(TByteSpan buffer, size_t bufferOffset, TMutableByteSpan dest, size_t count,
                    size_t destOffset);
TBytes BytesFromBufferCount(TByteSpan buffer, size_t count);
// high + 1 elements; high = -1 gives an empty array.
TBytes BytesFromBuffer(TByteSpan buffer, int64_t high);
std::vector<std::u16string> StringsFromBuffer(std::span<const std::u16string> texts, int64_t high);

// Comparisons.
bool BytesEqual(TByteSpan a, TByteSpan b);
bool SameBytes(TByteSpan a, TByteSpan b);
bool ByteArraysEqual(TByteSpan a, TByteSpan b);
// False when either range reaches past its array.
bool ByteArrayRangeEquals(TByteSpan a, size_t offsetA, TByteSpan b, size_t count, size_t offsetB);
// The whole of a against b from the offset.
bool BytesEqualAt(TByteSpan a, TByteSpan b, size_t offset);
bool MemoryEqual(const void* p, size_t lengthP, const void* q, size_t lengthQ);
// Shorter first, then unsigned bytes; a missing (null) range sorts before a
// present one. Answers <0, 0 or >0.
int CompareByteArrays(TByteSpan a, TByteSpan b);
int CompareBytes(const uint8_t* a, size_t lengthA, const uint8_t* b, size_t lengthB);
// Fewer texts first, then element by element in ordinal order.
int CompareStringArrays(std::span<const std::u16string> a, std::span<const std::u16string> b);

// Record-field arithmetic. AddAndClamp raises ERangeError when a + b overflows.
int32_t AddAndClamp(int32_t a, int32_t b, int32_t maximum, int32_t minimum);
uint32_t BitIf(bool flag, int bit);
// Bit i set for every true flags[i], i in 0..high (high < 32).
uint32_t BoolArrayToBits(std::span<const bool> flags, int high);

} // namespace zv
