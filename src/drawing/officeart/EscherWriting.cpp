/*
 * Plans how a drawing's bytes are cut into carrier records, then writes them along that plan.
 * AccountBytes and ClientDataFollows build the piece list and Finish seals it; Write and
 * BeginClientData then walk the same list, so the bytes written must match the counts given in the
 * first pass. A call made in the wrong phase raises an internal error.
 */
#include "drawing/officeart/EscherWriting.h"

#include <algorithm>

#include "core/ZuraVezException.h"

namespace zv {

void TEscherMemoryStream::WriteRecordHeader(int32_t id, int32_t size)
{
    const uint8_t h[4] = {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(size),
                          static_cast<uint8_t>(size >> 8)};
    Write(TByteSpan(h, 4));
}

TBreakList::TBreakList(int32_t firstId, int32_t continueId, TBytes prefix)
    : firstId_(firstId), continueId_(continueId), prefix_(std::move(prefix)), nextId_(firstId)
{
    contPrefix_ = prefix_;
    // A prefix of 12 bytes or fewer has no byte 12 to mark, so continuation pieces repeat it
    // unchanged.
    if (contPrefix_.size() > 12)
        contPrefix_[12] |= 0x04;
}

void TBreakList::AccountBytes(int64_t count)
{
    if (finished_ || count < 0)
        RaiseXlsAdapterError(XlsErr::InternalError);
    const int64_t limit = Limit();
    while (count > 0) {
        // The cut waits until more bytes arrive, so a piece filled exactly leaves no empty
        // continuation behind it. Without a prefix, 10000 bytes become a piece of 8224 and, at
        // Finish, one of 1776.
        if (used_ == limit) {
            pieces_.push_back({nextId_, static_cast<int32_t>(used_), false});
            nextId_ = continueId_;
            used_ = 0;
        }
        const int64_t n = std::min(count, limit - used_);
        used_ += n;
        count -= n;
    }
}

void TBreakList::ClientDataFollows()
{
    if (finished_)
        RaiseXlsAdapterError(XlsErr::InternalError);
    // Pushed even when no bytes are pending, because BeginClientData looks for a piece with this
    // flag.
    pieces_.push_back({nextId_, static_cast<int32_t>(used_), true});
    nextId_ = firstId_;
    used_ = 0;
}

void TBreakList::Finish()
{
    if (finished_)
        return;
    if (used_ > 0)
        pieces_.push_back({nextId_, static_cast<int32_t>(used_), false});
    finished_ = true;
}

void TBreakList::StartPiece(TEscherOutStream& stream)
{
    if (started_)
        ++piece_;
    // Pieces of no bytes (client data right at the start) are passed by.
    while (piece_ < pieces_.size() && pieces_[piece_].Size == 0 && !pieces_[piece_].AfterClientData)
        ++piece_;
    if (piece_ >= pieces_.size())
        RaiseXlsAdapterError(XlsErr::InternalError);
    started_ = true;
    const TPiece& p = pieces_[piece_];
    // The test on piece_ keeps the plain prefix on the very first piece even when both carrier ids
    // are the same.
    const TBytes& prefix = p.RecordId == continueId_ && piece_ > 0 ? contPrefix_ : prefix_;
    stream.WriteRecordHeader(p.RecordId, p.Size + static_cast<int32_t>(prefix.size()));
    stream.Write(prefix);
    left_ = p.Size;
}

void TBreakList::Write(TEscherOutStream& stream, TByteSpan bytes)
{
    if (!finished_)
        RaiseXlsAdapterError(XlsErr::InternalError);
    while (!bytes.empty()) {
        if (!started_ || left_ == 0)
            StartPiece(stream);
        const size_t n = std::min<size_t>(bytes.size(), static_cast<size_t>(left_));
        stream.Write(bytes.first(n));
        bytes = bytes.subspan(n);
        left_ -= static_cast<int64_t>(n);
    }
}

void TBreakList::BeginClientData()
{
    if (!started_ || left_ != 0 || piece_ >= pieces_.size() || !pieces_[piece_].AfterClientData)
        RaiseXlsAdapterError(XlsErr::InternalError);
    // The next bytes start a new carrier record.
    left_ = 0;
}

} // namespace zv
