/*
 * Copies or skips a run of bytes that may cross piece boundaries. ReadContinuedMem uses up the
 * current piece and calls NextPiece for the following one; the other two entry points check the
 * destination, then delegate to it. The caller's position is advanced in place, so successive
 * reads carry on from each other, and a read that throws part way leaves it moved.
 */
#include "biff/ContinuedRead.h"

#include <algorithm>
#include <cstring>

#include "biff/RecordIds.h"
#include "core/ZuraVezException.h"
#include "model/RecordLoader.h"

namespace zv {

namespace {

// A header-image record repeats a 12-byte frame header and 2 more bytes.
constexpr size_t kHeaderImageSkip = 14;

[[noreturn]] void RaiseRecordRead() { RaiseXlsAdapterError(XlsErr::ErrorReadingRecord); }

void NextPiece(TRecordPosition& pos, TBaseRecordLoader* loader)
{
    // A piece linked by an earlier read is found here again, without asking the loader.
    if (TContinueRecord* next = pos.Piece->GetContinue()) {
        pos.Piece = next;
        pos.Offset = 0;
        return;
    }
    if (!loader)
        RaiseRecordRead();
    const int32_t id = pos.Record ? pos.Record->GetId() : pos.Piece->GetId();
    if (loader->GetRecordId() != id)
        RaiseRecordRead();
    TRecordPtr<TxBaseRecord> record = loader->LoadRawRecordWithContinue();
    if (!record || record->GetId() != id)
        RaiseRecordRead();
    // The raw pointer must be taken before the move, since link gives up the piece to the chain.
    auto link = MakeRecord<TContinueRecord>(id, std::move(record->Data));
    TContinueRecord* added = link.get();
    pos.Piece->AddContinue(std::move(link));
    pos.Piece = added;
    pos.Offset = id == biff::IdHeaderFooterImage ? kHeaderImageSkip : 0;
    if (pos.Offset > pos.Piece->Data.size())
        RaiseRecordRead();
}

} // namespace

void ReadContinuedMem(TRecordPosition& pos, TMutableByteSpan dest, TBaseRecordLoader* loader, size_t count,
                      size_t destOffset)
{
    if (!pos.Piece)
        RaiseRecordRead();
    while (count > 0) {
        size_t size = pos.Piece->Data.size();
        if (pos.Offset > size)
            RaiseRecordRead();
        // Tested only while bytes are still wanted, so a read ending exactly at a piece's end
        // loads nothing further. With 10 bytes left and count 25, one pass copies 10 and the next
        // piece supplies up to 15.
        if (pos.Offset == size) {
            NextPiece(pos, loader);
            continue;
        }
        size_t n = std::min(count, size - pos.Offset);
        if (!dest.empty()) {
            // Subtracting after the first test keeps the sum from overflowing.
            if (destOffset > dest.size() || n > dest.size() - destOffset)
                throw ERangeError(u"Range check error");
            std::memcpy(dest.data() + destOffset, pos.Piece->Data.data() + pos.Offset, n);
            destOffset += n;
        }
        pos.Offset += n;
        count -= n;
    }
}

void ReadContinuedMemChecked(TRecordPosition& pos, TMutableByteSpan dest, TBaseRecordLoader* loader, size_t count,
                             size_t destOffset)
{
    if (count == 0)
        return;
    // Checked for the whole count up front, so a destination that is too small fails before the
    // position moves.
    if (dest.empty() || destOffset > dest.size() || count > dest.size() - destOffset)
        throw ERangeError(u"Range check error");
    ReadContinuedMem(pos, dest, loader, count, destOffset);
}

void ReadContinuedArray(TRecordPosition& pos, TMutableByteSpan dest)
{
    ReadContinuedMemChecked(pos, dest, nullptr, dest.size());
}

} // namespace zv
