#pragma once
// Sheet-wide settings records that follow a worksheet's BOF: printing of
// headers and gridlines, outline gutters, the default row height, the WSBOOL
// options, SYNC, LPR and the manual page breaks.
#include <cstdint>
#include <memory>
#include <vector>

#include "model/BaseRecord.h"
#include "model/RecordList.h"

namespace zv {

// DEFAULTROWHEIGHT (0x0225): option word, height in twips.
class TDefaultRowHeightRecord final : public TxBaseRecord {
public:
    static constexpr int32_t RecordId = 0x0225;
    // The height was set explicitly, not from the default font.
    static constexpr int32_t OptCustomHeight = 0x0001;
    // Rows are hidden by default.
    static constexpr int32_t OptHidden = 0x0002;

    // From a record read off a stream; fewer than 4 bytes: XlsErr 4.
    static TRecordPtr<TDefaultRowHeightRecord> Create(int32_t id, std::vector<uint8_t> data);
    // Options 0, height 255.
    static TRecordPtr<TDefaultRowHeightRecord> CreateDefault();

    TRecordPtr<TBaseRecord> Clone() const override;
    int32_t GetOptions() const { return GetWord(0); }
    int32_t GetHeight() const { return GetWord(2); }
    void SetHeight(int32_t height) { SetWord(2, static_cast<uint16_t>(height)); }

private:
    explicit TDefaultRowHeightRecord(std::vector<uint8_t> data) : TxBaseRecord(RecordId, std::move(data)) {}
    TDefaultRowHeightRecord(const TDefaultRowHeightRecord&) = default;
    ~TDefaultRowHeightRecord() override = default;
};

// The bits of the two-byte WSBOOL record.
struct TWsBool {
    bool ShowAutoBreaks = true;    // bit 0
    bool Dialog = false;           // bit 4
    bool ApplyStyles = false;      // bit 5
    bool RowSumsBelow = true;      // bit 6
    bool ColSumsRight = true;      // bit 7
    bool FitToPage = false;        // bit 8
    bool DisplayGuts = true;       // bit 10 or 11
    bool SyncHoriz = false;        // bit 12
    bool SyncVert = false;         // bit 13
    bool AltExprEval = false;      // bit 14
    bool AltFormulaEntry = false;  // bit 15

    static TWsBool FromWord(uint16_t word);
    uint16_t ToWord() const;
};

class TSheetGlobals {
public:
    static constexpr int32_t GutsId = 0x0080;
    static constexpr int32_t DefaultRowHeightWhenAbsent = 255;

    TSheetGlobals() = default;
    TSheetGlobals(const TSheetGlobals&) = delete;
    TSheetGlobals& operator=(const TSheetGlobals&) = delete;

    // Own copies of every record and list, made through the copy context.
    std::unique_ptr<TSheetGlobals> CopyWithInfo(TSheetInfo* info) const;
    // GUTS (no gutters) and DEFAULTROWHEIGHT (255 twips) when missing.
    void EnsureRequiredRecords();
    // Height of rows without a ROW record, as stored: 255 without the
    // record, 0 when rows are hidden by default.
    int32_t GetDefaultRowHeight() const;
    // Option word of DEFAULTROWHEIGHT; 0 without the record.
    int32_t GetDefaultRowHeightFlags() const;
    void ExchangeDefaultRowHeight(TSheetGlobals& other) { std::swap(DefaultRowHeight, other.DefaultRowHeight); }

    bool PrintHeaders = false;
    bool PrintGridLines = false;
    bool GridSet = true;
    TRecordPtr<TxBaseRecord> Guts;
    TRecordPtr<TDefaultRowHeightRecord> DefaultRowHeight;
    TWsBool WsBool;
    TRecordPtr<TxBaseRecord> Sync;
    TRecordPtr<TxBaseRecord> Lpr;
    TMiscRecordList HPageBreaks;
    TMiscRecordList VPageBreaks;
};

} // namespace zv
