/*
 * Creates and edits the small records that hold workbook and sheet protection, file sharing and
 * the BOOKEXT options. CreateProtectionRecord maps a record id to its class for bodies that
 * already exist, while the other creators build a body from values. Setters lengthen a short body
 * before writing a word, but the BOOKEXT bit helpers skip bytes that are not there. One table ties
 * each BOOKEXT option to its bit, and reading, writing and single changes all go through it.
 */
#include "model/ProtectionRecords.h"

#include <vector>

#include "core/ZuraVezException.h"
#include "model/RecordText.h"

namespace zv {

namespace {

void SetBit(std::vector<uint8_t>& data, size_t at, uint8_t bit, bool value)
{
    // A body is not lengthened for a bit it has no byte for; the change is dropped.
    if (at >= data.size())
        return;
    data[at] = static_cast<uint8_t>(value ? data[at] | bit : data[at] & ~bit);
}

bool GetBit(std::span<const uint8_t> data, size_t at, uint8_t bit) { return at < data.size() && (data[at] & bit); }

// Where each BOOKEXT option lives: the byte and its bit.
struct TBookExtBit {
    bool TBookExtOptions::*Option;
    size_t At;
    uint8_t Bit;
};

// An option absent from this table is neither read nor written. HidePivotFieldList, for instance,
// is bit 0x02 of byte 16.
constexpr TBookExtBit BookExtBits[] = {
    {&TBookExtOptions::HidePivotFieldList, 16, 0x02}, {&TBookExtOptions::FilterPrivacy, 16, 0x04},
    {&TBookExtOptions::PromptedSolutions, 20, 0x01},  {&TBookExtOptions::ShowInkAnnotation, 20, 0x02},
    {&TBookExtOptions::PublishItems, 21, 0x02},       {&TBookExtOptions::ShowPivotChartFilter, 21, 0x04},
};

} // namespace

TRecordPtr<TxBaseRecord> CreateFileSharingRecord(bool readOnlyRecommended, uint16_t verifier,
                                                 std::u16string_view userName)
{
    std::vector<uint8_t> body(4, 0);
    body[0] = readOnlyRecommended ? 1 : 0;
    // Low byte first: a verifier of 0x1A2F is stored as 2F 1A.
    body[2] = static_cast<uint8_t>(verifier);
    body[3] = static_cast<uint8_t>(verifier >> 8);
    // The name is cut at 65535 UTF-16 units, the most a 16-bit count can express.
    AppendBiff8String(body, userName.substr(0, std::min<size_t>(userName.size(), 0xFFFF)), 2);
    return MakeRecord<TFileSharingRecord>(FileSharingRecordId, std::move(body));
}

void TBaseProtectRecord::SetProtected(bool value)
{
    // Makes room for the word; whatever a longer body holds after it is kept.
    if (Data.size() < 2)
        Data.resize(2, 0);
    SetWord(0, value ? 1 : 0);
}

TRecordPtr<TPasswordRecord> TPasswordRecord::CreateFromHash(uint16_t hash)
{
    auto r = MakeRecord<TPasswordRecord>(RecordId, std::vector<uint8_t>(2, 0));
    r->SetWord(0, hash);
    return r;
}

TRecordPtr<TWriteProtRecord> TWriteProtRecord::CreateDefault()
{
    // The body is empty, so the record's presence is all it tells.
    return MakeRecord<TWriteProtRecord>(RecordId, std::vector<uint8_t>());
}

void TFileSharingRecord::SetReadOnlyRecommended(bool value)
{
    if (Data.size() < 2)
        Data.resize(2, 0);
    // Writes bytes 0-1 only, so a verifier and user name that follow stay as they are.
    SetWord(0, value ? 1 : 0);
}

namespace {

template <class T>
TRecordPtr<TxBaseRecord> Make(std::vector<uint8_t>& data, TRecordPtr<TContinueRecord>& chain)
{
    return MakeRecord<T>(T::RecordId, std::move(data), chain);
}

} // namespace

TRecordPtr<TxBaseRecord> CreateProtectionRecord(int32_t id, std::vector<uint8_t>& data,
                                                TRecordPtr<TContinueRecord>& chain)
{
    switch (id) {
    case TProtectRecord::RecordId: return Make<TProtectRecord>(data, chain);
    case TWindowProtectRecord::RecordId: return Make<TWindowProtectRecord>(data, chain);
    case TObjProtectRecord::RecordId: return Make<TObjProtectRecord>(data, chain);
    case TScenProtectRecord::RecordId: return Make<TScenProtectRecord>(data, chain);
    case TProt4RevRecord::RecordId: return Make<TProt4RevRecord>(data, chain);
    case TPasswordRecord::RecordId: return Make<TPasswordRecord>(data, chain);
    case TWriteProtRecord::RecordId: return Make<TWriteProtRecord>(data, chain);
    case TFileSharingRecord::RecordId: return Make<TFileSharingRecord>(data, chain);
    case TBookExtRecord::RecordId: return Make<TBookExtRecord>(data, chain);
    // For an unknown id neither data nor chain has been touched, so the caller can still use both;
    // after a match data has been handed over.
    default: return nullptr;
    }
}

uint16_t ReservationHashFromText(std::u16string_view text)
{
    // A length other than 1 to 4 gives 0 without looking at the characters, while a wrong
    // character within that length raises an error: "12345" returns 0, "12G4" throws.
    if (text.empty() || text.size() > 4)
        return 0;
    uint16_t value = 0;
    for (char16_t c : text) {
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        if (digit < 0)
            RaiseXlsAdapterError(XlsErr::InvalidFile);
        // Four digits at most, so 16 bits are enough: "1a2F" runs through 1, 26, 418 and 6703,
        // which is 0x1A2F.
        value = static_cast<uint16_t>(value * 16 + digit);
    }
    return value;
}

TRecordPtr<TBookExtRecord> TBookExtRecord::CreateDefault() { return CreateFromOptions(TBookExtOptions()); }

TRecordPtr<TBookExtRecord> TBookExtRecord::CreateFromOptions(const TBookExtOptions& options)
{
    std::vector<uint8_t> body(DefaultSize, 0);
    body[0] = RecordId & 0xFF;
    body[1] = RecordId >> 8;
    // The body states its own size here.
    body[12] = DefaultSize;
    // Needs the body at full size already, since SetBit passes over missing bytes.
    WriteOptions(body, options);
    return MakeRecord<TBookExtRecord>(RecordId, std::move(body));
}

TBookExtOptions TBookExtRecord::ReadOptions(std::span<const uint8_t> data)
{
    TBookExtOptions o;
    for (const TBookExtBit& b : BookExtBits)
        o.*b.Option = GetBit(data, b.At, b.Bit);
    return o;
}

void TBookExtRecord::WriteOptions(std::vector<uint8_t>& data, const TBookExtOptions& options)
{
    // Touches only the bits in the table; the other bits of those bytes keep their values.
    for (const TBookExtBit& b : BookExtBits)
        SetBit(data, b.At, b.Bit, options.*b.Option);
}

void TBookExtRecord::Set(bool TBookExtOptions::*option, bool value)
{
    // Finds the row by comparing member pointers; with no matching row, or a body too short, Data
    // stays unchanged.
    for (const TBookExtBit& b : BookExtBits)
        if (b.Option == option)
            SetBit(Data, b.At, b.Bit, value);
}

} // namespace zv
