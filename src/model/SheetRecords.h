#pragma once
// The records a sheet keeps one of, each in its class: the used range, the
// VBA name, the tab colour, the label ranges, the phonetic settings and the
// background picture.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/ExcelColor.h"
#include "model/BaseRecord.h"
#include "model/KeptRecord.h"

namespace zv {

// DIMENSIONS (0x0200): the used range of a sheet.
class TDimensionsRecord final : public TxBaseRecord {
public:
    static constexpr int32_t RecordId = 0x0200;
    // A body shorter than its 14 bytes: XlsErr 14.
    TDimensionsRecord(std::vector<uint8_t> data, TRecordPtr<TContinueRecord>& chain);
    TRecordPtr<TBaseRecord> Clone() const override;

    int64_t GetFirstRow() const { return GetCardinal(0); }
    // One past the last row and column, as stored.
    int64_t GetLastRow() const { return GetCardinal(4); }
    int32_t GetFirstCol() const { return GetWord(8); }
    int32_t GetLastCol() const { return GetWord(10); }

private:
    TDimensionsRecord(const TDimensionsRecord&) = default;
    ~TDimensionsRecord() override = default;
};

// CODENAME (0x01BA): the VBA name of the workbook or of a sheet.
class TCodeNameRecord final : public TxBaseRecord {
public:
    static constexpr int32_t RecordId = 0x01BA;
    // The name is read at once: a damaged string raises XlsErr 14.
    TCodeNameRecord(std::vector<uint8_t> data, TRecordPtr<TContinueRecord>& chain);
    static TRecordPtr<TCodeNameRecord> CreateFromName(std::u16string_view name);
    TRecordPtr<TBaseRecord> Clone() const override;
    const std::u16string& GetName() const { return name_; }

private:
    TCodeNameRecord(const TCodeNameRecord&) = default;
    ~TCodeNameRecord() override = default;
    std::u16string name_;
};

// SHEETEXT (0x0862): the sheet's tab colour and two flags.
class TSheetExtRecord final : public TxBaseRecord {
public:
    static constexpr int32_t RecordId = 0x0862;
    // A body too short for the palette index at offset 16: XlsErr 14.
    TSheetExtRecord(std::vector<uint8_t> data, TRecordPtr<TContinueRecord>& chain);
    // A 40-byte record for a tab colour; the flags at their defaults (the
    // conditional formats calculated, the sheet published). The empty
    // colour is no tab colour.
    static TRecordPtr<TSheetExtRecord> CreateFromTabColor(const TExcelColor& color);
    TRecordPtr<TBaseRecord> Clone() const override;

    const TExcelColor& GetTabColor() const { return tabColor_; }
    void SetTabColor(const TExcelColor& color) { tabColor_ = color; }
    bool GetCondFmtCalc() const { return condFmtCalc_; }
    void SetCondFmtCalc(bool value) { condFmtCalc_ = value; }
    bool GetNotPublished() const { return notPublished_; }
    void SetNotPublished(bool value) { notPublished_ = value; }

private:
    TSheetExtRecord(const TSheetExtRecord&) = default;
    ~TSheetExtRecord() override = default;

    TExcelColor tabColor_;
    bool condFmtCalc_ = true;
    bool notPublished_ = false;
};

// LABELRANGES (0x015F): the label ranges of a sheet.
ZV_KEPT_RECORD(TLRngRecord)
// PHONETICINFO (0x00EF): the phonetic settings of a sheet.
ZV_KEPT_RECORD(TPhoneticInfoRecord)
// BITMAP (0x00E9): the sheet's background picture as read.
ZV_KEPT_RECORD(TBitmapRecord)

} // namespace zv
