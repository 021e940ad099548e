/*
 * Provides record readers with bytes, either from memory, with its own bounds checks, or from a
 * compound file, whose position and checks it relies on.
 */
#include "biff/BiffByteSource.h"

#include <cstring>

#include "containers/Ole2File.h"
#include "core/ZuraVezException.h"

namespace zv {

void TMemoryByteSource::Read(uint8_t* dest, size_t count)
{
    // Subtracting cannot wrap, as pos_ never passes the size, while pos_ + count could. With 10
    // bytes, position 8 and count 5, the error reports 3 missing.
    if (count > data_.size() - pos_)
        RaiseXlsAdapterError(XlsErr::EndOfStream, {static_cast<int64_t>(count - (data_.size() - pos_))});
    if (count > 0)
        std::memcpy(dest, data_.data() + pos_, count);
    pos_ += count;
}

void TMemoryByteSource::SeekForward(int64_t target)
{
    if (target < static_cast<int64_t>(pos_))
        RaiseXlsAdapterError(XlsErr::InvalidFile);
    if (target > Size())
        RaiseXlsAdapterError(XlsErr::EndOfStream, {target - Size()});
    pos_ = static_cast<size_t>(target);
}

int64_t TOle2ByteSource::Size() const { return file_.GetSize(); }

int64_t TOle2ByteSource::Position() const { return file_.GetPosition(); }

void TOle2ByteSource::Read(uint8_t* dest, size_t count) { file_.Read(dest, static_cast<int64_t>(count)); }

void TOle2ByteSource::SeekForward(int64_t target) { file_.SeekForward(target); }

} // namespace zv
