#pragma once
// Writing an OfficeArt tree back as BIFF carrier records: a record holds at
// most 8224 data bytes, and a sheet drawing's stream is interrupted by the
// OBJ and TXO records of its shapes. SplitRecords first works out the
// pieces, then SaveToStream writes every record across them.
#include <cstdint>
#include <vector>

#include "core/ByteArray.h"

namespace zv {

// The workbook writer's record stream.
class TEscherOutStream {
public:
    virtual ~TEscherOutStream() = default;
    virtual int64_t Position() const = 0;
    virtual void WriteRecordHeader(int32_t id, int32_t size) = 0;
    virtual void Write(TByteSpan bytes) = 0;
};

// A stream in memory, also read back as its records.
class TEscherMemoryStream : public TEscherOutStream {
public:
    int64_t Position() const override { return static_cast<int64_t>(Bytes.size()); }
    void WriteRecordHeader(int32_t id, int32_t size) override;
    void Write(TByteSpan bytes) override { Bytes.insert(Bytes.end(), bytes.begin(), bytes.end()); }

    TBytes Bytes;
};

class TBreakList {
public:
    static constexpr int32_t MaxRecordData = 8224;

    struct TPiece {
        int32_t RecordId;
        int32_t Size;           // OfficeArt bytes, prefix not counted
        bool AfterClientData;   // the piece ends where client data is written
    };

    // firstId: the carrier of the first piece and of every piece after
    // client data; continueId: the carrier of a piece cut at the size limit.
    // prefix: bytes every carrier starts with (HFPicture's repeated header);
    // the continuation pieces get it with the continue bit (0x04) in byte 12.
    TBreakList(int32_t firstId, int32_t continueId, TBytes prefix = {});

    // --- Computing the pieces --------------------------------------------
    void AccountBytes(int64_t count);
    // The drawing goes on in a new carrier record after client data.
    void ClientDataFollows();
    // Closes the last piece; then the pieces are final.
    void Finish();

    // --- Writing ---------------------------------------------------------
    // Writes bytes, starting a new carrier record whenever a piece is full.
    void Write(TEscherOutStream& stream, TByteSpan bytes);
    // Client data writes its own records here: the current piece must be
    // complete and end at client data, else XlsErr 0.
    void BeginClientData();

    const std::vector<TPiece>& Pieces() const { return pieces_; }
    int32_t Limit() const { return MaxRecordData - static_cast<int32_t>(prefix_.size()); }

private:
    void StartPiece(TEscherOutStream& stream);

    int32_t firstId_;
    int32_t continueId_;
    TBytes prefix_;
    TBytes contPrefix_;
    std::vector<TPiece> pieces_;
    int64_t used_ = 0;
    int32_t nextId_;
    bool finished_ = false;
    // Writing state.
    size_t piece_ = 0;
    int64_t left_ = 0;
    bool started_ = false;
};

} // namespace zv
