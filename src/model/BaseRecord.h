#pragma once
// Root of every record the model keeps (binary records, cells, Open XML-only
// records), the raw record with its CONTINUE chain, the record header and the
// record-wide limits.
//
// Ownership: a record has one owner, TRecordPtr, which deletes it. The two
// kinds of record that cells share are never held by a TRecordPtr: the blank
// cell is one shared instance that cell entries name without owning
// (TBlankRecord::Shared), and shared-string entries are counted by their own
// handle, TSSTRef, beside the table that holds them (model/SST.h).
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace zv {

class TSheetInfo;  // copy context: source and destination sheets and globals
class TBaseRecord;
class TContinueRecord;

struct TRecordDeleter {
    void operator()(TBaseRecord* record) const noexcept;
};

template <class T>
using TRecordPtr = std::unique_ptr<T, TRecordDeleter>;

template <class T, class... Args>
TRecordPtr<T> MakeRecord(Args&&... args)
{
    return TRecordPtr<T>(new T(std::forward<Args>(args)...));
}

// Moves ownership to a pointer of a related record class; the caller knows
// the record's class.
template <class To, class From>
TRecordPtr<To> StaticRecordCast(TRecordPtr<From>&& record)
{
    return TRecordPtr<To>(static_cast<To*>(record.release()));
}

class TBaseRecord {
public:
    TBaseRecord() = default;

    // A deep copy for another place (sheet, workbook) described by info.
    virtual TRecordPtr<TBaseRecord> DoCopyTo(TSheetInfo* info) const = 0;
    // A copy of the record's own class with its fields.
    virtual TRecordPtr<TBaseRecord> Clone() const = 0;
    virtual int32_t GetId() const = 0;
    // True for values a binary save cannot write as they are (NaN, infinities).
    virtual bool HasInvalidValue() const { return false; }
    // Bytes of the record in binary form, with and without the 4-byte headers.
    virtual int64_t TotalSize() const = 0;
    virtual int64_t TotalSizeNoHeaders() const = 0;
    // Negative, 0 or positive; records that cannot be ordered answer 0.
    virtual int32_t CompareRec(const TBaseRecord& other) const;

    // nil-safe deep copy.
    static TRecordPtr<TBaseRecord> CopyTo(const TBaseRecord* record, TSheetInfo* info);

protected:
    friend struct TRecordDeleter;

    TBaseRecord(const TBaseRecord&) = default;
    TBaseRecord& operator=(const TBaseRecord&) = default;
    virtual ~TBaseRecord() = default;
};

// A nil-safe deep copy that keeps the record's class.
template <class T>
TRecordPtr<T> CopyRecordAs(const T* record, TSheetInfo* info)
{
    return StaticRecordCast<T>(TBaseRecord::CopyTo(record, info));
}

// A record kept with its body as read, and the CONTINUE records that carried
// its overflow, in stream order.
class TxBaseRecord : public TBaseRecord {
public:
    // Takes over the chain held in the caller's variable, leaving it empty.
    TxBaseRecord(int32_t id, std::vector<uint8_t> data, TRecordPtr<TContinueRecord>& chain);
    TxBaseRecord(int32_t id, std::vector<uint8_t> data);

    TRecordPtr<TBaseRecord> DoCopyTo(TSheetInfo* info) const override;
    // Same id and body; the copy has no chain (a chain has one owner), which
    // DoCopyTo then copies.
    TRecordPtr<TBaseRecord> Clone() const override;
    int32_t GetId() const override { return Id; }
    int64_t TotalSize() const override;
    int64_t TotalSizeNoHeaders() const override;

    int32_t GetDataSize() const { return static_cast<int32_t>(Data.size()); }
    std::span<const uint8_t> GetData() const { return Data; }

    // Little-endian reads inside the body; a read past its end is a damaged
    // record: XlsErr 14 "Error reading record".
    uint16_t GetWord(int32_t offset) const;
    int16_t GetSmallInt(int32_t offset) const;
    int64_t GetCardinal(int32_t offset) const;
    uint8_t GetByte(int32_t offset) const;
    std::vector<uint8_t> CopyData(int32_t offset, int32_t count) const;
    // Writes inside the body; outside it: the run-time range error.
    void SetWord(int32_t offset, uint16_t value);
    void SetCardinal(int32_t offset, uint32_t value);

    // Attaches the first CONTINUE link; a record that has one already raises
    // ZvErr 0 and keeps its chain.
    void AddContinue(TRecordPtr<TContinueRecord> record);
    TContinueRecord* GetContinue() const { return Continue.get(); }
    // The body and every CONTINUE body, in stream order.
    std::vector<std::span<const uint8_t>> GetPieces() const;

    int32_t Id;
    std::vector<uint8_t> Data;

protected:
    TxBaseRecord(const TxBaseRecord& other);
    ~TxBaseRecord() override;

    TRecordPtr<TContinueRecord> Continue;
};

// CONTINUE (0x003C): the overflow of the record before it.
class TContinueRecord : public TxBaseRecord {
public:
    static constexpr int32_t RecordId = 0x003C;
    explicit TContinueRecord(std::vector<uint8_t> data) : TxBaseRecord(RecordId, std::move(data)) {}
    TContinueRecord(int32_t id, std::vector<uint8_t> data) : TxBaseRecord(id, std::move(data)) {}
    TRecordPtr<TBaseRecord> Clone() const override;

protected:
    TContinueRecord(const TContinueRecord&) = default;
    ~TContinueRecord() override = default;
};

// Base of records that exist only for Open XML packages; never written to a
// binary file.
class TXlsxBaseRecord : public TBaseRecord {
public:
    TRecordPtr<TBaseRecord> DoCopyTo(TSheetInfo*) const override { return Clone(); }
    int32_t GetId() const override { return 0; }
    int64_t TotalSize() const override { return 0; }
    int64_t TotalSizeNoHeaders() const override { return 0; }

protected:
    TXlsxBaseRecord() = default;
    TXlsxBaseRecord(const TXlsxBaseRecord&) = default;
    ~TXlsxBaseRecord() override = default;
};

// The 4-byte header before every record of a binary workbook stream.
struct TRecordHeader {
    static constexpr int32_t MaxSize = 8233;

    uint16_t Id = 0;
    uint16_t Size = 0;

    // Above 8233 bytes: XlsErr 4 "Error reading Excel records. File invalid".
    int32_t GetSize() const;
    void SetSize(int32_t value) { Size = static_cast<uint16_t>(value); }
    // Reads id and size from the first 4 bytes; fewer bytes: XlsErr 4.
    static TRecordHeader FromBytes(std::span<const uint8_t> bytes);
};

// Largest row height in twips a row record accepts.
constexpr int32_t GetMaxRowHeight() { return 8192; }
// Largest XF index a row record keeps: 4000 under the Excel 97 limits, else 65535.
int32_t GetMaxRowXF();

// One XML attribute kept for writing back.
struct TXlsxAttribute {
    std::u16string NamespaceURI;
    std::u16string LocalName;
    std::u16string Value;
    std::u16string Prefix;

    static TXlsxAttribute Create(std::u16string ns, std::u16string localName, std::u16string value,
                                 std::u16string prefix);
};

// An element that encloses kept XML.
struct TParentTag {
    std::u16string NamespaceURI;
    std::u16string LocalName;
    std::u16string Prefix;
    std::vector<TXlsxAttribute> Attributes;
};

void ClearXlsxAttribute(TXlsxAttribute& attribute);
void ClearParentTag(TParentTag& tag);

} // namespace zv
