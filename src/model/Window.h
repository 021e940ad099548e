#pragma once
// Book views (WINDOW1) of the workbook globals and the view records of a
// sheet (WINDOW2, SCL, PLV, PANE and the selections).
#include <cstdint>
#include <vector>

#include "core/ExcelColor.h"
#include "model/BaseRecord.h"
#include "model/RecordList.h"
#include "model/Selection.h"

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
    // Position of the window, signed.
    int32_t GetX() const { return GetSmallInt(0); }
    int32_t GetY() const { return GetSmallInt(2); }
    // Width of the tab area in 1/1000 of the window's.
    int32_t GetTabRatio() const { return GetWord(16); }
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

// WINDOW2 (0x023E): how a sheet is shown. 18 bytes in BIFF8, 10 in the
// older forms (without the two zooms). For a chart sheet only the stored
// selected bit counts, and zeros always show.
class TWindow2Record final : public TxBaseRecord {
public:
    static constexpr int32_t RecordId = 0x023E;
    static constexpr int32_t LongSize = 18;
    static constexpr int32_t ShortSize = 10;
    static constexpr int32_t DefaultOptions = 0x00B6;
    // The bits a user sets.
    static constexpr int32_t UserOptionsMask = 0x08F7;
    static constexpr int32_t AutomaticGridColor = 64;

    // Another length than 10 or 18 bytes: XlsErr 4.
    static TRecordPtr<TWindow2Record> Create(int32_t id, std::vector<uint8_t> data);
    // Options 0xB6, top-left cell A1, automatic gridlines, no zooms.
    static TRecordPtr<TWindow2Record> CreateDefault(bool shortForm = false);
    TRecordPtr<TBaseRecord> Clone() const override;

    void SetChartSheet(bool chart) { isChart_ = chart; }
    bool IsChartSheet() const { return isChart_; }

    // The option word in force (see the class comment).
    int32_t GetOptions() const;
    void SetOptions(int32_t options);
    int32_t GetSheetOptions() const { return GetOptions() & UserOptionsMask; }
    // Replaces the user bits; frozen panes and selection stay.
    void SetSheetOptions(int32_t options);
    bool HasOption(int32_t bit) const { return (GetOptions() & bit) != 0; }
    void SetOption(int32_t bit, bool on);

    bool GetShowFormulas() const { return HasOption(0x0001); }
    void SetShowFormulas(bool on) { SetOption(0x0001, on); }
    bool GetShowGridLines() const { return HasOption(0x0002); }
    void SetShowGridLines(bool on) { SetOption(0x0002, on); }
    bool GetShowHeaders() const { return HasOption(0x0004); }
    void SetShowHeaders(bool on) { SetOption(0x0004, on); }
    bool GetFrozen() const { return HasOption(0x0008); }
    void SetFrozen(bool on) { SetOption(0x0008, on); }
    bool GetHideZeros() const { return !HasOption(0x0010); }
    void SetHideZeros(bool hide) { SetOption(0x0010, !hide); }
    bool GetRightToLeft() const { return HasOption(0x0040); }
    bool GetShowOutlineSymbols() const { return HasOption(0x0080); }
    bool GetFrozenNoSplit() const { return HasOption(0x0100); }
    void SetFrozenNoSplit(bool on) { SetOption(0x0100, on); }
    bool IsSelected() const { return HasOption(0x0200); }
    // The selected and the shown-in-window bits together.
    void SetSelected(bool selected) { SetOption(0x0600, selected); }
    bool GetPageBreakPreview() const { return HasOption(0x0800); }

    // 0-based first row and column shown. Kept whole: an Open XML sheet
    // goes past what the record's 16-bit words hold (they stop at 65535).
    int32_t GetTopRow() const { return topRow_; }
    void SetTopRow(int32_t row);
    int32_t GetLeftCol() const { return leftCol_; }
    void SetLeftCol(int32_t col);
    // The automatic colour while the stored bit 0x0020 is set, else the
    // stored index.
    TExcelColor GetGridLinesColor() const;
    int32_t GetGridLinesColorIndex() const;
    // Stores a file colour index and clears bit 0x0020.
    void SetGridLinesColorIndex(int32_t index);

    // Percent; 0 in the short form. The setters keep 0, make 1..9 10 and
    // cap at 400; the short form has no room and ignores them.
    int32_t GetPageBreakZoom() const { return HasZooms() ? GetWord(10) : 0; }
    void SetPageBreakZoom(int32_t zoom);
    int32_t GetNormalZoom() const { return HasZooms() ? GetWord(12) : 0; }
    void SetNormalZoom(int32_t zoom);
    bool HasZooms() const { return GetDataSize() >= LongSize; }

    // Moves each time a WINDOW2 anywhere is made selected or becomes so: a
    // list that remembers its selected sheets trusts that memory only while
    // this stays.
    static uint64_t SelectionStamp();

private:
    explicit TWindow2Record(std::vector<uint8_t> data);
    TWindow2Record(const TWindow2Record&) = default;
    ~TWindow2Record() override = default;

    bool isChart_ = false;
    int32_t topRow_ = 0;
    int32_t leftCol_ = 0;
};

// While one stands, window records copied on this thread leave the
// selection stamp: for copies made into a new sheet that is deselected
// before any list holds it.
class TQuietWindowCopies {
public:
    TQuietWindowCopies();
    ~TQuietWindowCopies();
    TQuietWindowCopies(const TQuietWindowCopies&) = delete;
    TQuietWindowCopies& operator=(const TQuietWindowCopies&) = delete;
};

// The stored form of a view zoom: 0 stays 0 (the default), 1..9 give 10,
// above 400 gives 400.
int32_t ClampStoredZoom(int32_t zoom);

// SCL (0x00A0): the zoom as a fraction.
class TSCLRecord final : public TxBaseRecord {
public:
    static constexpr int32_t RecordId = 0x00A0;

    // Shorter than 4 bytes: XlsErr 4.
    static TRecordPtr<TSCLRecord> Create(int32_t id, std::vector<uint8_t> data);
    // 100/100.
    static TRecordPtr<TSCLRecord> CreateDefault();
    TRecordPtr<TBaseRecord> Clone() const override;

    int32_t GetNumerator() const { return GetWord(0); }
    int32_t GetDenominator() const { return GetWord(2); }
    // Numerator x 100 / denominator rounded half to even; 100 without a
    // denominator.
    int32_t GetZoom() const;
    // Stores the zoom clamped to 10..400 over 100.
    void SetZoom(int32_t zoom);

private:
    explicit TSCLRecord(std::vector<uint8_t> data) : TxBaseRecord(RecordId, std::move(data)) {}
    TSCLRecord(const TSCLRecord&) = default;
    ~TSCLRecord() override = default;
};

// PLV (0x088B): the page layout view. A body too short for a field reads
// it as 0 and ignores its setter.
class TPlvRecord final : public TxBaseRecord {
public:
    static constexpr int32_t RecordId = 0x088B;
    static constexpr int32_t DataSize = 16;

    static TRecordPtr<TPlvRecord> Create(int32_t id, std::vector<uint8_t> data);
    // Zoom 0, ruler shown, normal view.
    static TRecordPtr<TPlvRecord> CreateDefault();
    TRecordPtr<TBaseRecord> Clone() const override;

    int32_t GetZoom() const;
    // As ClampStoredZoom.
    void SetZoom(int32_t zoom);
    bool GetPageLayoutView() const { return (GetFlags() & 0x01) != 0; }
    void SetPageLayoutView(bool on) { SetFlag(0x01, on); }
    bool GetRulerShown() const { return (GetFlags() & 0x02) != 0; }
    void SetRulerShown(bool on) { SetFlag(0x02, on); }
    bool GetWhiteSpaceHidden() const { return (GetFlags() & 0x04) != 0; }
    void SetWhiteSpaceHidden(bool on) { SetFlag(0x04, on); }
    int32_t GetFlags() const;
    void SetFlag(int32_t bit, bool on);

private:
    explicit TPlvRecord(std::vector<uint8_t> data) : TxBaseRecord(RecordId, std::move(data)) {}
    TPlvRecord(const TPlvRecord&) = default;
    ~TPlvRecord() override = default;
};

// PANE (0x0041): the split of a sheet's window and its active pane (0 bottom
// right, 1 top right, 2 bottom left, 3 top left).
class TPaneRecord final : public TxBaseRecord {
public:
    static constexpr int32_t RecordId = 0x0041;
    static constexpr int32_t DataSize = 10;

    // Shorter than 10 bytes: XlsErr 4.
    static TRecordPtr<TPaneRecord> Create(int32_t id, std::vector<uint8_t> data);
    // No split, pane 0 active.
    static TRecordPtr<TPaneRecord> CreateDefault();
    TRecordPtr<TBaseRecord> Clone() const override;

    // Across: columns left of a frozen split; down: rows above it. These
    // four are kept whole, as WINDOW2's first row and column are; the
    // record's words stop at 65535. Below 0 is taken as 0.
    int32_t GetSplitX() const { return whole_[0]; }
    void SetSplitX(int32_t value) { SetWhole(0, value); }
    int32_t GetSplitY() const { return whole_[1]; }
    void SetSplitY(int32_t value) { SetWhole(1, value); }
    int32_t GetTopRow() const { return whole_[2]; }
    void SetTopRow(int32_t row) { SetWhole(2, row); }
    int32_t GetLeftCol() const { return whole_[3]; }
    void SetLeftCol(int32_t col) { SetWhole(3, col); }
    // As stored (a load keeps it even when that pane does not exist).
    int32_t GetActivePane() const { return GetWord(8); }
    void SetActivePane(int32_t pane) { SetWord(8, static_cast<uint16_t>(pane)); }
    // Whether the pane exists with the splits held.
    bool PaneExists(int32_t pane) const;
    // The pane a frozen window makes active: 0 with both splits, 2 with
    // rows only, 1 with columns only, 3 with none.
    int32_t FrozenActivePane() const;
    // An active pane that does not exist becomes the nearest that does.
    void CorrectActivePane();

private:
    explicit TPaneRecord(std::vector<uint8_t> data);
    TPaneRecord(const TPaneRecord&) = default;
    ~TPaneRecord() override = default;
    void SetWhole(int32_t field, int32_t value);

    int32_t whole_[4] = {};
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

    TRecordPtr<TWindow2Record> Window2;
    TRecordPtr<TSCLRecord> Scl;
    TRecordPtr<TPlvRecord> Plv;
    TRecordPtr<TPaneRecord> Pane;
    TSheetSelection Selection;
    // For chart sheets only the selected flag of WINDOW2 counts; the
    // WINDOW2 placed is told so.
    bool IsChart = false;
    // Open XML sheetView zoomToFit: no binary record holds it.
    bool ZoomToFit = false;

};

} // namespace zv
