#pragma once
// The protection records in their classes (PROTECT, WINDOWPROTECT,
// PROT4REV, OBJPROTECT, SCENPROTECT, PASSWORD, WRITEPROT, FILESHARING,
// BOOKEXT), and the bodies the model builds from values: FILESHARING
// (write reservation) and BOOKEXT.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/Protection.h"
#include "model/BaseRecord.h"

namespace zv {

inline constexpr int32_t FileSharingRecordId = 0x005B;
inline constexpr int32_t WriteProtRecordId = 0x0086;
inline constexpr int32_t BookExtRecordId = 0x0863;

// A protection flag: protected when the word at 0 is exactly 1.
class TBaseProtectRecord : public TxBaseRecord {
public:
    using TxBaseRecord::TxBaseRecord;
    bool GetProtected() const { return GetDataSize() >= 2 && GetWord(0) == 1; }
    // Writes 1 or 0; a shorter body grows to the word.
    void SetProtected(bool value);

protected:
    TBaseProtectRecord(const TBaseProtectRecord&) = default;
    ~TBaseProtectRecord() override = default;
};

// One class per flag record, told apart by id.
template <int32_t FlagId>
class TProtectFlagRecord final : public TBaseProtectRecord {
public:
    static constexpr int32_t RecordId = FlagId;
    using TBaseProtectRecord::TBaseProtectRecord;
    // Two bytes holding the flag.
    static TRecordPtr<TProtectFlagRecord> CreateDefault(bool isProtected = false)
    {
        auto r = MakeRecord<TProtectFlagRecord>(FlagId, std::vector<uint8_t>(2, 0));
        r->SetProtected(isProtected);
        return r;
    }
    TRecordPtr<TBaseRecord> Clone() const override { return TRecordPtr<TBaseRecord>(new TProtectFlagRecord(*this)); }

private:
    TProtectFlagRecord(const TProtectFlagRecord&) = default;
    ~TProtectFlagRecord() override = default;
};

using TProtectRecord = TProtectFlagRecord<0x0012>;
using TWindowProtectRecord = TProtectFlagRecord<0x0019>;
using TObjProtectRecord = TProtectFlagRecord<0x0063>;
using TScenProtectRecord = TProtectFlagRecord<0x00DD>;
using TProt4RevRecord = TProtectFlagRecord<0x01AF>;

// PASSWORD (0x0013): the 16-bit hash of the protection password.
class TPasswordRecord final : public TxBaseRecord {
public:
    static constexpr int32_t RecordId = 0x0013;
    using TxBaseRecord::TxBaseRecord;
    static TRecordPtr<TPasswordRecord> CreateFromHash(uint16_t hash);
    // 0 (no password) for a body shorter than the word.
    uint16_t GetHash() const { return GetDataSize() >= 2 ? GetWord(0) : 0; }
    bool HasPassword() const { return GetHash() != 0; }
    TRecordPtr<TBaseRecord> Clone() const override { return TRecordPtr<TBaseRecord>(new TPasswordRecord(*this)); }

private:
    TPasswordRecord(const TPasswordRecord&) = default;
    ~TPasswordRecord() override = default;
};

// WRITEPROT (0x0086): the file is write-reserved; no data.
class TWriteProtRecord final : public TxBaseRecord {
public:
    static constexpr int32_t RecordId = WriteProtRecordId;
    using TxBaseRecord::TxBaseRecord;
    static TRecordPtr<TWriteProtRecord> CreateDefault();
    TRecordPtr<TBaseRecord> Clone() const override { return TRecordPtr<TBaseRecord>(new TWriteProtRecord(*this)); }

private:
    TWriteProtRecord(const TWriteProtRecord&) = default;
    ~TWriteProtRecord() override = default;
};

// FILESHARING (0x005B): read-only recommendation, reservation hash, user.
class TFileSharingRecord final : public TxBaseRecord {
public:
    static constexpr int32_t RecordId = FileSharingRecordId;
    using TxBaseRecord::TxBaseRecord;
    // Word 0 is exactly 1.
    bool IsReadOnlyRecommended() const { return GetDataSize() >= 2 && GetWord(0) == 1; }
    void SetReadOnlyRecommended(bool value);
    // Word 2; 0 (none) for a shorter body.
    uint16_t GetPasswordHash() const { return GetDataSize() >= 4 ? GetWord(2) : 0; }
    TRecordPtr<TBaseRecord> Clone() const override { return TRecordPtr<TBaseRecord>(new TFileSharingRecord(*this)); }

private:
    TFileSharingRecord(const TFileSharingRecord&) = default;
    ~TFileSharingRecord() override = default;
};

// BOOKEXT (0x0863): workbook options of later versions, after the 12-byte
// frame header and the record size at 12. A shorter body lacks the last
// option bytes: their options read as false and setting them does nothing.
class TBookExtRecord final : public TxBaseRecord {
public:
    static constexpr int32_t RecordId = BookExtRecordId;
    static constexpr int32_t DefaultSize = 22;
    using TxBaseRecord::TxBaseRecord;
    // The 22-byte record of a new workbook: ink annotations shown, every
    // other option clear.
    static TRecordPtr<TBookExtRecord> CreateDefault();
    static TRecordPtr<TBookExtRecord> CreateFromOptions(const TBookExtOptions& options);
    TRecordPtr<TBaseRecord> Clone() const override { return TRecordPtr<TBaseRecord>(new TBookExtRecord(*this)); }

    TBookExtOptions GetOptions() const { return ReadOptions(Data); }
    void SetOptions(const TBookExtOptions& options) { WriteOptions(Data, options); }
    // The options of any body with the BOOKEXT layout.
    static TBookExtOptions ReadOptions(std::span<const uint8_t> data);
    static void WriteOptions(std::vector<uint8_t>& data, const TBookExtOptions& options);

    bool GetHidePivotFieldList() const { return GetOptions().HidePivotFieldList; }
    void SetHidePivotFieldList(bool value) { Set(&TBookExtOptions::HidePivotFieldList, value); }
    bool GetFilterPrivacy() const { return GetOptions().FilterPrivacy; }
    void SetFilterPrivacy(bool value) { Set(&TBookExtOptions::FilterPrivacy, value); }
    bool GetPromptedSolutions() const { return GetOptions().PromptedSolutions; }
    void SetPromptedSolutions(bool value) { Set(&TBookExtOptions::PromptedSolutions, value); }
    bool GetShowInkAnnotation() const { return GetOptions().ShowInkAnnotation; }
    void SetShowInkAnnotation(bool value) { Set(&TBookExtOptions::ShowInkAnnotation, value); }
    bool GetPublishItems() const { return GetOptions().PublishItems; }
    void SetPublishItems(bool value) { Set(&TBookExtOptions::PublishItems, value); }
    bool GetShowPivotChartFilter() const { return GetOptions().ShowPivotChartFilter; }
    void SetShowPivotChartFilter(bool value) { Set(&TBookExtOptions::ShowPivotChartFilter, value); }

private:
    TBookExtRecord(const TBookExtRecord&) = default;
    ~TBookExtRecord() override = default;
    // Only the option changes: the others keep their bits as stored.
    void Set(bool TBookExtOptions::*option, bool value);
};

// The protection record of that id in its class, or nil for another id.
TRecordPtr<TxBaseRecord> CreateProtectionRecord(int32_t id, std::vector<uint8_t>& data,
                                                TRecordPtr<TContinueRecord>& chain);

// The read-only word, the 16-bit reservation verifier and the user name.
TRecordPtr<TxBaseRecord> CreateFileSharingRecord(bool readOnlyRecommended, uint16_t verifier,
                                                 std::u16string_view userName);
// The reservationPassword of an Open XML file: its value for up to four
// hexadecimal digits, 0 for an empty or longer text (a text that is no
// hexadecimal number: XlsErr 4).
uint16_t ReservationHashFromText(std::u16string_view text);


} // namespace zv
