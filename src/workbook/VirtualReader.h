#pragma once
// Virtual-mode reading: while a workbook loads, every cell of its sheets is
// handed to the caller's event instead of being kept, and the handler picks
// which sheets are read and when reading stops. The globals load as usual,
// so the handler can render values through their formats.
//
// A cell is handed over when the next one arrives, or when its sheet ends:
// the last cell of a sheet carries the name of the sheet that follows, which
// the handler may change to read another sheet next (or clear to stop).
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <string>
#include <vector>

#include "core/VirtualReadEvents.h"
#include "formulas/FormulaRecord.h"
#include "model/RecordLoader.h"
#include "workbook/CellEntryValue.h"

namespace zv {

class TWorkbook;

// The array formulas and data tables of the sheet being read virtually:
// their top-left cells go to the events before the other cells of the
// range, which name them.
class TVirtualArrays final : public IFormulaCellList {
public:
    // Keeps a copy of the formula's ARRAY or TABLE record, if it has one,
    // for the cell (0-based) of the sheet; another sheet forgets the last one's.
    void Keep(int32_t sheet, int32_t row, int32_t col, const TCell& entry);
    const TArrayRecord* FindArrayRecord(int32_t row, int32_t col) const override;
    const TTableRecord* GetTableRecord(int32_t row, int32_t col) const override;

private:
    static uint64_t Key(int32_t row, int32_t col)
    {
        return (static_cast<uint64_t>(static_cast<uint32_t>(row)) << 32) | static_cast<uint32_t>(col);
    }
    int32_t sheet_ = -1;
    std::unordered_map<uint64_t, std::unique_ptr<TArrayRecord>> arrays_;
    std::unordered_map<uint64_t, TTableRecord> tables_;
};

class TVirtualReader final : public IVirtualReader {
public:
    using TStartReadingHandler = std::function<void(TVirtualCellStartReadingEventArgs&)>;
    using TCellReadHandler = std::function<void(TVirtualCellReadEventArgs&)>;

    TVirtualReader(TWorkbook& workbook, TStartReadingHandler onStart, TCellReadHandler onCell);
    ~TVirtualReader();
    TVirtualReader(const TVirtualReader&) = delete;
    TVirtualReader& operator=(const TVirtualReader&) = delete;

    bool StopAll() const override { return stop_; }
    std::u16string NextSheetName() const override { return nextSheet_; }
    bool StopRequested() const override { return stop_ || skipSheet_; }
    void ClearStopRequest() override { skipSheet_ = false; }
    void ResetSheet() override {}
    // Raises the start event; no sheet named there stops the reading.
    void StartReading() override;
    // After a sheet: the pending cell goes with the following sheet's name.
    void SheetReached(int32_t sheetIndex) override { Flush(sheetIndex); }
    bool TakeCell(int32_t row, const TCell& entry) override;
    TCell PendingCell(int32_t row, int32_t col) const override;

private:
    // Hands the pending cell over; sheetIndex (0-based) names the sheet the
    // arguments carry.
    void Flush(int32_t sheetIndex);
    void LoadSheetNames();

    TWorkbook& workbook_;
    TStartReadingHandler onStart_;
    TCellReadHandler onCell_;
    TVirtualCellReadEventArgs args_;
    TFormulaTextSource formulas_;
    TVirtualArrays arrays_;
    std::vector<std::u16string> sheetNames_;
    bool namesLoaded_ = false;
    // The cell waiting to be handed over (1-based sheet and row).
    TCell pending_;
    int32_t pendingSheet_ = 0;
    int32_t pendingRow_ = 0;
    bool stop_ = false;
    bool skipSheet_ = false;
    std::u16string nextSheet_;
};

} // namespace zv
