// The autofilter of a sheet: its header range (the sheet's hidden
// "_FilterDatabase" name), the drop-down arrows the spreadsheet draws over
// the header cells, and the records and kept XML of the filter.
#include <algorithm>
#include <functional>
#include <vector>

#include "core/CellAddress.h"
#include "core/RangeReference.h"
#include "core/ZuraVezException.h"
#include "drawing/officeart/OptTemplates.h"
#include "drawing/sheetdrawing/ObjTemplates.h"
#include "drawing/sheetdrawing/SheetDrawingBuilder.h"
#include "model/CustomViews.h"
#include "model/Sheet.h"
#include "model/SheetDataHolders.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "workbook/XlsAutoFilter.h"
#include "workbook/XlsDrawingEditing.h"
#include "workbook/XlsDrawings.h"
#include "workbook/XlsFile.h"
#include "workbook/XlsFormControls.h"

namespace zv {

namespace {

constexpr uint32_t kHiddenName = 0x0001;
constexpr uint16_t kShapeHostControl = 201;
constexpr int32_t kDropDown = 20;

// The range a name's formula text gives when it is one area of the sheet
// ("Sheet1!$A$1:$C$9", "'My sheet'!$A$1"); null otherwise (#REF!, another
// sheet, several areas).
TXlsCellRange RangeOfFormula(std::u16string_view formula, std::u16string_view sheetName)
{
    const size_t bang = formula.rfind(u'!');
    if (bang == std::u16string_view::npos || UnquoteSheetName(formula.substr(0, bang)) != sheetName)
        return TXlsCellRange::CreateNull();
    std::u16string area;
    for (const char16_t c : formula.substr(bang + 1))
        if (c != u'$')
            area += c;
    try {
        return TXlsCellRange::Parse(area);
    } catch (const EZuraVezException&) {
        return TXlsCellRange::CreateNull();
    }
}

} // namespace

void AddAutoFilterArrows(TXlsFile& xls, int32_t row, const std::vector<int32_t>& cols)
{
    if (cols.empty())
        return;
    TXlsDrawings& drawings = xls.Drawings();
    TEscherDrawingTree& tree = drawings.EditTree(xls.Workbook(), xls.ActiveSheet());
    CreateSheetDrawing(tree, drawings.EditGroup(xls.Workbook()));
    for (const int32_t col : cols) {
        TBuiltShape shape;
        shape.ObjType = static_cast<TBuiltObjType>(kDropDown);
        shape.ShapeType = kShapeHostControl;
        shape.Anchor =
            TClientAnchor::Create(TZvAnchorType::MoveDontResize, row - 1, 0, col - 1, 0, row, 0, col, 0);
        shape.OptTemplate = TOptTemplate::FilterArrow;
        shape.ObjBody = NewAutoFilterDropDownBody();
        AddShapeToDrawing(tree, shape);
    }
}

int32_t DeleteAutoFilterArrows(TXlsFile& xls)
{
    std::vector<int32_t> arrows;
    for (const TSheetControl& c : GetSheetControls(xls))
        // Validation-list and pivot drop-downs are managed too but not the filter's.
        if (c.ObjectIndex > 0 && c.Data.IsAutoFilterArrow())
            arrows.push_back(c.ObjectIndex);
    // Last first, so the indexes still to go stay where they are.
    std::sort(arrows.begin(), arrows.end(), std::greater<>());
    for (const int32_t index : arrows)
        DeleteObject(xls, index);
    return static_cast<int32_t>(arrows.size());
}

void TXlsFile::SetAutoFilter(int32_t row, int32_t firstCol, int32_t lastCol)
{
    TSheet& sheet = ActiveSheet();
    CheckRow(row);
    CheckCol(firstCol);
    CheckCol(lastCol);
    // One arrow for each header cell, a merged one counted once.
    std::vector<int32_t> arrows;
    for (int32_t col = firstCol; col <= lastCol; ++col)
        if (GetMergedRange(row, col).Left == col)
            arrows.push_back(col);
    if (arrows.empty()) {
        RemoveAutoFilter();
        return;
    }
    if (!sheet.AutoFilter)
        sheet.AutoFilter = std::make_unique<TAutoFilter>();
    sheet.AutoFilter->Clear();
    sheet.AutoFilter->DropDownCount = lastCol - firstCol + 1;
    if (sheet.SortAndFilter)
        sheet.SortAndFilter->DropDownObjIds = nullptr;
    DeleteAutoFilterArrows(*this);
    AddAutoFilterArrows(*this, row, arrows);
    TNamedRangeText name;
    name.Name = u"_FilterDatabase";
    name.SheetIndex = GetActiveSheetIndex();
    name.Options = kHiddenName;
    name.Formula = TCellAddress::QuoteSheetName(GetActiveSheetName()) + u"!" +
                   TCellAddress::EncodeA1(row, firstCol, true, true) + u":" +
                   TCellAddress::EncodeA1(row, lastCol, true, true);
    AddNamedRange(name);
}

void TXlsFile::RemoveAutoFilter()
{
    TSheet& sheet = ActiveSheet();
    if (sheet.AutoFilter)
        sheet.AutoFilter->Clear();
    // The last sort stays: it is the sheet's, filter or not.
    if (sheet.SortAndFilter) {
        sheet.SortAndFilter->FilterMode = false;
        sheet.SortAndFilter->DropDownObjIds = nullptr;
    }
    DeleteAutoFilterArrows(*this);
}

bool TXlsFile::HasAutoFilter() const
{
    const TSheet& sheet = ActiveSheet();
    return sheet.AutoFilter && sheet.AutoFilter->IsSet();
}

TXlsCellRange TXlsFile::GetAutoFilterRange(int32_t sheet) const
{
    const TSheet& model = SheetAt(sheet);
    if (!model.AutoFilter || !model.AutoFilter->IsSet())
        return TXlsCellRange::CreateNull();
    const int32_t name = FindNamedRange(u"_FilterDatabase", sheet);
    if (name <= 0)
        return TXlsCellRange::CreateNull();
    return RangeOfFormula(GetNamedRange(name).Formula, GetSheetName(sheet));
}

TXlsCellRange TXlsFile::GetAutoFilterRange() const
{
    CheckOpen();
    return GetAutoFilterRange(GetActiveSheetIndex());
}

bool TXlsFile::IsInAutoFilterHeader(int32_t sheet, int32_t row, int32_t col) const
{
    const TXlsCellRange range = GetAutoFilterRange(sheet);
    return !range.IsNull() && range.HasCell(row, col);
}

bool TXlsFile::HasAutoFilterAt(int32_t row, int32_t col) const
{
    CheckOpen();
    CheckRow(row);
    CheckCol(col);
    return IsInAutoFilterHeader(GetActiveSheetIndex(), row, col);
}

} // namespace zv
