/*
 * Turns FORMULA, ARRAY and SHRFMLA bodies into records that hold their token data as raw bytes.
 * Lengths are checked on entry, in TFormulaRecord::Create, the TArrayRecord constructor and
 * TSharedFormulaList::Add, and the later accessors rely on that. Token data is stored from its
 * length word on, with the extra data behind the tokens. A formula that just points to an anchor
 * is recognised by IsSharedReference, whose row and column are the key for
 * TSharedFormulaList::Find.
 */
#include "biff/FormulaRecords.h"

#include "core/ByteReader.h"
#include "core/ZuraVezException.h"

namespace zv {

namespace {

// 20 bytes in front of the token length plus the 2 bytes of that word.
constexpr size_t kFormulaFixed = 22;  // up to and with the token length
constexpr size_t kArrayFixed = 14;
constexpr size_t kShrFmlaFixed = 10;
// tExp: a reference to the anchor of a shared formula, array or table.
constexpr uint8_t kTokenExp = 0x01;

// Token data starting at a length word: the length must fit what follows.
std::vector<uint8_t> TokenDataAt(TByteSpan body, size_t at)
{
    TByteReader r(body);
    r.Seek(at);
    uint16_t length = r.ReadU16();
    // Only the tokens are counted by the length; bytes left after them are extra data and are kept
    // too, since the copy runs to the end of the body.
    if (length > r.Remaining())
        RaiseXlsAdapterError(XlsErr::ErrorReadingRecord);
    return std::vector<uint8_t>(body.begin() + static_cast<std::ptrdiff_t>(at), body.end());
}

} // namespace

// --- ARRAY -------------------------------------------------------------------

TArrayRecord::TArrayRecord(int32_t id, std::vector<uint8_t> data, TRecordPtr<TContinueRecord>& chain)
    : TxBaseRecord(id, std::move(data), chain)
{
    // The size test has to come first: it makes offset 12 readable and keeps the unsigned
    // subtraction from wrapping around.
    if (Data.size() < kArrayFixed || GetWord(12) > Data.size() - kArrayFixed)
        RaiseXlsAdapterError(XlsErr::ErrorReadingRecord);
}

TRecordPtr<TBaseRecord> TArrayRecord::Clone() const { return TRecordPtr<TBaseRecord>(new TArrayRecord(*this)); }

// --- FORMULA -------------------------------------------------------------------

TRecordPtr<TFormulaRecord> TFormulaRecord::Create(TByteSpan body)
{
    // Covers all fixed offsets read below, up to the token length at 20.
    if (body.size() < kFormulaFixed)
        RaiseXlsAdapterError(XlsErr::ErrorReadingRecord);
    TByteReader r(body);
    TRecordPtr<TFormulaRecord> f(new TFormulaRecord());
    f->Row = r.U16At(0);
    TByteSpan value = body.subspan(6, 8);
    // A double whose top two bytes are both FF is a NaN, so ordinary numbers never look like a
    // marker. The bytes 01 00 01 00 00 00 FF FF mean Boolean true: the kind is in byte 0, the
    // value in byte 2.
    if (value[6] == 0xFF && value[7] == 0xFF) {
        switch (value[0]) {
        case 0:
            f->ResultKind = TFormulaResultKind::String;
            break;
        case 1:
            f->ResultKind = TFormulaResultKind::Boolean;
            f->ResultCode = value[2] != 0 ? 1 : 0;
            break;
        case 2:
            f->ResultKind = TFormulaResultKind::Error;
            f->ResultCode = value[2];
            break;
        case 3:
            f->ResultKind = TFormulaResultKind::EmptyString;
            break;
        default:
            // Not a result marker the format defines: the bytes are a number.
            f->Number = TByteReader(value).ReadDouble();
            break;
        }
    } else {
        f->Number = TByteReader(value).ReadDouble();
    }
    f->Options = r.U16At(14);
    f->TokenData = TokenDataAt(body, 20);
    return f;
}

// The attached ARRAY and TABLE records are copied through DoCopyTo, not by pointer as a default
// copy would do. A new field must be added to this list by hand, or clones lose it.
TFormulaRecord::TFormulaRecord(const TFormulaRecord& other)
    : TCellRecord(other), ResultKind(other.ResultKind), Number(other.Number), ResultCode(other.ResultCode),
      Text(other.Text), Options(other.Options), Row(other.Row), TokenData(other.TokenData),
      SharedTokenData(other.SharedTokenData)
{
    if (other.Array)
        Array = StaticRecordCast<TArrayRecord>(other.Array->DoCopyTo(nullptr));
    if (other.Table)
        Table = StaticRecordCast<TxBaseRecord>(other.Table->DoCopyTo(nullptr));
}

TRecordPtr<TBaseRecord> TFormulaRecord::Clone() const { return TRecordPtr<TBaseRecord>(new TFormulaRecord(*this)); }

// The second member carries the error code for an error and 255 for the other kinds. A String
// result counts as 1 once its Text is filled in and as 0 before that.
TNumericValue TFormulaRecord::GetNumericValue() const
{
    switch (ResultKind) {
    case TFormulaResultKind::Number:
        return {1, 255, Number};
    case TFormulaResultKind::String:
        return {3, 255, Text.empty() ? 0.0 : 1.0};
    case TFormulaResultKind::EmptyString:
        return {3, 255, 0};
    case TFormulaResultKind::Boolean:
        return {4, 255, ResultCode != 0 ? 1.0 : 0.0};
    case TFormulaResultKind::Error:
        return {5, ResultCode, 0};
    }
    return {};
}

int32_t TFormulaRecord::TokenLength() const { return TByteReader(TokenData).U16At(0); }

std::span<const uint8_t> TFormulaRecord::Tokens() const
{
    // The subspan is within bounds because TokenDataAt checked the length; code that changes
    // TokenData must keep its first word in step with the bytes.
    return std::span<const uint8_t>(TokenData).subspan(2, static_cast<size_t>(TokenLength()));
}

bool TFormulaRecord::IsSharedReference(int32_t& anchorRow, int32_t& anchorCol) const
{
    std::span<const uint8_t> t = Tokens();
    // One token byte, a 16-bit row and a 16-bit column make 5 bytes: 01 05 00 02 00 answers row 5,
    // column 2. On false the two outputs are left untouched.
    if (t.size() != 5 || t[0] != kTokenExp)
        return false;
    TByteReader r(t);
    anchorRow = r.U16At(1);
    anchorCol = r.U16At(3);
    return true;
}

// --- SHRFMLA -------------------------------------------------------------------

void TSharedFormulaList::Add(int32_t anchorRow, int32_t anchorCol, TByteSpan body)
{
    if (body.size() < kShrFmlaFixed)
        RaiseXlsAdapterError(XlsErr::ErrorReadingRecord);
    // Starts at the length word, the same layout as TFormulaRecord::TokenData.
    items_[{anchorRow, anchorCol}] = TokenDataAt(body, 8);
}

const std::vector<uint8_t>* TSharedFormulaList::Find(int32_t anchorRow, int32_t anchorCol) const
{
    auto it = items_.find({anchorRow, anchorCol});
    // The pointer leads into the map and stays valid while other anchors are added; a second Add
    // for the same anchor changes the vector behind it.
    return it == items_.end() ? nullptr : &it->second;
}

} // namespace zv
