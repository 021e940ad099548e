#include "biff/BiffRecordReader.h"

#include <algorithm>
#include <cstring>

#include "biff/BiffByteSource.h"
#include "biff/BiffLimits.h"
#include "biff/BiffRecordError.h"
#include "biff/RecordIds.h"

namespace zv {

namespace {

// Read-ahead size: large enough that a stream of small cell records costs
// one source read per few thousand records.
constexpr size_t kBufferSize = 64 * 1024;

// Id standing for a header that could not be read.
constexpr int32_t kNoHeaderId = -1;

// Records an encrypted stream holds in clear: BOF, FILEPASS, INTERFACEHDR,
// RRDHEAD, USREXCL, FILELOCK and RRDINFO.
bool IsNeverEncrypted(int32_t id)
{
    switch (id) {
    case biff::IdBof: case biff::IdFilePass: case biff::IdInterfaceHdr:
    case 0x0138: case 0x0194: case 0x0195: case 0x0196:
        return true;
    default:
        return false;
    }
}

} // namespace

TBiffRecordReader::TBiffRecordReader(IBiffByteSource& source)
    : source_(source), size_(source.Size()), bufStart_(source.Position()), body_(Biff8MaxRecordBody)
{
    nextOffset_ = bufStart_;
    pieces_.push_back(TByteSpan());
}

TBiffRecordReader::~TBiffRecordReader() = default;

void TBiffRecordReader::Fill(size_t wanted)
{
    // Keep what is left, then top the buffer up from the source.
    size_t left = bufLen_ - bufPos_;
    int64_t sourceLeft = size_ - source_.Position();
    if (static_cast<int64_t>(wanted - left) > sourceLeft)
        RaiseXlsAdapterError(XlsErr::EndOfStream, {static_cast<int64_t>(wanted - left) - sourceLeft});
    if (buf_.size() < kBufferSize)
        buf_.resize(kBufferSize);
    if (left > 0 && bufPos_ > 0)
        std::memmove(buf_.data(), buf_.data() + bufPos_, left);
    bufStart_ += static_cast<int64_t>(bufPos_);
    bufPos_ = 0;
    bufLen_ = left;
    size_t room = buf_.size() - bufLen_;
    size_t take = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(room), sourceLeft));
    size_t need = wanted - left;
    try {
        source_.Read(buf_.data() + bufLen_, take);
    } catch (const EZuraVezException&) {
        // The read-ahead reached damage past the bytes asked for: read only
        // those, so the error belongs to the record that meets it.
        if (take == need)
            throw;
        source_.Read(buf_.data() + bufLen_, need);
        take = need;
    }
    bufLen_ += take;
}

void TBiffRecordReader::ReadBytes(uint8_t* dest, size_t count)
{
    while (count > 0) {
        if (bufPos_ == bufLen_)
            Fill(std::min(count, kBufferSize));
        size_t n = std::min(count, bufLen_ - bufPos_);
        std::memcpy(dest, buf_.data() + bufPos_, n);
        bufPos_ += n;
        dest += n;
        count -= n;
    }
}

void TBiffRecordReader::ReadHeader()
{
    nextOffset_ = Position();
    uint8_t h[4];
    try {
        // All four bytes must be there before any is taken.
        if (Position() + 4 > size_)
            RaiseXlsAdapterError(XlsErr::EndOfStream, {Position() + 4 - size_});
        ReadBytes(h, 4);
    } catch (...) {
        RethrowWithRecord(kNoHeaderId, nextOffset_);
    }
    nextId_ = h[0] | (h[1] << 8);
    nextSize_ = h[2] | (h[3] << 8);
    if (nextSize_ > Biff8MaxRecordBody)
        RaiseBiffRecordError(XlsErr::InvalidFile, nextId_, nextOffset_);
}

void TBiffRecordReader::ReadNextHeaderOrEof()
{
    if (Eof()) {
        // Fewer than 4 bytes left: the section ends as if an EOF followed.
        nextOffset_ = size_;
        nextId_ = biff::IdEof;
        nextSize_ = 0;
        if (Position() < size_)
            SeekForward(size_);
        return;
    }
    ReadHeader();
}

void TBiffRecordReader::ReadBody(std::vector<uint8_t>& into, size_t size, int32_t id, bool boundSheetWhole)
{
    int64_t at = Position();
    if (into.size() < size)
        into.resize(size);
    ReadBytes(into.data(), size);
    if (!decoder_ || IsNeverEncrypted(id) || size == 0)
        return;
    if (id == biff::IdBoundSheet && !boundSheetWhole && size >= 4) {
        // The stream offset of the sheet's BOF is stored in clear.
        uint8_t keep[4];
        std::memcpy(keep, into.data(), 4);
        decoder_->Decode(into.data(), size, at);
        std::memcpy(into.data(), keep, 4);
        return;
    }
    decoder_->Decode(into.data(), size, at);
}

void TBiffRecordReader::ReadRecord(bool chain, bool boundSheetWhole, bool plainContinue)
{
    id_ = nextId_;
    offset_ = nextOffset_;
    pieces_.resize(1);
    chainIds_.clear();
    int32_t pieceId = id_;
    int64_t pieceOffset = offset_;
    try {
        bodySize_ = static_cast<size_t>(nextSize_);
        ReadBody(body_, bodySize_, id_, boundSheetWhole);
        pieces_[0] = TByteSpan(body_.data(), bodySize_);
        ReadNextHeaderOrEof();
        if (!chain)
            return;
        size_t n = 0;
        // A CONTINUE the file ends inside is left for the caller to find.
        while (biff::IsContinueId(nextId_) && (plainContinue || nextId_ != biff::IdContinue) && !NextRunsPastEnd()) {
            pieceId = nextId_;
            pieceOffset = nextOffset_;
            if (chain_.size() <= n)
                chain_.emplace_back();
            std::vector<uint8_t>& piece = chain_[n];
            piece.resize(static_cast<size_t>(nextSize_));
            ReadBody(piece, piece.size(), nextId_, false);
            chainIds_.push_back(nextId_);
            ++n;
            ReadNextHeaderOrEof();
        }
        for (size_t i = 0; i < n; ++i)
            pieces_.push_back(TByteSpan(chain_[i].data(), chain_[i].size()));
    } catch (...) {
        RethrowWithRecord(pieceId, pieceOffset);
    }
}

void TBiffRecordReader::SkipRecord()
{
    try {
        SeekForward(Position() + nextSize_);
    } catch (...) {
        RethrowWithRecord(nextId_, nextOffset_);
    }
}

bool TBiffRecordReader::NextStartsZerosToEnd(size_t limit)
{
    if (nextId_ != 0 || nextSize_ != 0 || nextOffset_ + 4 != Position() || size_ - nextOffset_ > static_cast<int64_t>(limit))
        return false;
    const auto rest = static_cast<size_t>(size_ - Position());
    if (bufLen_ - bufPos_ < rest)
        Fill(rest);
    const uint8_t* at = buf_.data() + bufPos_;
    return std::all_of(at, at + rest, [](uint8_t b) { return b == 0; });
}

void TBiffRecordReader::SkipToEnd()
{
    SeekForward(size_);
    nextOffset_ = size_;
    nextId_ = biff::IdEof;
    nextSize_ = 0;
}

void TBiffRecordReader::SeekForward(int64_t target)
{
    if (target < Position())
        RaiseXlsAdapterError(XlsErr::InvalidFile);
    if (target > size_)
        RaiseXlsAdapterError(XlsErr::EndOfStream, {target - size_});
    if (target <= bufStart_ + static_cast<int64_t>(bufLen_)) {
        bufPos_ = static_cast<size_t>(target - bufStart_);
        return;
    }
    source_.SeekForward(target);
    bufStart_ = target;
    bufPos_ = 0;
    bufLen_ = 0;
}

TRecordPtr<TContinueRecord> TBiffRecordReader::CopyChain() const
{
    TRecordPtr<TContinueRecord> head;
    // Built from the last piece back so that each link is attached once.
    for (int32_t i = ChainLength(); i >= 1; --i) {
        TByteSpan p = pieces_[static_cast<size_t>(i)];
        auto link = MakeRecord<TContinueRecord>(chainIds_[static_cast<size_t>(i - 1)],
                                                std::vector<uint8_t>(p.begin(), p.end()));
        if (head)
            link->AddContinue(std::move(head));
        head = std::move(link);
    }
    return head;
}

} // namespace zv
