#pragma once
// Sheet-wide settings records that follow a worksheet's BOF: printing of
// headers and gridlines, outline gutters, the default row height, the WSBOOL
// options, SYNC, LPR and the manual page breaks.
#include <cstdint>
#include <memory>
#include <vector>

#include "model/BaseRecord.h"
#include "model/PageBreaks.h"
#include "model/RecordList.h"
#include "model/WorkbookOptionRecords.h"

namespace zv {

class TWorkbookGlobals;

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
    void SetOptions(int32_t options) { SetWord(0, static_cast<uint16_t>(options)); }

private:
    explicit TDefaultRowHeightRecord(std::vector<uint8_t> data) : TxBaseRecord(RecordId, std::move(data)) {}
    TDefaultRowHeightRecord(const TDefaultRowHeightRecord&) = default;
    ~TDefaultRowHeightRecord() override = default;
};

// GUTS (0x0080): sizes of the row and column outline gutters and the
// deepest outline levels. Its flag says that outline levels have changed
// since it was read, so that the levels are worked out again before writing.
class TGutsRecord final : public TxBaseRecord {
public:
    static constexpr int32_t RecordId = 0x0080;

    // From a record read off a stream. A shorter record (a BIFF3 writer's 4
    // bytes) reads what it holds; the rest is zero and the levels are to be
    // recalculated.
    static TRecordPtr<TGutsRecord> Create(int32_t id, std::vector<uint8_t> data);
    // No gutters, no levels.
    static TRecordPtr<TGutsRecord> CreateDefault();

    TRecordPtr<TBaseRecord> Clone() const override;
    int32_t GetRowGutter() const { return GetWord(0); }
    int32_t GetColGutter() const { return GetWord(2); }
    int32_t GetRowLevels() const { return GetWord(4); }
    int32_t GetColLevels() const { return GetWord(6); }

    bool RecalcNeeded = false;

private:
    explicit TGutsRecord(std::vector<uint8_t> data) : TxBaseRecord(RecordId, std::move(data)) {}
    TGutsRecord(const TGutsRecord&) = default;
    ~TGutsRecord() override = default;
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
    // The same; with useFont, a height that was not set explicitly is the
    // one the workbook's default font needs.
    int32_t GetDefaultRowHeight(const TWorkbookGlobals* globals, bool useFont) const;
    // Creates GUTS when missing and marks its outline levels for recounting.
    TGutsRecord& EnsureGutsForOutline();
    // Option word of DEFAULTROWHEIGHT; 0 without the record.
    int32_t GetDefaultRowHeightFlags() const;
    void ExchangeDefaultRowHeight(TSheetGlobals& other) { std::swap(DefaultRowHeight, other.DefaultRowHeight); }

    bool PrintHeaders = false;
    bool PrintGridLines = false;
    bool GridSet = true;
    TRecordPtr<TGutsRecord> Guts;
    TRecordPtr<TDefaultRowHeightRecord> DefaultRowHeight;
    TWsBool WsBool;
    TRecordPtr<TSyncRecord> Sync;
    TRecordPtr<TLprRecord> Lpr;
    TPageBreakList HPageBreaks{true};
    TPageBreakList VPageBreaks{false};
};

} // namespace zv
