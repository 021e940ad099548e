/*
 * Keeps the bodies of binary file records as byte vectors, each record owning the continuation
 * record that follows it, so that a long record is a singly linked chain. Field access works on
 * one record's own bytes, while copying, measuring and GetPieces walk the chain from the record
 * they are called on. Small helpers for record headers, row limits and XML attributes stand at the
 * end.
 */
#include "model/BaseRecord.h"

#include "core/ByteArray.h"
#include "core/ByteReader.h"
#include "core/ZuraVezException.h"
#include "model/SheetLimits.h"

namespace zv {

void TRecordDeleter::operator()(TBaseRecord* record) const noexcept { delete record; }

int32_t TBaseRecord::CompareRec(const TBaseRecord&) const { return 0; }

// Takes the record as a pointer so that a missing one can be passed: null gives null, and DoCopyTo
// is not called.
TRecordPtr<TBaseRecord> TBaseRecord::CopyTo(const TBaseRecord* record, TSheetInfo* info)
{
    if (!record)
        return nullptr;
    return record->DoCopyTo(info);
}

// ---------------------------------------------------------------------------

namespace {

// Reads of a body that came from a file: past its end is XlsErr 14.
TByteReader BodyReader(const std::vector<uint8_t>& data) { return TByteReader(TByteSpan(data)); }

size_t Offset(int32_t offset)
{
    // A negative offset is past any body.
    return offset < 0 ? SIZE_MAX : static_cast<size_t>(offset);
}

} // namespace

// Takes the chain over from the caller, whose variable is empty afterwards, so the same
// continuation records cannot end up under two owners.
TxBaseRecord::TxBaseRecord(int32_t id, std::vector<uint8_t> data, TRecordPtr<TContinueRecord>& chain)
    : Id(id), Data(std::move(data)), Continue(std::move(chain))
{
    chain.reset();
}

TxBaseRecord::TxBaseRecord(int32_t id, std::vector<uint8_t> data) : Id(id), Data(std::move(data)) {}

// Continue is left out on purpose: the copy has an empty chain, and DoCopyTo adds the copied links
// itself.
TxBaseRecord::TxBaseRecord(const TxBaseRecord& other) : TBaseRecord(other), Id(other.Id), Data(other.Data) {}

// Chains can be long in a damaged file: freed without recursion.
TxBaseRecord::~TxBaseRecord()
{
    // Each link is cut from its successor before it is freed, so its own destructor finds an empty
    // Continue. With B and C behind this record, B is detached from C and freed, then C.
    TRecordPtr<TContinueRecord> next = std::move(Continue);
    while (next) {
        TRecordPtr<TContinueRecord> after = std::move(next->Continue);
        next.reset();
        next = std::move(after);
    }
}

TRecordPtr<TBaseRecord> TxBaseRecord::Clone() const { return TRecordPtr<TBaseRecord>(new TxBaseRecord(*this)); }

// Clone copies one record only, so the links are cloned one by one. slot points to the empty
// Continue at the end of the copy and moves on with each link, which keeps their order.
TRecordPtr<TBaseRecord> TxBaseRecord::DoCopyTo(TSheetInfo*) const
{
    TRecordPtr<TBaseRecord> copy = Clone();
    auto* x = static_cast<TxBaseRecord*>(copy.get());
    TRecordPtr<TContinueRecord>* slot = &x->Continue;
    for (const TContinueRecord* p = Continue.get(); p; p = p->Continue.get()) {
        *slot = StaticRecordCast<TContinueRecord>(p->Clone());
        slot = &(*slot)->Continue;
    }
    return copy;
}

// Each record counts 4 bytes for its header: a body of 10 bytes with a continuation of 6 gives 14
// + 10 = 24, against 16 in TotalSizeNoHeaders.
int64_t TxBaseRecord::TotalSize() const
{
    int64_t size = 0;
    for (const TxBaseRecord* p = this; p; p = p->Continue.get())
        size += static_cast<int64_t>(p->Data.size()) + 4;
    return size;
}

int64_t TxBaseRecord::TotalSizeNoHeaders() const
{
    int64_t size = 0;
    for (const TxBaseRecord* p = this; p; p = p->Continue.get())
        size += static_cast<int64_t>(p->Data.size());
    return size;
}

// Reads within this record's body only; a value that runs on into the continuation is not joined.
uint16_t TxBaseRecord::GetWord(int32_t offset) const { return BodyReader(Data).U16At(Offset(offset)); }

int16_t TxBaseRecord::GetSmallInt(int32_t offset) const { return static_cast<int16_t>(GetWord(offset)); }

// The wider signed result keeps large values positive: 0xFFFFFFFF gives 4294967295, not -1.
int64_t TxBaseRecord::GetCardinal(int32_t offset) const { return BodyReader(Data).U32At(Offset(offset)); }

uint8_t TxBaseRecord::GetByte(int32_t offset) const { return BodyReader(Data).U8At(Offset(offset)); }

// A negative count becomes SIZE_MAX, more than a body can hold, and not a small or empty read.
std::vector<uint8_t> TxBaseRecord::CopyData(int32_t offset, int32_t count) const
{
    TByteReader reader = BodyReader(Data);
    reader.Seek(Offset(offset));
    return reader.ReadByteArray(count < 0 ? SIZE_MAX : static_cast<size_t>(count));
}

void TxBaseRecord::SetWord(int32_t offset, uint16_t value) { SetUInt16At(Data, Offset(offset), value); }

void TxBaseRecord::SetCardinal(int32_t offset, uint32_t value) { SetUInt32At(Data, Offset(offset), value); }

// Does not look for the end of the chain: call it on the last record, as one that already has a
// continuation raises InternalError.
void TxBaseRecord::AddContinue(TRecordPtr<TContinueRecord> record)
{
    if (Continue)
        RaiseZuraVezError(ZvErr::InternalError);
    Continue = std::move(record);
}

// The pieces are views, not copies: they hold only while the records live and their Data is not
// resized. This record's body comes first, then the continuations in order.
std::vector<std::span<const uint8_t>> TxBaseRecord::GetPieces() const
{
    std::vector<std::span<const uint8_t>> pieces;
    for (const TxBaseRecord* p = this; p; p = p->Continue.get())
        pieces.emplace_back(p->Data);
    return pieces;
}

TRecordPtr<TBaseRecord> TContinueRecord::Clone() const
{
    return TRecordPtr<TBaseRecord>(new TContinueRecord(*this));
}

// ---------------------------------------------------------------------------

int32_t TRecordHeader::GetSize() const
{
    // The limit is checked here and not in FromBytes, so a header with too large a size can be
    // parsed and fails only when its size is asked for.
    if (Size > MaxSize)
        RaiseXlsAdapterError(XlsErr::InvalidFile);
    return Size;
}

// Takes the id from the first two bytes and the size from the next two.
TRecordHeader TRecordHeader::FromBytes(std::span<const uint8_t> bytes)
{
    TByteReader reader(bytes, TByteReader::FileError);
    TRecordHeader h;
    h.Id = reader.ReadU16();
    h.Size = reader.ReadU16();
    return h;
}

// Asks for the limits on each call, so a change of the setting counts at once; do not keep the
// result across one.
int32_t GetMaxRowXF() { return GetExcel97Limits() != 0 ? 4000 : 65535; }

// All four arguments have the same type, so a swapped pair still compiles: mind that the prefix
// comes last.
TXlsxAttribute TXlsxAttribute::Create(std::u16string ns, std::u16string localName, std::u16string value,
                                      std::u16string prefix)
{
    TXlsxAttribute a;
    ClearXlsxAttribute(a);
    a.NamespaceURI = std::move(ns);
    a.LocalName = std::move(localName);
    a.Value = std::move(value);
    a.Prefix = std::move(prefix);
    return a;
}

void ClearXlsxAttribute(TXlsxAttribute& attribute) { attribute = TXlsxAttribute{}; }
void ClearParentTag(TParentTag& tag) { tag = TParentTag{}; }

} // namespace zv
