#pragma once
// Reads a BIFF8 workbook stream record by record: a 4-byte header (id, body
// length), the body, and the CONTINUE records that carry on the record
// before them. The reader always holds the header of the record that comes
// next, so the caller can decide what to do with a record before reading it
// and can look one record ahead (a FORMULA followed by ARRAY, a chart's
// series cells).
//
// Every length comes from the file: a body longer than the format allows is
// rejected as soon as its header is read, and a stream that ends inside a
// header or a body raises at once. Errors carry the record's id and the
// stream offset of its header (EBiffRecordError).
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/ByteArray.h"
#include "model/BaseRecord.h"

namespace zv {

class IBiffByteSource;

// Decrypts record bodies of a protected workbook, in place. streamOffset is
// the position of data[0] in the workbook stream (the key stream depends on
// it).
class IBiffDecoder {
public:
    virtual ~IBiffDecoder() = default;
    virtual void Decode(uint8_t* data, size_t count, int64_t streamOffset) = 0;
};

class TBiffRecordReader {
public:
    // The source's current position is the first header.
    explicit TBiffRecordReader(IBiffByteSource& source);
    ~TBiffRecordReader();
    TBiffRecordReader(const TBiffRecordReader&) = delete;
    TBiffRecordReader& operator=(const TBiffRecordReader&) = delete;

    int64_t Size() const { return size_; }
    // Stream offset of the next unread byte.
    int64_t Position() const { return bufStart_ + static_cast<int64_t>(bufPos_); }
    // No complete header can follow the position.
    bool Eof() const { return Position() + 3 >= size_; }

    // --- The next record ---------------------------------------------------

    // Reads the 4-byte header at the position. A stream ending inside it:
    // XlsErr 13; a body length above Biff8MaxRecordBody: XlsErr 4.
    void ReadHeader();
    int32_t NextId() const { return nextId_; }
    int32_t NextSize() const { return nextSize_; }
    // Stream offset of the next record's header (the stream size for the
    // end-of-stream EOF that stands in when no header fits).
    int64_t NextOffset() const { return nextOffset_; }

    // Reads the body of the next record and, with chain, the CONTINUE
    // records right after it; then the following header, or an EOF header of
    // length 0 when no header fits in the stream. With a decoder, bodies
    // are decrypted except those of BOF, FILEPASS, INTERFACEHDR, RRDHEAD,
    // USREXCL, FILELOCK and RRDINFO; a BOUNDSHEET keeps its
    // first 4 bytes (the stream offset of its sheet) as stored unless
    // boundSheetWhole.
    // plainContinue false: the chain stops at a CONTINUE of id 0x003C (one
    // that carries on another record's drawing, not this record).
    void ReadRecord(bool chain = true, bool boundSheetWhole = false, bool plainContinue = true);
    // Moves past the body of the next record; the header after it is not read.
    void SkipRecord();
    // The body of the next record (a header read, not the stand-in EOF) runs
    // past the stream's end: the file was cut inside it.
    bool NextRunsPastEnd() const { return nextOffset_ + 4 <= size_ && nextOffset_ + 4 + nextSize_ > size_; }
    // Moves to the stream's end: the next header is the stand-in EOF.
    void SkipToEnd();
    // The next header and every byte after it are zeros, at most limit
    // bytes of them: the padding after a stream cut short. Nothing is taken.
    bool NextStartsZerosToEnd(size_t limit);
    // Moves forward to a stream offset; the header there is not read.
    void SeekForward(int64_t target);

    // --- The record just read (valid until the next read) ----------------

    int32_t Id() const { return id_; }
    // Stream offset of its header.
    int64_t Offset() const { return offset_; }
    TByteSpan Body() const { return TByteSpan(body_.data(), bodySize_); }
    // The body, then each CONTINUE body in stream order.
    std::span<const TByteSpan> Pieces() const { return pieces_; }
    int32_t ChainLength() const { return static_cast<int32_t>(pieces_.size()) - 1; }
    // Id of the i-th CONTINUE record (0-based).
    int32_t ChainId(int32_t i) const { return chainIds_[static_cast<size_t>(i)]; }

    // Copies for records the model keeps.
    std::vector<uint8_t> CopyBody() const { return std::vector<uint8_t>(body_.begin(), body_.begin() + bodySize_); }
    // The CONTINUE records as a chain of their own, each with its id; nil
    // when there are none.
    TRecordPtr<TContinueRecord> CopyChain() const;

    // Not owned; nil stops decryption.
    void SetDecoder(IBiffDecoder* decoder) { decoder_ = decoder; }
    IBiffDecoder* GetDecoder() const { return decoder_; }

private:
    void ReadBytes(uint8_t* dest, size_t count);
    void Fill(size_t wanted);
    // The header after a body: the real one, or the stand-in EOF.
    void ReadNextHeaderOrEof();
    void ReadBody(std::vector<uint8_t>& into, size_t size, int32_t id, bool boundSheetWhole);

    IBiffByteSource& source_;
    int64_t size_;
    IBiffDecoder* decoder_ = nullptr;

    // Read-ahead: buf_[0..bufLen_) holds the stream from bufStart_ on.
    std::vector<uint8_t> buf_;
    size_t bufPos_ = 0;
    size_t bufLen_ = 0;
    int64_t bufStart_ = 0;

    int32_t nextId_ = 0;
    int32_t nextSize_ = 0;
    int64_t nextOffset_ = 0;

    int32_t id_ = 0;
    int64_t offset_ = 0;
    std::vector<uint8_t> body_;
    size_t bodySize_ = 0;
    // CONTINUE bodies, reused from record to record.
    std::vector<std::vector<uint8_t>> chain_;
    std::vector<int32_t> chainIds_;
    std::vector<TByteSpan> pieces_;
};

} // namespace zv
