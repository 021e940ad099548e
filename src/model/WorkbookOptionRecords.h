#pragma once
// The single records of the workbook globals and the sheet settings that the
// model keeps in their classes: the workbook options (BOOKBOOL, MTRSETTINGS,
// FORCEFULLCALCULATION, COMPRESSPICTURES, COMPAT12, RECALCID), the macro
// project markers (OBPROJ, OBNOMACROS), the records kept unread (EXCEL9FILE,
// OLESIZE, WOPT, GUIDTYPELIB, CLRTCLIENT) and the sheet's SYNC and LPR.
//
// Readers never read past a body: a field the body does not hold reads as 0.
#include <cstdint>
#include <vector>

#include "model/KeptRecord.h"

namespace zv {

ZV_KEPT_RECORD(TLprRecord)
ZV_KEPT_RECORD(TOleObjectSizeRecord)
ZV_KEPT_RECORD(TObNoMacrosRecord)
ZV_KEPT_RECORD(TExcel9FileRecord)
ZV_KEPT_RECORD(TWOptRecord)
ZV_KEPT_RECORD(TGUIDTypeLibRecord)
// CLRTCLIENT (0x105C): the colours of a chart's client, kept unread.
ZV_KEPT_RECORD(TClrtClientRecord)

// OBPROJ (0x00D3): the workbook has a VBA project; no data.
class TObProjRecord final : public TMiscRecord<TObProjRecord> {
public:
    static constexpr int32_t RecordId = 0x00D3;
    using TMiscRecord::TMiscRecord;
    static TRecordPtr<TObProjRecord> CreateDefault();
};

// BOOKBOOL (0x00DA): workbook options in one word.
class TBookBoolRecord final : public TMiscRecord<TBookBoolRecord> {
public:
    static constexpr int32_t RecordId = 0x00DA;
    using TMiscRecord::TMiscRecord;
    // Two zero bytes.
    static TRecordPtr<TBookBoolRecord> CreateDefault();
    // Bit 0 clear.
    bool GetSaveExternalLinkValues() const { return (Word(0) & 0x0001) == 0; }
    void SetSaveExternalLinkValues(bool value) { SetOption(0x0001, value); }
    // Bit 8.
    bool GetHideBordersOfUnselectedTables() const { return (Word(0) & 0x0100) != 0; }
    void SetHideBordersOfUnselectedTables(bool value) { SetOption(0x0100, !value); }
    // True clears the mask's bits, false sets them.
    void SetOption(uint16_t mask, bool value);
    // Bits 5-6.
    int32_t GetUpdateLinks() const { return (Word(0) >> 5) & 3; }
    // Only 0, 1 and 2 are stored; other values change nothing.
    void SetUpdateLinks(int32_t value);
};

// MTRSETTINGS (0x089A): multi-threaded calculation.
class TMTRSettingsRecord final : public TMiscRecord<TMTRSettingsRecord> {
public:
    static constexpr int32_t RecordId = 0x089A;
    // A stored thread count of 0 reads as 1.
    TMTRSettingsRecord(int32_t id, std::vector<uint8_t> data, TRecordPtr<TContinueRecord>& chain);
    // Enabled, automatic count, count 1.
    static TRecordPtr<TMTRSettingsRecord> CreateDefault();
    // 0 single-threaded, -1 automatic, else the user's count.
    int32_t GetCalcThreadCount() const;
    // 0 single-threaded, -1 automatic, else a count (at most 1024).
    void SetCalcThreadCount(int32_t count);

private:
    explicit TMTRSettingsRecord(std::vector<uint8_t> data);
};

// FORCEFULLCALCULATION (0x08A3) and COMPRESSPICTURES (0x089B): one flag
// after the frame header.
class TForceFullCalculationRecord final : public TMiscRecord<TForceFullCalculationRecord> {
public:
    static constexpr int32_t RecordId = 0x08A3;
    using TMiscRecord::TMiscRecord;
    static TRecordPtr<TForceFullCalculationRecord> CreateDefault();
    bool GetValue() const { return Cardinal(12) == 1; }
    void SetValue(bool value) { PutCardinal(12, value ? 1 : 0); }
};

class TCompressPicturesRecord final : public TMiscRecord<TCompressPicturesRecord> {
public:
    static constexpr int32_t RecordId = 0x089B;
    using TMiscRecord::TMiscRecord;
    // The flag set.
    static TRecordPtr<TCompressPicturesRecord> CreateDefault();
    bool GetValue() const { return Cardinal(12) == 1; }
    void SetValue(bool value) { PutCardinal(12, value ? 1 : 0); }
};

// COMPAT12 (0x088C): 1 = do not check compatibility when saving.
class TCompat12Record final : public TMiscRecord<TCompat12Record> {
public:
    static constexpr int32_t RecordId = 0x088C;
    using TMiscRecord::TMiscRecord;
    static TRecordPtr<TCompat12Record> CreateDefault();
    bool GetCheckCompatibility() const { return Cardinal(12) == 0; }
    void SetCheckCompatibility(bool value) { PutCardinal(12, value ? 0 : 1); }
};

// RECALCID (0x01C1): the calculation engine that last calculated the book.
class TRecalcIdRecord final : public TMiscRecord<TRecalcIdRecord> {
public:
    static constexpr int32_t RecordId = 0x01C1;
    using TMiscRecord::TMiscRecord;
    static TRecordPtr<TRecalcIdRecord> CreateWithId(uint32_t calcId);
    uint32_t GetCalcId() const { return Cardinal(4); }
    // A shorter body grows to 8 bytes first.
    void SetCalcId(uint32_t calcId);
};

// SYNC (0x0097): the cell the synchronised windows scroll to.
class TSyncRecord final : public TMiscRecord<TSyncRecord> {
public:
    static constexpr int32_t RecordId = 0x0097;
    TSyncRecord(int32_t id, std::vector<uint8_t> data, TRecordPtr<TContinueRecord>& chain);
    static TRecordPtr<TSyncRecord> Create(int32_t row, int32_t col);
    int32_t SyncRow = 0;
    int32_t SyncCol = 0;
};

} // namespace zv
