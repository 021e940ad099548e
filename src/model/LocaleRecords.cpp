/*
 * Makes the code page and country records, either around a body as read or from values packed into
 * a new body. Both ways end in Create, since the constructors are private.
 */
#include "model/LocaleRecords.h"

#include "core/ByteArray.h"
#include "core/CodePages.h"

namespace zv {

// The id passed in is ignored; the constructor always sets RecordId.
TRecordPtr<TCodePageRecord> TCodePageRecord::Create(int32_t /*id*/, std::vector<uint8_t> data)
{
    return TRecordPtr<TCodePageRecord>(new TCodePageRecord(std::move(data)));
}

TRecordPtr<TCodePageRecord> TCodePageRecord::CreateFromCodePage(int32_t codePage)
{
    std::vector<uint8_t> d(2);
    // Only the low 16 bits are kept: 65537 would be stored as 1.
    SetUInt16At(d, 0, static_cast<uint16_t>(codePage));
    return Create(RecordId, std::move(d));
}

TRecordPtr<TBaseRecord> TCodePageRecord::Clone() const { return TRecordPtr<TBaseRecord>(new TCodePageRecord(*this)); }

int32_t TCodePageRecord::GetWindowsCodePage() const { return BiffCodePageToCodePage(GetCodePage()); }

TRecordPtr<TCountryRecord> TCountryRecord::Create(int32_t /*id*/, std::vector<uint8_t> data)
{
    return TRecordPtr<TCountryRecord>(new TCountryRecord(std::move(data)));
}

TRecordPtr<TCountryRecord> TCountryRecord::CreateFromCountries(int32_t userInterface, int32_t system)
{
    std::vector<uint8_t> d(4);
    SetUInt16At(d, 0, static_cast<uint16_t>(userInterface));
    // The offsets must match the getters: user interface at 0, system at 2.
    SetUInt16At(d, 2, static_cast<uint16_t>(system));
    return Create(RecordId, std::move(d));
}

TRecordPtr<TBaseRecord> TCountryRecord::Clone() const { return TRecordPtr<TBaseRecord>(new TCountryRecord(*this)); }

} // namespace zv
