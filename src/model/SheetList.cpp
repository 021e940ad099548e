/*
 * Keeps the sheets of a workbook in tab order and carries the source and destination context of
 * copies between them. Beside the owned sheets the list keeps three derived answers: the position
 * written into each sheet, the selected sheets, and the indexes of sheets with conditional
 * formats. Change counters, a selection stamp and a boundary index tell whether these still hold.
 * An edit therefore asks first whether the format indexes are current, then changes the list,
 * adjusts what it knows and stamps it again; otherwise the next query walks the list.
 */
#include "model/SheetList.h"

#include <algorithm>

#include "model/FormulaHolderChanges.h"
#include "core/ZuraVezException.h"
#include "model/ConditionalFormatDXF.h"
#include "model/Sheet.h"
#include "model/Window.h"
#include "model/WorkbookGlobals.h"

namespace zv {

// --- TSheetInfo ------------------------------------------------------------

TSheetInfo::TSheetInfo(int32_t insSheet, int32_t sourceFormulaSheet, int32_t destFormulaSheet,
                       TWorkbookGlobals* sourceGlobals, TWorkbookGlobals* destGlobals, TSheet* sourceSheet,
                       TSheet* destSheet, bool copyOption)
    : InsSheet(insSheet),
      SourceFormulaSheet(sourceFormulaSheet),
      DestFormulaSheet(destFormulaSheet),
      SourceSheet(sourceSheet),
      DestSheet(destSheet),
      SourceGlobals(sourceGlobals),
      DestGlobals(destGlobals),
      CopyOption(copyOption)
{
}

TSheetInfo TSheetInfo::CreateFromLists(int32_t insSheet, int32_t sourceFormulaSheet, int32_t destFormulaSheet,
                                       TWorkbookGlobals* sourceGlobals, TWorkbookGlobals* destGlobals,
                                       const TSheetList* sourceList, const TSheetList* destList, bool copyOption)
{
    TSheetInfo info(insSheet, sourceFormulaSheet, destFormulaSheet, sourceGlobals, destGlobals, nullptr, nullptr,
                    copyOption);
    // A negative index leaves the sheet pointer null, while one past the end of the list raises
    // from GetSheet.
    if (sourceList && sourceFormulaSheet >= 0)
        info.SourceSheet = sourceList->GetSheet(sourceFormulaSheet);
    if (destList && destFormulaSheet >= 0)
        info.DestSheet = destList->GetSheet(destFormulaSheet);
    return info;
}

TObjectId* TSheetInfo::SourceId() const
{
    // Identifiers always come from the workbook the data comes from.
    if (!SourceGlobals)
        RaiseXlsAdapterError(XlsErr::InternalError);
    return &SourceGlobals->ObjectId;
}

void TSheetInfo::GetSourceObjectId(TObjectId& id) const { id = *SourceId(); }

TObjectId TSheetInfo::IncSourceObjectCounter()
{
    // The counter is raised in the source workbook itself, so contexts sharing that workbook
    // continue one sequence. The answer is the value after the step: a stored 5 becomes 6, and 6
    // is returned.
    TObjectId* id = SourceId();
    ++id->Counter;
    return *id;
}

void TSheetInfo::NextSourceGeneration()
{
    TObjectId* id = SourceId();
    ++id->Generation;
    // The counter can restart because the generation now differs: after generation 2, counter 7,
    // the next identifier has generation 3, counter 1.
    id->Counter = 0;
}

void TSheetInfo::SetSourceObjectId(const TObjectId& id) { *SourceId() = id; }

TMiscRecordList* TSheetInfo::SourceNames() const { return SourceGlobals ? &SourceGlobals->Names : nullptr; }

TMiscRecordList* TSheetInfo::DestNames() const { return DestGlobals ? &DestGlobals->Names : SourceNames(); }

TMiscRecordList* TSheetInfo::SourceReferences() const
{
    return SourceGlobals ? &SourceGlobals->References : nullptr;
}

// Unlike DestNames this does not fall back to the source, so callers must allow for null.
TMiscRecordList* TSheetInfo::DestReferences() const { return DestGlobals ? &DestGlobals->References : nullptr; }

int32_t TSheetInfo::MapDxfIndex(int32_t index) const
{
    // With either globals missing there is no pair of tables to map between, and the index passes
    // through as it is.
    if (index < 0 || !IsOtherWorkbook() || !SourceGlobals || !DestGlobals)
        return index;
    if (index >= SourceGlobals->DXFs.Count())
        return -1;
    bool found;
    // A clone is handed over, so the destination does not take the source's own record. Whether an
    // equal format was found does not matter here, as the returned index is usable either way.
    return DestGlobals->DXFs.AddOrFind(StaticRecordCast<TDXFRecord>(SourceGlobals->DXFs.GetDXF(index)->Clone()),
                                       found);
}

// --- TSheetList ------------------------------------------------------------

namespace {

// A null sheet, a sheet without a format list and one with an empty list all count as holding
// none.
bool HoldsConditionalFormats(const TSheet* sheet)
{
    return sheet && sheet->ConditionalFormats && sheet->ConditionalFormats->Count() > 0;
}

} // namespace

TSheetList::TSheetList() { sheets_.reserve(4); }

TSheetList::~TSheetList() = default;

TSheet* TSheetList::GetSheet(int32_t index) const
{
    if (index < 0 || index >= Count())
        RaiseIndexOutOfBounds();
    return sheets_[index].get();
}

int32_t TSheetList::Add(std::unique_ptr<TSheet> sheet)
{
    Insert(Count(), std::move(sheet));
    return Count() - 1;
}

void TSheetList::Insert(int32_t index, std::unique_ptr<TSheet> sheet)
{
    // Has to be asked before changes_ moves: the check compares the stamp with that counter, and
    // asked later it would always fail and cost a walk after each insert.
    const bool formatsKnown = WithFormatsCurrent();
    ++changes_;
    NoteFormulaHolderChange();
    // A raise here leaves the sheets as they were; the counters have moved, so the kept format
    // indexes merely count as stale and are read again.
    if (index < 0 || index > Count())
        RaiseIndexOutOfBounds();
    // The raw pointer is taken now because the move below empties the parameter.
    TSheet* joined = sheet.get();
    sheets_.insert(sheets_.begin() + index, std::move(sheet));
    NoteSheetJoined(joined);
    PositionsMovedFrom(index);
    if (formatsKnown) {
        // Later indexes shift before the new one goes in, or it would be shifted as well. With 1
        // and 3 kept, inserting a sheet with formats at 2 turns 3 into 4 and gives 1, 2, 4.
        std::vector<int32_t>& kept = withFormats_.Sheets;
        for (int32_t& i : kept)
            if (i >= index)
                ++i;
        if (HoldsConditionalFormats(joined))
            kept.insert(std::lower_bound(kept.begin(), kept.end(), index), index);
        StampWithFormats();
    }
}

void TSheetList::SetSheet(int32_t index, std::unique_ptr<TSheet> sheet)
{
    const bool formatsKnown = WithFormatsCurrent();
    ++changes_;
    NoteFormulaHolderChange();
    if (index < 0 || index >= Count())
        RaiseIndexOutOfBounds();
    std::unique_ptr<TSheet> old = std::move(sheets_[index]);
    // The old pointer leaves the selection while the sheet is still alive, so SelectOnly cannot
    // meet it after it is freed.
    NoteSheetLeft(old.get());
    sheets_[index] = std::move(sheet);
    NoteSheetJoined(sheets_[index].get());
    PositionsMovedFrom(index);
    // Freed before StampWithFormats reads the format counter, which freeing a sheet's own formats
    // can move; freed later, it would make the new stamp stale at once.
    old.reset();
    if (formatsKnown) {
        std::vector<int32_t>& kept = withFormats_.Sheets;
        const auto at = std::lower_bound(kept.begin(), kept.end(), index);
        const bool listed = at != kept.end() && *at == index;
        // A replacement moves no other sheet, so at most this one entry is added or removed.
        const bool holds = HoldsConditionalFormats(sheets_[static_cast<size_t>(index)].get());
        if (listed && !holds)
            kept.erase(at);
        else if (!listed && holds)
            kept.insert(at, index);
        StampWithFormats();
    }
}

void TSheetList::DeleteSheets(int32_t index, int32_t count)
{
    const bool formatsKnown = WithFormatsCurrent();
    ++changes_;
    NoteFormulaHolderChange();
    if (index < 0 || index > Count())
        RaiseIndexOutOfBounds();
    // With five sheets, index 3 and count 10 delete two; a negative count, or an index equal to
    // Count, deletes none.
    int32_t n = std::clamp(count, 0, Count() - index);
    // Pointers to the doomed sheets must go before the erase frees them, since SelectOnly calls
    // through the kept ones. Sorting them makes each test a binary search. When the selection is
    // not known this can be skipped, as SelectOnly then walks the list and discards the kept
    // pointers unread.
    if (selectionKnown_ && n > 0 && !selectedSheets_.empty()) {
        std::vector<const TSheet*> gone;
        gone.reserve(static_cast<size_t>(n));
        for (int32_t i = index; i < index + n; ++i)
            gone.push_back(sheets_[static_cast<size_t>(i)].get());
        std::sort(gone.begin(), gone.end());
        std::erase_if(selectedSheets_,
                      [&](const TSheet* sheet) { return std::binary_search(gone.begin(), gone.end(), sheet); });
    }
    sheets_.erase(sheets_.begin() + index, sheets_.begin() + index + n);
    PositionsMovedFrom(index);
    // Freeing the sheets moved the format count for their own lists only.
    if (formatsKnown) {
        // In order: the deleted ones leave as one run, and only those after
        // them move, so deleting the last of many sheets costs no walk.
        std::vector<int32_t>& kept = withFormats_.Sheets;
        // With 1, 3, 4 and 7 kept, deleting two sheets from index 3 removes 3 and 4 and turns 7
        // into 5.
        const auto from = std::lower_bound(kept.begin(), kept.end(), index);
        const auto to = std::lower_bound(from, kept.end(), index + n);
        for (auto i = kept.erase(from, to); i != kept.end(); ++i)
            *i -= n;
        StampWithFormats();
    }
}

int32_t TSheetList::IndexOf(const TSheet* sheet) const
{
    if (!sheet)
        return -1;
    // Sheets before staleFrom_ still carry the right position, so only the rest are written again.
    for (int32_t i = staleFrom_; i < Count(); ++i)
        if (sheets_[static_cast<size_t>(i)])
            sheets_[static_cast<size_t>(i)]->ListPosition = i;
    staleFrom_ = Count();
    const int32_t at = sheet->ListPosition;
    // The stored number alone proves nothing: a sheet outside this list may carry a position too,
    // so the slot must hold this very pointer.
    return at >= 0 && at < Count() && sheets_[static_cast<size_t>(at)].get() == sheet ? at : -1;
}

int32_t TSheetList::IndexOfGuid(const TGuid& guid) const
{
    for (int32_t i = 0; i < Count(); ++i)
        if (sheets_[i] && GuidEquals(sheets_[i]->Guid, guid))
            return i;
    return -1;
}

void TSheetList::Clear()
{
    ++changes_;
    // The kept pointers are about to dangle; with the flag off, SelectOnly does not follow them.
    // The format indexes need no such step, since the moved changes_ already makes them stale.
    ForgetSelection();
    NoteFormulaHolderChange();
    // Later sheets first, as they were added.
    while (!sheets_.empty())
        sheets_.pop_back();
}

bool TSheetList::WithFormatsCurrent() const
{
    const TSheetsWithFormats& kept = withFormats_;
    // Both counters must match: changes_ covers sheets that moved, the other one formats added or
    // removed inside a sheet that stayed.
    return kept.Read && kept.ListAt == changes_ && kept.FormatsAt == ConditionalFormatListChanges();
}

void TSheetList::StampWithFormats() const
{
    withFormats_.ListAt = changes_;
    withFormats_.FormatsAt = ConditionalFormatListChanges();
    withFormats_.Read = true;
}

const std::vector<int32_t>& TSheetList::SheetsWithConditionalFormats() const
{
    TSheetsWithFormats& kept = withFormats_;
    if (WithFormatsCurrent())
        return kept.Sheets;
    ++walks_.Formats;
    kept.Sheets.clear();
    for (int32_t i = 0; i < Count(); ++i)
        if (const TSheet* sheet = sheets_[static_cast<size_t>(i)].get(); HoldsConditionalFormats(sheet))
            kept.Sheets.push_back(i);
    StampWithFormats();
    return kept.Sheets;
}

void TSheetList::NoteSheetJoined(TSheet* sheet)
{
    // A sheet that arrives selected has to be listed, or the next SelectOnly would leave it
    // selected. While nothing is known there is nothing to keep up, as that call will walk every
    // sheet.
    if (selectionKnown_ && sheet && sheet->IsSelected())
        selectedSheets_.push_back(sheet);
}

void TSheetList::NoteSheetLeft(const TSheet* sheet)
{
    std::erase(selectedSheets_, sheet);
}

void TSheetList::NoteSheetSelection(TSheet* sheet, bool selected, uint64_t stampBefore)
{
    // The step is taken in only if nothing else moved the stamp since the last one kept. With 7
    // kept and 7 given, the new stamp is adopted; with 9 given, some selection went unnoticed, and
    // adopting the new stamp would hide it from SelectOnly.
    if (!selectionKnown_ || selectionStamp_ != stampBefore || !sheet)
        return;
    // A sheet listed twice is only deselected twice; a deselected one
    // listed is deselected again.
    if (selected)
        selectedSheets_.push_back(sheet);
    selectionStamp_ = TWindow2Record::SelectionStamp();
}

void TSheetList::SelectOnly(int32_t index)
{
    if (selectionKnown_ && selectionStamp_ == TWindow2Record::SelectionStamp()) {
        for (TSheet* sheet : selectedSheets_)
            sheet->SetSelected(false);
    } else {
        ++walks_.Selection;
        for (const std::unique_ptr<TSheet>& sheet : sheets_)
            sheet->SetSelected(false);
    }
    selectedSheets_.clear();
    // An index outside the list leaves no sheet selected, and that empty selection is then known
    // as well.
    if (index >= 0 && index < Count()) {
        sheets_[index]->SetSelected(true);
        selectedSheets_.push_back(sheets_[index].get());
    }
    // Read after the SetSelected calls, because they can move the stamp; an earlier reading would
    // force a full walk next time.
    selectionStamp_ = TWindow2Record::SelectionStamp();
    selectionKnown_ = true;
}

} // namespace zv
