/*
 * Holds the failure path of the cursor and its reads of floats, arrays, text and nested ranges.
 * Each read ends in Take, which tests the count before it moves the cursor, so a failed read
 * leaves the position unchanged. Errors report absolute positions, the base offset plus the place
 * in the span.
 */
#include "core/ByteReader.h"

#include <bit>
#include <cstring>

namespace zv {

void RaiseByteReadError(XlsErr code, uint64_t offset, uint64_t wanted, uint64_t available)
{
    // Unsigned subtraction would wrap if wanted were below available, so the missing count stops
    // at 0.
    const TFormatArg args[] = {static_cast<int64_t>(wanted > available ? wanted - available : 0)};
    throw EByteReadError(GetXlsAdapterErrorText(code, args), code, offset, wanted);
}

void TByteReader::PastEnd(size_t offset, uint64_t count) const
{
    const uint64_t available = offset < data_.size() ? data_.size() - offset : 0;
    RaiseByteReadError(error_, base_ + offset, count, available);
}

void TByteReader::Seek(size_t position)
{
    if (position > data_.size())
        PastEnd(position, 0);
    pos_ = position;
}

float TByteReader::ReadSingle()
{
    return std::bit_cast<float>(ReadU32());
}

double TByteReader::ReadDouble()
{
    return std::bit_cast<double>(ReadU64());
}

void TByteReader::ReadInto(TMutableByteSpan dest)
{
    const uint8_t* p = Take(dest.size());
    // An empty dest may have a null pointer, which memcpy must not be given.
    if (!dest.empty())
        std::memcpy(dest.data(), p, dest.size());
}

TBytes TByteReader::ReadByteArray(size_t count)
{
    const uint8_t* p = Take(count);
    return TBytes(p, p + count);
}

std::u16string TByteReader::ReadUtf16(size_t count)
{
    // The count is tested before it is doubled; otherwise a huge one could wrap to a small size
    // and pass Take.
    const uint8_t* p = Take(CheckCount(count, 2) * 2);
    std::u16string out(count, u'\0');
    for (size_t i = 0; i < count; ++i)
        out[i] = static_cast<char16_t>(Load16(p + 2 * i));
    return out;
}

std::u16string TByteReader::ReadBiffChars(size_t count, bool wide)
{
    if (wide)
        return ReadUtf16(count);
    const TByteSpan bytes = ReadBytes(CheckCount(count, 1));
    return std::u16string(bytes.begin(), bytes.end());
}

TByteReader TByteReader::ReadSubReader(size_t count)
{
    // Must be read before ReadBytes moves the cursor, or the offsets of the new reader would start
    // at the end of its range.
    const uint64_t start = AbsolutePosition();
    return TByteReader(ReadBytes(count), error_, start);
}

size_t TByteReader::CheckCount(uint64_t count, size_t elementSize) const
{
    const uint64_t left = Remaining();
    // Dividing what is left avoids an overflowing product: 7 bytes hold at most 3 elements of 2.
    // For the error the product saturates instead of wrapping.
    if (elementSize != 0 && count > left / elementSize) {
        const uint64_t wanted = count > UINT64_MAX / elementSize ? UINT64_MAX : count * elementSize;
        RaiseByteReadError(error_, AbsolutePosition(), wanted, left);
    }
    return static_cast<size_t>(count);
}

} // namespace zv
