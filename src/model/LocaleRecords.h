#pragma once
// CODEPAGE and COUNTRY: the workbook's text code page and its countries.
// BIFF8 text carries its own encoding, so a BIFF8 workbook only keeps them.
#include <cstdint>
#include <vector>

#include "model/BaseRecord.h"

namespace zv {

// CODEPAGE (0x0042): one 16-bit code page as stored (1200 UTF-16, 367
// ASCII, 32768 and 32769 the Macintosh and Windows Latin pages).
class TCodePageRecord final : public TxBaseRecord {
public:
    static constexpr int32_t RecordId = 0x0042;

    // Kept as read; a body too short for the word reads as 1252.
    static TRecordPtr<TCodePageRecord> Create(int32_t id, std::vector<uint8_t> data);
    static TRecordPtr<TCodePageRecord> CreateFromCodePage(int32_t codePage);
    TRecordPtr<TBaseRecord> Clone() const override;

    int32_t GetCodePage() const { return GetDataSize() >= 2 ? GetWord(0) : 1252; }
    // The code page a text decoder takes for the stored value.
    int32_t GetWindowsCodePage() const;

private:
    explicit TCodePageRecord(std::vector<uint8_t> data) : TxBaseRecord(RecordId, std::move(data)) {}
    TCodePageRecord(const TCodePageRecord&) = default;
    ~TCodePageRecord() override = default;
};

// COUNTRY (0x008C): the country codes of the user interface and of the
// system settings the file was saved with.
class TCountryRecord final : public TxBaseRecord {
public:
    static constexpr int32_t RecordId = 0x008C;

    // Kept as read; a code the body is too short for reads as 0.
    static TRecordPtr<TCountryRecord> Create(int32_t id, std::vector<uint8_t> data);
    static TRecordPtr<TCountryRecord> CreateFromCountries(int32_t userInterface, int32_t system);
    TRecordPtr<TBaseRecord> Clone() const override;

    int32_t GetUserInterfaceCountry() const { return GetDataSize() >= 2 ? GetWord(0) : 0; }
    int32_t GetSystemCountry() const { return GetDataSize() >= 4 ? GetWord(2) : 0; }

private:
    explicit TCountryRecord(std::vector<uint8_t> data) : TxBaseRecord(RecordId, std::move(data)) {}
    TCountryRecord(const TCountryRecord&) = default;
    ~TCountryRecord() override = default;
};

} // namespace zv
