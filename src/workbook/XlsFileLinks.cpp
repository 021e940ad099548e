// The hyperlinks and data validations of the active sheet.
#include <algorithm>

#include "formulas/DvFormulas.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "workbook/XlsFile.h"

namespace zv {

namespace {

// Links and validation rules are reached through the active sheet's lists, and a sheet lacking the
// list raises an internal error. Callers count items from 1 while the lists count from 0, so an
// index is checked first and then lowered by one. New ranges are checked and their corners put in
// order; those of links are also widened over merged cells, those of validations are not.
// Validation formulas are parsed against the workbook's formula book, relative to the top left
// cell of their range.
THLinkList& Links(const TSheet& sheet)
{
    if (!sheet.HyperLinks)
        RaiseXlsAdapterError(XlsErr::InternalError);
    // The list hangs on a pointer, so even a const sheet gives one that can be changed.
    return *sheet.HyperLinks;
}

TDataValidationList& Validations(const TSheet& sheet)
{
    if (!sheet.DataValidations)
        RaiseXlsAdapterError(XlsErr::InternalError);
    return *sheet.DataValidations;
}

// The cells a new link or rule covers, corners in order: a range outside
// the sheet (an unset one among them) would be kept as given and read back
// as cells no sheet has.
TXlsCellRange SheetCellsOf(const TXlsCellRange& range)
{
    TXlsFile::CheckRow(range.Top);
    TXlsFile::CheckCol(range.Left);
    TXlsFile::CheckRow(range.Bottom);
    TXlsFile::CheckCol(range.Right);
    // Corners may come in either order: row 5, column 3 to row 2, column 1 becomes row 2, column 1
    // to row 5, column 3.
    return TXlsCellRange::Create(std::min(range.Top, range.Bottom), std::min(range.Left, range.Right),
                                 std::max(range.Top, range.Bottom), std::max(range.Left, range.Right));
}

// A 1-based range made 0-based and widened to the merged blocks of its
// first and last cells.
TExcelRange WidenOverMerged(const TSheet& sheet, const TXlsCellRange& range)
{
    TExcelRange r = TExcelRange::ExcelRangeFromCellRange(SheetCellsOf(range));
    if (!sheet.MergedCells)
        return r;
    const TCellRect first = sheet.MergedCells->CellMergedBounds(r.FirstRow, r.FirstCol);
    TCellRect last = first;
    // A single cell has one block for both corners, so the second lookup is left out.
    if (!r.IsOneCell())
        last = sheet.MergedCells->CellMergedBounds(r.LastRow, r.LastCol);
    // With A1:B2 merged around the first cell and C3:D4 around the last, B2:C3 becomes A1:D4. This
    // constructor takes both rows and then both columns, unlike TXlsCellRange::Create, which takes
    // one corner and then the other.
    return TExcelRange(std::min(first.Top, last.Top), std::max(first.Bottom, last.Bottom),
                       std::min(first.Left, last.Left), std::max(first.Right, last.Right));
}

} // namespace

int32_t TXlsFile::GetHyperlinkCount() const { return Links(ActiveSheet()).Count(); }

THyperLink TXlsFile::GetHyperlinkAt(int32_t index) const
{
    const THLinkList& links = Links(ActiveSheet());
    CheckRange(index, 1, links.Count(), TParameterKind::HyperLinkIndex);
    return links.GetItem(index - 1).GetHyperLink();
}

void TXlsFile::SetHyperlinkAt(int32_t index, const THyperLink& link)
{
    THLinkList& links = Links(ActiveSheet());
    CheckRange(index, 1, links.Count(), TParameterKind::HyperLinkIndex);
    links.GetItem(index - 1).SetHyperLink(link);
}

TXlsCellRange TXlsFile::GetHyperlinkRange(int32_t index) const
{
    const THLinkList& links = Links(ActiveSheet());
    CheckRange(index, 1, links.Count(), TParameterKind::HyperLinkIndex);
    return links.GetItem(index - 1).ToCellRange();
}

void TXlsFile::SetHyperlinkRange(int32_t index, const TXlsCellRange& range)
{
    TSheet& sheet = ActiveSheet();
    THLinkList& links = Links(sheet);
    CheckRange(index, 1, links.Count(), TParameterKind::HyperLinkIndex);
    // The range is checked and widened before the list is called, so one outside the sheet leaves
    // the link as it was.
    links.SetHyperlinkRange(index - 1, WidenOverMerged(sheet, range));
}

int32_t TXlsFile::AddHyperlink(const TXlsCellRange& range, const THyperLink& link)
{
    TSheet& sheet = ActiveSheet();
    const TExcelRange r = WidenOverMerged(sheet, range);
    // The corners stay 0-based here although TXlsCellRange is 1-based where callers pass it in;
    // adding one would shift the link.
    return Links(sheet).Add(THLinkRecord::CreateFromHyperLink(
        TXlsCellRange::Create(r.FirstRow, r.FirstCol, r.LastRow, r.LastCol), link));
}

void TXlsFile::DeleteHyperlink(int32_t index)
{
    THLinkList& links = Links(ActiveSheet());
    CheckRange(index, 1, links.Count(), TParameterKind::HyperLinkIndex);
    links.Delete(index - 1);
}

void TXlsFile::LoopHyperLinks(const TXlsCellRange& range, bool insideOnly,
                              const std::function<void(const THyperLink&, const TXlsCellRange&)>& visit) const
{
    // The range goes on as given, without the checks, corner ordering or widening that
    // AddHyperlink applies.
    Links(ActiveSheet())
        .ForEachInRange(TExcelRange::ExcelRangeFromCellRange(range), insideOnly,
                        [&visit](THLinkRecord& link) { visit(link.GetHyperLink(), link.ToCellRange()); });
}

int32_t TXlsFile::GetDataValidationCount() const { return Validations(ActiveSheet()).Count(); }

TDataValidationInfo TXlsFile::GetDataValidationInfo(int32_t index) const
{
    const TDataValidationList& list = Validations(ActiveSheet());
    CheckRange(index, 1, list.Count(), TParameterKind::DataValidationIndex);
    return DataValidationInfo(list.GetItem(index - 1), &formulaText_.References(*workbook_->Globals),
                              formulaText_.Settings.TableCells);
}

std::vector<TXlsCellRange> TXlsFile::GetDataValidationRanges(int32_t index) const
{
    const TDataValidationList& list = Validations(ActiveSheet());
    CheckRange(index, 1, list.Count(), TParameterKind::DataValidationIndex);
    return list.GetItem(index - 1).Ranges.ToCellRanges(true);
}

TDataValidationInfo TXlsFile::GetDataValidation(int32_t row, int32_t col, TXlsCellRange& range) const
{
    const TDataValidationList& list = Validations(ActiveSheet());
    CheckRow(row);
    CheckCol(col);
    // Cleared before the search, so that a cell without validation gives a null range along with
    // the default rule.
    range = TXlsCellRange::CreateNull();
    const int32_t index = list.FindAt(row - 1, col - 1, &range);
    if (index < 0)
        return TDataValidationInfo::CreateDefault();
    // FindAt already counts from 0, so its index is used as it is, unlike the index callers pass
    // to GetDataValidationInfo.
    return DataValidationInfo(list.GetItem(index), &formulaText_.References(*workbook_->Globals),
                              formulaText_.Settings.TableCells);
}

void TXlsFile::AddDataValidation(const TXlsCellRange& given, const TDataValidationInfo& info)
{
    TSheet& sheet = ActiveSheet();
    const TXlsCellRange range = SheetCellsOf(given);
    // Parsed against the workbook's own book, as cell formulas are: its
    // names and sheets are the workbook's, and follow later edits of them.
    TDvParseContext context;
    // Called for its effect on the workbook, and needed before the next line, which takes the book
    // out of the globals.
    EditableFormulaBook();
    context.Book = std::dynamic_pointer_cast<TFormulaBook>(workbook_->Globals->TextFormulaGlobals);
    context.SheetIndex = activeSheetIndex_;
    context.HasBase = true;
    // Relative references in the rule are read from this cell, 0-based: for C5:D9 it is row 4,
    // column 2. It must come from the ordered range, as the given one may start at another corner.
    context.BaseRow = range.Top - 1;
    context.BaseCol = range.Left - 1;
    context.TableCells = formulaText_.Settings.TableCells;
    // In recovery mode the entry is taken as a loader takes one: parsed
    // without raising on what it cannot resolve, and not checked.
    std::unique_ptr<TDataValidation> built = BuildDataValidation(info, context, RecoveryMode != 0, false);
    // The list is touched only once the rule is built, so a formula that raises leaves the
    // existing validations in place.
    Validations(sheet).AddValidation(TExcelRange::ExcelRangeFromCellRange(range), std::move(built), true);
}

void TXlsFile::ClearDataValidationRange(const TXlsCellRange& range)
{
    Validations(ActiveSheet()).ClearRange(TExcelRange::ExcelRangeFromCellRange(range), true);
}

void TXlsFile::ClearDataValidations() { Validations(ActiveSheet()).Clear(); }

} // namespace zv
