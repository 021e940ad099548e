/*
 * Holds each cell back by one step, so that the handler sees it with the name of the sheet to be
 * read after it. TakeCell flushes the previous cell before it stores the new one in pending_, and
 * SheetReached flushes the last one of a sheet. Flush works out the value, raises the event and
 * turns the handler's answer into nextSheet_, skipSheet_ and stop_.
 */
#include "workbook/VirtualReader.h"

#include "model/Sheet.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"

namespace zv {

void TVirtualArrays::Keep(int32_t sheet, int32_t row, int32_t col, const TCell& entry)
{
    // Keys hold only row and column, so entries of another sheet would be found by mistake if they
    // stayed.
    if (sheet != sheet_) {
        arrays_.clear();
        tables_.clear();
        sheet_ = sheet;
    }
    const auto* formula = dynamic_cast<const TFormulaRecord*>(entry.GetRecord());
    if (!formula)
        return;
    // A copy is needed because Flush releases the cell's record after its event, while later cells
    // of the range still look this up.
    if (formula->Array)
        arrays_[Key(row, col)] = formula->Array->Copy();
    if (formula->Table)
        tables_.insert_or_assign(Key(row, col), *formula->Table);
}

const TArrayRecord* TVirtualArrays::FindArrayRecord(int32_t row, int32_t col) const
{
    const auto found = arrays_.find(Key(row, col));
    return found == arrays_.end() ? nullptr : found->second.get();
}

const TTableRecord* TVirtualArrays::GetTableRecord(int32_t row, int32_t col) const
{
    const auto found = tables_.find(Key(row, col));
    return found == tables_.end() ? nullptr : &found->second;
}

TVirtualReader::TVirtualReader(TWorkbook& workbook, TStartReadingHandler onStart, TCellReadHandler onCell)
    : workbook_(workbook), onStart_(std::move(onStart)), onCell_(std::move(onCell))
{
}

TVirtualReader::~TVirtualReader()
{
    // A load that failed leaves its last cell here.
    if (pending_.HasContent())
        pending_.FreeRecord();
}

void TVirtualReader::LoadSheetNames()
{
    if (namesLoaded_)
        return;
    for (int32_t i = 0; i < workbook_.Globals->SheetCount(); ++i)
        sheetNames_.push_back(workbook_.Globals->GetSheetName(i));
    args_.SetSheetNames(sheetNames_);
    namesLoaded_ = true;
}

void TVirtualReader::StartReading()
{
    LoadSheetNames();
    TVirtualCellStartReadingEventArgs args(sheetNames_);
    if (onStart_)
        onStart_(args);
    nextSheet_ = args.SheetToRead;
    stop_ = nextSheet_.empty();
}

bool TVirtualReader::TakeCell(int32_t row, const TCell& entry)
{
    if (entry.IsEmptyEntry())
        return true;
    TCellClaim claim(entry);
    // The rest of a sheet the handler left (cells of the same record, or
    // of a sheet part read whole) goes unseen, and leaves the next sheet
    // the handler named as it is.
    if (skipSheet_ || stop_)
        return true;
    // The sheet being loaded is the last one added.
    const int32_t sheet = workbook_.Sheets->Count();
    // The count is 1-based and Flush takes an index: while the second sheet loads, its cells pass
    // 1.
    Flush(sheet - 1);
    if (skipSheet_ || stop_)
        return true;  // the claim frees it
    claim.Taken();
    pending_ = entry;
    pendingSheet_ = sheet;
    pendingRow_ = row + 1;
    return true;
}

TCell TVirtualReader::PendingCell(int32_t row, int32_t col) const
{
    // A cell matches only on the same sheet, row and column; row 4 here is stored as pendingRow_
    // 5.
    if (!pending_.HasContent() || pendingSheet_ != workbook_.Sheets->Count() || pendingRow_ != row + 1 ||
        pending_.GetCol() != col)
        return TCell();
    return pending_;
}

void TVirtualReader::Flush(int32_t sheetIndex)
{
    LoadSheetNames();
    if (!pending_.HasContent()) {
        nextSheet_ = sheetIndex >= 0 && static_cast<size_t>(sheetIndex) < sheetNames_.size()
                         ? sheetNames_[static_cast<size_t>(sheetIndex)]
                         : std::u16string();
        return;
    }
    const TCell cell = pending_;
    // The claim owns the record from here on; a pending_ left filled would let the destructor free
    // it again if the handler throws.
    pending_.Clear();
    TCellClaim claim(cell);
    // Must precede the value, so that the top-left cell of an array finds its own record.
    arrays_.Keep(pendingSheet_, pendingRow_ - 1, cell.GetCol(), cell);
    TCellValue value = CellEntryValueWithArrays(cell, *workbook_.Globals, &arrays_, &formulas_);
    args_.SetCell(pendingSheet_, pendingRow_, cell.GetCol() + 1, cell.GetXF(), value, sheetIndex);
    if (onCell_)
        onCell_(args_);
    nextSheet_ = args_.SheetName();
    if (args_.Stop)
        skipSheet_ = true;
    // Stop with a sheet name only leaves this sheet; stop with an empty name ends the whole
    // reading.
    if (skipSheet_ && nextSheet_.empty())
        stop_ = true;
}

} // namespace zv
