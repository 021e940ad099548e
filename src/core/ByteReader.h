#pragma once
// TByteReader: the cursor through which every binary loader reads bytes that
// came from a file. It knows the bounds of its span; every read is tested
// against them and a read past the end raises EByteReadError, an
// EZuraVezXlsAdapterException whose code the owner of the cursor chooses:
//   XlsErr 14 "Error reading record"                            (default: record bodies)
//   XlsErr 13 "End of stream reached with {0} bytes left to read" (whole streams; {0} = bytes missing)
//   XlsErr 4  "Error reading Excel records. File invalid"         (container structures)
// The exception also carries the absolute offset of the failed read and the
// count wanted, for diagnosis. Counts read from a file go through CheckCount
// before they are multiplied or used to size an allocation.
#include "core/ByteArray.h"
#include "core/ZuraVezException.h"

namespace zv {

class EByteReadError : public EZuraVezXlsAdapterException {
public:
    EByteReadError(std::u16string message, XlsErr code, uint64_t offset, uint64_t wanted)
        : EZuraVezXlsAdapterException(std::move(message), code), offset_(offset), wanted_(wanted) {}
    // Absolute offset where the failed read started.
    uint64_t Offset() const noexcept { return offset_; }
    uint64_t Wanted() const noexcept { return wanted_; }

private:
    uint64_t offset_;
    uint64_t wanted_;
};

// Raises EByteReadError with the table text of code, {0} = wanted - available.
[[noreturn]] void RaiseByteReadError(XlsErr code, uint64_t offset, uint64_t wanted, uint64_t available);

class TByteReader {
public:
    static constexpr XlsErr RecordError = XlsErr::ErrorReadingRecord;
    static constexpr XlsErr StreamError = XlsErr::EndOfStream;
    static constexpr XlsErr FileError = XlsErr::InvalidFile;

    TByteReader() = default;
    // baseOffset: where data starts in its file or stream, for error offsets.
    explicit TByteReader(TByteSpan data, XlsErr pastEndError = RecordError, uint64_t baseOffset = 0)
        : data_(data), base_(baseOffset), error_(pastEndError) {}

    size_t Position() const { return pos_; }
    size_t Size() const { return data_.size(); }
    size_t Remaining() const { return data_.size() - pos_; }
    bool AtEnd() const { return pos_ >= data_.size(); }
    uint64_t AbsolutePosition() const { return base_ + pos_; }
    XlsErr PastEndError() const { return error_; }
    TByteSpan Data() const { return data_; }
    TByteSpan Rest() const { return data_.subspan(pos_); }

    // Seek to 0..Size(); beyond raises.
    void Seek(size_t position);
    void Skip(size_t count) { Take(count); }

    uint8_t ReadU8() { return *Take(1); }
    int8_t ReadI8() { return static_cast<int8_t>(*Take(1)); }
    uint16_t ReadU16() { return Load16(Take(2)); }
    int16_t ReadI16() { return static_cast<int16_t>(Load16(Take(2))); }
    uint32_t ReadU32() { return Load32(Take(4)); }
    int32_t ReadI32() { return static_cast<int32_t>(Load32(Take(4))); }
    uint64_t ReadU64() { return Load64(Take(8)); }
    int64_t ReadI64() { return static_cast<int64_t>(Load64(Take(8))); }
    float ReadSingle();
    double ReadDouble();

    uint8_t PeekU8() const { return *Look(pos_, 1); }
    uint16_t PeekU16() const { return Load16(Look(pos_, 2)); }
    uint32_t PeekU32() const { return Load32(Look(pos_, 4)); }

    // Reads at an offset of the span without moving the cursor.
    uint8_t U8At(size_t offset) const { return *Look(offset, 1); }
    uint16_t U16At(size_t offset) const { return Load16(Look(offset, 2)); }
    uint32_t U32At(size_t offset) const { return Load32(Look(offset, 4)); }
    uint64_t U64At(size_t offset) const { return Load64(Look(offset, 8)); }

    // The next count bytes, as a view into the same buffer.
    TByteSpan ReadBytes(size_t count) { return TByteSpan(Take(count), count); }
    void ReadInto(TMutableByteSpan dest);
    TBytes ReadByteArray(size_t count);
    // count UTF-16LE code units.
    std::u16string ReadUtf16(size_t count);
    // count characters of a BIFF string: UTF-16LE when wide, else one byte each (Latin-1).
    std::u16string ReadBiffChars(size_t count, bool wide);
    // Consumes count bytes and answers a cursor over them with the same error
    // code; its error offsets stay absolute.
    TByteReader ReadSubReader(size_t count);

    // Tests that count elements of elementSize bytes each fit in what is left,
    // without overflow, and answers count. Raises the past-end error otherwise.
    size_t CheckCount(uint64_t count, size_t elementSize) const;

    static uint16_t Load16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
    static uint32_t Load32(const uint8_t* p)
    {
        return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
               (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    }
    static uint64_t Load64(const uint8_t* p) { return Load32(p) | (static_cast<uint64_t>(Load32(p + 4)) << 32); }

private:
    const uint8_t* Take(size_t count)
    {
        if (count > data_.size() - pos_)
            PastEnd(pos_, count);
        const uint8_t* p = data_.data() + pos_;
        pos_ += count;
        return p;
    }
    const uint8_t* Look(size_t offset, size_t count) const
    {
        if (offset > data_.size() || count > data_.size() - offset)
            PastEnd(offset, count);
        return data_.data() + offset;
    }
    [[noreturn]] void PastEnd(size_t offset, uint64_t count) const;

    TByteSpan data_;
    size_t pos_ = 0;
    uint64_t base_ = 0;
    XlsErr error_ = RecordError;
};

} // namespace zv
