#pragma once
// Book views (WINDOW1) of the workbook globals and the view records of a
// sheet (WINDOW2, SCL, PLV, PANE and the selections).
#include <cstdint>
#include <vector>

#include "model/BaseRecord.h"
#include "model/RecordList.h"

namespace zv {

// WINDOW1 (0x003D), 18 bytes: position, size, options, active sheet, first
// visible tab, number of selected tabs, tab-area ratio.
class TWindow1Record final : public TxBaseRecord {
public:
    static constexpr int32_t RecordId = 0x003D;
    static constexpr int32_t DataSize = 18;

    // From a record read off a stream; another length: XlsErr 4.
    static TRecordPtr<TWindow1Record> Create(int32_t id, std::vector<uint8_t> data);
    // Position 0, 0; size 20985 x 12615; options 0x38; sheet 0 active and
    // first; one selected tab; ratio 600.
    static TRecordPtr<TWindow1Record> CreateDefault();

    TRecordPtr<TBaseRecord> Clone() const override;

    int32_t GetActiveSheet() const { return GetWord(10); }
    // Also makes the first tab 0 and one tab selected.
    void SetActiveSheet(int32_t sheet);
    int32_t GetFirstTab() const { return GetWord(12); }
    void SetFirstTab(int32_t tab) { SetWord(12, static_cast<uint16_t>(tab)); }
    int32_t GetSelectedTabs() const { return GetWord(14); }
    int32_t GetOptions() const { return GetWord(8); }
    void SetOptions(int32_t options) { SetWord(8, static_cast<uint16_t>(options)); }
    // A stored 0 reads as 1.
    int32_t GetWidth() const;
    int32_t GetHeight() const;

private:
    explicit TWindow1Record(std::vector<uint8_t> data) : TxBaseRecord(RecordId, std::move(data)) {}
    TWindow1Record(const TWindow1Record&) = default;
    ~TWindow1Record() override = default;
};

// The view records of one sheet. WINDOW2 is kept as read; a sheet without
// one gets the default after its load.
class TWindow {
public:
    static constexpr int32_t Window2Id = 0x023E;
    static constexpr int32_t OptSelected = 0x0200;
    static constexpr int32_t OptShowZeros = 0x0010;

    TWindow() = default;
    TWindow(const TWindow&) = delete;
    TWindow& operator=(const TWindow&) = delete;

    // A copy for another sheet (every record copied).
    std::unique_ptr<TWindow> CopyTo(TSheetInfo* info) const;
    // Creates the default WINDOW2 (options 0xB6, automatic gridlines) when
    // the sheet has none, in the chart-sheet form for sheet kind 1.
    void EnsureRequiredRecords(int32_t sheetKind);

    // WINDOW2 option word; 0 without WINDOW2.
    int32_t GetOptions() const;
    bool IsSelected() const { return (GetOptions() & OptSelected) != 0; }
    // A sheet without WINDOW2 shows zeros.
    bool HidesZeros() const { return Window2 && (GetOptions() & OptShowZeros) == 0; }
    // Creates the default WINDOW2 when missing.
    void SetSelected(bool selected);

    TRecordPtr<TxBaseRecord> Window2;
    TRecordPtr<TxBaseRecord> Scl;
    TRecordPtr<TxBaseRecord> Plv;
    TRecordPtr<TxBaseRecord> Pane;
    TMiscRecordList Selections;
    // For chart sheets only the selected flag of WINDOW2 counts.
    bool IsChart = false;

private:
    static TRecordPtr<TxBaseRecord> DefaultWindow2();
};

} // namespace zv
